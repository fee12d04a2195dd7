// The cost of one visualisation frame: the spectrum data from a playing channel, the built-in
// visualisation's frame at its own 320 × 240 size and stretched to a full-HD target, and the
// whole host call the main window makes on every display tick.
#include "audio/engine.h"
#include "player/player.h"
#include "player/vis/builtinvis.h"
#include "player/vis/visdata.h"
#include "player/vis/visualhost.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>

using namespace orva3;

namespace {

// A realistic frame's data: a falling spectrum with a few peaks and a middling level.
TVisData sampleData()
{
    TVisData data;
    for (int j = 0; j < TVisData::kBands; ++j)
        data.values[size_t(j)] = int(120 * std::exp(-j / 40.0) + (j % 17 == 0 ? 60 : 0));
    data.values[TVisData::kLevel] = 9000;
    return data;
}

// A 30-second 1 kHz stereo tone as a 16-bit WAV file.
QString writeTone(const QString &path)
{
    const int rate = 44100, frames = rate * 30;
    QByteArray pcm(frames * 4, '\0');
    auto *s = reinterpret_cast<int16_t *>(pcm.data());
    for (int i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = int16_t(12000 * std::sin(2 * M_PI * 1000 * i / rate));
    QByteArray header("RIFF");
    const auto u32 = [&](uint32_t v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](uint16_t v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    u32(uint32_t(36 + pcm.size()));
    header.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    header.append("data");
    u32(uint32_t(pcm.size()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(header + pcm);
    return path;
}

void BM_BuiltInFrame(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    TBuiltInVis vis;
    vis.Seed(1);
    QImage target(w, h, QImage::Format_RGB32);
    const TVisData data = sampleData();
    vis.Resize(w, h);
    for (auto _ : state) {
        vis.Render(data, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BuiltInFrame)->Args({320, 240})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

struct PlayingPlayer {
    QTemporaryDir dir;
    std::unique_ptr<TPlayer> player;
    PlayingPlayer()
    {
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        audio::Engine::instance().init(1, 44100, spec);
        player = std::make_unique<TPlayer>();
        player->Open(writeTone(dir.filePath(QStringLiteral("tone.wav"))));
        player->Play();
        player->Vis().RegisterBuiltIn(QStringLiteral("orva3"));
        player->Vis().SetVisIndex(1);
    }
    ~PlayingPlayer()
    {
        player.reset();
        audio::Engine::instance().free(); // started above
    }
};

void BM_SpectrumData(benchmark::State &state)
{
    PlayingPlayer p;
    for (auto _ : state)
        benchmark::DoNotOptimize(VisDataFromChannel(p.player->ForSpFxPlug()));
}
BENCHMARK(BM_SpectrumData)->Unit(benchmark::kMicrosecond);

void BM_HostRender(benchmark::State &state)
{
    PlayingPlayer p;
    QImage target(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.player->Vis().Render(target));
}
BENCHMARK(BM_HostRender)->Args({320, 240})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
