// The tag editor window over the built-in tag plugin, on files tagged by other taggers; what it
// writes read back by mutagen and ffprobe; rename templates; write failures; an external
// plugin ahead of the built-in one.
#include "base/language.h"
#include "base/scripteddialogs.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "playlist/tageditor/builtininfoplugin.h"
#include "playlist/tageditor/infoplugins.h"
#include "playlist/tageditor/window/tageditor.h"
#include "playlist/tageditor/window/tageditorwindows.h"
#include "testenv.h"
#include "ui/windowregistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace orva3;
using orva3::forms::registerTagEditorWindows;
using orva3::forms::TTAgEditor;
using orva3::tageditor::TagValues;

namespace {

// One MP3 and one Ogg Vorbis of two seconds, made once per process.
QString baseFile(const QString &ext)
{
    // The directory is created once per process, and each extension's base file is encoded on its
    // first request and reused after that.
    static QString dir;
    if (dir.isEmpty())
        dir = test::makeTempDir(QStringLiteral("tagbase"));
    const QString path = dir + QStringLiteral("/base.") + ext;
    if (!QFileInfo::exists(path)) {
        // Only "mp3" uses the MP3 encoder at 128k; any other extension is encoded with libvorbis.
        const QStringList codec = ext == QLatin1String("mp3")
                                      ? QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                                    QStringLiteral("-b:a"), QStringLiteral("128k")}
                                      : QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
        // The lavfi "sine=d=2" source produces a two-second tone, which the tests expect as length
        // 00:00:02 and sample rate 44100.
        test::runProgram(QStringLiteral("ffmpeg"),
                         QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=d=2")} +
                             codec + QStringList{path});
    }
    return path;
}

// Each call uses a fresh temporary directory, so repeated names such as "song" never clash, and
// the base file is never changed directly.
QString copyOf(const QString &ext, const QString &name)
{
    const QString dir = test::makeTempDir(QStringLiteral("tagfile"));
    const QString path = dir + QLatin1Char('/') + name + QLatin1Char('.') + ext;
    QFile::copy(baseFile(ext), path);
    // The owner gets read and write access regardless of the base file's mode, so the editor can
    // save to the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

// Returns false at the first tool not found; an empty list gives true.
bool haveTools(const QStringList &tools)
{
    for (const QString &t : tools)
        if (!test::haveTool(t))
            return false;
    return true;
}

// Text of the editor's six tag fields, in the order filled by shownBy.
struct Shown {
    QString title, album, artist, year, comment, genre;
};

Shown shownBy(TTAgEditor &w)
{
    // Edit1 holds the title, Edit2 the album, Edit3 the artist, Edit4 the year, Edit5 the comment,
    // and the ComboBox2 text the genre.
    return {w.Edit1->text(), w.Edit2->text(),        w.Edit3->text(),
            w.Edit4->text(), w.Edit5->toPlainText(), w.ComboBox2->currentText()};
}

// What mutagen reads: key=value lines (title, artist, album, date, genre, comment).
QMap<QString, QString> mutagenTags(const QString &file)
{
    // The script picks the key set by tag kind, ID3 frames, MP4 atoms or plain field names, and
    // prints only the first value of each field.
    static const char *script = R"(
import sys, mutagen
from mutagen.mp4 import MP4
from mutagen.id3 import ID3
f = mutagen.File(sys.argv[1])
out = {}
if isinstance(f.tags, ID3):
    for key, frame in (('title','TIT2'),('artist','TPE1'),('album','TALB'),('date','TDRC'),('genre','TCON')):
        if frame in f.tags: out[key] = str(f.tags[frame].text[0])
    comms = f.tags.getall('COMM')
    if comms: out['comment'] = comms[0].text[0]
elif isinstance(f, MP4):
    for key, atom in (('title','\xa9nam'),('artist','\xa9ART'),('album','\xa9alb'),('date','\xa9day'),('genre','\xa9gen'),('comment','\xa9cmt')):
        if atom in f.tags: out[key] = f.tags[atom][0]
else:
    for key in ('title','artist','album','date','genre','comment'):
        if key in f.tags: out[key] = f.tags[key][0]
for k, v in out.items(): print(k + '=' + v)
)";
    QByteArray out;
    // The script is passed with -c, and the file to read is its first argument.
    test::runProgram(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(script), file}, &out);
    QMap<QString, QString> tags;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tags.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return tags;
}

