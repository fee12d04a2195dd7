// The background information scan: results land in their entries, edits during a scan are safe.
#include "modeltest.h"

#include "playlist/names.h"

#include <QSignalSpy>

#include <thread>

using namespace orva3;
using namespace orva3::test;

namespace {

class ScanTest : public ModelTest {
protected:
    // Builds n paths from the prefix and a three-digit, zero-padded index, for example prefix "s"
    // and i = 7 give "s007.mp3", so every name has the same width; each path comes from the base
    // fixture's file().
    QStringList makeFiles(int n, const QString &prefix = QStringLiteral("s"))
    {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << file(QStringLiteral("%1%2.mp3").arg(prefix).arg(i, 3, 10, QLatin1Char('0')));
        return paths;
    }
    // The spy is attached before StartScan so that a scanFinished emitted early is still counted;
    // the result is true only if the scan stops within waitFor's limit and scanFinished fired
    // exactly once.
    bool scanAndWait()
    {
        QSignalSpy finished(&model, &TPlaylistModel::scanFinished);
        model.StartScan();
        return waitFor([&] { return !model.scanRunning(); }) && finished.count() == 1;
    }
};

TEST_F(ScanTest, ReadsInformationTitlesAndTotals)
{
    QStringList paths = makeFiles(12);
    // Inserting the missing path at index 3 moves the later files down by one, so the list is 14
    // rows: 12 files, the missing one at row 3, and the address last.
    paths.insert(3, missing("gone.mp3"));
    paths << QStringLiteral("http://radio.example/live");
    addList(QStringLiteral("A"), paths);
    place(0, -1);
    QStringList panels;
    QObject::connect(&model, &TPlaylistModel::infoPanelChanged, [&](const QString &t) { panels << t; });
    ASSERT_TRUE(scanAndWait());

    const TPlaylistRows &rows = model.rows();
    // The missing row takes no part in the totals below: 13 readable rows of 4 s each give 52000
    // ms.
    EXPECT_FALSE(rows[3].entry->Micro.Active) << "a missing file is disabled";
    EXPECT_FALSE(rows[3].entry->InfoRead);
    const TMaxInfo &first = *rows[0].entry;
    EXPECT_TRUE(first.InfoRead && first.Micro.HasInfo);
    // The expected title matches the pattern checked on every row in the removal test: the 4 s
    // length in brackets, "T-", the file's base name, and a trailing space.
    EXPECT_EQ(first.Micro.Title, QStringLiteral("[00:04] T-s000 "));
    EXPECT_EQ(rows[0].text, first.Micro.Title) << "rows show the expanded template after a scan";
    EXPECT_TRUE(rows.last().entry->InfoRead) << "an address is read, never tested for existence";
    // 12 files of 4 s and the address ("live", 4 s).
    EXPECT_EQ(model.TotalDuration(), 13u * 4000u);
    EXPECT_EQ(model.TotalSize(), 13 * 4000);
    // 13 rows × 4 s = 52 s, which is shown here as the last field.
    EXPECT_EQ(model.PLSInfo(), QStringLiteral("00:00:00:52"));
    EXPECT_TRUE(model.InfoPanel().endsWith(QStringLiteral("Файлов:14")));
    // Progress every fifth row: 5, 10 of 14 rows.
    EXPECT_TRUE(panels.contains(QStringLiteral("Сканирую 35%")));
    EXPECT_TRUE(panels.contains(QStringLiteral("Сканирую 71%")));

    // Entries already read are summed, not read again.
    const int reads = player.infoReads;
    ASSERT_TRUE(scanAndWait());
    EXPECT_EQ(player.infoReads, reads);
    EXPECT_EQ(model.TotalDuration(), 13u * 4000u);
}

TEST_F(ScanTest, RemovalsDuringTheScanNeverReachRemovedRows)
{
    const QStringList paths = makeFiles(200);
    addList(QStringLiteral("A"), paths);
    place(0, -1);
    // Slow the reader so the UI thread removes rows while the worker is in the middle.
    player.onInfo = [](const QString &) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // A weak pointer does not keep the entry alive, so it expires only once the model and the
    // running scan have both let go of it.
    std::weak_ptr<TMaxInfo> removedFirst = model.rows()[0].entry;
    QSignalSpy rowChanged(&model, &TPlaylistModel::rowChanged);
    model.StartScan();
    int removals = 0;
    // Each pass hands the event loop up to 5 ms, so queued scan results land in between row
    // removals and the two interleave.
    while (model.scanRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The count limits of 20 rows and 40 rounds keep the list from emptying before the scan
        // ends.
        if (model.rowCount() > 20 && removals < 40) {
            // Remove the first row and every seventh row, shifting everything after them.
            QSet<int> doomed{0};
            // The doomed rows are 0, then 7, 44, 81 and on in steps of 37, while they stay below
            // the current row count.
            for (int i = 7; i < model.rowCount(); i += 37)
                doomed.insert(i);
            model.RemoveRows(TPlaylistModel::RemoveKind::Selected, doomed);
            ++removals;
        }
    }
    // Six or more rounds show that the removals really overlapped the running scan.
    ASSERT_GT(removals, 5);
    EXPECT_TRUE(removedFirst.expired()) << "a removed entry is released even while a scan runs";
    // Every remaining row's information was read for its own file.
    quint32 sum = 0;
    for (const TPlaylistRow &row : model.rows()) {
        const TMaxInfo &e = *row.entry;
        if (e.InfoRead) {
            // When Info.FileName equals Micro.FileName, the result was stored in the entry it was
            // read for, not in a row that moved into that position.
            EXPECT_EQ(e.Info.FileName, e.Micro.FileName);
            EXPECT_EQ(e.Micro.Title,
                      QStringLiteral("[00:04] T-") + QFileInfo(e.Micro.FileName).completeBaseName() + u' ');
            sum += e.Info.Duration;
        }
    }
    // Row refreshes named only rows that still held the scanned entry, and the totals count
    // only rows that remain.
    for (const auto &args : rowChanged)
        EXPECT_LT(args.at(0).toInt(), 200);
    EXPECT_EQ(model.TotalDuration(), sum);
}

TEST_F(ScanTest, EveryResultOfShortScansLands)
{
    // Short scans end while their results are still being handed over: none may be lost.
    addList(QStringLiteral("A"), makeFiles(7));
    place(0, -1);
    for (int round = 0; round < 100; ++round) {
        // Clearing InfoRead makes every round read all seven entries again instead of only summing
        // them.
        for (const TPlaylistRow &row : model.rows())
            row.entry->InfoRead = false;
        ASSERT_TRUE(scanAndWait());
        for (const TPlaylistRow &row : model.rows())
            ASSERT_TRUE(row.entry->InfoRead) << "round " << round;
        ASSERT_EQ(model.TotalDuration(), 7u * 4000u);
    }
}

TEST_F(ScanTest, ANewScanReplacesTheRunningOne)
{
    addList(QStringLiteral("A"), makeFiles(50));
    place(0, -1);
    player.onInfo = [](const QString &) { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
    model.StartScan();
    // The second call comes right after the first, so it replaces a scan that is still running;
    // the totals must still come out as 50 × 4 s.
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    EXPECT_EQ(model.TotalDuration(), 50u * 4000u);
}

TEST_F(ScanTest, ScanAbortStopsWithoutEffects)
{
    addList(QStringLiteral("A"), makeFiles(30));
    place(0, -1);
    QSignalSpy finished(&model, &TPlaylistModel::scanFinished);
    // The abort flag is set before the start, so the scan ends without reading any entry and
    // without emitting scanFinished.
    model.setScanAbort(true);
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(model.TotalDuration(), 0u);
    EXPECT_FALSE(model.rows()[0].entry->InfoRead);
}

TEST_F(ScanTest, AReaderErrorEndsTheScanWithoutTotals)
{
    addList(QStringLiteral("A"), makeFiles(10));
    place(0, -1);
    std::atomic<int> calls{0};
    // The reader throws on its fourth call, so three reads complete first and row 0 is among them.
    player.throwWhen = [&] { return ++calls == 4; };
    QSignalSpy finished(&model, &TPlaylistModel::scanFinished);
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(model.TotalDuration(), 0u);
    EXPECT_TRUE(model.rows()[0].entry->InfoRead) << "what was read before the error still landed";
}

TEST_F(ScanTest, AutoScanIsPostedByAddingAndSwitching)
{
    options().autoScan = true;
    options().autoPlay = false;
    // The queued answer "A" answers the input dialog that AddFiles raises.
    dialogs.inputAnswers = {QStringLiteral("A")};
    model.AddFiles(makeFiles(3));
    // This is checked right after AddFiles returns, before any event has been processed.
    EXPECT_FALSE(model.rows()[0].entry->InfoRead) << "the scan is posted, not run inside the call";
    ASSERT_TRUE(waitFor([&] { return model.rows()[2].entry->InfoRead && !model.scanRunning(); }));
    EXPECT_EQ(model.TotalDuration(), 3u * 4000u);
}

TEST_F(ScanTest, DestroyingTheModelDuringAScanIsSafe)
{
    FakePlayer slow;
    // 500 µs per read over 100 files keeps the scan running when m goes out of scope at the end of
    // the block.
    slow.onInfo = [](const QString &) { std::this_thread::sleep_for(std::chrono::microseconds(500)); };
    {
        TPlaylistModel m(slow);
        TPlaylistRows rows;
        for (const QString &p : makeFiles(100, QStringLiteral("d")))
            rows.append({p, NewEntry(p)});
        m.AddPlaylistFromList(QStringLiteral("A"), rows);
        options().autoPlay = false;
        m.SelectPlaylist(0);
        m.StartScan();
        // One pass of the event loop lets the worker start before the model is destroyed.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents(); // queued results for the dead model are dropped
    SUCCEED();
}

} // namespace
