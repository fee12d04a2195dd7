// Time of a skin change with the five windows open: a new package (level 0: entries parsed,
// pictures decoded, windows resized, layout rules and INIT scripts run), a colour theme
// (level 1) and a shading change (level 2). Goal: under 50 ms each.
#include "shell/forms/skinview.h"
#include "skins/engine/skinmanager.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace orva3;

namespace {

// Set by main before any benchmark runs; every benchmark dereferences it.
forms::SkinViewWindows *windows = nullptr;

void ApplyBuiltinPackage(benchmark::State &state)
{
    skins::TSkinManager &m = skins::TSkinManager::instance();
    for (auto _ : state) {
        m.ApplyBuiltinPackage();
        // Passing the sizes to DoNotOptimize makes the resized windows part of the measured
        // result.
        for (QWidget *w : windows->all())
            benchmark::DoNotOptimize(w->size());
    }
}
BENCHMARK(ApplyBuiltinPackage)->Unit(benchmark::kMillisecond);

void ApplyBuiltinPackageAndRepaint(benchmark::State &state)
{
    skins::TSkinManager &m = skins::TSkinManager::instance();
    for (auto _ : state) {
        m.ApplyBuiltinPackage();
        for (QWidget *w : windows->all())
            benchmark::DoNotOptimize(forms::renderWindow(w));
    }
}
BENCHMARK(ApplyBuiltinPackageAndRepaint)->Unit(benchmark::kMillisecond);

void ChangeShading(benchmark::State &state)
{
    skins::TSkinManager &m = skins::TSkinManager::instance();
    // The package is applied before the loop, so only shading changes are timed.
    m.ApplyBuiltinPackage();
    int i = 0;
    for (auto _ : state) {
        const int step = i++;
        // The arguments cycle every 6 steps: step 0 gives (0,0), 1 (3,1), 2 (0,1), 3 (3,0), 4
        // (0,1), 5 (3,1). The first argument alternates, so consecutive calls always differ.
        m.SetSkinShading(step % 2 ? 3 : 0, step % 3 ? 1 : 0);
    }
}
BENCHMARK(ChangeShading)->Unit(benchmark::kMillisecond);

void ChangeColourTheme(benchmark::State &state)
{
    skins::TSkinManager &m = skins::TSkinManager::instance();
    if (!m.ApplySkinFile(QStringLiteral(ORVA3_EXAMPLE_SKIN))) {
        state.SkipWithError("example skin missing");
        return;
    }
    int i = 0;
    for (auto _ : state)
        m.SetColourTheme(i++ % 2);
}
BENCHMARK(ChangeColourTheme)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The built-in package is applied before the windows are created, filled with samples and
    // arranged.
    skins::TSkinManager::instance().ApplyBuiltinPackage();
    forms::SkinViewWindows w = forms::SkinViewWindows::create();
    w.fillSamples();
    w.arrange();
    windows = &w;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
