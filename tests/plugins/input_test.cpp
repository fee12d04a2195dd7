// Input plugins: the pattern walk, a module with hostile answers, and the FFmpeg example plugin
// through the host, the ring and the engine against what ffmpeg encoded.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "formats/formattable.h"
#include "player/fileinfo.h"
#include "player/streaminfo.h"
#include "plugins/inputplugins.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace orva3;
using namespace orva3::plugins;
using namespace orva3::audio;

namespace {

// These are set once per suite and shared by every test and by the static host below.
QString g_home, g_media;

void copyTree(const QString &from, const QString &to)
{
    // Copies files and folders recursively and creates each target folder first; files that
    // already exist at a target are kept, because QFile::copy does not overwrite.
    QDir().mkpath(to);
    for (const QFileInfo &info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir())
            copyTree(info.absoluteFilePath(), target);
        else
            QFile::copy(info.absoluteFilePath(), target);
    }
}

// One base folder for the process: loaded modules stay loaded, so every test sees the same files.
class InputPluginsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once before the suite: ORVA3_HOME points at a new folder, paths::reset() makes
        // later lookups use it, and the example plugins and the edge fixture are placed under its
        // Plugins folder.
        g_home = test::makeTempDir(QStringLiteral("home"));
        qputenv("ORVA3_HOME", g_home.toUtf8());
        paths::reset();
        copyTree(QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR), g_home + QStringLiteral("/Plugins"));
        QFile::copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/input_edge.so"),
                    g_home + QStringLiteral("/Plugins/input_edge.so"));
        g_media = test::makeTempDir(QStringLiteral("media"));
    }

    // A 16-bit stereo TTA (lossless) of full-scale noise and the WAV it was made from, both by
    // ffmpeg; "" without the tool.
    static QString makeTta(const QString &name, double seconds)
    {
        const QString wav = g_media + QLatin1Char('/') + name + QStringLiteral(".wav");
        const QString tta = g_media + QLatin1Char('/') + name + QStringLiteral(".tta");
        // An existing TTA is reused, so tests that ask for the same name share one file and the
        // WAV next to it.
        if (QFile::exists(tta))
            return tta;
        // The WAV is 16-bit stereo at 44100 Hz and is the reference that decoded output is
        // compared against.
        if (test::ffmpegMake(wav,
                             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("anoisesrc=c=white:a=1.0:d=%1").arg(seconds),
                              QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                              QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")})
                .isEmpty())
            return {};
        // Returns what ffmpegMake returns, which is empty when encoding fails.
        return test::ffmpegMake(tta,
                                {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("tta")});
    }

    static InputPlugins &host()
    {
        // These are function-local statics, so the list is built and in_ffmpeg.so loaded only on
        // the first call; the EXPECT runs on every call, so each test that uses host() fails if
        // that load failed.
        static InputPlugins list;
        static bool loaded = list.LoadInputPlugin(QStringLiteral("in_ffmpeg.so"));
        EXPECT_TRUE(loaded);
        return list;
    }
};

} // namespace

TEST(InputPatterns, RunWalk)
{
    const struct {
        QStringList run;
        const char *exts;
    } cases[] = {
        {{QStringLiteral("*.abc;*.def"), QStringLiteral("ABC files"), QString()}, "*.abc;*.def;"},
        {{QStringLiteral("*.a;*.b"), QStringLiteral("*.c;")}, "*.a;*.b;*.c;"},
        {{QStringLiteral("Nothing but a description")}, ""},
        {{}, ""},
    };
    // The cases show that patterns are picked by what an entry holds, not by its position: "*.c;"
    // counts from the second entry, a plain description adds nothing, and the result ends each
    // pattern with ';'.
    for (const auto &c : cases)
        EXPECT_EQ(PatternsFromRun(c.run), QString::fromLatin1(c.exts))
            << c.run.join(QLatin1Char('|')).toStdString();

    // A run of zero-terminated texts ends at an empty one; bare extensions gain "*.", spaces and
    // empty pieces are dropped, and "ignored" after the double zero is never read.
    const char run[] = "flac;fla\0FLAC audio\0*.x; .y ;;\0X\0\0ignored\0";
    EXPECT_EQ(ExtensionRun(run, sizeof run),
              (QStringList{QStringLiteral("*.flac;*.fla"), QStringLiteral("FLAC audio"),
                           QStringLiteral("*.x;*.y"), QStringLiteral("X")}));
    // The first 12 bytes hold "flac;fla", its zero, and then "FLA" with no zero, so only the first
    // text is complete.
    EXPECT_EQ(ExtensionRun(run, 12), QStringList{QStringLiteral("*.flac;*.fla")})
        << "a text cut at the limit is dropped";
}

