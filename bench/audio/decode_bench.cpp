// Decode throughput of the engine (decoder channels, no output) side by side with
// `ffmpeg -f null` on the same files, and the time from Open to the first audio block.
//   bench_audio [google-benchmark flags]
// Fixtures (5 minutes each) are generated once into $ORVA3_BENCH_DIR (default /tmp/orva3-bench).
#include "audio/engine.h"
#include "player/player.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <vector>

using namespace orva3;
using namespace orva3::audio;

namespace {

// Length in seconds of each generated fixture, and also the audio length decodeFfmpeg credits to
// each iteration, since it never counts what ffmpeg itself decodes.
constexpr double kSeconds = 300;

// The directory is created on every call, but the result of mkpath is not checked, so a directory
// that cannot be made only shows up when later writes into it fail.
QString benchDir()
{
    QString dir = qEnvironmentVariable("ORVA3_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/orva3-bench");
    QDir().mkpath(dir);
    return dir;
}

// Waits up to 600000 ms, ten minutes, for the process; on a timeout it returns false without
// reading stderr. Success needs both a normal exit and exit code 0, so a crash and a non-zero code
// both give false.
bool run(const QString &program, const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000))
        return false;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A 5-minute module: 67 orders of 4.5 s.
QByteArray moduleBytes()
{
    // The module is built in memory; every byte not set below stays zero.
    QByteArray mod(20, '\0');
    for (int s = 0; s < 31; ++s) {
        QByteArray h(30, '\0');
        if (s == 0) {
            h[23] = 32;
            h[25] = 64;
            h[29] = 32;
        }
        mod += h;
    }
    mod += char(67);
    mod += char(127);
    mod += QByteArray(128, '\0');
    mod += "M.K.";
    QByteArray pattern(1024, '\0');
    const char note[4] = {0x01, char(0xAC), 0x1F, 0x05};
    // Rows 0, 4, … 44, twelve rows in all, get the same four-byte cell in all four channels. The
    // offset is (row * 4 + channel) * 4, so row 44, channel 3 lands at 716, inside the 1024-byte
    // pattern.
    for (int row = 0; row < 45; row += 4)
        for (int ch = 0; ch < 4; ++ch)
            std::memcpy(pattern.data() + (row * 4 + ch) * 4, note, 4);
    // Overwrites byte 2 of channel 1's cell in row 44, at offset 44 * 16 + 4 + 2 = 710, after the
    // loop above has already written that cell.
    pattern[44 * 16 + 4 + 2] = 0x0D;
    mod += pattern;
    for (int i = 0; i < 64; ++i)
        mod += char(i < 32 ? 60 : -60);
    return mod;
}

// An existing file of that name is reused as it is, so a fixture stays until the directory is
// cleared. The mod fixture is written directly and the others are encoded from a shared WAV. The
// tools' results are not checked: the path is returned whether or not the file was made, and the
// benchmark that opens it then reports the error.
QString fixture(const QString &ext)
{
    const QString dir = benchDir();
    const QString path = dir + QStringLiteral("/five.") + ext;
    if (QFile::exists(path))
        return path;
    if (ext == QStringLiteral("mod")) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(moduleBytes());
        return path;
    }
    const QString wav = dir + QStringLiteral("/five.wav");
    if (!QFile::exists(wav))
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.2").arg(kSeconds), QStringLiteral("-ac"),
             QStringLiteral("2"), wav});
    // An extension other than mp3, ogg or wma gets only the WAV, plus a path that nothing writes.
    if (ext == QStringLiteral("mp3"))
        run(QStringLiteral("lame"),
            {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, path});
    else if (ext == QStringLiteral("ogg"))
        run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), path});
    else if (ext == QStringLiteral("wma"))
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
             wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
             QStringLiteral("160k"), path});
    return path;
}

