// bench_plugins: a 10-minute 16-bit stereo FLAC played through in_ffmpeg, the host's ring and
// the engine (null output, not paced) against `flac -d -c f.flac > /dev/null`; and classifying
// a folder of 200 files (goal: under 50 ms).
#include "audio/engine.h"
#include "base/apppaths.h"
#include "plugins/inputplugins.h"
#include "plugins/pluginfolders.h"
#include "plugins/pluginkinds.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace orva3;

namespace {

const QString kCache = QStringLiteral(ORVA3_BENCH_CACHE);

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The 10-minute FLAC, made once (ffmpeg noise at half scale, then flac).
QString flacFile()
{
    const QString flac = kCache + QStringLiteral("/ten_minutes.flac");
    if (QFile::exists(flac))
        return flac;
    QDir().mkpath(kCache);
    const QString wav = kCache + QStringLiteral("/ten_minutes.wav");
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("anoisesrc=c=pink:a=0.5:d=600"), QStringLiteral("-ac"), QStringLiteral("2"),
              QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-c:a"),
              QStringLiteral("pcm_s16le"), wav}) ||
        !run(QStringLiteral("flac"),
             {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), flac, wav}))
        return {};
    QFile::remove(wav);
    return flac;
}

// A base folder whose Plugins/ holds the example plugin.
void setUpHome()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString home = kCache + QStringLiteral("/home");
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/Plugins/in_ffmpeg"));
    const QString from = QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR);
    QFile::copy(from + QStringLiteral("/in_ffmpeg.so"), home + QStringLiteral("/Plugins/in_ffmpeg.so"));
    QFile::copy(from + QStringLiteral("/in_ffmpeg/in_ffmpeg_codec.so"),
                home + QStringLiteral("/Plugins/in_ffmpeg/in_ffmpeg_codec.so"));
    qputenv("ORVA3_HOME", home.toUtf8());
    paths::reset();
}

void BM_FlacThroughPlugin(benchmark::State &state)
{
    const QString flac = flacFile();
    if (flac.isEmpty()) {
        state.SkipWithError("needs ffmpeg and flac");
        return;
    }
    setUpHome();
    plugins::InputPlugins &host = plugins::inputPlugins();
    if (!host.LoadInputPlugin(QStringLiteral("in_ffmpeg.so"))) {
        state.SkipWithError("in_ffmpeg.so does not load");
        return;
    }
    audio::OutputSpec spec;
    spec.kind = audio::OutputSpec::Null;
    spec.realTime = false;
    audio::Engine &e = audio::Engine::instance();
    e.init(0, 44100, spec);
    for (auto _ : state) {
        const audio::Handle h = host.StreamCreate(flac, 0);
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        e.channelSetSync(h, audio::kSyncEnd, 0, [&](audio::Handle, audio::Handle) {
            std::lock_guard lock(m);
            ended = true;
            cv.notify_all();
        });
        e.channelPlay(h);
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ended; });
        lock.unlock();
        e.streamFree(h);
    }
    e.free();
    state.counters["audio_s"] = 600;
}
BENCHMARK(BM_FlacThroughPlugin)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FlacTool(benchmark::State &state)
{
    const QString flac = flacFile();
    if (flac.isEmpty()) {
        state.SkipWithError("needs ffmpeg and flac");
        return;
    }
    for (auto _ : state)
        run(QStringLiteral("flac"), {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("-c"), flac});
}
BENCHMARK(BM_FlacTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 200 files: copies of the plugin and of system libraries, text files and truncated files.
void BM_Classify200(benchmark::State &state)
{
    const QString dir = kCache + QStringLiteral("/folder200");
    if (!QFile::exists(dir + QStringLiteral("/f199.so"))) {
        QDir().mkpath(dir);
        const QStringList sources{QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR "/in_ffmpeg.so"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libstdc++.so.6")};
        for (int i = 0; i < 200; ++i) {
            const QString target = dir + QStringLiteral("/f%1.so").arg(i);
            if (i % 10 == 8) {
                QFile f(target);
                f.open(QIODevice::WriteOnly);
                f.write("not a library\n");
            } else if (i % 10 == 9) {
                QFile in(sources[0]);
                in.open(QIODevice::ReadOnly);
                QFile f(target);
                f.open(QIODevice::WriteOnly);
                f.write(in.read(700));
            } else {
                QFile::copy(sources[i % sources.size()], target);
            }
        }
    }
    int plugins = 0;
    for (auto _ : state) {
        plugins = 0;
        for (const QString &path : orva3::plugins::PluginFilesIn(dir))
            plugins += orva3::plugins::Classify(path) != orva3::plugins::kNotPlugin;
        benchmark::DoNotOptimize(plugins);
    }
    state.counters["plugins"] = plugins;
}
BENCHMARK(BM_Classify200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
