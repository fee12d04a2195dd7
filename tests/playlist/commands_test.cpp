// Window commands over the model: dropping, dialogs, start-up restore, sorting.
#include "modeltest.h"

#include "playlist/playlistio.h"

using namespace orva3;
using namespace orva3::test;

namespace {

// Adds nothing to ModelTest, so each test here uses the fixture's model, player, dialogs, scratch
// folder and helpers as they are set up there.
class CommandsTest : public ModelTest {};

TEST_F(CommandsTest, DropClassifiesByExtension)
{
    options().autoPlay = false;
    // The loose audio files of a drop are gathered into a new playlist whose name comes from the
    // input dialog; the scripted answer names it "Drop".
    dialogs.inputAnswers = {QStringLiteral("Drop")};
    const QString a = file("a.mp3"), v = file("v.AVI");
    writeFile(dir + QStringLiteral("/mix.m3u"), ("#EXTM3U\n" + a + "\n").toUtf8());
    // A folder whose name ends in an audio extension must not become a row: only a.mp3 and v.AVI
    // end up in "Drop".
    QDir().mkpath(dir + QStringLiteral("/folder.mp3"));
    // notes.txt has no audio extension and is skipped, while the upper-case ".AVI" still counts,
    // and mix.m3u opens as a playlist of its own rather than a row.
    model.DropFiles(
        {dir + QStringLiteral("/folder.mp3"), a, dir + QStringLiteral("/mix.m3u"), file("notes.txt"), v});
    EXPECT_EQ(model.playlistNames(), (QStringList{QStringLiteral("Drop"), QStringLiteral("mix.m3u")}));
    EXPECT_EQ(model.CurrentList(), 0) << "the dropped playlist is not selected";
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows()[0].entry->Micro.FileName, a);
    EXPECT_EQ(model.rows()[1].entry->Micro.FileName, v);
    // The dropped M3U becomes the second playlist with its one entry.
    EXPECT_EQ(model.playlist(1)->rows.size(), 1);
}

TEST_F(CommandsTest, OpenAndSaveThroughDialogs)
{
    options().autoPlay = false;
    const QString a = file("lists/a.mp3");
    writeFile(dir + QStringLiteral("/lists/one.m3u"), ("#EXTM3U\n" + a + "\n").toUtf8());
    // The PLA line is "1" followed by the path and CRLF.
    writeFile(dir + QStringLiteral("/lists/two.pla"), ("1" + a + "\r\n").toUtf8());
    dialogs.openAnswers = {{dir + QStringLiteral("/lists/one.m3u"), dir + QStringLiteral("/lists/two.pla")}};
    model.OpenPlaylistFilesFromDialog();
    EXPECT_EQ(model.playlistNames(), (QStringList{QStringLiteral("one.m3u"), QStringLiteral("two.pla")}));
    EXPECT_EQ(model.CurrentList(), 1) << "the last opened file is selected";
    // The folder of the opened files is remembered for the next dialog.
    EXPECT_EQ(model.lastDir(), dir + QStringLiteral("/lists"));

    // The scripted dialog keeps the first filter: the name gets the ".~S~" extension.
    dialogs.saveAnswers = {dir + QStringLiteral("/lists/saved.txt")};
    // The saved file holds the bare path and CRLF per entry.
    model.SavePlaylistFromDialog(0);
    EXPECT_EQ(readFile(dir + QStringLiteral("/lists/saved.~S~")), a.toUtf8() + "\r\n");
    // saveAnswers is now empty, so the scripted dialog answers as cancelled.
    model.SavePlaylistFromDialog(0); // cancelled: nothing happens
    // One open dialog and two save dialogs were asked.
    EXPECT_EQ(dialogs.asked.size(), 3);

    dialogs.saveAnswers = {dir + QStringLiteral("/report")};
    // The ".html" extension is added to the chosen name; the report starts a scan, which must
    // finish before the fixture is torn down.
    model.HtmlReportFromDialog();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/report.html")));
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
}

TEST_F(CommandsTest, AddFilesFromDialogRemembersTheFolder)
{
    options().autoPlay = false;
    options().stdName = true;
    const QString a = file("in/a.mp3");
    dialogs.openAnswers = {{a}};
    model.AddFilesFromDialog();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.lastDir(), dir + QStringLiteral("/in"));
    // openAnswers is empty now, so the dialog is cancelled and no row is added.
    model.AddFilesFromDialog(); // cancelled
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(CommandsTest, RestoreAtStartPrefersTheSavedName)
{
    addList(QStringLiteral("A.pla"), {file("a0.mp3"), file("a1.mp3")});
    addList(QStringLiteral("B.pla"), {file("b0.mp3"), file("b1.mp3")});
    player.opened.clear();
    // The saved name "b.PLA" matches "B.pla" despite its letter case and wins over the saved index
    // 0, so list 1 is chosen; with PlayOnStart set, only its entry 1 is opened.
    model.RestoreAtStart(0, QStringLiteral("b.PLA"), 1, true);
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(player.opened, QStringList{dir + QStringLiteral("/b1.mp3")}) << "the saved entry only";

    // A second model on the same fake player, restored with no saved name and PlayOnStart off.
    TPlaylistModel other(player);
    TPlaylistRows rows;
    rows.append({QStringLiteral("x"), NewEntry(file("x.mp3"))});
    other.AddPlaylistFromList(QStringLiteral("X"), rows);
    const int closes = player.closes;
    player.opened.clear();
    other.RestoreAtStart(0, QString(), 0, false);
    EXPECT_TRUE(player.opened.isEmpty()) << "without PlayOnStart nothing is opened";
    EXPECT_EQ(other.CurrentList(), 0);
    EXPECT_EQ(other.CurrentEntry(), 0);
    // Comparing with the count taken before shows that the restore closed the player.
    EXPECT_GT(player.closes, closes) << "without PlayOnStart the player ends stopped";
}

TEST_F(CommandsTest, SortByLengthKeepsFlagsAndCurrent)
{
    options().autoPlay = false;
    // Durations follow the base-name length in the double: "ccccc" 5 s, "a" 1 s, "bbb" 3 s.
    addList(QStringLiteral("A"), {file("ccccc.mp3"), file("a.mp3"), file("bbb.mp3")});
    // The current entry is ccccc, which the sort must follow to its new place.
    place(0, 0);
    // The scan fills in the durations the sort uses.
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    // Disabling the row that will move checks that the flag travels with its entry.
    model.rows()[0].entry->Micro.Active = false;
    // Column 3 sorts by length, so 1 s, 3 s and 5 s come in that order and ccccc moves from row 0
    // to row 2.
    model.Sort(3);
    QStringList order;
    for (const TPlaylistRow &r : model.rows())
        order << r.text;
    EXPECT_EQ(order, (QStringList{QStringLiteral("[00:01] T-a "), QStringLiteral("[00:03] T-bbb "),
                                  QStringLiteral("[00:05] T-ccccc ")}));
    EXPECT_EQ(model.CurrentEntry(), 2);
    EXPECT_FALSE(model.rows()[2].entry->Micro.Active) << "disabled entries stay disabled";
    // Waits until no scan is running before the test ends.
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
}

} // namespace