TEST_F(InputPluginsTest, HostileModuleAnswersAreBounded)
{
    // This list is separate from the shared host.
    InputPlugins list;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(list.LoadInputPlugin(QStringLiteral("input_edge.so")));
    // Loading must take less than two seconds even though the module gives hostile answers.
    EXPECT_LT(timer.elapsed(), 2000);
    const TPlugIn p = list.item(0);
    EXPECT_EQ(p.Name, QStringLiteral("Edge cases"));
    EXPECT_TRUE(p.Exts.startsWith(QStringLiteral("*.e00000;*.x00000;*.e00001;")));
    EXPECT_TRUE(p.Exts.endsWith(QLatin1Char(';')));
    EXPECT_LE(p.Exts.size(), ORVA3_IN_EXTENSIONS_MAX + ORVA3_IN_EXTENSIONS_MAX / 4)
        << "the run is read up to its limit";

    QString title;
    int length = 0;
    ASSERT_TRUE(list.GetFileInfo(QStringLiteral("/nowhere/file.edge"), &title, &length))
        << "IsOurFile takes it";
    EXPECT_EQ(title, QString(256, QLatin1Char('T')));
    EXPECT_EQ(length, 1234);
    ASSERT_TRUE(list.GetFileInfo(QStringLiteral("/nowhere/file.E00123"), &title, &length))
        << "by pattern, any case";
    // ".mp3" matches no pattern, and the module does not take the file, so no plugin returns info.
    EXPECT_FALSE(list.GetFileInfo(QStringLiteral("/nowhere/file.mp3"), &title, &length));
}

