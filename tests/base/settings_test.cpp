#include "base/apppaths.h"
#include "base/options.h"
#include "base/settings.h"

#include "testenv.h"

#include <QFile>

#include <functional>
#include <gtest/gtest.h>

using namespace orva3;

namespace {

QString freshPath()
{
    return test::makeTempDir(QStringLiteral("settings")) + QStringLiteral("/orva3.ini");
}

// Collects the warnings of one category while alive.
class WarningLog {
public:
    WarningLog()
    {
        s_lines = &lines;
        s_previous = qInstallMessageHandler(handler);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && s_lines)
            *s_lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
    }
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

using Changes = QList<std::pair<QString, QString>>;
} // namespace

// What a fresh file reads, and that a key present in the file wins over every default.
TEST(Settings, DefaultsComeFromTheTable)
{
    Settings fresh(freshPath());
    const Options start;
    EXPECT_EQ(readOption(fresh, &Options::discTitle, start), QStringLiteral("O.R.V.A. 3 CD"));
    EXPECT_EQ(readOption(fresh, &Options::burnBuffer, start), 10);
    EXPECT_EQ(readOption(fresh, &Options::speedIndex, start), 5);
    EXPECT_EQ(readOption(fresh, &Options::viewStyle, start), 2);
    EXPECT_TRUE(readOption(fresh, &Options::scanSub, start));
    EXPECT_EQ(fresh.value(keys::recorderDevice), -1);
    EXPECT_TRUE(fresh.value(keys::videoPlaylistShown));
    EXPECT_EQ(fresh.value(keys::languageSwitch), QStringLiteral("Russian.lng"));

    // A "current" key missing from the file reads as the value in memory; an ordinary one as its
    // start value, whatever memory holds.
    Options running;
    running.discTitle = QStringLiteral("Running");
    running.timeout = 1;
    EXPECT_EQ(readOption(fresh, &Options::discTitle, running), QStringLiteral("Running"));
    EXPECT_EQ(readOption(fresh, &Options::timeout, running), 5000);

    const QString path = freshPath();
    test::writeFile(path, "[cdburner]\r\ntitle=\"Mine\"\r\nBuffer=$20\r\n[MAIN]\r\naUTOsCAN=0\r\n");
    Settings written(path);
    EXPECT_EQ(readOption(written, &Options::discTitle, running), QStringLiteral("Mine"));
    EXPECT_EQ(readOption(written, &Options::burnBuffer, running), 32);
    EXPECT_FALSE(readOption(written, &Options::autoScan, running));
}