// What ffprobe reads (format and stream tags, keys lower-cased).
QMap<QString, QString> ffprobeTags(const QString &file)
{
    QByteArray out;
    // With "default=nw=1", each tag is printed as a bare "TAG:key=value" line, with no section
    // wrappers.
    test::runProgram(QStringLiteral("ffprobe"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                      QStringLiteral("format_tags:stream_tags"), QStringLiteral("-of"),
                      QStringLiteral("default=nw=1"), file},
                     &out);
    QMap<QString, QString> tags;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "TAG:title" is lower-cased to "tag:title" and then stripped to "title"; format and
        // stream tags share one map, so a later line with the same key overwrites an earlier one.
        const QString key = line.section(QLatin1Char('='), 0, 0).toLower().remove(QStringLiteral("tag:"));
        tags.insert(key, line.section(QLatin1Char('='), 1));
    }
    return tags;
}

QStringList args(const char *text, const QString &file)
{
    // For example "-t|Old|-a|One" becomes [-t, Old, -a, One, file]; the ffmpeg cases have empty
    // args and do not go through this helper.
    QStringList a = QString::fromUtf8(text).split(QLatin1Char('|'));
    a.append(file);
    return a;
}

} // namespace

// Each tagger's own spelling of the same fields; the editor shows what it wrote. A field the
// tagger does not write as a frame the format's readers know is marked "-" (not compared).
TEST(TagEditor, ShowsWhatOtherTaggersWrote)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("id3v2"), QStringLiteral("eyeD3"),
                    QStringLiteral("mid3v2"), QStringLiteral("vorbiscomment")}))
        GTEST_SKIP() << "taggers missing (scripts/setup-deps.sh)";
    // tool and args give the command that tags the copy, and want gives the six fields the editor
    // must then show.
    struct Case {
        const char *tool, *ext, *args;
        Shown want;
    };
    const Case cases[] = {
        // id3v2 writes ID3v1 + ID3v2.3; its genre frame is "(17)", so the ID3v1 number names it;
        // the long title is whole (from ID3v2), not cut to ID3v1's 30 bytes.
        {"id3v2",
         "mp3",
         "-t|A title longer than thirty characters|-a|Id Artist|-A|Id Album|-y|2001|-g|17|-c|Id note",
         {"A title longer than thirty characters", "Id Album", "Id Artist", "2001", "Id note", "Rock"}},
        // ID3v1 only, genre 0: number 0 means the text applies, which is "Blues".
        {"id3v2", "mp3", "-1|-t|Old|-a|One|-g|0", {"Old", "", "One", "", "", "Blues"}},
        {"eyeD3",
         "mp3",
         "-Q|-t|Ey Title|-a|Ey Artist|-A|Ey Album|--recording-date|2002|-G|Jazz|-c|Ey comment",
         {"Ey Title", "Ey Album", "Ey Artist", "2002", "Ey comment", "Jazz"}},
        {"mid3v2",
         "mp3",
         "-t|Mu Title|-a|Mu Artist|-A|Mu Album|-y|2003|-g|Funk|-c|Mu comment",
         {"Mu Title", "Mu Album", "Mu Artist", "2003", "Mu comment", "Funk"}},
        {"vorbiscomment",
         "ogg",
         "-w|-t|TITLE=Vo Title|-t|ARTIST=Vo Artist|-t|ALBUM=Vo Album|-t|DATE=2004|-t|GENRE=Own "
         "Genre|-t|COMMENT=Vo "
         "comment",
         {"Vo Title", "Vo Album", "Vo Artist", "2004", "Vo comment", "Own Genre"}},
        // ffmpeg keeps "comment" of MP3 as a user text frame, not a comment frame.
        {"ffmpeg", "mp3", "", {"Ff Title", "Ff Album", "Ff Artist", "2005", "-", "Rock"}},
        {"ffmpeg", "ogg", "", {"Ff Title", "Ff Album", "Ff Artist", "2005", "Ff comment", "Rock"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.ext + " " + c.args);
        QString file = copyOf(QString::fromLatin1(c.ext), QStringLiteral("song"));
        int rc = 0;
        // ffmpeg cannot tag in place, so it copies the streams unchanged ("-c copy") into
        // tagged.<ext> with new metadata, and that output becomes the file under test.
        if (QByteArray(c.tool) == "ffmpeg") {
            const QString out = QFileInfo(file).path() + QStringLiteral("/tagged.") + QLatin1String(c.ext);
            rc = test::runProgram(QStringLiteral("ffmpeg"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                   QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata"),
                                   QStringLiteral("title=Ff Title"), QStringLiteral("-metadata"),
                                   QStringLiteral("artist=Ff Artist"), QStringLiteral("-metadata"),
                                   QStringLiteral("album=Ff Album"), QStringLiteral("-metadata"),
                                   QStringLiteral("date=2005"), QStringLiteral("-metadata"),
                                   QStringLiteral("genre=Rock"), QStringLiteral("-metadata"),
                                   QStringLiteral("comment=Ff comment"), out});
            file = out;
        } else {
            rc = test::runProgram(QString::fromLatin1(c.tool), args(c.args, file));
        }
        ASSERT_EQ(rc, 0);
        TTAgEditor w;
        w.OpenWith({file});
        // The info panel is visible and both Button4 (save) and Button3 (remove) are enabled,
        // because the built-in plugin reads, writes and removes these formats.
        EXPECT_TRUE(w.Panel2->isVisibleTo(&w));
        EXPECT_TRUE(w.Button4->isEnabled());
        EXPECT_TRUE(w.Button3->isEnabled());
        const Shown s = shownBy(w);
        const Shown &e = c.want;
        EXPECT_EQ(s.title, QString::fromUtf8(e.title.toUtf8()));
        EXPECT_EQ(s.album, e.album);
        EXPECT_EQ(s.artist, e.artist);
        EXPECT_EQ(s.year, e.year);
        if (e.comment != QLatin1String("-")) {
            EXPECT_EQ(s.comment, e.comment);
        }
        EXPECT_EQ(s.genre, e.genre);
        // The stream figures of a two-second file.
        EXPECT_EQ(w.LengthValue->text(), QStringLiteral("00:00:02"));
        EXPECT_EQ(w.SampleRateValue->text(), QStringLiteral("44100"));
        // Ogg must name its encoder exactly, while for MP3 any non-empty encoder text is accepted.
        if (QByteArray(c.ext) == "ogg")
            EXPECT_EQ(w.EncoderValue->text(), QStringLiteral("Vorbis"));
        else
            EXPECT_FALSE(w.EncoderValue->text().isEmpty());
        EXPECT_TRUE(w.CompressionValue->text().endsWith(QLatin1Char('%')));
    }
}

