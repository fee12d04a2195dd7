// Folder scanning: the order of the rows, the ignore lists, links and unreadable folders.
#include "modeltest.h"

#include "playlist/folderscan.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>

using namespace orva3;
using namespace orva3::test;

namespace {

// Each test gets auto-play off, a playlist made sure of, and an empty temporary folder to walk.
// The queued input answer "Scan" is there for any name prompt that making the playlist raises.
class FolderScanTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        options().autoPlay = false;
        dialogs.inputAnswers = {QStringLiteral("Scan")};
        ASSERT_TRUE(model.EnsurePlaylist(true));
        tree = makeTempDir(QStringLiteral("tree"));
    }
    // Every file holds the single byte "x". Only names and folders matter to the walk.
    void touch(const QString &rel) { writeFile(tree + u'/' + rel, "x"); }
    // The walk runs on a worker; its rows arrive through the event loop.
    void addFolder(bool ask, const QString &folder)
    {
        model.AddFolder(ask, folder);
        // AddFolder returns before the walk ends, so the rows become visible only after
        // folderWalkRunning drops. A timeout in waitFor fails the test.
        ASSERT_TRUE(waitFor([&] { return !model.folderWalkRunning(); }));
    }
    QStringList added()
    {
        QStringList out;
        // Rows hold absolute paths. Cutting off the tree prefix and its slash leaves paths such as
        // "sub/c.mp3" to compare with.
        for (const TPlaylistRow &r : model.rows())
            out << r.entry->Micro.FileName.mid(tree.size() + 1);
        return out;
    }
    QString tree;
};

TEST_F(FolderScanTest, GroupedByExtensionInMaskOrderThenDepthFirst)
{
    for (const char *f : {"b.ogg", "a.mp3", "z.MP3", "sub/c.mp3", "sub/deep/d.ogg", "sub/e.avi", "x.txt",
                          "sub2/f.mp3", ".hidden/g.mp3", ".h.mp3", "noext"})
        touch(QString::fromLatin1(f));
    QDir().mkpath(tree + QStringLiteral("/folder.mp3")); // a folder is not a file
    addFolder(false, tree);
    // The expected order is every .mp3 first, matched without letter case so "z.MP3" joins them.
    // Within that kind, the top folder's names come sorted before sub and then sub2 are entered.
    // Then come the .ogg files, then .avi. The file .h.mp3 is kept but the .hidden folder is not
    // entered. x.txt, noext and the folder named folder.mp3 are left out.
    EXPECT_EQ(added(),
              (QStringList{QStringLiteral(".h.mp3"), QStringLiteral("a.mp3"), QStringLiteral("z.MP3"),
                           QStringLiteral("sub/c.mp3"), QStringLiteral("sub2/f.mp3"), QStringLiteral("b.ogg"),
                           QStringLiteral("sub/deep/d.ogg"), QStringLiteral("sub/e.avi")}));
    // The row text is the bare file name, and added entries are active.
    EXPECT_EQ(model.rows()[1].text, QStringLiteral("a.mp3"));
    EXPECT_TRUE(model.rows()[1].entry->Micro.Active);
}

