// The playlist window over 100,000 entries (run by hand; not part of ctest):
//   QT_QPA_PLATFORM=offscreen bench_playlist_window
// Showing the rows, removing half of them, reversing, scrolling, selecting, and how long the
// window's event loop stalls at worst while the background scan reports its results.
#include "base/options.h"
#include "benchplayer.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/controls/skinlists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelection>
#include <benchmark/benchmark.h>

#include <memory>

using namespace orva3;
using orva3::bench::BenchPlayer;

namespace {

constexpr int kEntries = 100000;

struct Window {
    BenchPlayer player;
    TPlaylistModel model{player};
    forms::TPLSForm form;

    Window()
    {
        options().autoScan = false;
        form.attachModel(model);
        form.resize(360, 600);
        form.show();
        QCoreApplication::processEvents();
    }

    // A fresh current playlist of n internet entries (never looked up on disk).
    void load(int n)
    {
        while (model.playlistCount() > 0)
            model.DeletePlaylist(0);
        TPlaylistRows rows;
        rows.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString address = QStringLiteral("http://host/music/track %1.mp3").arg(i);
            rows.append({address, NewEntry(address)});
        }
        model.AddPlaylistFromList(QStringLiteral("Big"), rows);
    }
    void selectEvenRows()
    {
        QItemSelection selection;
        QAbstractItemModel *items = form.PlayList->model();
        for (int i = 0; i < form.PlayList->count(); i += 2)
            selection.select(items->index(i, 0), items->index(i, 0));
        form.PlayList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
};

std::unique_ptr<Window> g_window; // made on first use, gone before the application

Window &window()
{
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

void BM_ShowRows(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.load(kEntries);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.model.SelectPlaylist(0);
        w.form.PlayList->viewport()->repaint();
    }
    state.counters["rows"] = w.form.PlayList->count();
}
BENCHMARK(BM_ShowRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RemoveSelectedHalf(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.load(kEntries);
        w.model.SelectPlaylist(0);
        w.selectEvenRows();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.form.N6Click();
        w.form.PlayList->viewport()->repaint();
    }
    state.counters["rows_left"] = w.form.PlayList->count();
}
BENCHMARK(BM_RemoveSelectedHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectEvenRows(benchmark::State &state)
{
    Window &w = window();
    w.load(kEntries);
    w.model.SelectPlaylist(0);
    for (auto _ : state) {
        w.form.PlayList->clearSelection();
        w.selectEvenRows();
        benchmark::DoNotOptimize(w.form.selectedRows().size());
    }
}
BENCHMARK(BM_SelectEvenRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Reverse(benchmark::State &state)
{
    Window &w = window();
    w.load(kEntries);
    w.model.SelectPlaylist(0);
    for (auto _ : state) {
        w.form.N24Click();
        w.form.PlayList->viewport()->repaint();
    }
}
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond)->Iterations(5);

// A jump to a far row and a repaint of what shows there, as dragging the scroll bar does.
void BM_ScrollAndPaint(benchmark::State &state)
{
    Window &w = window();
    w.load(kEntries);
    w.model.SelectPlaylist(0);
    w.selectEvenRows();
    int row = 0;
    for (auto _ : state) {
        row = (row + 37813) % kEntries;
        w.form.PlayList->scrollToItem(w.form.PlayList->item(row));
        w.form.PlayList->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMicrosecond);

void BM_ClickRow(benchmark::State &state)
{
    Window &w = window();
    w.load(kEntries);
    w.model.SelectPlaylist(0);
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % kEntries;
        w.form.PlayList->setCurrentRow(row);
        w.form.PlayList->viewport()->repaint();
    }
}
BENCHMARK(BM_ClickRow)->Unit(benchmark::kMicrosecond);

// An edit's refresh of the list when nothing in it changed (every edit ends with one).
void BM_RefreshUnchanged(benchmark::State &state)
{
    Window &w = window();
    w.load(kEntries);
    w.model.SelectPlaylist(0);
    for (auto _ : state)
        w.model.StoreBack();
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

// The whole scan of 100,000 rows with the window showing them; the counter is the longest
// single turn of the event loop, i.e. the worst wait for a key or a click meanwhile.
void BM_ScanStall(benchmark::State &state)
{
    Window &w = window();
    qint64 worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.load(kEntries);
        w.model.SelectPlaylist(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.model.StartScan();
        QElapsedTimer turn;
        while (w.model.scanRunning()) {
            turn.start();
            QCoreApplication::processEvents();
            worst = std::max(worst, turn.elapsed());
        }
    }
    state.counters["worst_stall_ms"] = double(worst);
}
BENCHMARK(BM_ScanStall)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    return 0;
}