// What the editor saves, other programs read: both a genre of the list and a typed one.
TEST(TagEditor, SavedTagsAreReadBackByMutagenAndFfprobe)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}) ||
        !QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "ffmpeg or python3 missing";
    for (const char *ext : {"mp3", "ogg"}) {
        // "Jazz" is chosen from the genre list, while "Chiptune Wave" is typed text that the list
        // does not contain.
        for (const char *genre : {"Jazz", "Chiptune Wave"}) {
            SCOPED_TRACE(std::string(ext) + " " + genre);
            const QString file = copyOf(QString::fromLatin1(ext), QStringLiteral("save"));
            // ScriptedDialogs records every dialog raised, so an empty record means the save
            // reported no error.
            ScriptedDialogs dialogs;
            TTAgEditor w;
            w.OpenWith({file});
            w.Edit1->setText(QStringLiteral("New Title"));
            w.Edit2->setText(QStringLiteral("New Album"));
            w.Edit3->setText(QStringLiteral("New Artist"));
            w.Edit4->setText(QStringLiteral("1999"));
            w.Edit5->setPlainText(QStringLiteral("New comment"));
            // setEditText sets the combo box's text directly, so a genre outside the list can be
            // given too.
            w.ComboBox2->setEditText(QString::fromLatin1(genre));
            w.Button4->click();
            EXPECT_TRUE(dialogs.asked.isEmpty());
            // Shown again from the file.
            EXPECT_EQ(w.Edit1->text(), QStringLiteral("New Title"));
            EXPECT_EQ(w.ComboBox2->currentText(), QString::fromLatin1(genre));

            const auto m = mutagenTags(file);
            EXPECT_EQ(m.value(QStringLiteral("title")), QStringLiteral("New Title"));
            EXPECT_EQ(m.value(QStringLiteral("artist")), QStringLiteral("New Artist"));
            EXPECT_EQ(m.value(QStringLiteral("album")), QStringLiteral("New Album"));
            EXPECT_EQ(m.value(QStringLiteral("date")), QStringLiteral("1999"));
            EXPECT_EQ(m.value(QStringLiteral("genre")), QString::fromLatin1(genre));
            EXPECT_EQ(m.value(QStringLiteral("comment")), QStringLiteral("New comment"));
            const auto f = ffprobeTags(file);
            EXPECT_EQ(f.value(QStringLiteral("title")), QStringLiteral("New Title"));
            EXPECT_EQ(f.value(QStringLiteral("artist")), QStringLiteral("New Artist"));
            EXPECT_EQ(f.value(QStringLiteral("genre")), QString::fromLatin1(genre));
            if (QByteArray(ext) == "mp3") {
                // The ID3v1 tag carries the list's number, or none (255) for a typed genre.
                tags::TID3v1 v1;
                ASSERT_TRUE(v1.ReadFromFile(file.toStdString()));
                EXPECT_EQ(v1.Title(), "New Title");
                EXPECT_EQ(int(v1.GenreID), QByteArray(genre) == "Jazz" ? 8 : 255);
            }
        }
    }
}