TEST_F(FolderScanTest, SwitchesAndIgnoreLists)
{
    for (const char *f : {"tmp.mp3", "~tmp.mp3", "sub/a.mp3", "skip/b.mp3", "v.avi"})
        touch(QString::fromLatin1(f));
    // Each case switches subfolders and the two media kinds, and gives the two ignore lists as
    // strings.
    struct Case {
        const char *what;
        bool sub, audio, video;
        // Patterns end with "$". A last pattern with no "$" counts for nothing, so "~*$tmp*" acts
        // as "~*" alone, and "*" as a folder list ignores nothing. Folder patterns match without
        // letter case: "SK*" drops skip.
        const char *ignoreFiles, *ignoreFolders;
        QStringList want;
    } cases[] = {
        {"ignored file names", true, true, true, "~*$", "", {"sub/a.mp3", "skip/b.mp3", "tmp.mp3", "v.avi"}},
        {"ignored folder names", true, true, false, "", "SK*$", {"sub/a.mp3", "tmp.mp3", "~tmp.mp3"}},
        {"*$ stops below the first level", true, true, false, "", "*$", {"tmp.mp3", "~tmp.mp3"}},
        {"no subfolders", false, false, true, "", "", {"v.avi"}},
        {"last pattern without $ is ignored",
         true,
         true,
         false,
         "~*$tmp*",
         "*",
         {"skip/b.mp3", "sub/a.mp3", "tmp.mp3"}},
        {"neither kind", true, false, false, "", "", {}},
    };
    // Options are overwritten each round and the playlist is cleared, so no case leaks into the
    // next. Both lists are sorted, so only membership is checked, not order.
    for (const Case &c : cases) {
        options().subDir = c.sub;
        options().scanAudio = c.audio;
        options().scanVideo = c.video;
        options().ignoreExts = QString::fromLatin1(c.ignoreFiles);
        options().ignoreNames = QString::fromLatin1(c.ignoreFolders);
        model.ClearPlaylist();
        addFolder(false, tree);
        QStringList got = added(), want = c.want;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.what;
    }
}

