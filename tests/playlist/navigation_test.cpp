// Navigation rules of the playlist set, driven through the player double.
#include "modeltest.h"

#include "playlist/names.h"

using namespace orva3;
using namespace orva3::test;

namespace {

// Field order follows NextIndex's result: the expected entry comes before the expected list.
struct NextCase {
    const char *what;
    bool replay, random, autoList, backward;
    int list, entry;         // start
    int wantEntry, wantList; // NextIndex result
};

// Each table row runs as its own test on a fresh fixture.
class NextIndexTest : public ModelTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextIndexTest, FollowsTheRules)
{
    const NextCase c = GetParam();
    // List A has three rows and list B two, so the ends and the wraps differ between the lists.
    addList(QStringLiteral("A"), {file("a1.mp3"), file("a2.mp3"), file("a3.mp3")});
    addList(QStringLiteral("B"), {file("b1.mp3"), file("b2.mp3")});
    // A start list of −1 skips place, leaving no current playlist at all.
    if (c.list >= 0)
        place(c.list, c.entry);
    model.setReplay(c.replay);
    model.setRandomOrder(c.random);
    // The random source always returns the last index: with three rows it gives 2, which the
    // random case expects.
    model.setRandom([](int n) { return n - 1; });
    options().autoList = c.autoList;
    // NextIndex only computes the next position; nothing is opened.
    const auto [entry, list] = model.NextIndex(c.backward);
    EXPECT_EQ(entry, c.wantEntry) << c.what;
    EXPECT_EQ(list, c.wantList) << c.what;
}

// The descriptions contain spaces, so the generated test names use the index instead. With
// AutoList, going forward from A's last row gives B row 0, and going forward from B's last row
// wraps to A row 0. Going backward from A row 0 gives B's last row, and going backward from B row
// 0 gives A row 2.
INSTANTIATE_TEST_SUITE_P(
    Table, NextIndexTest,
    ::testing::Values(NextCase{"replay forward", true, false, false, false, 0, 1, 1, 0},
                      NextCase{"replay backward", true, false, true, true, 0, 0, 0, 0},
                      NextCase{"random picks in the same list", false, true, true, false, 0, 2, 2, 0},
                      NextCase{"forward in the middle", false, false, false, false, 0, 0, 1, 0},
                      NextCase{"backward in the middle", false, false, false, true, 0, 2, 1, 0},
                      NextCase{"forward at the end wraps", false, false, false, false, 0, 2, 0, 0},
                      NextCase{"backward at the start wraps", false, false, false, true, 0, 0, 2, 0},
                      NextCase{"forward at the end, AutoList", false, false, true, false, 0, 2, 0, 1},
                      NextCase{"forward past the last list", false, false, true, false, 1, 1, 0, 0},
                      NextCase{"backward at the start, AutoList", false, false, true, true, 0, 0, 1, 1},
                      NextCase{"backward into the previous list", false, false, true, true, 1, 0, 2, 0},
                      NextCase{"no current playlist", false, false, true, false, -1, -1, -1, -1}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

class NavigationTest : public ModelTest {};

TEST_F(NavigationTest, EmptyPlaylistMakesNoAttempt)
{
    // The list exists but has no rows.
    addList(QStringLiteral("A"), {});
    model.SelectPlaylist(0);
    EXPECT_TRUE(player.opened.isEmpty()) << "switching to an empty playlist starts nothing";
    // With no rows, neither direction opens anything or reports success.
    EXPECT_FALSE(model.PlayNext(false));
    EXPECT_FALSE(model.PlayNext(true));
    EXPECT_TRUE(player.opened.isEmpty());
}

TEST_F(NavigationTest, SwitchingStartsAtFirstPlayableEntry)
{
    const QString b = file("b.mp3");
    // missing() points into a folder that is never created.
    addList(QStringLiteral("A"), {missing("a.mp3"), b});
    model.SelectPlaylist(0);
    // Selecting the list starts the first row that can play, which is row 1 here.
    EXPECT_EQ(player.lastOpened(), b);
    EXPECT_EQ(model.CurrentEntry(), 1);
    EXPECT_FALSE(model.rows()[0].entry->Micro.Active) << "the missing file is disabled";
    EXPECT_GE(player.closes, 1) << "a switch closes the player";
}

TEST_F(NavigationTest, MissingFileInTheMiddleIsDisabledAndSkipped)
{
    const QString a = file("a.mp3"), c = file("c.mp3");
    addList(QStringLiteral("A"), {a, missing("b.mp3"), c});
    // Selecting the list in place already opens a, so the recorded opens are cleared and only
    // PlayNext's count.
    place(0, 0);
    player.opened.clear();
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_EQ(player.opened, QStringList{c});
    EXPECT_EQ(model.CurrentEntry(), 2);
    EXPECT_FALSE(model.rows()[1].entry->Micro.Active);
    // The count includes a, which was started when place selected the list.
    EXPECT_EQ(player.plays, 2);
}

TEST_F(NavigationTest, DisabledEntryIsSkipped)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), c = file("c.mp3");
    addList(QStringLiteral("A"), {a, b, c});
    place(0, 0);
    // Disabling goes through the entry the row points to, and PlayNext passes over it even though
    // the file exists.
    model.rows()[1].entry->Micro.Active = false;
    player.opened.clear();
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_EQ(player.opened, QStringList{c});
}