TEST(TagEditor, RemoveTagTouchesOnlyTheFilesOwnFormat)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("id3v2")}))
        GTEST_SKIP() << "ffmpeg or id3v2 missing";
    // An MP3 loses both tags.
    const QString mp3 = copyOf(QStringLiteral("mp3"), QStringLiteral("rm"));
    // id3v2 writes both an ID3v1 and an ID3v2 tag, so the removal below must take away both.
    ASSERT_EQ(test::runProgram(QStringLiteral("id3v2"), {QStringLiteral("-t"), QStringLiteral("Gone"), mp3}),
              0);
    ScriptedDialogs dialogs;
    TTAgEditor w;
    w.OpenWith({mp3});
    ASSERT_EQ(w.Edit1->text(), QStringLiteral("Gone"));
    w.Button3->click();
    // Button3 removes the tags and reloads, which leaves the title empty.
    EXPECT_EQ(w.Edit1->text(), QString());
    {
        // The base file's own ID3v2 tag (ffmpeg's) goes too; the audio stays as it was.
        const QByteArray base = test::readFile(baseFile(QStringLiteral("mp3")));
        tags::TID3v2 v2;
        ASSERT_TRUE(v2.ReadFromFile(baseFile(QStringLiteral("mp3")).toStdString()));
        // The expected bytes are the base file with its first v2.Size bytes dropped, that is,
        // without ffmpeg's leading ID3v2 tag and with no ID3v1 trailer.
        EXPECT_EQ(test::readFile(mp3), base.mid(v2.Size));
    }

    // An Ogg whose last 128 bytes happen to start with "TAG" keeps them.
    const QString ogg = copyOf(QStringLiteral("ogg"), QStringLiteral("rm"));
    // 3 + 125 = 128 bytes, starting with "TAG": the size and opening of an ID3v1 trailer.
    QByteArray tail = "TAG" + QByteArray(125, 'x');
    {
        QFile f(ogg);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(tail);
    }
    w.OpenWith({ogg});
    w.Button3->click();
    EXPECT_TRUE(test::readFile(ogg).endsWith(tail));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(TagEditor, ReadOnlyFileStaysByteIdenticalWithOneError)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("id3v2")}))
        GTEST_SKIP() << "ffmpeg or id3v2 missing";
    for (const char *ext : {"mp3", "ogg"}) {
        SCOPED_TRACE(ext);
        const QString file = copyOf(QString::fromLatin1(ext), QStringLiteral("ro"));
        ::chmod(file.toLocal8Bit().constData(), 0444);
        const QByteArray before = test::readFile(file);
        ScriptedDialogs dialogs;
        TTAgEditor w;
        w.OpenWith({file});
        w.Edit1->setText(QStringLiteral("Changed"));
        w.Button4->click();
        EXPECT_EQ(test::readFile(file), before);
        ASSERT_EQ(dialogs.asked.size(), 1);
        // The single error names the file that could not be written.
        EXPECT_TRUE(dialogs.asked[0].text.contains(file));
        w.Button3->click(); // removing fails the same way
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(dialogs.asked.size(), 2);
    }
}