// The walk never runs inside the caller (no event loop is pumped there); walks begun one after the
// other add their rows in that order; a playlist deleted meanwhile takes the rows with it.
TEST_F(FolderScanTest, WalksLandLaterInOrderAndOnlyWhereTheyBegan)
{
    // Three hundred files give the first walk enough work that the second AddFolder is issued
    // while it is still pending.
    for (int i = 0; i < 300; ++i)
        touch(QStringLiteral("big/%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
    touch(QStringLiteral("small/z.mp3"));
    model.AddFolder(false, tree + QStringLiteral("/big"));
    model.AddFolder(false, tree + QStringLiteral("/small"));
    // Nothing is added inside the caller. Rows arrive only once the event loop runs.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.folderWalkRunning());
    ASSERT_TRUE(waitFor([&] { return !model.folderWalkRunning(); }));
    const QStringList rows = added();
    ASSERT_EQ(rows.size(), 301);
    // big/000.mp3 first and small/z.mp3 last show the two walks landing in the order they were
    // begun.
    EXPECT_EQ(rows.first(), QStringLiteral("big/000.mp3"));
    EXPECT_EQ(rows.last(), QStringLiteral("small/z.mp3"));

    dialogs.inputAnswers = {QStringLiteral("Gone")};
    ASSERT_TRUE(model.CreatePlaylist(QStringLiteral("Gone"), false));
    // The new list's index is kept so it can be deleted while its own walk is still in flight.
    const int gone = model.CurrentList();
    model.AddFolder(false, tree + QStringLiteral("/big"));
    // The rows of a walk whose playlist is gone must not land elsewhere. No remaining list may
    // exceed the 301 rows of the first part.
    model.DeletePlaylist(gone);
    ASSERT_TRUE(waitFor([&] { return !model.folderWalkRunning(); }));
    for (int i = 0; i < model.playlistCount(); ++i)
        EXPECT_LE(model.playlist(i)->rows.size(), 301) << model.playlist(i)->name.toStdString();
}

// A walk tells how far it got: at once, after its first folder, now and then; the totals follow.
TEST_F(FolderScanTest, ALongWalkShowsItsProgressThenTheTotals)
{
    options().autoScan = false;
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.mp3"));
    for (int i = 0; i < 50; ++i)
        touch(QStringLiteral("sub%1/c.mp3").arg(i));
    QStringList panel;
    // The first panel text is sent before any folder is read, with count 0. The second follows the
    // top folder with its two files. The last carries the totals, 2 + 50 = 52.
    QObject::connect(&model, &TPlaylistModel::infoPanelChanged, [&](const QString &t) { panel << t; });
    addFolder(false, tree);
    ASSERT_GE(panel.size(), 3) << panel.join(u'|').toStdString();
    EXPECT_EQ(panel[0], QStringLiteral("Поиск файлов... найдено: 0"));
    EXPECT_EQ(panel[1], QStringLiteral("Поиск файлов... найдено: 2"));
    EXPECT_TRUE(panel.last().endsWith(QStringLiteral("Файлов:52"))) << panel.last().toStdString();

    // The walk itself reports after every folder, with the files found so far.
    QList<int> reports;
    // Called directly, ScanFolder reports after each folder. The top folder plus sub0 to sub49
    // give 51 reports, rising from 2 to 52. The upper-case ".MP3" still finds the lower-case
    // files.
    FolderScanOptions scan;
    scan.extensions = {QStringLiteral(".MP3")};
    scan.progress = [&](int found) { reports << found; };
    EXPECT_EQ(ScanFolder(tree, scan).size(), 52);
    ASSERT_EQ(reports.size(), 51);
    EXPECT_EQ(reports.first(), 2);
    EXPECT_EQ(reports.last(), 52);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST_F(FolderScanTest, MasksAreSearchedOnce)
{
    // A repeated mask keeps only its first place, and the empty item after the last ";" does no
    // harm.
    EXPECT_EQ(ExtensionsFromMasks(QStringLiteral("*.MP3;*.OGG;*.MP3;*.AVI;")),
              (QStringList{QStringLiteral(".MP3"), QStringLiteral(".OGG"), QStringLiteral(".AVI")}));
    // An empty item between semicolons ends the list: only .MP3, before the ";;", survives.
    EXPECT_EQ(ExtensionsFromMasks(QStringLiteral("*.MP3;;*.OGG;")), QStringList{QStringLiteral(".MP3")});
    touch(QStringLiteral("a.mp3"));
    FolderScanOptions o;
    // Two spellings of one mask still find a.mp3 only once.
    o.extensions = ExtensionsFromMasks(QStringLiteral("*.MP3;*.mp3;"));
    EXPECT_EQ(ScanFolder(tree, o).size(), 1);
}

TEST_F(FolderScanTest, LinkLoopsAndUnreadableFoldersEnd)
{
    touch(QStringLiteral("a/b/x.mp3"));
    // a/b/loop points back at a, forming a cycle. "self" is a link to itself that never resolves.
    ASSERT_EQ(::symlink((tree + QStringLiteral("/a")).toUtf8().constData(),
                        (tree + QStringLiteral("/a/b/loop")).toUtf8().constData()),
              0);
    ASSERT_EQ(::symlink("self", (tree + QStringLiteral("/self")).toUtf8().constData()), 0);
    touch(QStringLiteral("locked/y.mp3"));
    // Clearing every permission makes locked unreadable. They are given back to the owner right
    // after the walk.
    QFile::setPermissions(tree + QStringLiteral("/locked"), QFileDevice::Permissions());
    addFolder(false, tree);
    QFile::setPermissions(tree + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList got = added();
    EXPECT_EQ(got.count(QStringLiteral("a/b/x.mp3")), 1);
    // x.mp3 appears exactly once despite the cycle. The bound of 2 leaves room for y.mp3 only
    // where the process can still read locked.
    EXPECT_LE(got.size(), 2)
        << "the loop is walked once; a locked folder gives nothing (root may still read it)";
}

TEST_F(FolderScanTest, AutoPlayAndScanAfterAdding)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.mp3"));
    // With both switches on, the first added file is opened at once and a background scan reads
    // the rows' information.
    options().autoPlay = true;
    options().autoScan = true;
    addFolder(false, tree);
    EXPECT_EQ(player.lastOpened(), tree + QStringLiteral("/a.mp3"));
    // Either the scan is still running or it has already read row 0, so this holds however fast
    // the worker is.
    EXPECT_TRUE(model.scanRunning() || model.rows()[0].entry->InfoRead);
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    EXPECT_TRUE(model.rows()[1].entry->InfoRead);

    // With no folder answers queued, the folder dialog comes back cancelled, and the model adds
    // nothing.
    dialogs.folderAnswers.clear();
    const int rows = model.rowCount();
    addFolder(true, QString()); // cancelled folder dialog
    EXPECT_EQ(model.rowCount(), rows);
}

} // namespace
