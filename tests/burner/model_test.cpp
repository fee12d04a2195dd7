// The compilation model and the small rules around a job: unique names, totals, folder
// operations by whole path components, adding folders (links, loops, hidden names), sessions,
// the enabling rule, the speed table and the progress texts.
#include "burner/burnrules.h"
#include "burner/compilation.h"
#include "burner/isovolumeid.h"
#include "platform/disctray.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace orva3::burner;
using orva3::test::makeTempDir;
using orva3::test::writeFile;

namespace {

// Collects child names in the order the children vector stores them, which is not the display
// order that displayOrder gives.
QStringList rowNames(const TObjectItem *folder)
{
    QStringList names;
    for (const TObjectItem::Child &c : folder->children)
        names << c.name;
    return names;
}

// Collects folder index paths in index order, so comparing whole lists checks the order of entries
// as well as which entries exist.
QStringList indexPaths(const Compilation &c)
{
    QStringList paths;
    for (const FolderIndexEntry &e : c.folderIndex())
        paths << e.path;
    return paths;
}

} // namespace

TEST(BurnerModel, UniqueNamesTable)
{
    // These are the rows already taken in one folder, and uniqueName checks a new name against
    // these children's names.
    TObjectItem folder;
    for (const char *taken :
         {"a.txt", "a (0).txt", "Новая папка", "Новая папка (0)", "Новая папка (1)", "noext", "x.tar.gz"}) {
        TObjectItem::Child c;
        c.name = QString::fromUtf8(taken);
        c.node = std::make_unique<TObjectItem>();
        folder.children.push_back(std::move(c));
    }
    struct Case {
        const char *name;
        bool file;
        int except;
        const char *expected;
    };
    // "a.txt" and "a (0).txt" are taken, so the suffix goes before the last dot with the first
    // free n, which is 1. A folder (file false) gets no extension split, so "Новая папка" skips
    // (0) and (1) and lands on (2). "x.tar.gz" splits at the last dot only. An except of 0 leaves
    // row 0 out of the clash check, so "a.txt" keeps its name. "a (0).txt" still clashes with row
    // 1 and gets " (0)" added to the name as given.
    const Case cases[] = {
        {"b.txt", true, -1, "b.txt"},
        {"a.txt", true, -1, "a (1).txt"}, // before the extension, first free n
        {"Новая папка", false, -1, "Новая папка (2)"},
        {"noext", true, -1, "noext (0)"},
        {"noext", false, -1, "noext (0)"},
        {"x.tar.gz", true, -1, "x.tar (0).gz"},
        {"a.txt", true, 0, "a.txt"},             // renaming a row to its own name keeps it
        {"a (0).txt", true, 0, "a (0) (0).txt"}, // the rule adds to the name as given
    };
    for (const Case &c : cases)
        EXPECT_EQ(Compilation::uniqueName(&folder, QString::fromUtf8(c.name), c.file, c.except),
                  QString::fromUtf8(c.expected))
            << c.name << " except " << c.except;
}