// A row that failed and was then removed must not pass its failure on to a row added later
// (the allocator readily gives the new row the old one's memory).
TEST_F(NavigationTest, ARowAddedAfterAFailedOneWasRemovedIsTried)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), d = file("d.mp3");
    // The player double refuses to open the paths in this list.
    player.refuse = {b};
    addList(QStringLiteral("A"), {a, b});
    place(0, 0);
    // Moving the clock 5 s on makes a count as having played a while before its end.
    clockMs += 5000;
    ASSERT_TRUE(model.PlayNextAfterEnd()); // b fails, a plays again
    // Removing b, the row that failed.
    model.RemoveRows(TPlaylistModel::RemoveKind::Selected, {1});
    model.AddFiles(QStringList{d});
    ASSERT_EQ(model.rowCount(), 2);
    place(0, 0);
    player.opened.clear();
    // Peeking already names d, before anything is opened.
    EXPECT_EQ(model.PeekNextAfterEnd(), d);
    ASSERT_TRUE(model.PlayNextAfterEnd()); // a ended at once: the pass goes on
    EXPECT_EQ(player.opened.value(0), d) << "the new row is tried, not taken for the removed one";
}

TEST_F(NavigationTest, NoPlayableEntryGivesUpAfterOneAttemptPerRow)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), c = file("c.mp3");
    player.refuse = {a, b, c};
    addList(QStringLiteral("A"), {a, b, c});
    place(0, 0);
    player.opened.clear();
    // All three rows are refused: each is tried once and nothing plays.
    EXPECT_FALSE(model.PlayNext(false));
    EXPECT_EQ(player.opened.size(), 3);
    EXPECT_EQ(player.plays, 0);
}

// Damaged files that open and end at once, between ones that do not open: the automatic advance
// tries each row once per pass and then stops instead of wrapping around for ever; an entry that
// played a while starts a new pass.
TEST_F(NavigationTest, AdvanceAfterEndStopsWhenNothingPlays)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), c = file("c.mp3");
    player.refuse = {b};
    addList(QStringLiteral("A"), {a, b, c});
    place(0, 0);
    clockMs += 5000; // a played a while
    player.opened.clear();
    // The cap of 20 ends a loop that would otherwise wrap for ever, so that case fails the
    // comparison instead of hanging.
    int ends = 0;
    while (model.PlayNextAfterEnd() && ++ends < 20) {
    }
    EXPECT_EQ(player.opened, (QStringList{b, c, a})) << "each row once, b's box once";

    player.opened.clear();
    // From a, the user's request tries b, which fails, and then plays c.
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_EQ(player.opened, (QStringList{b, c})) << "the user asking again starts a new pass";

    // Entries that play a while keep the walk going round.
    player.refuse.clear();
    player.opened.clear();
    // Each end comes 5 s after its start, so every advance counts as a real play and the walk
    // never stops.
    for (int i = 0; i < 4; ++i) {
        clockMs += 5000;
        ASSERT_TRUE(model.PlayNextAfterEnd());
    }
    EXPECT_EQ(player.opened.size(), 4);
}

