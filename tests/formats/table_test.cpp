// Every part of the program that asks what a file format is gets its answer from the format
// table: for each row's extension, each consumer says what the row's column says.
#include "audio/media_backend.h"
#include "converter/builtins.h"
#include "formats/mediakinds.h"
#include "player/tags/filetags.h"
#include "playlist/tageditor/builtininfoplugin.h"
#include "shell/filetypes/shellregistration.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orva3 {
namespace {

// A name for each row's extension as written in the table and upper-cased (consumers compare
// without regard to case); none of these files exists, so nothing is known by its bytes.
std::vector<std::string> namesOf(const FormatRow &row)
{
    std::string upper = row.ext;
    for (char &c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return {std::string("/nonexistent/f") + row.ext, std::string("/nonexistent/F") + upper};
}

// FindFormat answers with the first row of an extension: a second row would be dead and its
// columns silently ignored.
TEST(FormatTableTest, EachExtensionHasOneRow)
{
    QSet<QString> seen;
    for (const FormatRow &row : FormatRows())
        EXPECT_TRUE(!seen.contains(QString::fromLatin1(row.ext).toLower()) &&
                    (seen.insert(QString::fromLatin1(row.ext).toLower()), true))
            << row.ext << " has two rows";
}

TEST(FormatTableTest, ThePlayerOpensTheRowsWithAMediaKind)
{
    for (const FormatRow &row : FormatRows()) {
        const FormatRow *found = FindMediaRow(QString::fromLatin1(row.ext).toUpper());
        EXPECT_EQ(found, row.kind == MediaKind::None ? nullptr : &row) << row.ext;
    }
}

TEST(FormatTableTest, TagReadersAndTheTagEditorFollowTheTagColumns)
{
    const TInfoHeader &editor = tageditor::BuiltinInfoHeader();
    for (const FormatRow &row : FormatRows())
        for (const std::string &name : namesOf(row)) {
            EXPECT_EQ(tags::detectFormat(name), row.tags) << name;
            EXPECT_EQ(editor.CanWrite(name.c_str()) != 0, (row.traits & kTagsEditable) != 0) << name;
        }
}

TEST(FormatTableTest, TheConverterDecodesTheRowsWithADecoderOrder)
{
    const converter::EncPluginPtr decoder = converter::builtins::multiDecoder();
    const bool mediaModule = audio::mediaBackend() != nullptr;
    for (const FormatRow &row : FormatRows()) {
        const bool needsModule = KindInfo(row.kind).need != MediaNeed::Nothing;
        const bool decodes = row.decodeOrder > 0 && (!needsModule || mediaModule);
        for (const std::string &name : namesOf(row))
            EXPECT_EQ(decoder->Header.CanRead(name.c_str()) != 0, decodes) << name;
    }
    // The list the converter's open dialog shows keeps the order it has always had.
    QString types = QStringLiteral("*.mp3;*.mod;*.mtm;*.umx;*.xm;*.it;*.wav;*.ogg;*.mp1;*.mp2;*.s3m;*.mo3;");
    if (mediaModule)
        types += QStringLiteral("*.wma;*.cda;");
    types += QStringLiteral("*.flac;*.opus;*.m4a;*.oga;*.wv;*.ape;*.aif;*.aiff;*.m4b;");
    EXPECT_EQ(decoder->readTypes(), types);
}

TEST(FormatTableTest, TheFileTypePageTakesEachEntrysCategoryFromItsRow)
{
    const shell::ShellRegistration registration(QStringLiteral("/usr/bin/orva3"),
                                                QStringLiteral("/nonexistent"), QStringLiteral("/icons"));
    for (int i = 0; i < shell::kFileTypeCount; ++i) {
        const QString entry = shell::FileTypeEntry(i);
        const shell::TTypeInfo record = registration.FileTypeRecord(i);
        if (entry == QLatin1String("AudioCD")) {
            EXPECT_EQ(record.ProgID, QLatin1String("orva3-audiocd.desktop"));
            continue;
        }
        const FormatRow *row = FindFormat(entry.toStdString());
        ASSERT_NE(row, nullptr) << entry.toStdString();
        ASSERT_NE(row->category, FileCategory::None) << entry.toStdString();
        EXPECT_EQ(shell::FileTypeIconIndex(i), int(row->category)) << entry.toStdString();
        EXPECT_EQ(record.Icon, QStringLiteral("/icons,%1").arg(int(row->category)));
        const char *progId = row->category == FileCategory::SkinPackage ? "orva3-skin.desktop"
                             : row->category == FileCategory::Playlist  ? "orva3-playlist.desktop"
                                                                        : "orva3-play.desktop";
        EXPECT_EQ(record.ProgID, QLatin1String(progId)) << entry.toStdString();
    }
}

TEST(FormatTableTest, TheInstalledLaunchersClaimTheTablesMimeTypes)
{
    const struct {
        const char *file;
        Launcher launcher;
    } launchers[] = {{"orva3.desktop", Launcher::Player},
                     {"orva3-playlist.desktop", Launcher::Playlist},
                     {"orva3-skin.desktop", Launcher::Skin}};
    for (const auto &l : launchers) {
        QFile file(qEnvironmentVariable("ORVA3_BINARY_DIR") + QStringLiteral("/packaging/") +
                   QLatin1String(l.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << l.file;
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("MimeType="))
                lines << QString::fromUtf8(line.mid(9));
        const QString want = QString::fromStdString(LauncherMimeTypes(l.launcher));
        EXPECT_FALSE(want.isEmpty()) << l.file;
        EXPECT_EQ(lines, QStringList{want}) << l.file;
    }
    // Each row's types reach its launcher, once each.
    const QStringList player = QString::fromStdString(LauncherMimeTypes(Launcher::Player)).split(u';');
    EXPECT_EQ(player.size(), QSet<QString>(player.begin(), player.end()).size());
    for (const FormatRow &row : FormatRows()) {
        if (row.category != FileCategory::Audio && row.category != FileCategory::Video)
            continue;
        for (const QString &type : QString::fromLatin1(row.mimeTypes).split(u';', Qt::SkipEmptyParts))
            EXPECT_TRUE(player.contains(type)) << row.ext;
    }
}

} // namespace
} // namespace orva3