TEST(BurnerModel, TotalsAfterAddRemoveRenameAndSessions)
{
    const QString dir = makeTempDir(QStringLiteral("src"));
    const QString a = writeFile(dir + QStringLiteral("/a.bin"), QByteArray(1000, 'a'));
    const QString b = writeFile(dir + QStringLiteral("/sub/a.bin"), QByteArray(250, 'b'));
    writeFile(dir + QStringLiteral("/sub/deeper/c.bin"), QByteArray(50, 'c'));
    // A new data compilation starts at the root, whose path has the "CD:\" prefix and a trailing
    // backslash.
    Compilation c(DiscKind::Data);
    EXPECT_EQ(c.currentPath(), QStringLiteral("CD:\\"));
    EXPECT_EQ(c.addFile(a), QStringLiteral("a.bin"));
    EXPECT_EQ(c.addFile(b), QStringLiteral("a (0).bin")); // same name in one folder
    EXPECT_EQ(c.total(), 1250u);
    // The second argument asks for subfolders too. sub brings 250 + 50 bytes, so 1250 + 300 =
    // 1550, and the index gains one entry per folder.
    ASSERT_TRUE(c.addFolder(dir + QStringLiteral("/sub"), true));
    EXPECT_EQ(c.total(), 1550u);
    EXPECT_EQ(indexPaths(c), (QStringList{QStringLiteral("CD:\\"), QStringLiteral("CD:\\sub\\"),
                                          QStringLiteral("CD:\\sub\\deeper\\")}));
    // The same folder again: its name gets " (0)".
    ASSERT_TRUE(c.addFolder(dir + QStringLiteral("/sub"), true));
    EXPECT_EQ(rowNames(c.root()).last(), QStringLiteral("sub (0)"));
    // The second copy of sub counts its 300 bytes again: 1550 + 300 = 1850.
    EXPECT_EQ(c.total(), 1850u);

    // Importing a session adds its size to the total and appends a Session node as the last root
    // child.
    c.importSession(0, 4096, QStringLiteral("001"));
    EXPECT_EQ(c.total(), 1850u + 4096u);
    // Removing a folder keeps the imported size in the total.
    c.removeRows({3});
    // The root rows are now a.bin, a (0).bin, sub, sub (0) and the session, so row 3 is the second
    // copy. Its 300 bytes and its two index entries go with it.
    EXPECT_EQ(c.total(), 1550u + 4096u);
    EXPECT_EQ(indexPaths(c).size(), 3);
    // Renaming the first file keeps its size; the clash with the second gets the rule.
    EXPECT_EQ(c.rename(0, QStringLiteral("a (0).bin")), QStringLiteral("a (0) (0).bin"));
    // A name holding a slash, and the empty name below, are refused with an empty string and leave
    // the row as it was.
    EXPECT_EQ(c.rename(0, QStringLiteral("bad/name")), QString());
    EXPECT_EQ(c.rename(0, QString()), QString());
    EXPECT_EQ(c.total(), 1550u + 4096u);
    // Removing the session node forgets the choice.
    const int sessionRow = int(c.root()->children.size()) - 1;
    ASSERT_EQ(c.root()->children[size_t(sessionRow)].node->kind, int(TObjectItem::Session));
    // The 4096 imported bytes leave the total along with the node, and sessionIndex falls back to
    // -1.
    c.removeRows({sessionRow});
    EXPECT_EQ(c.sessionIndex(), -1);
    EXPECT_EQ(c.total(), 1550u);
    // Rows 0 and 1 are the two files (1000 + 250 bytes), which leaves only sub's 300.
    c.removeRows({0, 1});
    EXPECT_EQ(c.total(), 300u);
    // List order: folders, sessions, files.
    c.addFile(a);
    c.importSession(1, 10, QStringLiteral("002"));
    // displayOrder returns row indices into children, grouped by kind, so each check reads the
    // kind of the indexed child rather than of a stored position.
    const QList<int> order = c.displayOrder(c.root());
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(c.root()->children[size_t(order[0])].node->kind, int(TObjectItem::Folder));
    EXPECT_EQ(c.root()->children[size_t(order[1])].node->kind, int(TObjectItem::Session));
    EXPECT_EQ(c.root()->children[size_t(order[2])].node->kind, int(TObjectItem::File));
}