TEST_F(NavigationTest, AutoListWithNothingPlayableEnds)
{
    // Lists of different lengths with nothing playable: the walk crosses lists and must end.
    options().autoList = true;
    // The lists have different lengths (three rows and one), and every row points to a missing
    // file.
    addList(QStringLiteral("A"), {missing("1.mp3"), missing("2.mp3"), missing("3.mp3")});
    addList(QStringLiteral("B"), {missing("4.mp3")});
    place(0, 0);
    EXPECT_FALSE(model.PlayNext(false));
    EXPECT_FALSE(model.PlayNext(true));
}

TEST_F(NavigationTest, ReplayRestartsTheCurrentEntry)
{
    const QString a = file("a.mp3"), b = file("b.mp3");
    addList(QStringLiteral("A"), {a, b});
    // With replay on, both directions reopen the current row b.
    place(0, 1);
    model.setReplay(true);
    player.opened.clear();
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_TRUE(model.PlayNext(true));
    EXPECT_EQ(player.opened, (QStringList{b, b}));
}

TEST_F(NavigationTest, AutoListCrossesIntoNeighbouringPlaylists)
{
    options().autoList = true;
    const QString a1 = file("a1.mp3"), a2 = file("a2.mp3"), b1 = file("b1.mp3"), b2 = file("b2.mp3");
    addList(QStringLiteral("A"), {a1, a2});
    addList(QStringLiteral("B"), {b1, b2});
    // From B's last row, going forward wraps to the first list, because no list follows B.
    place(1, 1);
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_EQ(model.CurrentList(), 0);
    EXPECT_EQ(model.CurrentEntry(), 0);
    EXPECT_EQ(player.lastOpened(), a1);

    // From A row 0, going backward wraps to the last row of the last list.
    EXPECT_TRUE(model.PlayNext(true));
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(model.CurrentEntry(), 1);
    EXPECT_EQ(player.lastOpened(), b2);
}

TEST_F(NavigationTest, AutoListOffWrapsInTheSameList)
{
    const QString a1 = file("a1.mp3"), a2 = file("a2.mp3");
    addList(QStringLiteral("A"), {a1, a2});
    // B exists, but AutoList is off by default, so the wrap stays in A.
    addList(QStringLiteral("B"), {file("b1.mp3")});
    place(0, 1);
    EXPECT_TRUE(model.PlayNext(false));
    EXPECT_EQ(model.CurrentList(), 0);
    EXPECT_EQ(player.lastOpened(), a1);
}

TEST_F(NavigationTest, RandomJumpTenMakesTenPicksAndPlaysTheLast)
{
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << file(QStringLiteral("r%1.mp3").arg(i));
    addList(QStringLiteral("A"), paths);
    place(0, 0);
    model.setRandomOrder(true);
    int picks = 0;
    // The n-th pick is 7n mod 20. The tenth pick is 70 % 20 = 10, and only that last pick is
    // opened.
    model.setRandom([&picks](int n) {
        ++picks;
        return (picks * 7) % n;
    });
    player.opened.clear();
    model.JumpTen(false);
    EXPECT_EQ(picks, 10);
    EXPECT_EQ(player.opened, QStringList{paths[70 % 20]});
}

TEST_F(NavigationTest, JumpTenForwardAndFirstLast)
{
    QStringList paths;
    for (int i = 0; i < 15; ++i)
        paths << file(QStringLiteral("j%1.mp3").arg(i));
    addList(QStringLiteral("A"), paths);
    // Row 2 plus ten gives 12, and minus ten gives 2 again. PlayLast and PlayFirst open rows 14
    // and 0.
    place(0, 2);
    model.JumpTen(false);
    EXPECT_EQ(model.CurrentEntry(), 12);
    model.JumpTen(true);
    EXPECT_EQ(model.CurrentEntry(), 2);
    model.PlayLast();
    EXPECT_EQ(player.lastOpened(), paths[14]);
    model.PlayFirst();
    EXPECT_EQ(player.lastOpened(), paths[0]);
}