TEST_F(InputPluginsTest, RestoreAndStoreTheList)
{
    // The stored list names three modules; gone.so does not exist under Plugins and must be
    // skipped, which leaves two entries.
    const IniFile ini(test::writeFile(paths::settingsPath(),
                                      "[INPUT PLG]\r\nCount=3\r\nFile1=in_ffmpeg.so\r\nFile2=gone.so\r\n"
                                      "File3=input_edge.so\r\n"));
    InputPlugins list;
    list.RestoreInputPlugins(ini);
    ASSERT_EQ(list.count(), 2);
    // Each loaded entry gets its own handle.
    EXPECT_NE(list.item(0).Handle, list.item(1).Handle);
    // in_ffmpeg.so is first, so its patterns lead the combined string.
    EXPECT_TRUE(list.GetPluginExts().startsWith(QStringLiteral("*.mpc;*.mp+;*.mpp;*.tta;")));
    Settings writer(ini.path());
    // Storing renumbers the entries, so input_edge.so moves from File3 to File2 and the stale
    // File3 key is removed.
    ASSERT_TRUE(list.StoreInputPlugins(writer));
    EXPECT_EQ(ini.readInteger(QStringLiteral("INPUT PLG"), QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(ini.readString(QStringLiteral("INPUT PLG"), QStringLiteral("File2")),
              QStringLiteral("input_edge.so"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("INPUT PLG"), QStringLiteral("File3")));

    // Removed and loaded again: a new entry and handle over the module already loaded.
    const uint32_t before = list.item(0).Handle;
    // After the removal, input_edge.so is alone at index 0, and the reload is appended at index 1.
    ASSERT_TRUE(list.RemoveInputPlugin(0));
    ASSERT_TRUE(list.LoadInputPlugin(QStringLiteral("in_ffmpeg.so")));
    EXPECT_EQ(list.item(1).FileName, QStringLiteral("in_ffmpeg.so"));
    EXPECT_NE(list.item(1).Handle, before);
}

TEST_F(InputPluginsTest, FirstStartRestoresTheTemplatesPlugins)
{
    // The template that seeds a first start, read from the source tree.
    QFile templ(test::sourceDir() + QStringLiteral("/resources/settings/orva3.ini.template"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    const IniFile ini(test::writeFile(test::makeTempDir() + QStringLiteral("/orva3.ini"), templ.readAll()));
    InputPlugins list;
    list.RestoreInputPlugins(ini);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0).FileName, QStringLiteral("in_ffmpeg.so"));
}

// The example plugin adds formats: none it claims has a row of the player's own table, which
// a plugin asked first would take from the engine's road.
TEST_F(InputPluginsTest, ShippedPluginClaimsNoFormatOfTheTable)
{
    const QString exts = host().GetPluginExts();
    ASSERT_FALSE(exts.isEmpty());
    for (const QString &pattern : exts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << pattern.toStdString();
        // mid(1) drops the '*' and keeps the dot, so "*.mpc" becomes ".mpc", the form FindFormat
        // is given here.
        const QByteArray ext = pattern.mid(1).toUtf8();
        EXPECT_EQ(FindFormat(std::string_view(ext.constData(), size_t(ext.size()))), nullptr)
            << ext.constData();
    }
}

TEST_F(InputPluginsTest, TtaPlaysBitExactAndKnowsItsLength)
{
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "needs ffmpeg";
    const QString tta = makeTta(QStringLiteral("noise"), 3.3);
    ASSERT_FALSE(tta.isEmpty());
    const QString ref = g_media + QStringLiteral("/noise.wav");
    const test::Pcm expected = test::readWav(ref);
    const qint64 totalSamples = qint64(expected.frames());
    ASSERT_EQ(totalSamples, 145530); // 3.3 s at 44.1 kHz

    // The length the playlist shows.
    TStreamInfo info;
    FileInfoContext ctx;
    ctx.plugins = &host();
    ASSERT_TRUE(orva3::GetFileInfo(tta, info, false, ctx));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("PlugIn"));
    // The duration is rounded to the nearest millisecond: (145530 × 1000 + 22050) / 44100 = 3300.
    EXPECT_EQ(qint64(info.Duration), (totalSamples * 1000 + 22050) / 44100);
    EXPECT_EQ(info.Title, QStringLiteral("noise")) << "no tags: the file's name";

    // Through the ring and the engine into the file output.
    const QString out = g_media + QStringLiteral("/out.wav");
    OutputSpec spec;
    spec.kind = OutputSpec::File;
    spec.path = out;
    spec.realTime = false;
    Engine &e = Engine::instance();
    ASSERT_TRUE(e.init(1, 44100, spec));
    const Handle h = host().StreamCreate(tta, 0);
    ASSERT_NE(h, 0u) << lastError();
    // The length is in bytes; 16-bit stereo takes 4 bytes per frame, and the tolerance of 44.1
    // frames is one millisecond.
    EXPECT_NEAR(double(e.streamGetLength(h)) / 4, double(totalSamples), 44.1);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    // The end is signalled under the mutex, so the waiting thread cannot miss it.
    e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) {
        std::lock_guard lock(m);
        ended = true;
        cv.notify_all();
    });
    // With realTime off, the file output takes samples as fast as they are decoded, so the
    // 60-second wait is an upper bound and not the playback time.
    ASSERT_TRUE(e.channelPlay(h));
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended; }));
    }
    e.streamFree(h);
    e.free();
    const test::Pcm played = test::readWav(out);
    ASSERT_EQ(played.frames(), expected.frames());
    // Counts 16-bit samples that differ from the reference; lossless decoding through the ring
    // must give zero.
    size_t differing = 0;
    for (size_t i = 0; i < played.samples.size(); ++i)
        differing += played.samples[i] != expected.samples[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(InputPluginsTest, OtherFormatsDecode)
{
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "needs ffmpeg";
    const struct {
        const char *file;
        QStringList codec;
    } cases[] = {
        {"tone.ac3",
         {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("ac3")}},
        // Six channels, mixed down to two by the plugin.
        {"surround.ac3",
         {QStringLiteral("-ac"), QStringLiteral("6"), QStringLiteral("-c:a"), QStringLiteral("ac3")}},
        {"tone.dts",
         {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("dca"),
          QStringLiteral("-strict"), QStringLiteral("-2")}},
    };
    OutputSpec spec;
    spec.kind = OutputSpec::Null;
    spec.realTime = false;
    Engine &e = Engine::instance();
    // A null output serves all three files in the loop, and the engine is freed only after the
    // loop.
    ASSERT_TRUE(e.init(0, 44100, spec));
    for (const auto &c : cases) {
        const QString path = g_media + QLatin1Char('/') + QString::fromLatin1(c.file);
        QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=f=440:d=2")};
        args << c.codec;
        // If ffmpeg cannot make a file, the test records a failure and moves on to the next case.
        if (test::ffmpegMake(path, args).isEmpty()) {
            ADD_FAILURE() << "ffmpeg could not make " << c.file;
            continue;
        }
        QString title;
        int length = 0;
        ASSERT_TRUE(host().GetFileInfo(path, &title, &length)) << c.file;
        // Two seconds of tone, allowing 60 ms either way.
        EXPECT_NEAR(length, 2000, 60) << c.file;
        const Handle h = host().StreamCreate(path, kFlagDecode | kFlagFloat);
        ASSERT_NE(h, 0u) << c.file;
        std::vector<float> buffer(8192);
        int64_t frames = 0;
        // Read before asking for the info: the channel's rate is known from the start.
        for (int got; (got = e.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float)))) >= 0;) {
            // With float samples in two channels, each frame is 8 bytes, hence got / 8.
            frames += got / 8;
            // A negative return ends the loop; zero means no data yet, so the loop sleeps 1 ms
            // instead of spinning.
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ChannelInfo channel;
        ASSERT_TRUE(e.channelGetInfo(h, &channel));
        // The expected frame count is two seconds at the channel's own rate, with 6% slack.
        EXPECT_NEAR(double(frames), 2.0 * channel.freq, channel.freq * 0.06) << c.file; // 2 s
        e.streamFree(h);
    }
    e.free();
}