TEST(BurnerModel, FolderOperationsMatchWholeComponents)
{
    Compilation c(DiscKind::Data);
    // newFolder adds a folder with the default name to the current folder and returns it. rename
    // takes row numbers within the current folder.
    TObjectItem *music = c.newFolder();
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name, QStringLiteral("Новая папка"));
    c.rename(0, QStringLiteral("Music"));
    c.newFolder();
    c.rename(1, QStringLiteral("Music2"));
    // Changing the current path makes the following newFolder and rename act inside that folder.
    ASSERT_TRUE(c.setCurrentPath(QStringLiteral("CD:\\Music\\")));
    c.newFolder();
    c.rename(0, QStringLiteral("Rock"));
    ASSERT_TRUE(c.setCurrentPath(QStringLiteral("CD:\\Music2\\")));
    c.newFolder();
    c.rename(0, QStringLiteral("Jazz"));
    c.setCurrentPath(QStringLiteral("CD:\\"));
    // Renaming Music moves its subfolders' paths and leaves Music2's alone.
    EXPECT_EQ(c.rename(0, QStringLiteral("Songs")), QStringLiteral("Songs"));
    // Paths match by whole components: the prefix "CD:\Music" does not catch "CD:\Music2\", so
    // Music2 and Jazz keep their paths. Each renamed entry keeps its place in the index.
    EXPECT_EQ(
        indexPaths(c),
        (QStringList{QStringLiteral("CD:\\"), QStringLiteral("CD:\\Songs\\"), QStringLiteral("CD:\\Music2\\"),
                     QStringLiteral("CD:\\Songs\\Rock\\"), QStringLiteral("CD:\\Music2\\Jazz\\")}));
    // A folder renamed onto a taken name gets the rule, and its subfolder's path follows.
    EXPECT_EQ(c.rename(0, QStringLiteral("Music2")), QStringLiteral("Music2 (0)"));
    EXPECT_TRUE(indexPaths(c).contains(QStringLiteral("CD:\\Music2 (0)\\Rock\\")));
    // Removing "Music2 (0)" keeps Music2 and its Jazz.
    c.removeRows({0});
    // Removal also goes by whole components, so "CD:\Music2\" and its Jazz survive the removal of
    // "CD:\Music2 (0)\".
    EXPECT_EQ(indexPaths(c), (QStringList{QStringLiteral("CD:\\"), QStringLiteral("CD:\\Music2\\"),
                                          QStringLiteral("CD:\\Music2\\Jazz\\")}));
    ASSERT_TRUE(c.setCurrentPath(QStringLiteral("CD:\\Music2\\Jazz\\")));
    // up moves to the parent folder and returns true. At the root it returns false.
    EXPECT_TRUE(c.up());
    EXPECT_EQ(c.currentPath(), QStringLiteral("CD:\\Music2\\"));
    EXPECT_TRUE(c.up());
    EXPECT_FALSE(c.up());
}