void decodeEngine(benchmark::State &state, const char *ext)
{
    const QString path = fixture(QLatin1String(ext));
    const bool module = QLatin1String(ext) == QLatin1String("mod");
    // Holds 8192 stereo float frames, so one channelGetData call asks for at most 65536 bytes.
    std::vector<float> buffer(2 * 8192);
    double audioSeconds = 0;
    for (auto _ : state) {
        Engine &e = Engine::instance();
        const Handle h = module ? e.musicLoad(path, kFlagDecode | kFlagFloat)
                                : e.streamCreateFile(path, kFlagDecode | kFlagFloat);
        if (!h) {
            state.SkipWithError("cannot open fixture");
            return;
        }
        int64_t frames = 0;
        int n;
        // The loop ends at the first return of 0 or less, whether that is end of data or an error.
        // channelGetData counts bytes, and a stereo float frame is 2 × 4 = 8 bytes, so a full
        // 65536-byte read adds 8192 frames.
        while ((n = e.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float)))) > 0)
            frames += n / 8;
        // Assumes 44.1 kHz output: a complete 300 s fixture gives 13230000 frames, which is 300 s.
        // Only the last iteration's value reaches the counter.
        audioSeconds = double(frames) / 44100;
        // The handle is freed with the call that matches how it was opened.
        module ? e.musicFree(h) : e.streamFree(h);
    }
    state.counters["audio_s"] = audioSeconds;
    // A rate counter is divided by the benchmark's measured time, so audio seconds per second of
    // measurement reads as a multiple of real time.
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ffmpeg decoding the same file to its null muxer; the time is ffmpeg's own user+system CPU
// time (from -benchmark), comparable with the engine's CPU time and free of process start-up.
void decodeFfmpeg(benchmark::State &state, const char *ext)
{
    const QString path = fixture(QLatin1String(ext));
    static const QRegularExpression utime(
        QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"));
    for (auto _ : state) {
        QByteArray err;
        if (!run(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-benchmark"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                 &err)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // ffmpeg prints its -benchmark line on stderr; if no line matches, no manual time is set
        // for that iteration.
        const auto m = utime.match(QString::fromUtf8(err));
        if (m.hasMatch())
            state.SetIterationTime(m.captured(1).toDouble() + m.captured(2).toDouble());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// From Open to the first block the mixer hands to the output.
void openToFirstBlock(benchmark::State &state, const char *ext)
{
    const QString path = fixture(QLatin1String(ext));
    Engine &e = Engine::instance();
    // Frees whatever the engine holds before init, so the timings start from this null output and
    // not from state left by an earlier benchmark.
    e.free();
    OutputSpec spec;
    spec.kind = OutputSpec::Null;
    spec.realTime = true;
    e.init(1, 44100, spec);
    for (auto _ : state) {
        QElapsedTimer t;
        // The clock starts before the player is created, so construction, Open and Play are all
        // inside the measured time.
        t.start();
        TPlayer *player = new TPlayer;
        player->Open(path);
        player->Play();
        // Spins until the output has taken bytes from the channel, that is, until the first block
        // has been handed over. A channel that never starts keeps this loop spinning.
        while (e.channelGetPositionBytes(player->ChannelHandle()) <= 0)
            ;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        player->Close();
        delete player; // the engine is this function's: it stays up for the next round
    }
    e.free();
}

} // namespace

// Each row runs a fixed three iterations, since every iteration decodes the whole five-minute
// file; the ffmpeg rows use manual time taken from ffmpeg's own report.
BENCHMARK_CAPTURE(decodeEngine, mp3, "mp3")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeFfmpeg, mp3, "mp3")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(decodeEngine, ogg, "ogg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeFfmpeg, ogg, "ogg")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(decodeEngine, wma, "wma")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeFfmpeg, wma, "wma")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(decodeEngine, mod, "mod")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openToFirstBlock, mp3, "mp3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();
BENCHMARK_CAPTURE(openToFirstBlock, ogg, "ogg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();
BENCHMARK_CAPTURE(openToFirstBlock, mod, "mod")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();

int main(int argc, char **argv)
{
    // Created before any benchmark runs, so the benchmarks' Qt calls have an application object;
    // benchmark::Initialize then takes its own flags from argc and argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
