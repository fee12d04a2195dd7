// The built-in effects over a 10-minute 44.1 kHz stereo stream in the mixer's 2048-frame blocks,
// as x real time: the ten equalizer bands, each effect alone, all of them in one chain; and
// `ffmpeg -af` with the same ten `equalizer` filters over a 10-minute noise WAV for comparison.
//   bench_audio_effects [google-benchmark flags]
// The WAV is generated once into $ORVA3_BENCH_DIR (default /tmp/orva3-bench).
#include "audio/effects/effects.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstring>
#include <random>
#include <vector>

using namespace orva3::audio;

namespace {

// Audio length credited to each iteration in x_realtime; noiseWav writes the same length as a
// literal 600 in its generator string.
constexpr double kSeconds = 600;
constexpr int kRate = 44100;
constexpr int kBlock = 2048;

// centre is in Hz and the width in semitones; gain goes to the equalizer as it is, and
// ffmpegEqualizer turns the width into octaves.
struct BandSpec {
    float centre, semitones, gain;
};
constexpr BandSpec kBands[] = {{80, 4, 6},     {170, 4, -4}, {310, 4, 3},   {600, 4, -8},   {1000, 5, 10},
                               {3000, 6, -12}, {6000, 5, 5}, {12000, 4, 9}, {14000, 3, -6}, {16000, 3, 12}};

using Factory = std::unique_ptr<Effect> (*)();
struct FxSpec {
    const char *name;
    Factory factory;
    std::vector<float> params;
};
// Built once, on the first call. chain walks the list in this order, so "all" adds chorus through
// reverb, in that order, after the bands.
const std::vector<FxSpec> &effectSpecs()
{
    static const std::vector<FxSpec> specs = {
        {"chorus", effects::makeChorus, {50, 25, 0, 1, 1, 10, 3}},
        {"compressor", effects::makeCompressor, {0, 10, 200, -20, 4, 4}},
        {"distortion", effects::makeDistortion, {-18, 50, 2400, 2400, 8000}},
        {"echo", effects::makeEcho, {50, 50, 300, 400, 1}},
        {"flanger", effects::makeFlanger, {50, 100, -50, 0.25f, 1, 2, 2}},
        {"gargle", effects::makeGargle, {20, 0}},
        {"reverb", effects::makeReverb, {0, -8, 1000, 0.1f}},
    };
    return specs;
}

// Bands come first, then the named effects. With bands true and only "", the result is the ten
// equalizers alone, since no name is empty; "all" appends all seven effects.
std::vector<std::unique_ptr<Effect>> chain(bool bands, const std::string &only)
{
    std::vector<std::unique_ptr<Effect>> fx;
    if (bands)
        for (const BandSpec &b : kBands) {
            fx.push_back(effects::makeParamEq());
            // Each effect is reset to 44.1 kHz before its parameters are set.
            fx.back()->reset(kRate);
            fx.back()->setParameters({b.centre, b.semitones, b.gain});
        }
    for (const FxSpec &s : effectSpecs())
        if (only == "all" || only == s.name) {
            fx.push_back(s.factory());
            fx.back()->reset(kRate);
            fx.back()->setParameters(s.params);
        }
    return fx;
}

// Ten minutes pushed through the chain a block at a time, as the mixer does.
void effectChain(benchmark::State &state, bool bands, const char *only)
{
    // A fixed seed gives every run the same noise.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    // One 2048-frame stereo block of noise is made once and copied in for every block.
    std::vector<float> source(2 * kBlock), block(2 * kBlock);
    for (float &v : source)
        v = dist(rng);
    // 600 × 44100 / 2048 = 12919.9, truncated to 12919 blocks, which is about 0.04 s short of the
    // 600 s the counter credits.
    const int blocks = int(kSeconds * kRate / kBlock);
    for (auto _ : state) {
        // The chain is rebuilt inside the timed loop, so each iteration starts with fresh effect
        // state and the construction is timed too.
        auto fx = chain(bands, only);
        for (int b = 0; b < blocks; ++b) {
            // The input is restored each time because the effects work in place and would
            // otherwise process their own output.
            std::memcpy(block.data(), source.data(), block.size() * sizeof(float));
            for (auto &e : fx)
                e->process(block.data(), kBlock);
            // Stops the compiler from treating the processed block as unused.
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Always runs ffmpeg, waits at most ten minutes, and succeeds only on a normal exit with code 0.
bool run(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    if (!p.waitForFinished(600000))
        return false;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString noiseWav()
{
    QString dir = qEnvironmentVariable("ORVA3_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/orva3-bench");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/noise-10min.wav");
    // Generated only when absent; a failed run is not reported here, and ffmpegEqualizer then
    // skips with "ffmpeg failed".
    if (!QFile::exists(path))
        run({QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
             QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anoisesrc=d=600:c=white:r=44100:a=0.3:seed=7"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    return path;
}

// ffmpeg with the same ten bands, processing in float like ours; the time is ffmpeg's own
// user+system CPU time (from -benchmark), free of process start-up.
void ffmpegEqualizer(benchmark::State &state)
{
    const QString path = noiseWav();
    // Converts to planar float first, so that ffmpeg filters in float.
    QString filters = QStringLiteral("aformat=sample_fmts=fltp");
    for (const BandSpec &b : kBands)
        filters += QStringLiteral(",equalizer=f=%1:t=o:w=%2:g=%3")
                       .arg(b.centre)
                       .arg(double(b.semitones) / 12.0, 0, 'g', 12)
                       .arg(b.gain);
    static const QRegularExpression utime(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s"));
    for (auto _ : state) {
        QByteArray err;
        // ffmpeg runs on a single thread and filters into the null muxer, so nothing is written.
        if (!run({QStringLiteral("-nostdin"), QStringLiteral("-benchmark"), QStringLiteral("-threads"),
                  QStringLiteral("1"), QStringLiteral("-i"), path, QStringLiteral("-af"), filters,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                 &err)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const auto m = utime.match(QString::fromUtf8(err));
        if (m.hasMatch())
            state.SetIterationTime(m.captured(1).toDouble() + m.captured(2).toDouble());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The rows with the ten bands run three iterations each; the single-effect rows run one each.
BENCHMARK_CAPTURE(effectChain, eq10, true, "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ffmpegEqualizer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(effectChain, eq10_and_all_seven, true, "all")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(effectChain, chorus, false, "chorus")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, compressor, false, "compressor")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, distortion, false, "distortion")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, echo, false, "echo")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, flanger, false, "flanger")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, gargle, false, "gargle")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(effectChain, reverb, false, "reverb")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