TEST_F(NavigationTest, JumpTenKeepingThePlaylistWrapsInsideItWithAutoList)
{
    QStringList a, b;
    for (int i = 0; i < 4; ++i) {
        a << file(QStringLiteral("a%1.mp3").arg(i));
        b << file(QStringLiteral("b%1.mp3").arg(i));
    }
    addList(QStringLiteral("A"), a);
    addList(QStringLiteral("B"), b);
    options().autoList = true;
    struct Case {
        bool backward, keep;
        int startEntry, list, entry;
    };
    // With keep, going forward from row 3 gives (3 + 10) mod 4 = 1, and going backward from row 0
    // gives −10 mod 4 = 2, both in A. Without keep, 13 counted over both lists' eight rows leaves
    // 5, which is row 1 of B.
    for (const Case c :
         {Case{false, true, 3, 0, 1}, Case{true, true, 0, 0, 2}, Case{false, false, 3, 1, 1}}) {
        place(0, c.startEntry);
        model.JumpTen(c.backward, c.keep);
        EXPECT_EQ(model.CurrentList(), c.list) << "backward " << c.backward << " keep " << c.keep;
        EXPECT_EQ(model.CurrentEntry(), c.entry) << "backward " << c.backward << " keep " << c.keep;
    }
    options().autoList = false;
}

TEST_F(NavigationTest, PlayEntryOutsideTheRowsOrOfAnAddress)
{
    addList(QStringLiteral("A"), {QStringLiteral("http://radio.example/stream"), file("a.mp3")});
    // Entry −1 leaves the list current with no row playing.
    place(0, -1);
    // Row 5 is beyond the two rows, so nothing plays, yet the index is stored.
    EXPECT_FALSE(model.PlayEntry(5));
    EXPECT_EQ(model.CurrentEntry(), 5) << "the index is kept even when nothing plays";
    EXPECT_TRUE(model.PlayEntry(0)) << "an internet address never counts as missing";
    EXPECT_EQ(player.lastOpened(), QStringLiteral("http://radio.example/stream"));
}