// The templates through the window's drop-down and "Выполнить", then the edge cases of the
// rename itself.
TEST(TagEditor, RenameTemplates)
{
    if (!haveTools({QStringLiteral("ffmpeg")}))
        GTEST_SKIP() << "ffmpeg missing";
    const tageditor::InfoPluginList plugins = tageditor::InfoPluginList::builtinOnly();
    // Writes the artist, album and title through the first plugin that can write the file;
    // GenreNumber 255 means no list genre.
    const auto tag = [&](const QString &file, const QString &artist, const QString &album,
                         const QString &title) {
        TagValues v;
        v.Artist = artist;
        v.Album = album;
        v.Title = title;
        v.GenreNumber = 255;
        ASSERT_TRUE(plugins.firstWriter(file)->write(file, v));
    };

    const QString a = copyOf(QStringLiteral("mp3"), QStringLiteral("one"));
    const QString dir = QFileInfo(a).path();
    // The '/' in the artist cannot stay in a file name; the template turns it into '_', giving
    // "A_B - C.mp3".
    tag(a, QStringLiteral("A/B"), QStringLiteral("Al"), QStringLiteral("C"));
    const QString b = dir + QStringLiteral("/two.mp3");
    QFile::copy(a, b);
    // b is tagged exactly like a, so template 1 wants the same name for both, and whichever comes
    // second must keep its old name.
    tag(b, QStringLiteral("A/B"), QStringLiteral("Al"), QStringLiteral("C")); // same name wanted
    const QString empty = dir + QStringLiteral("/three.mp3");
    QFile::copy(baseFile(QStringLiteral("mp3")), empty); // no tags: empty title
    const QString dots = dir + QStringLiteral("/four.mp3");
    QFile::copy(a, dots);
    tag(dots, QString(), QString(), QStringLiteral(".."));
    // b's bytes are saved here to prove later that the clash left it untouched.
    const QByteArray bBytes = test::readFile(b);

    TTAgEditor w;
    w.setPlugins(plugins);
    // The three built-in templates; index 1 is "Author - title".
    ASSERT_EQ(w.ComboBox1->count(), 3);
    EXPECT_EQ(w.ComboBox1->itemText(1), QStringLiteral("[RENAME] Автор - заголовок"));
    w.OpenWith({a, b, empty});
    w.ComboBox1->setCurrentIndex(1);
    w.SpeedButton1->click();
    // Right after the click the window is disabled and the progress bar reads 100; the test then
    // waits up to 3000 ms for the window to be enabled again and for the bar to return to 0.
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    EXPECT_TRUE(test::waitFor([&] { return w.isEnabled(); }, 3000));
    EXPECT_EQ(w.ProgressBar1->value(), 0);

    // The first takes the name; the second wanted the same one and keeps its own.
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/A_B - C.mp3")));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(test::readFile(b), bBytes);
    EXPECT_TRUE(QFileInfo::exists(empty)) << "a name made of empty tags is skipped";

    // The list names the files where they are now, and an edit of the renamed one is saved.
    const QString renamed = dir + QStringLiteral("/A_B - C.mp3");
    // The list and its current row now point to the new path at index 0, which is why the save
    // below reaches the renamed file.
    EXPECT_EQ(w.Files(), (QStringList{renamed, b, empty}));
    EXPECT_EQ(w.ListBox1->currentRow(), 0);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("C"));
    {
        ScriptedDialogs dialogs;
        w.Edit1->setText(QStringLiteral("Kept"));
        w.Button4->click();
        EXPECT_TRUE(dialogs.asked.isEmpty()) << "the save went to the old path";
        TagValues v;
        ASSERT_TRUE(plugins.read(renamed, v));
        EXPECT_EQ(v.Title, QStringLiteral("Kept"));
    }

    // Template 0 on "..", an empty title, and a title longer than the name limit.
    plugins.runTemplate(0, 0, {dots, empty}, {});
    EXPECT_TRUE(QFileInfo::exists(dots));
    EXPECT_TRUE(QFileInfo::exists(empty));
    QString longTitle;
    // 200 characters of two UTF-8 bytes each make a 400-byte title, over the 255-byte name limit.
    for (int i = 0; i < 200; ++i)
        longTitle += QChar(0x0416); // two bytes in UTF-8
    const QString longFile = dir + QStringLiteral("/five.mp3");
    QFile::copy(dots, longFile);
    tag(longFile, QString(), QString(), longTitle);
    plugins.runTemplate(0, 0, {longFile}, {});
    EXPECT_FALSE(QFileInfo::exists(longFile));
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    bool found = false;
    for (const QString &n : names) {
        if (!n.startsWith(QChar(0x0416)))
            continue;
        found = true;
        EXPECT_LE(n.toUtf8().size(), 255);
        EXPECT_TRUE(n.endsWith(QStringLiteral(".mp3")));
        // 255 − 4 bytes for ".mp3" leaves 251 bytes, which hold 125 whole two-byte characters (250
        // bytes); a 126th character would cross the limit.
        EXPECT_EQ(n, QString(125, QChar(0x0416)) + QStringLiteral(".mp3"));
    }
    EXPECT_TRUE(found) << names.join(QLatin1Char(',')).toStdString();
}

// In English the built-in templates and the file filter read in English.
TEST(TagEditor, EnglishTemplateNames)
{
    // The English language file is loaded only while the template names are collected, and it is
    // closed again before the checks.
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    TTAgEditor w;
    w.setPlugins(tageditor::InfoPluginList::builtinOnly());
    QStringList names;
    for (int i = 0; i < w.ComboBox1->count(); ++i)
        names << w.ComboBox1->itemText(i);
    Language::current().close();
    EXPECT_EQ(names, (QStringList{QStringLiteral("[RENAME] title"), QStringLiteral("[RENAME] Artist - title"),
                                  QStringLiteral("[RENAME] Artist: album - title")}));
}