TEST_F(InputPluginsTest, ScanThreadAndPlayerUseThePluginAtOnce)
{
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "needs ffmpeg";
    const QString tta = makeTta(QStringLiteral("noise"), 3.3);
    ASSERT_FALSE(tta.isEmpty());
    OutputSpec spec;
    spec.kind = OutputSpec::Null;
    spec.realTime = false;
    Engine &e = Engine::instance();
    ASSERT_TRUE(e.init(0, 44100, spec));

    int expectedLength = 0;
    QString expectedTitle;
    // The answer from a single thread is taken first, as the reference every concurrent read must
    // match.
    ASSERT_TRUE(host().GetFileInfo(tta, &expectedTitle, &expectedLength));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    // Reads file info in a loop until told to stop, counting every read and every failed or
    // different answer.
    std::thread scan([&] {
        while (!stop) {
            QString title;
            int length = 0;
            if (!host().GetFileInfo(tta, &title, &length) || length != expectedLength ||
                title != expectedTitle)
                ++wrong;
            ++reads;
        }
    });
    // Meanwhile the player opens, seeks, decodes and frees channels of the same module.
    for (int round = 0; round < 6; ++round) {
        const Handle h = host().StreamCreate(tta, kFlagDecode | kFlagFloat);
        ASSERT_NE(h, 0u);
        std::vector<float> buffer(4096);
        for (int i = 0; i < 20; ++i)
            e.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float)));
        EXPECT_TRUE(e.channelSetPosition(h, e.channelSeconds2Bytes(h, 1.5)));
        for (int i = 0; i < 20; ++i)
            e.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float)));
        e.streamFree(h);
    }
    stop = true;
    scan.join();
    e.free();
    // At least one read must have happened for the zero-wrong check to mean anything.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}