TEST_F(NavigationTest, DefaultPilesUpWithinSecondsAndIsEmptiedLater)
{
    // Each arrival makes sure a "Default" list exists and then adds the file to it.
    auto arrive = [this](const QString &f) {
        ASSERT_TRUE(model.CreatePlaylist(QStringLiteral("Default"), false));
        model.AddFiles(QStringList{f});
    };
    arrive(file("1.mp3"));
    // Arrivals 2 s apart keep piling into the same list.
    clockMs += 2000;
    arrive(file("2.mp3"));
    clockMs += 2000;
    arrive(file("3.mp3"));
    ASSERT_EQ(model.playlistCount(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    // After a 20 s gap, Default is emptied before 4.mp3 is added, so only 4.mp3 remains.
    clockMs += 20000;
    arrive(file("4.mp3"));
    EXPECT_EQ(model.playlistCount(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows()[0].text, QStringLiteral("4.mp3"));
    // Exactly 0.0001 day is not "more than" it.
    clockMs += 8640;
    arrive(file("5.mp3"));
    EXPECT_EQ(model.rowCount(), 2);
    // The last use of Default moves to the current clock.
    EXPECT_EQ(model.LastDefaultUse(), clockMs);
}

// What the shell's "F" does with AddInNew on: no playlist current, then "Default" made sure of.
// While "Default" is the playlist in use, a file handed over joins it where it stands: nothing
// restarts from its first row, and a row that failed is not opened (and reported) again.
TEST_F(NavigationTest, FilesHandedOverJoinDefaultInUseWithoutRestartingIt)
{
    const QString bad = file("bad.mp3"), b = file("b.mp3"), c = file("c.mp3");
    player.refuse = {bad};
    // Drops the current list, lets EnsurePlaylist find or make Default, and then adds the file.
    auto handOver = [this](const QString &f) {
        model.setCurrentListIndex(-1);
        ASSERT_TRUE(model.EnsurePlaylist(false));
        model.AddFiles(QStringList{f});
    };
    handOver(bad);
    // The refused file is opened once when it arrives.
    EXPECT_EQ(player.opened, QStringList{bad});
    for (const QString &next : {b, c}) {
        // A 1 s gap keeps each file within the pile-up window, so it joins the rows already there.
        clockMs += 1000;
        player.opened.clear();
        handOver(next);
        EXPECT_EQ(player.opened, QStringList{next}) << "only the new file opens";
    }
    EXPECT_EQ(model.rowCount(), 3);
    // The last file handed over is the current row.
    EXPECT_EQ(model.CurrentEntry(), 2);
    // A batch arriving later still empties "Default" first.
    clockMs += 20000;
    // The 20 s gap empties Default again, so only the new file is left.
    handOver(b);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(NavigationTest, DefaultIsFoundByContainedName)
{
    // A list whose name contains "Default" is taken instead of making a new one, so the count
    // stays at 2.
    addList(QStringLiteral("Rock"), {});
    addList(QStringLiteral("Default.pla"), {});
    EXPECT_TRUE(model.EnsurePlaylist(false));
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(model.playlistCount(), 2);
}

TEST_F(NavigationTest, NewPlaylistNames)
{
    // The first prompt gets a name with forbidden characters, and the second is cancelled.
    dialogs.inputAnswers = {QStringLiteral("rock/pop*"), std::nullopt};
    EXPECT_TRUE(model.CreatePlaylist(QStringLiteral("x"), true));
    // The slash and the asterisk are removed from the name.
    EXPECT_EQ(model.playlist(0)->name, QStringLiteral("rockpop"));
    EXPECT_FALSE(model.CreatePlaylist(QStringLiteral("y"), true)) << "cancel";
    EXPECT_EQ(model.playlistCount(), 1);
    options().stdName = true;
    // With stdName set, no prompt is shown, so the asked count stays at the two earlier prompts.
    EXPECT_TRUE(model.EnsurePlaylist(true) && model.CreatePlaylist(TimeName(clockMs), true));
    EXPECT_EQ(model.playlist(1)->name, TimeName(clockMs));
    EXPECT_EQ(dialogs.asked.size(), 2) << "StdName asks nothing";
    EXPECT_EQ(SanitizeName(QStringLiteral("a*b/c:d<e>f?g\\h|i")), QStringLiteral("abcdefghi"));
    // The name is the local time of day as hh-mm-ss; the date is dropped.
    EXPECT_EQ(TimeName(QDateTime(QDate(2024, 1, 2), QTime(7, 8, 9)).toMSecsSinceEpoch()),
              QStringLiteral("07-08-09"));
}

TEST_F(NavigationTest, AddFilesAsksForAPlaylistAndPlaysTheFirstAdded)
{
    // With no playlist, AddFiles first asks for a name.
    dialogs.inputAnswers = {QStringLiteral("Mine")};
    const QString a = file("a.mp3"), b = file("b.mp3");
    model.AddFiles(QStringList{a, b});
    ASSERT_EQ(model.playlistCount(), 1);
    EXPECT_EQ(model.playlist(0)->name, QStringLiteral("Mine"));
    // Of the two files added, only the first is opened.
    EXPECT_EQ(player.opened, QStringList{a});
    const QString c = file("c.mp3");
    model.AddFiles(QStringList{c});
    EXPECT_EQ(player.lastOpened(), c);
    // The row text of an added file is its bare file name.
    EXPECT_EQ(model.rows()[2].text, QStringLiteral("c.mp3"));

    // With autoPlay off, the file is added but nothing new opens.
    options().autoPlay = false;
    model.AddFiles(QStringList{file("d.mp3")});
    EXPECT_EQ(player.lastOpened(), c);

    ScriptedDialogs cancel; // a cancelled name adds nothing
    TPlaylistModel other(player);
    // The scripted dialog gives no answer, the name prompt is cancelled, and no playlist is made.
    other.AddFiles(QStringList{a});
    EXPECT_EQ(other.playlistCount(), 0);
}

TEST_F(NavigationTest, PreviousPlaylistTogglesBetweenTwo)
{
    const QString a0 = file("a0.mp3"), a1 = file("a1.mp3"), b0 = file("b0.mp3"), b1 = file("b1.mp3");
    addList(QStringLiteral("A"), {a0, a1});
    addList(QStringLiteral("B"), {b0, b1});
    model.SelectPlaylist(0);
    ASSERT_TRUE(model.PlayEntry(1));
    model.SelectPlaylist(1);
    ASSERT_TRUE(model.PlayEntry(1));
    // After the switch, the list that was left and its row are kept for going back.
    EXPECT_EQ(model.restoreName(), QStringLiteral("A"));
    EXPECT_EQ(model.restoreEntry(), 1);

    // Going back swaps the two lists: A's row 1 plays again, and B becomes the one to return to.
    model.PlayPreviousPlaylist();
    EXPECT_EQ(model.CurrentList(), 0);
    EXPECT_EQ(player.lastOpened(), a1);
    EXPECT_EQ(model.restoreName(), QStringLiteral("B"));
    model.PlayPreviousPlaylist();
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(player.lastOpened(), b1);

    model.setRestore(QStringLiteral("nope"), 0);
    model.PlayPreviousPlaylist();
    EXPECT_EQ(model.CurrentList(), 1) << "an unknown name does nothing";
}

TEST_F(NavigationTest, RefreshCurrentEntryStoresTheInformation)
{
    addList(QStringLiteral("A"), {file("a.mp3")});
    place(0, 0);
    TEntryInfo info;
    info.FileName = model.rows()[0].entry->Micro.FileName;
    info.Title = QStringLiteral("Song");
    info.Duration = 125000;
    // The size is 2^32 + 7 bytes, so only 7 fits in the stored 32-bit field.
    info.FileSize = (qint64(1) << 32) + 7;
    QString running;
    QObject::connect(&model, &TPlaylistModel::runningTitleChanged, [&](const QString &t) { running = t; });
    model.RefreshCurrentEntry(info);
    const TMaxInfo &e = *model.rows()[0].entry;
    EXPECT_TRUE(e.InfoRead && e.Micro.HasInfo && e.Micro.Active);
    // 125000 ms is 2 min 5 s, which gives "[02:05]" and a trailing space after the title.
    EXPECT_EQ(e.Micro.Title, QStringLiteral("[02:05] Song "));
    EXPECT_EQ(e.Micro.FileSize, 7u) << "low 32 bits";
    EXPECT_EQ(model.rows()[0].text, e.Micro.Title);
    EXPECT_EQ(running, e.Micro.Title);
}

TEST_F(NavigationTest, RemovingRowsKeepsTheCurrentEntryAndTotals)
{
    QStringList paths;
    for (const char *n : {"a", "b", "C", "c", "d"})
        paths << file(QString::fromLatin1(n) + QStringLiteral(".mp3"));
    // The two paths then differ only in the case of the file name.
    paths[3] = paths[2].toLower(); // "c.mp3" differs from "C.mp3" only in case
    addList(QStringLiteral("A"), paths);
    place(0, 3);
    // Each row is given 1 s so the totals have something to count.
    for (auto &row : model.rows()) {
        row.entry->Micro.HasInfo = true;
        row.entry->Micro.Duration = 1000;
    }
    // Removing repeats drops one of the two c paths. The current row 3 was that repeat, so no row
    // stays current.
    model.RemoveRows(TPlaylistModel::RemoveKind::Repeated);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.CurrentEntry(), -1) << "the current row was the repeat";

    place(0, 2);
    const int closes = player.closes;
    // Removing row 1, which lies before the current row 2, moves the current index down to 1 and
    // leaves playback alone.
    model.RemoveRows(TPlaylistModel::RemoveKind::Selected, {1});
    EXPECT_EQ(model.CurrentEntry(), 1) << "removing the row before keeps pointing at the playing entry";
    EXPECT_EQ(player.closes, closes) << "playback goes on";
    // Removing the playing row itself clears the current index and closes the player once.
    model.RemoveRows(TPlaylistModel::RemoveKind::Selected, {1});
    EXPECT_EQ(model.CurrentEntry(), -1);
    EXPECT_EQ(player.closes, closes + 1);
    EXPECT_EQ(model.TotalDuration(), 0u) << "never below zero";
}

TEST_F(NavigationTest, ReverseAndShuffleKeepTheCurrentEntry)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << file(QStringLiteral("%1.mp3").arg(i));
    addList(QStringLiteral("A"), paths);
    place(0, 1);
    // In five rows, reversing leaves row 2 in place and moves row 0's path to row 4. The current
    // index follows its entry from row 1 to row 3.
    model.Reverse();
    EXPECT_EQ(model.rows()[2].entry->Micro.FileName, paths[2]) << "the middle stays";
    EXPECT_EQ(model.rows()[0].entry->Micro.FileName, paths[4]);
    EXPECT_EQ(model.rows()[model.CurrentEntry()].entry->Micro.FileName, paths[1]);
    // After the shuffle, the current index still points at the same file, and the sorted
    // comparison shows that no row was lost or duplicated.
    model.Shuffle();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.rows()[model.CurrentEntry()].entry->Micro.FileName, paths[1]);
    QStringList after;
    for (auto &row : model.rows())
        after << row.entry->Micro.FileName;
    after.sort();
    QStringList sorted = paths;
    sorted.sort();
    EXPECT_EQ(after, sorted);
}

TEST_F(NavigationTest, DeletingTheCurrentPlaylistLeavesNone)
{
    addList(QStringLiteral("A"), {file("a.mp3")});
    addList(QStringLiteral("B"), {file("b.mp3")});
    model.SelectPlaylist(1);
    // Deleting the list before the current one moves the current index from 1 to 0. Deleting the
    // current list then leaves none.
    model.DeletePlaylist(0);
    EXPECT_EQ(model.CurrentList(), 0);
    model.DeletePlaylist(0);
    EXPECT_EQ(model.CurrentList(), -1);
    EXPECT_EQ(model.playlistCount(), 0);
}

TEST_F(NavigationTest, TotalsTexts)
{
    addList(QStringLiteral("A"), {file("a.mp3")});
    place(0, 0);
    model.ShowTotals();
    // The row has no size or length read yet, so the totals are zero and the count is 1.
    EXPECT_EQ(model.PLSInfo(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(model.InfoPanel(), QStringLiteral("Размер:0 b  Файлов:1"));
}

} // namespace

// What the player queues for a gapless hand-over is what the end then opens: in order, with
// repeat, with a random pick (made once, kept for the end), and nothing across playlists.
TEST_F(NavigationTest, PeekNextAfterEndNamesWhatTheEndOpens)
{
    // Queued marks the cases where the peek offers a file. Across playlists it must offer nothing.
    struct Case {
        const char *what;
        bool replay, random, autoList;
        int entry;
        bool queued; // a file is offered
    };
    const Case cases[] = {{"in order", false, false, false, 0, true},
                          {"repeat", true, false, false, 1, true},
                          {"random", false, true, false, 0, true},
                          {"end of the list wraps", false, false, false, 2, true},
                          {"AutoList moves to the next list", false, false, true, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString a = file("a.mp3"), b = file("b.mp3"), d = file("d.mp3");
        // Each case appends its own two lists after those of earlier cases; list is the index of
        // the new A.
        const int list = model.playlistCount();
        addList(QStringLiteral("A%1").arg(list), {a, b, d});
        addList(QStringLiteral("B%1").arg(list), {file("e.mp3")});
        place(list, c.entry);
        model.setReplay(c.replay);
        model.setRandomOrder(c.random);
        int picks = 0;
        // Each call returns a different pick, so asking twice can only give the same answer if the
        // first pick is kept for the end.
        model.setRandom([&picks](int n) { return ++picks % n; });
        options().autoList = c.autoList;
        // Moving the clock 5 s on makes the current row count as played, so the end advances
        // normally.
        clockMs += 5000;
        const QString peeked = model.PeekNextAfterEnd();
        EXPECT_EQ(model.PeekNextAfterEnd(), peeked) << "asked again, the same answer";
        player.opened.clear();
        ASSERT_TRUE(model.PlayNextAfterEnd());
        EXPECT_EQ(peeked.isEmpty(), !c.queued);
        if (c.queued) {
            EXPECT_EQ(player.lastOpened(), peeked);
        }
        // The options and modes are reset so the next case starts from defaults.
        options() = Options();
        model.setReplay(false);
        model.setRandomOrder(false);
    }
}