TEST(TagEditor, NameCutsAndTemplateTexts)
{
    using tageditor::FitName;
    EXPECT_EQ(FitName("abc", ".mp3", 255), "abc.mp3");
    // The suffix's 4 bytes leave 4 of the 8 for the name, so "abcdef" becomes "abcd".
    EXPECT_EQ(FitName("abcdef", ".mp3", 8), "abcd.mp3");
    // 6 name bytes plus the 2-byte suffix are over 7; the 5 bytes left hold two whole two-byte
    // characters, and the cut falls before the third.
    EXPECT_EQ(FitName("\xd0\x96\xd0\x96\xd0\x96", ".x", 7), "\xd0\x96\xd0\x96.x"); // not mid-character
    // The first three fields act as title, album and artist, as the outputs below show; every ':',
    // '*', '?', '/' and '\' becomes '_'.
    const TORVA3Info info{"t:*?", "al", "a/b\\c", nullptr, nullptr, 0, {}, nullptr};
    EXPECT_EQ(tageditor::TemplateName(0, info), "t___");
    EXPECT_EQ(tageditor::TemplateName(1, info), "a_b_c - t___");
    EXPECT_EQ(tageditor::TemplateName(2, info), "a_b_c - al - t___");
    // Template 3 is not one of the three built-in templates and gives an empty name.
    EXPECT_EQ(tageditor::TemplateName(3, info), "");
}

namespace fakeplugin {
// Counts how many times the host calls the fake read function.
int reads = 0;
const char *author()
{
    return "test";
}
const char *name()
{
    return "fake";
}
// Serves as both CanWrite and CanRemove; returning 0 for every file leaves the save and remove
// buttons disabled.
int32_t no(const char *)
{
    return 0;
}
int32_t read(const char *file, TORVA3Info *info)
{
    ++reads;
    // Only names ending in ".fake" are claimed; for any other file the function returns 0, and the
    // files go on to the built-in plugins after this one.
    if (!QByteArray(file).endsWith(".fake"))
        return 0;
    info->Title = "Fake title";
    // Genre number 200 is not in the genre list, so the window must show GenreText instead.
    info->GenreNumber = 200; // outside the list
    info->GenreText = "Chiptune";
    return 1;
}
const char *templates()
{
    // A '|'-terminated list with one template, which makes the count 1 + 3 built-in = 4 below.
    return "Fake one|";
}
} // namespace fakeplugin

