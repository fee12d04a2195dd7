// Playlist benchmarks. Fixtures live under a temporary folder made at start:
//  - 100,000 small files (playlist entries must exist to be read back);
//  - a 20,000-file tree of 200 folders for the folder scan, timed beside `find`.
#include "base/options.h"
#include "benchplayer.h"
#include "playlist/builtinformats.h"
#include "playlist/folderscan.h"
#include "playlist/playlistmodel.h"
#include "playlist/wildcard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace orva3;
using orva3::bench::BenchPlayer;

namespace {

// makeFixtures creates kEntries / 100 files in each of 100 folders, and bigRows reserves kEntries
// rows, so g_files holds exactly kEntries paths only while this stays a multiple of 100.
constexpr int kEntries = 100000;

// Made by makeFixtures from main and deleted at the end of main; deleting a QTemporaryDir removes
// the folder with every fixture in it.
QTemporaryDir *g_dir;
// The fixture paths in creation order: d0/track 0.mp3 to d0/track 999.mp3, then d1, and so on.
// bigRows makes one entry for each.
QStringList g_files;

// Resident memory of this process in kB.
long rssKb()
{
    // A Linux procfs file; where it cannot be read, the loop finds no line and the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    // A match looks like "VmRSS:   51200 kB": substr(6) leaves the spaces and the unit, std::stol
    // skips the spaces and stops at " kB", giving 51200.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void makeFixtures()
{
    g_dir = new QTemporaryDir;
    const QString files = g_dir->path() + QStringLiteral("/files");
    for (int d = 0; d < 100; ++d) {
        const QString sub = files + QStringLiteral("/d%1").arg(d);
        QDir().mkpath(sub);
        // Opening for writing creates an empty file, and it closes when f goes out of scope; the
        // names contain a space ("track 12.mp3").
        for (int i = 0; i < kEntries / 100; ++i) {
            const QString p = sub + QStringLiteral("/track %1.mp3").arg(i);
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            g_files << p;
        }
    }
    const QString tree = g_dir->path() + QStringLiteral("/tree");
    static const char *const exts[] = {".mp3", ".ogg", ".txt", ".jpg", ".avi"};
    for (int d = 0; d < 200; ++d) {
        // The 200 leaf folders hang under 20 parents by d % 20. For example, d = 45 gives a5/b45.
        const QString sub = tree + QStringLiteral("/a%1/b%2").arg(d % 20).arg(d);
        QDir().mkpath(sub);
        for (int i = 0; i < 100; ++i) {
            // i % 5 picks the extension, so f7 gets ".txt", and each extension ends up on 20 files
            // per folder, 4000 in the tree.
            QFile f(sub + QStringLiteral("/f%1").arg(i) + QLatin1String(exts[i % 5]));
            f.open(QIODevice::WriteOnly);
        }
    }
}

// With withInfo, each entry already carries a title, a duration and HasInfo, as after a scan;
// without it, the entry has only what NewEntry gives it.
TPlaylistRows bigRows(bool withInfo)
{
    TPlaylistRows rows;
    rows.reserve(kEntries);
    for (const QString &f : g_files) {
        EntryPtr e = NewEntry(f);
        if (withInfo) {
            e->Micro.Title = QStringLiteral("[03:00] Some Artist - ") + f.mid(f.lastIndexOf(u'/') + 1);
            e->Micro.Duration = 180000;
            e->Micro.HasInfo = true;
        }
        // The row's text is the entry's title, taken after the title above is set, so it is
        // "[03:00] Some Artist - track 5.mp3" for track 5.
        rows.append({e->Micro.Title, e});
    }
    return rows;
}

// Indexed by the first benchmark argument, 0 to 3. The same index builds the file's extension and
// the result's label.
const char *const kFormats[] = {".~s~", ".pla", ".m3u", ".pls"};

void BM_SavePlaylist(benchmark::State &state)
{
    auto registry = PlaylistRegistry::withBuiltin();
    const TPlaylistRows rows = bigRows(true);
    // The list goes inside the files folder, so with the second argument 1 (relative) its entries
    // are written relative to that folder.
    const QString path =
        g_dir->path() + QStringLiteral("/files/list") + QLatin1String(kFormats[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->WritePlaylistFile(path, rows, state.range(1) == 0));
    state.SetLabel(std::string(kFormats[state.range(0)]) + (state.range(1) == 0 ? " absolute" : " relative"));
    // The size of the file the last iteration wrote, read after the loop.
    state.counters["bytes"] = double(QFileInfo(path).size());
}
// The product gives 4 × 2 = 8 runs: every extension, written both absolute and relative.
BENCHMARK(BM_SavePlaylist)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_LoadPlaylist(benchmark::State &state)
{
    auto registry = PlaylistRegistry::withBuiltin();
    const QString path =
        g_dir->path() + QStringLiteral("/files/load") + QLatin1String(kFormats[state.range(0)]);
    // Written once, outside the timing. The entries are the existing fixture files, which reading
    // back needs.
    registry->WritePlaylistFile(path, bigRows(true), state.range(1) == 0);
    qsizetype n = 0;
    for (auto _ : state)
        n = registry->ReadPlaylistFile(path).size();
    state.SetLabel(std::string(kFormats[state.range(0)]) + (state.range(1) == 0 ? " absolute" : " relative"));
    state.counters["entries"] = double(n);
}
BENCHMARK(BM_LoadPlaylist)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// Walks all 100,000 entries with NextIndex (forward, AutoList off).
void BM_NextIndexWalk(benchmark::State &state)
{
    BenchPlayer player;
    TPlaylistModel model(player);
    model.AddPlaylistFromList(QStringLiteral("A"), bigRows(false));
    model.SelectPlaylist(0);
    for (auto _ : state) {
        // Reset before each pass so every iteration takes the same kEntries steps from the same
        // start.
        model.setCurrentEntry(-1);
        for (int i = 0; i < kEntries; ++i)
            model.setCurrentEntry(model.NextIndex(false).first);
        benchmark::DoNotOptimize(model.CurrentEntry());
    }
}
BENCHMARK(BM_NextIndexWalk)->Unit(benchmark::kMillisecond);

void BM_RemoveRepeated(benchmark::State &state)
{
    BenchPlayer player;
    for (auto _ : state) {
        state.PauseTiming();
        TPlaylistModel model(player);
        TPlaylistRows rows = bigRows(false);
        // Every other entry repeats an earlier one with other letter case.
        for (int i = 1; i < rows.size(); i += 2)
            rows[i] = {rows[i].text, NewEntry(rows[i - 1].entry->Micro.FileName.toUpper())};
        // Each odd row now holds the upper-cased path of the row before it, with its own old text.
        // For example, row 1 becomes …/D0/TRACK 0.MP3, giving 50,000 repeats that differ only in
        // letter case.
        model.AddPlaylistFromList(QStringLiteral("A"), rows);
        model.SelectPlaylist(0);
        // Only RemoveRows is timed; building the rows and the model is not.
        state.ResumeTiming();
        model.RemoveRows(TPlaylistModel::RemoveKind::Repeated);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_RemoveRepeated)->Unit(benchmark::kMillisecond);

void BM_Shuffle(benchmark::State &state)
{
    BenchPlayer player;
    TPlaylistModel model(player);
    model.AddPlaylistFromList(QStringLiteral("A"), bigRows(false));
    model.SelectPlaylist(0);
    // The same model is shuffled again each iteration, starting from the previous iteration's
    // order.
    for (auto _ : state)
        model.Shuffle();
}
BENCHMARK(BM_Shuffle)->Unit(benchmark::kMillisecond);

// The background scan of 100,000 entries with an instant information reader: time until the
// totals are in, and the memory it leaves behind (entries' information included).
void BM_BackgroundScan(benchmark::State &state)
{
    BenchPlayer player;
    double growthMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPlaylistModel model(player);
        model.AddPlaylistFromList(QStringLiteral("A"), bigRows(false));
        model.SelectPlaylist(0);
        // Lets pending events run before the baseline memory reading, so their cost is not counted
        // as the scan's.
        QCoreApplication::processEvents();
        const long before = rssKb();
        bool done = false;
        // The connection goes away with the model at the end of the iteration.
        QObject::connect(&model, &TPlaylistModel::scanFinished, [&] { done = true; });
        state.ResumeTiming();
        model.StartScan();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.PauseTiming();
        // The largest growth over the three iterations, converted from kB: for example, 51200 kB
        // gives 50.0 MB.
        growthMb = std::max(growthMb, (rssKb() - before) / 1024.0);
        int read = 0;
        for (const TPlaylistRow &row : model.rows())
            read += row.entry->InfoRead ? 1 : 0;
        // Overwritten each iteration, so the last scan's count is reported.
        state.counters["entries_read"] = read;
        state.ResumeTiming();
    }
    state.counters["max_rss_growth_MB"] = growthMb;
}
BENCHMARK(BM_BackgroundScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FolderScan(benchmark::State &state)
{
    const QString tree = g_dir->path() + QStringLiteral("/tree");
    FolderScanOptions o;
    // The masks are upper case. Of the tree's five extensions, .mp3, .ogg and .avi appear among
    // them, on 4000 files each.
    o.extensions = ExtensionsFromMasks(QStringLiteral("*.WAV;*.MP3;*.OGG;*.XM;*.AVI;*.MPG;"));
    o.ignoreFiles = SplitPatternList(QStringLiteral("~*$"));
    qsizetype found = 0;
    for (auto _ : state)
        found = ScanFolder(tree, o).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FolderScan)->Unit(benchmark::kMillisecond);

// The same tree through find(1), as a process, for comparison.
void BM_FindSameTree(benchmark::State &state)
{
    const QString tree = g_dir->path() + QStringLiteral("/tree");
    for (auto _ : state) {
        // A new process each iteration, so starting find is part of the time; its output is
        // discarded.
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
        find.waitForFinished();
    }
}
BENCHMARK(BM_FindSameTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before any model exists, so no scan or playback starts on its own.
    options().autoScan = false; // scans run where a benchmark starts them
    options().autoPlay = false;
    benchmark::Initialize(&argc, argv);
    // Creates 120,000 files before any benchmark runs; none of this is timed.
    makeFixtures();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the temporary folder and all fixtures.
    delete g_dir;
    return 0;
}