// An option changed through the service is in memory and in the file at once, in the spelling
// the whole-options save uses, so neither can put the other's old value back.
TEST(Settings, WriteOptionKeepsMemoryAndFileTogether)
{
    Settings s(freshPath());
    Options opts;
    ASSERT_TRUE(writeOption(s, &Options::autoScan, false, opts));
    ASSERT_TRUE(writeOption(s, &Options::recInterval, 250, opts));
    ASSERT_TRUE(writeOption(s, &Options::discTitle, QStringLiteral("Диск"), opts));
    EXPECT_FALSE(opts.autoScan);
    EXPECT_EQ(opts.discTitle, QStringLiteral("Диск"));
    const QByteArray text = test::readFile(s.path());
    EXPECT_TRUE(text.contains("[MAIN]\r\nAutoScan=0\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("[RECORDER]\r\nINTERVAL=250\r\n")) << text.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("TITLE=Диск").toUtf8())) << text.constData();

    ASSERT_TRUE(SaveOptions(s, QStringLiteral("Russian.lng"), opts));
    const Options start;
    EXPECT_EQ(readOption(s, &Options::discTitle, start), QStringLiteral("Диск"));
    EXPECT_EQ(readOption(s, &Options::recInterval, start), 250);
}

// Nothing is cached: what another process writes is what the next read returns.
TEST(Settings, ReadsWhatAnotherProcessWrote)
{
    Settings s(freshPath());
    ASSERT_TRUE(s.writeString(QStringLiteral("CDBURNER"), QStringLiteral("TITLE"), QStringLiteral("Ours")));
    EXPECT_EQ(readOption(s, &Options::discTitle), QStringLiteral("Ours"));
    test::writeFile(s.path(), "[CDBURNER]\r\nTITLE=Theirs\r\n");
    EXPECT_EQ(readOption(s, &Options::discTitle), QStringLiteral("Theirs"));
    EXPECT_EQ(s.readString(QStringLiteral("cdburner"), QStringLiteral("title")), QStringLiteral("Theirs"));
}

// One signal per key whose value changed, from single writes and from whole-document saves.
TEST(Settings, ChangeSignalPerChangedKey)
{
    Settings s(freshPath());
    Options opts;
    Changes seen;
    QObject::connect(&s, &Settings::changed, [&](const QString &section, const QString &key) {
        seen.append({section, key});
    });
    const QString video = QStringLiteral("VIDEOZIP");
    struct Step {
        std::function<bool()> write;
        Changes expected;
    };
    const Step steps[] = {
        {[&] { return s.set(keys::videoToolsLeft, 10); }, {{video, QStringLiteral("LEFT")}}},
        {[&] { return s.set(keys::videoToolsLeft, 10); }, {}}, // same value: no change
        {[&] {
             IniDocument doc = s.load();
             doc.setValue(video, QStringLiteral("left"), QStringLiteral("10")); // same, other spelling
             doc.setValue(video, QStringLiteral("TOP"), QStringLiteral("5"));
             doc.setValue(QStringLiteral("MAIN"), QStringLiteral("PLS_VIdeo"), QStringLiteral("0"));
             return s.save(doc);
         },
         {{video, QStringLiteral("TOP")}, {QStringLiteral("MAIN"), QStringLiteral("PLS_VIdeo")}}},
        {[&] { return s.deleteKey(video, QStringLiteral("top")); }, {{video, QStringLiteral("TOP")}}},
        {[&] { return s.deleteKey(video, QStringLiteral("top")); }, {}}, // nothing to delete
        {[&] { return writeOption(s, &Options::viewStyle, 1, opts); },
         {{QStringLiteral("BURNER"), QStringLiteral("ViewStyle")}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        seen.clear();
        EXPECT_TRUE(steps[i].write()) << "step " << i;
        EXPECT_EQ(seen, steps[i].expected) << "step " << i;
    }
}

// A write that cannot reach the disk is reported once, on the base category, and the caller
// gets false; read-only mode refuses writes quietly; neither signals a change.
TEST(Settings, FailedWriteIsReported)
{
    const QString blocker =
        test::writeFile(test::makeTempDir(QStringLiteral("blocked")) + QStringLiteral("/file"), "x");
    Settings broken(blocker + QStringLiteral("/orva3.ini")); // its folder is a file
    int signals_ = 0;
    QObject::connect(&broken, &Settings::changed, [&] { ++signals_; });
    {
        WarningLog log;
        EXPECT_FALSE(broken.set(keys::firstRun, false));
        Options opts;
        EXPECT_FALSE(writeOption(broken, &Options::discTitle, QStringLiteral("X"), opts));
        ASSERT_EQ(log.lines.size(), 2);
        EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("orva3.base: cannot write the settings file")))
            << qPrintable(log.lines[0]);
        EXPECT_TRUE(log.lines[0].contains(broken.path()));
    }

    Settings fine(freshPath());
    QObject::connect(&fine, &Settings::changed, [&] { ++signals_; });
    paths::setReadOnly(true);
    {
        WarningLog log;
        EXPECT_FALSE(fine.set(keys::firstRun, false));
        EXPECT_FALSE(fine.save(IniDocument::parse(QStringLiteral("[A]\nB=1\n"))));
        EXPECT_TRUE(log.lines.isEmpty());
    }
    paths::setReadOnly(false);
    EXPECT_FALSE(QFile::exists(fine.path()));
    EXPECT_EQ(signals_, 0);
}