TEST(TagEditor, ExternalPluginComesFirstAndAnUnknownGenreNumberShowsTheText)
{
    // Value-initialised, so any function the test does not set stays a null pointer.
    TInfoHeader h{};
    h.GetAuthor = fakeplugin::author;
    h.GetName = fakeplugin::name;
    h.CanWrite = fakeplugin::no;
    h.CanRemove = fakeplugin::no;
    h.ReadTags = fakeplugin::read;
    h.GetTemplates = fakeplugin::templates;
    tageditor::InfoPluginList list;
    // The fake is appended ahead of the built-in plugins, so it is consulted first and its
    // template takes index 0.
    list.append(tageditor::InfoPlugin(QStringLiteral("libfake.so"), h));
    const tageditor::InfoPluginList builtin = tageditor::InfoPluginList::builtinOnly();
    for (const auto &p : builtin.plugins())
        list.append(p);

    const QString file = test::writeFile(test::makeTempDir() + QStringLiteral("/x.fake"), "data");
    TTAgEditor w;
    w.setPlugins(list);
    // Templates of every plugin in plugin order.
    ASSERT_EQ(w.ComboBox1->count(), 4);
    EXPECT_EQ(w.ComboBox1->itemText(0), QStringLiteral("Fake one"));
    w.OpenWith({file});
    EXPECT_TRUE(w.Panel2->isVisibleTo(&w));
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("Fake title"));
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("Chiptune"));
    // Both buttons are off because the fake's CanWrite and CanRemove return 0 for this file.
    EXPECT_FALSE(w.Button4->isEnabled());
    EXPECT_FALSE(w.Button3->isEnabled());

    // A file nobody reads: hidden panel, both buttons off; removing it from the list keeps it.
    const QString other = test::writeFile(test::makeTempDir() + QStringLiteral("/y.txt"), "data");
    w.OpenWith({other});
    EXPECT_FALSE(w.Panel2->isVisibleTo(&w));
    EXPECT_FALSE(w.Button4->isEnabled());
    // RemoveClick takes the current entry, y.txt, out of the list; the file on disk stays.
    w.RemoveClick();
    EXPECT_EQ(w.Files(), QStringList{file});
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST(TagEditor, OneWindowAtATimeAndItsPlaceIsKept)
{
    QObject owner;
    registerTagEditorWindows(&owner);
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    const QString folder = test::makeTempDir();
    const QString a = test::writeFile(folder + QStringLiteral("/a.txt"), "x");
    const QString b = test::writeFile(folder + QStringLiteral("/b.txt"), "y");
    // OpenTagEditor with a file list creates the window that registerTagEditorWindows registered,
    // with a as its file.
    ASSERT_TRUE(registry.run(QStringLiteral("OpenTagEditor"), {a}));
    QPointer<TTAgEditor> w = registry.find<TTAgEditor>(QStringLiteral("TagEditor"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("O.R.V.A. Tag Editor"));
    // A second run reuses the open window and appends b, so there are two files and still one
    // window.
    ASSERT_TRUE(registry.run(QStringLiteral("OpenTagEditor"), {b}));
    EXPECT_EQ(registry.find<TTAgEditor>(QStringLiteral("TagEditor")), w); // the one window
    EXPECT_EQ(w->Files(), (QStringList{a, b}));
    w->move(123, 77);
    w->close(); // frees itself
    // Running the deferred deletes makes the close take effect now, which turns the QPointer null
    // and removes the window from the registry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(registry.find(QStringLiteral("TagEditor")), nullptr);
    // The new window opens at the position the closed one had, (123, 77).
    auto *again = registry.open<TTAgEditor>(QStringLiteral("TagEditor"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(123, 77));
    delete again;
}

// The TagLib plugin (examples/plugins/info_taglib) ahead of the built-in one: Speex tags as
// ffmpeg wrote them, TrueAudio tags as mutagen wrote them (ffmpeg writes APE there, which
// TagLib does not read in that format), saved and read back by mutagen and ffprobe.
TEST(TagEditor, TagLibPluginReadsAndWritesSpeexAndTrueAudio)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("mid3v2")}))
        GTEST_SKIP() << "ffmpeg or mutagen missing";
    const QString so = test::binaryDir() + QStringLiteral("/src/lib/orva3/Plugins/info_taglib.so");
    // RTLD_NOW resolves every symbol at load time, so a plugin with a missing symbol fails here,
    // with dlerror's message in the failure.
    void *lib = dlopen(so.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << dlerror();
    auto entry = reinterpret_cast<TInfoGetHeaderProc>(dlsym(lib, ORVA3_INFO_ENTRY_POINT2));
    ASSERT_TRUE(entry);
    TInfoHeader h{};
    // The plugin's entry point fills in the header's function table.
    entry(&h);
    tageditor::InfoPluginList list;
    list.append(tageditor::InfoPlugin(QStringLiteral("info_taglib.so"), h));
    const tageditor::InfoPluginList builtin = tageditor::InfoPluginList::builtinOnly();
    for (const auto &p : builtin.plugins())
        list.append(p);

    struct Case {
        const char *ext, *codec, *encoder;
        // true for TrueAudio: ffmpeg strips its metadata and mid3v2 writes the tags instead.
        bool id3; // tagged by mid3v2, not by ffmpeg
    };
    for (const Case &c : {Case{"spx", "libspeex", "Speex", false}, Case{"tta", "tta", "TrueAudio", true}}) {
        SCOPED_TRACE(c.ext);
        const QString file = test::makeTempDir() + QStringLiteral("/song.") + QLatin1String(c.ext);
        const QStringList tags{QStringLiteral("-metadata"), QStringLiteral("title=Ff Title"),
                               QStringLiteral("-metadata"), QStringLiteral("artist=Ff Artist"),
                               QStringLiteral("-metadata"), QStringLiteral("genre=Rock")};
        // 2.2 s: Speex's length, from its last granule, is a little short of what was encoded.
        ASSERT_EQ(
            test::runProgram(
                QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=2.2"),
                            QStringLiteral("-c:a"), QLatin1String(c.codec), QStringLiteral("-fflags"),
                            QStringLiteral("+bitexact")}
                    << (c.id3 ? QStringList{QStringLiteral("-map_metadata"), QStringLiteral("-1")} : tags)
                    << file),
            0);
        if (c.id3) {
            ASSERT_EQ(test::runProgram(QStringLiteral("mid3v2"),
                                       {QStringLiteral("-t"), QStringLiteral("Ff Title"),
                                        QStringLiteral("-a"), QStringLiteral("Ff Artist"),
                                        QStringLiteral("-g"), QStringLiteral("Rock"), file}),
                      0);
        }
        ScriptedDialogs dialogs;
        TTAgEditor w;
        w.setPlugins(list);
        w.OpenWith({file});
        ASSERT_TRUE(w.Panel2->isVisibleTo(&w));
        EXPECT_EQ(w.Edit1->text(), QStringLiteral("Ff Title"));
        EXPECT_EQ(w.Edit3->text(), QStringLiteral("Ff Artist"));
        EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("Rock"));
        EXPECT_EQ(w.EncoderValue->text(), QString::fromLatin1(c.encoder));
        // The 2.2 s encode is shown as whole seconds, 00:00:02.
        EXPECT_EQ(w.LengthValue->text(), QStringLiteral("00:00:02"));

        w.Edit1->setText(QStringLiteral("Новое имя"));
        w.Edit2->setText(QStringLiteral("New Album"));
        w.Edit4->setText(QStringLiteral("2010"));
        w.Button4->click();
        EXPECT_TRUE(dialogs.asked.isEmpty());
        const auto m = mutagenTags(file);
        EXPECT_EQ(m.value(QStringLiteral("title")), QStringLiteral("Новое имя"));
        EXPECT_EQ(m.value(QStringLiteral("album")), QStringLiteral("New Album"));
        const auto f = ffprobeTags(file);
        EXPECT_EQ(f.value(QStringLiteral("title")), QStringLiteral("Новое имя"));
        // The artist was not edited, so it must survive the save.
        EXPECT_EQ(f.value(QStringLiteral("artist")), QStringLiteral("Ff Artist"));
        // Read-only: untouched, one error.
        ::chmod(file.toLocal8Bit().constData(), 0444);
        const QByteArray before = test::readFile(file);
        w.Edit1->setText(QStringLiteral("Other"));
        w.Button4->click();
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(dialogs.asked.size(), 1);
    }
}

