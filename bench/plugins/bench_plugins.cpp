// bench_plugins: a 10-minute 16-bit stereo TTA (lossless, one of the example plugin's formats)
// played through in_ffmpeg, the host's ring and the engine (null output, not paced) against
// `ffmpeg -i f.tta -f s16le - > /dev/null`; and classifying a folder of 200 files (goal: under
// 50 ms).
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

// A folder that outlives the process, so the TTA file and the 200-file folder are made only on the
// first run.
const QString kCache = QStringLiteral(ORVA3_BENCH_CACHE);

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits at most 600000 ms (ten minutes). A timeout, a crash, a program that does not start or
    // a non-zero exit code all give false.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The 10-minute TTA, made once (ffmpeg noise at half scale).
QString ttaFile()
{
    const QString tta = kCache + QStringLiteral("/ten_minutes.tta");
    // Any file already at this path is used as it is.
    if (QFile::exists(tta))
        return tta;
    QDir().mkpath(kCache);
    // 600 s of pink noise at amplitude 0.5, two channels at 44100 Hz, TTA-encoded. -y overwrites
    // an existing file.
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("anoisesrc=c=pink:a=0.5:d=600"), QStringLiteral("-ac"), QStringLiteral("2"),
              QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("tta"),
              tta})) {
        // Removes a partial output, since the existence check above would otherwise reuse it on
        // the next run.
        QFile::remove(tta);
        return {};
    }
    return tta;
}

// A base folder whose Plugins/ holds the example plugin.
void setUpHome()
{
    // The static flag makes the setup run once per process, however many iterations or runs call
    // it.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString home = kCache + QStringLiteral("/home");
    // Starts from an empty base folder so nothing left from an earlier run sits beside the plugin.
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/Plugins/in_ffmpeg"));
    const QString from = QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR);
    QFile::copy(from + QStringLiteral("/in_ffmpeg.so"), home + QStringLiteral("/Plugins/in_ffmpeg.so"));
    // The codec library goes into a subfolder named after the plugin, inside Plugins/.
    QFile::copy(from + QStringLiteral("/in_ffmpeg/in_ffmpeg_codec.so"),
                home + QStringLiteral("/Plugins/in_ffmpeg/in_ffmpeg_codec.so"));
    qputenv("ORVA3_HOME", home.toUtf8());
    // Called after ORVA3_HOME is set, so the new base folder is the one the paths are built from.
    paths::reset();
}

void BM_TtaThroughPlugin(benchmark::State &state)
{
    const QString tta = ttaFile();
    if (tta.isEmpty()) {
        state.SkipWithError("needs ffmpeg");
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
    // With realTime false, the null output is not paced, so the time measures decoding and the
    // engine alone.
    spec.realTime = false;
    audio::Engine &e = audio::Engine::instance();
    e.init(0, 44100, spec);
    for (auto _ : state) {
        // A fresh stream for each iteration; a zero handle ends the run as skipped.
        const audio::Handle h = host.StreamCreate(tta, 0);
        if (!h) {
            state.SkipWithError("the plugin does not open the file");
            break;
        }
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        // Registered before channelPlay so the end cannot be missed. The mutex and condition
        // variable carry the end from the callback to this thread.
        e.channelSetSync(h, audio::kSyncEnd, 0, [&](audio::Handle, audio::Handle) {
            std::lock_guard lock(m);
            ended = true;
            cv.notify_all();
        });
        e.channelPlay(h);
        std::unique_lock lock(m);
        // The predicate also covers an end that arrives before the wait begins.
        cv.wait(lock, [&] { return ended; });
        lock.unlock();
        e.streamFree(h);
    }
    e.free();
    // The seconds of audio played per iteration, to set beside the measured time.
    state.counters["audio_s"] = 600;
}
BENCHMARK(BM_TtaThroughPlugin)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegTool(benchmark::State &state)
{
    const QString tta = ttaFile();
    if (tta.isEmpty()) {
        state.SkipWithError("needs ffmpeg");
        return;
    }
    for (auto _ : state)
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), tta, QStringLiteral("-f"),
             QStringLiteral("s16le"), QStringLiteral("-")});
}
BENCHMARK(BM_FfmpegTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 200 files: copies of the plugin and of system libraries, text files and truncated files.
void BM_Classify200(benchmark::State &state)
{
    const QString dir = kCache + QStringLiteral("/folder200");
    // f199.so is the last file written, so its presence is taken to mean the whole folder exists.
    if (!QFile::exists(dir + QStringLiteral("/f199.so"))) {
        QDir().mkpath(dir);
        const QStringList sources{QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR "/in_ffmpeg.so"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6"),
                                  QStringLiteral("/lib/x86_64-linux-gnu/libstdc++.so.6")};
        for (int i = 0; i < 200; ++i) {
            const QString target = dir + QStringLiteral("/f%1.so").arg(i);
            // Each group of ten gets one text file (i % 10 == 8), one copy truncated to 700 bytes
            // (== 9) and eight full copies. Over 200 files that is 20 text files, 20 truncated
            // files and 160 copies, 40 of them of the plugin.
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

// Gives the program a main; no Qt application object is created.
BENCHMARK_MAIN();