TEST(BurnerModel, AddFolderTakesRegularFilesAndStopsOnLoops)
{
    const QString dir = makeTempDir(QStringLiteral("tree"));
    writeFile(dir + QStringLiteral("/top/f.txt"), "12345");
    writeFile(dir + QStringLiteral("/top/.hidden"), "xx");
    writeFile(dir + QStringLiteral("/top/.git/config"), "xx");
    writeFile(dir + QStringLiteral("/top/inner/g.txt"), "123");
    writeFile(dir + QStringLiteral("/outside/o.txt"), "1234567");
    // The tree mixes things addFolder must skip: a hidden file, a hidden folder, a link to a
    // folder outside, a link "up" back to its own parent that would loop, and a named pipe.
    // linkfile points at a regular file.
    ASSERT_EQ(::symlink("../outside", QFile::encodeName(dir + QStringLiteral("/top/linkdir")).constData()),
              0);
    ASSERT_EQ(::symlink("f.txt", QFile::encodeName(dir + QStringLiteral("/top/linkfile")).constData()), 0);
    ASSERT_EQ(::symlink("..", QFile::encodeName(dir + QStringLiteral("/top/inner/up")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/top/pipe")).constData(), 0600), 0);

    Compilation c(DiscKind::Data);
    TObjectItem *top = c.addFolder(dir + QStringLiteral("/top"), true);
    ASSERT_TRUE(top);
    // Kept are the regular file, the link to a regular file and the subfolder, in that order.
    // linkdir, pipe and the hidden names are left out.
    EXPECT_EQ(rowNames(top),
              (QStringList{QStringLiteral("f.txt"), QStringLiteral("linkfile"), QStringLiteral("inner")}));
    // The link to f.txt counts its target's 5 bytes: 5 + 5 + 3 = 13.
    EXPECT_EQ(c.total(), 5u + 5u + 3u);
    EXPECT_EQ(rowNames(top->children[2].node.get()), QStringList{QStringLiteral("g.txt")});

    // Without subfolders only the files of top are taken, and the index holds just the root and
    // top.
    Compilation flat(DiscKind::Data);
    TObjectItem *only = flat.addFolder(dir + QStringLiteral("/top"), false);
    ASSERT_TRUE(only);
    EXPECT_EQ(rowNames(only), (QStringList{QStringLiteral("f.txt"), QStringLiteral("linkfile")}));
    EXPECT_EQ(flat.folderIndex().size(), 2u);

    // The file system root has no name of its own.
    EXPECT_EQ(rootFolderName(QStringLiteral("/")), QStringLiteral("Диск"));
}

TEST(BurnerModel, AudioCompilationCountsLengths)
{
    const QString dir = makeTempDir(QStringLiteral("audio"));
    const QString good = writeFile(dir + QStringLiteral("/a.wav"), "x");
    const QString bad = writeFile(dir + QStringLiteral("/b.xyz"), "x");
    Compilation c(DiscKind::Audio);
    // The injected length function decides acceptance: a negative length refuses the file, and any
    // other value is its length.
    c.setLengthFunction([&](const QString &path) -> int64_t { return path == good ? 123456 : -1; });
    EXPECT_EQ(c.addFile(good), QStringLiteral("a.wav"));
    EXPECT_EQ(c.addFile(bad), QString()); // no decoder accepts it: neither listed nor counted
    EXPECT_EQ(c.addFile(good), QStringLiteral("a (0).wav"));
    // Two copies of the accepted file give 2 × 123456 = 246912.
    EXPECT_EQ(c.total(), 246912u);
    EXPECT_EQ(c.root()->children.size(), 2u);
    EXPECT_EQ(c.audioTracks().size(), 2);
    // An audio compilation takes no folders, so addFolder gives null.
    EXPECT_FALSE(c.addFolder(dir, true));
    c.removeRows({0});
    EXPECT_EQ(c.total(), 123456u);
}

TEST(BurnerRules, EnablingRule)
{
    // The drives differ only in caps: dataOnly writes CD-R but not audio, audio writes CD-RW and
    // audio, and reader has no write caps.
    DriveEntry dataOnly;
    dataOnly.caps.writeCdr = true;
    DriveEntry audio;
    audio.caps.writeCdrw = true;
    audio.caps.writesAudio = true;
    DriveEntry reader;
    struct Case {
        DiscKind kind;
        const DriveEntry *drive;
        bool iso;
        bool write, erase;
    };
    // An audio job needs a drive that writes audio. With the iso flag set, writing is enabled even
    // with a reader or no drive at all, but erasing is not enabled in any of these cases.
    const Case cases[] = {
        {DiscKind::Data, &dataOnly, false, true, true}, {DiscKind::Audio, &dataOnly, false, false, false},
        {DiscKind::Audio, &audio, false, true, true},   {DiscKind::Data, &reader, false, false, false},
        {DiscKind::Data, &reader, true, true, false},   {DiscKind::Data, nullptr, true, true, false},
        {DiscKind::Data, nullptr, false, false, false},
    };
    int i = 0;
    for (const Case &c : cases) {
        // i only labels failing cases in the messages.
        const EnableState s = enablingRule(c.kind, c.drive, c.iso);
        EXPECT_EQ(s.write, c.write) << "case " << i;
        EXPECT_EQ(s.erase, c.erase) << "case " << i;
        ++i;
    }
}

TEST(BurnerRules, SpeedTable)
{
    struct Case {
        int index;
        int cdKBs, dvdKBs;
    };
    // 1x CD = 176.4 kB/s; a DVD profile multiplies the figure by 7; index 5 is the fastest (0).
    const Case cases[] = {{0, 177, 1235},   {1, 353, 2470}, {2, 706, 4940}, {3, 1764, 12348},
                          {4, 2117, 14818}, {5, 0, 0},      {6, 0, 0},      {-1, 0, 0}};
    for (const Case &c : cases) {
        // 0x09 is used as a non-DVD profile and 0x1a as a DVD one. The DVD figure comes from the
        // unrounded CD figure: index 0 gives 176.4, shown as 177, and 176.4 × 7 = 1234.8, shown as
        // 1235. Indexes 5, 6 and -1 all give 0.
        EXPECT_EQ(speedKBs(SpeedFigure(c.index, isDvdProfile(0x09))), c.cdKBs) << c.index;
        EXPECT_EQ(speedKBs(SpeedFigure(c.index, isDvdProfile(0x1a))), c.dvdKBs) << c.index;
    }
    // The profile code alone decides: 0x0a and 0xffff are not DVD, while 0x10 and 0x43 are.
    EXPECT_FALSE(isDvdProfile(0x0a));
    EXPECT_TRUE(isDvdProfile(0x10));
    EXPECT_TRUE(isDvdProfile(0x43)); // BD-RE
    EXPECT_FALSE(isDvdProfile(0xffff));
}

TEST(BurnerRules, PrimaryVolumeIdHoldsDCharacters)
{
    // Letters are upper-cased, while space, dot and Cyrillic each become '_'. Forty characters are
    // cut to 32 bytes, and an empty title gives an empty id.
    const struct {
        QString title;
        QByteArray id;
    } cases[] = {
        {QStringLiteral("MY_TITLE"), "MY_TITLE"},
        {QStringLiteral("Walk disc Тс"), "WALK_DISC___"},
        {QStringLiteral("O.R.V.A. 3 CD"), "O_R_V_A__3_CD"},
        {QStringLiteral("a\U0001F3B5b"), "A_B"}, // a character outside the BMP is one
        {QString(40, QLatin1Char('x')), QByteArray(32, 'X')},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrimaryVolumeId(c.title), c.id) << c.title.toStdString();
}

TEST(BurnerRules, ProgressTexts)
{
    struct Case {
        ProgressFigures f;
        const char *data;
        int percent;
        const char *speed, *elapsed, *remaining;
    };
    // Fields are bytes done, total, elapsed milliseconds, image-job flag, percent and, where
    // given, a completed flag. Sizes step by 1024, so 1536000 bytes is 1.46 Mb, shown as 1.5 Mb.
    // The X figure divides bytes per second by 153600: 153600 B/s is 150.0 Kb/s and 1.0 X, and 5e9
    // bytes in 2 s give 16276.0 X. Remaining time scales elapsed by percent, so 10 s at 10% leaves
    // 90 s, "00:01:30".
    const Case cases[] = {
        {{0, 1048576 * 10, 500, false, 0}, "0 b/10.0 Mb", 0, "0 b/s  [0.0 X]", "00:00:00", "неизвестно"},
        {{1536000, 15360000, 10000, false, 0},
         "1.5 Mb/14.6 Mb",
         10,
         "150.0 Kb/s  [1.0 X]",
         "00:00:10",
         "00:01:30"},
        {{0, 7340032, 3723000, true, 50}, "3.5 Mb/7.0 Mb", 50, "985 b/s  [0.0 X]", "01:02:03", "01:02:03"},
        {{5000000000ll, 5000000000ll, 2000, false, 0},
         "4.7 Gb/4.7 Gb",
         100,
         "2.3 Gb/s  [16276.0 X]",
         "00:00:02",
         "00:00:00"},
        // A completed job shorter than a second: its figures, not "0 b/s" and "unknown".
        {{1048576, 1048576, 250, false, 0, true},
         "1024.0 Kb/1024.0 Kb",
         100,
         "4.0 Mb/s  [27.3 X]",
         "00:00:00",
         "00:00:00"},
        {{0, 7340032, 400, true, 100, true},
         "7.0 Mb/7.0 Mb",
         100,
         "17.5 Mb/s  [119.5 X]",
         "00:00:00",
         "00:00:00"},
    };
    // For an image job, bytes done come from the percent. Case 3 reports 50% of 7340032 bytes,
    // which is 3.5 Mb, and 3670016 bytes over 3723 s give 985 b/s with the fraction dropped. With
    // no bytes done, the speed is "0 b/s" and the remaining time is "неизвестно".
    for (const Case &c : cases) {
        const ProgressTexts t = progressTexts(c.f);
        EXPECT_EQ(t.data, QString::fromUtf8(c.data));
        EXPECT_EQ(t.percent, c.percent) << c.data;
        EXPECT_EQ(t.speed, QString::fromUtf8(c.speed)) << c.data;
        EXPECT_EQ(t.elapsed, QString::fromUtf8(c.elapsed)) << c.data;
        EXPECT_EQ(t.remaining, QString::fromUtf8(c.remaining)) << c.data;
    }
}

// The writer's sector count to bytes and percent, where 32-bit figures break: past 2 GiB
// (sectors × 2048 > 2^31) and 4 GiB (an image holding a multi-extent file), at 4.2 GB, 4.2 GiB
// and 5 GiB, for the data and the audio sector sizes; then the bar of an image job from them.
TEST(BurnerRules, ProgressPastFourGib)
{
    struct Case {
        int64_t sectors;
        int sectorBytes;
        int64_t total;
        int64_t bytes;
        int percent;
    };
    // gb42 is 4.2 GB rounded down to whole 2048-byte sectors. gib42 is 2202071 sectors of 2048
    // bytes, the end case below.
    const int64_t gb42 = 4200000000ll / 2048 * 2048, gib42 = 4509841408ll, gib5 = int64_t(5) << 30;
    // writtenBytes multiplies in 64 bits and caps at the total when one is known. The percent is
    // truncated: 2147483648 of 4509841408 is 47.6%, shown as 47. A negative count gives 0 bytes,
    // and a zero total leaves the bytes uncapped and the percent at 0.
    const Case cases[] = {
        {0, 2048, gib42, 0, 0},
        {1048576, 2048, gib42, 2147483648ll, 47},  // 2 GiB: one past INT32_MAX
        {1025390, 2048, gb42, 2099998720ll, 49},   // half of a 4.2 GB image
        {2097152, 2048, gib42, 4294967296ll, 95},  // 4 GiB: 0 in 32 bits
        {2202071, 2048, gib42, 4509841408ll, 100}, // the end
        {2300000, 2048, gib42, gib42, 100},        // past the end: the total
        {1310720, 2048, gib5, 2684354560ll, 50},
        {2000000, 2352, int64_t(2400000) * 2352, 4704000000ll, 83},
        {-1, 2048, gib5, 0, 0},      // before the writer counts
        {1000, 2048, 0, 2048000, 0}, // no total yet
    };
    for (const Case &c : cases) {
        const int64_t bytes = writtenBytes(c.sectors, c.sectorBytes, c.total);
        EXPECT_EQ(bytes, c.bytes) << c.sectors;
        EXPECT_EQ(progressPercent(bytes, c.total), c.percent) << c.sectors;
        // An image job's bar shows the percent field as set, so it must agree with
        // progressPercent.
        ProgressFigures f;
        f.total = c.total;
        f.elapsedMs = 10000;
        f.imageJob = true;
        f.percent = progressPercent(bytes, c.total);
        EXPECT_EQ(progressTexts(f).percent, c.percent) << c.sectors;
    }
    // 3 GiB of 6 GiB, both beyond 32 bits, still gives 50.
    EXPECT_EQ(progressPercent(int64_t(3) << 30, int64_t(6) << 30), 50);
}

TEST(BurnerRules, TrayRefusesWhatIsNoDrive)
{
    // A regular file is not a drive: ejectDisc fails and names the reason in error.
    const QString file = writeFile(makeTempDir(QStringLiteral("tray")) + QStringLiteral("/image.iso"), "x");
    QString error;
    EXPECT_FALSE(orva3::platform::ejectDisc(file, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a drive"))) << error.toStdString();
    // A "stdio:" pseudo-drive and /dev/null are refused too, and the error argument may be left
    // out.
    EXPECT_FALSE(orva3::platform::closeDiscTray(QStringLiteral("stdio:") + file));
    EXPECT_FALSE(orva3::platform::ejectDisc(QStringLiteral("/dev/null")));
}

TEST(BurnerRules, PseudoDrivesFromTheEnvironment)
{
    // Entries are split on ';' and trimmed, empty ones are dropped, and a missing "stdio:" prefix
    // is added.
    qputenv("ORVA3_BURN_DRIVES", " /tmp/a.iso ;stdio:/tmp/b.iso;; ");
    EXPECT_EQ(pseudoDrivesFromEnvironment(),
              (QStringList{QStringLiteral("stdio:/tmp/a.iso"), QStringLiteral("stdio:/tmp/b.iso")}));
    // Unsetting the variable keeps it from reaching later tests and yields an empty list.
    qunsetenv("ORVA3_BURN_DRIVES");
    EXPECT_TRUE(pseudoDrivesFromEnvironment().isEmpty());
}