// With no plugin at all the built-in one edits today's containers through the TagLib layer:
// shown as ffmpeg wrote them, saved and read back by mutagen and ffprobe, renamed by template.
TEST(TagEditor, BuiltInPluginEditsFlacOpusM4a)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}))
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char *ext, *codec, *encoder;
    };
    for (const Case &c :
         {Case{"flac", "flac", "FLAC"}, Case{"opus", "libopus", "Opus"}, Case{"m4a", "aac", "AAC"}}) {
        SCOPED_TRACE(c.ext);
        const QString folder = test::makeTempDir();
        const QString file = folder + QStringLiteral("/song.") + QLatin1String(c.ext);
        // A Cyrillic title checks that non-ASCII text survives both the read and the write.
        ASSERT_EQ(test::runProgram(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=2"),
                                    QStringLiteral("-c:a"), QLatin1String(c.codec),
                                    QStringLiteral("-metadata"), QStringLiteral("title=Заголовок"),
                                    QStringLiteral("-metadata"), QStringLiteral("artist=Ff Artist"), file}),
                  0);
        ScriptedDialogs dialogs;
        TTAgEditor w;
        w.setPlugins(tageditor::InfoPluginList::builtinOnly());
        w.OpenWith({file});
        ASSERT_TRUE(w.Panel2->isVisibleTo(&w));
        EXPECT_EQ(w.Edit1->text(), QStringLiteral("Заголовок"));
        EXPECT_EQ(w.Edit3->text(), QStringLiteral("Ff Artist"));
        EXPECT_EQ(w.EncoderValue->text(), QString::fromLatin1(c.encoder));
        EXPECT_EQ(w.LengthValue->text(), QStringLiteral("00:00:02"));

        w.Edit1->setText(QStringLiteral("Новое имя"));
        w.Edit2->setText(QStringLiteral("New Album"));
        w.Button4->click();
        EXPECT_TRUE(dialogs.asked.isEmpty());
        const auto m = mutagenTags(file);
        EXPECT_EQ(m.value(QStringLiteral("title")), QStringLiteral("Новое имя"));
        EXPECT_EQ(m.value(QStringLiteral("album")), QStringLiteral("New Album"));
        EXPECT_EQ(ffprobeTags(file).value(QStringLiteral("artist")), QStringLiteral("Ff Artist"));

        // "[RENAME] Artist - title" names the file after its tags.
        const QByteArray name = file.toUtf8();
        const char *files[] = {name.constData()};
        // Runs template 1 on one file directly through the built-in header, with the last two
        // arguments null.
        tageditor::BuiltinInfoHeader().RunTemplate(1, files, 1, nullptr, nullptr);
        // The new name joins the artist, still from ffmpeg, and the title saved above.
        const QString renamed = folder + QStringLiteral("/Ff Artist - Новое имя.") + QLatin1String(c.ext);
        ASSERT_TRUE(QFile::exists(renamed));

        // Removing the tags takes every text field and leaves the audio.
        EXPECT_TRUE(tageditor::BuiltinInfoHeader().RemoveTags(renamed.toUtf8().constData()));
        EXPECT_TRUE(mutagenTags(renamed).isEmpty()) << mutagenTags(renamed).size();
        EXPECT_EQ(ffprobeTags(renamed).value(QStringLiteral("artist")), QString());
        EXPECT_EQ(ffprobeTags(renamed).value(QStringLiteral("encoder")), QString()); // not in the record
        // Decoding the whole file to the null muxer with exit code 0 shows the audio still decodes
        // after the tags are removed.
        EXPECT_EQ(
            test::runProgram(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), renamed,
                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}),
            0);
    }
}
