// The engine heard through its WAV file output: frequency, speed, pan, volume, seeking, the end
// procedure, modules, CD images, network streams, the effect chain and visualisation data.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("engine"));
        outPath = dir + QStringLiteral("/out.wav");
    }
    void TearDown() override { Engine::instance().free(); }

    Engine &startFileOutput(bool realTime = false)
    {
        Engine &e = Engine::instance();
        e.free();
        OutputSpec spec;
        spec.kind = OutputSpec::File;
        spec.path = outPath;
        spec.realTime = realTime;
        EXPECT_TRUE(e.init(1, 44100, spec));
        return e;
    }

    // Plays the channel to its end and returns what the output wrote.
    Pcm playToEnd(Handle h, int *endCalls = nullptr)
    {
        Engine &e = Engine::instance();
        std::mutex m;
        std::condition_variable cv;
        int ends = 0;
        e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) {
            std::lock_guard lock(m);
            ++ends;
            cv.notify_all();
        });
        EXPECT_TRUE(e.channelPlay(h));
        {
            std::unique_lock lock(m);
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return ends > 0; }));
        }
        // End procedures run after their block is written, and free() joins the mixer: the file
        // is complete and no end call can follow.
        e.free();
        if (endCalls)
            *endCalls = ends;
        return readWav(outPath);
    }

    QString dir, outPath;
};

TEST_F(EngineTest, PlayedToneKeepsFrequencyAndSpeedPanVolumeChangeIt)
{
    const QString tone = makeTone(dir + QStringLiteral("/tone.wav"), 1.0, 1000.0);
    ASSERT_FALSE(tone.isEmpty());
    struct Case {
        const char *name;
        int freq, volume, pan, streamVolume;
        double expectFreq, expectLeft, expectRight; // peaks
    } cases[] = {
        {"normal", -1, -1, 0, 100, 1000, 0.5, 0.5},
        {"speed 150", 66150, -1, 0, 100, 1500, 0.5, 0.5},
        {"pan left", -1, -1, -100, 100, 1000, 0.5, 0.0},
        {"pan right", -1, -1, 100, 100, 1000, 0.0, 0.5},
        {"volume 50", -1, 50, 0, 100, 1000, 0.25, 0.25},
        {"stream volume 50", -1, -1, 0, 50, 1000, 0.25, 0.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Engine &e = startFileOutput();
        ASSERT_TRUE(e.setConfig(kConfigStreamVolume, c.streamVolume));
        const Handle h = e.streamCreateFile(tone, 0);
        ASSERT_NE(h, 0u) << lastError();
        ASSERT_TRUE(e.channelSetAttributes(h, c.freq, c.volume, c.pan));
        const Pcm pcm = playToEnd(h);
        ASSERT_EQ(pcm.rate, 44100);
        const double expectSeconds = c.freq > 0 ? 1.0 / 1.5 : 1.0;
        EXPECT_NEAR(double(pcm.frames()) / 44100, expectSeconds, 0.03);
        const auto left = pcm.channel(0, 2000, 20000);
        const auto right = pcm.channel(1, 2000, 20000);
        const auto &loud = c.expectLeft > 0 ? left : right;
        EXPECT_NEAR(measureFrequency(loud, 44100), c.expectFreq, c.expectFreq * 0.002);
        EXPECT_NEAR(peak(left), c.expectLeft, 0.01);
        EXPECT_NEAR(peak(right), c.expectRight, 0.01);
        e.setConfig(kConfigStreamVolume, 100);
    }
}

// The loudness factor scales what the decoder gives before the channel's DSP routines see it,
// on mixed and decoder channels alike; values the engine cannot apply are refused.
void recordPeak(Handle, Handle, float *buffer, int frames, void *user)
{
    float &seen = *static_cast<float *>(user);
    for (int i = 0; i < 2 * frames; ++i)
        seen = std::max(seen, std::fabs(buffer[i]));
}

TEST_F(EngineTest, ReplayGainScalesTheSourceBeforeTheChain)
{
    const QString tone = makeTone(dir + QStringLiteral("/rg.wav"), 0.5, 1000.0); // peak 0.5
    ASSERT_FALSE(tone.isEmpty());
    Engine &e = startFileOutput();
    Handle h = e.streamCreateFile(tone, 0);
    ASSERT_NE(h, 0u) << lastError();
    EXPECT_FLOAT_EQ(e.channelGetReplayGain(h), 1.0f);
    for (const float bad : {-0.5f, 16.5f, std::nanf("")}) {
        EXPECT_FALSE(e.channelSetReplayGain(h, bad)) << bad;
        EXPECT_EQ(lastError(), kErrIllegalParam);
    }
    EXPECT_FALSE(e.channelSetReplayGain(h + 1000, 0.5f));
    EXPECT_EQ(lastError(), kErrHandle);
    ASSERT_TRUE(e.channelSetReplayGain(h, 0.5f));
    EXPECT_FLOAT_EQ(e.channelGetReplayGain(h), 0.5f);
    float seenByDsp = 0;
    ASSERT_NE(e.channelSetDSP(h, recordPeak, &seenByDsp, 0), 0u);
    const Pcm pcm = playToEnd(h);
    EXPECT_NEAR(peak(pcm.channel(0, 2000, 15000)), 0.25, 0.01);
    EXPECT_NEAR(seenByDsp, 0.25f, 0.01f);

    Engine &again = startFileOutput();
    h = again.streamCreateFile(tone, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u) << lastError();
    ASSERT_TRUE(again.channelSetReplayGain(h, 2.0f));
    std::vector<float> buf(2 * 8192);
    ASSERT_GT(again.channelGetData(h, buf.data(), int(buf.size() * sizeof(float))), 0);
    EXPECT_NEAR(peak(buf), 1.0, 0.01);
}

TEST_F(EngineTest, SeekLandsOnTheSampleForEveryFormat)
{
    // 180 s of noise; a seek to 90 s must give what a straight decode gives at 90 s.
    const int rate = 22050;
    for (const char *ext : {"wav", "mp3", "ogg", "wma"}) {
        SCOPED_TRACE(ext);
        if ((QLatin1String(ext) == QLatin1String("mp3") && !haveTool(QStringLiteral("lame"))) ||
            (QLatin1String(ext) == QLatin1String("ogg") && !haveTool(QStringLiteral("oggenc"))))
            continue;
        const QString file = makeNoise(dir + QStringLiteral("/noise.") + QLatin1String(ext), 180, rate);
        ASSERT_FALSE(file.isEmpty());
        Engine &e = Engine::instance();
        const Handle whole = e.streamCreateFile(file, kFlagDecode | kFlagFloat);
        ASSERT_NE(whole, 0u) << lastError();
        EXPECT_NEAR(e.channelBytes2Seconds(whole, e.streamGetLength(whole)), 180.0, 0.1);
        std::vector<float> straight(size_t(92 * rate) * 2);
        int got = 0;
        while (got < int(straight.size() / 2)) {
            const int n = e.channelGetData(whole, straight.data() + 2 * size_t(got),
                                           int(straight.size() / 2 - size_t(got)) * 8);
            if (n <= 0)
                break;
            got += n / 8;
        }
        ASSERT_EQ(got, int(straight.size() / 2));
        e.streamFree(whole);

        const Handle sought = e.streamCreateFile(file, kFlagDecode | kFlagFloat);
        ASSERT_TRUE(e.channelSetPosition(sought, e.channelSeconds2Bytes(sought, 90.0)));
        EXPECT_EQ(e.channelGetPosition(sought), int64_t(90 * rate) * 4);
        std::vector<float> after(size_t(rate) * 2);
        ASSERT_EQ(e.channelGetData(sought, after.data(), int(after.size()) * 4), int(after.size()) * 4);
        e.streamFree(sought);
        std::vector<float> a, b;
        for (int i = 0; i < rate; ++i) {
            a.push_back(straight[size_t(90 * rate + i) * 2]);
            b.push_back(after[size_t(i) * 2]);
        }
        // ASF stamps packets in whole milliseconds: that is as exact as a WMA seek can be.
        const int tolerance = QLatin1String(ext) == QLatin1String("wma") ? rate / 1000 + 1 : 0;
        EXPECT_LE(std::abs(bestLag(a, b, 2000)), tolerance);
    }
}

TEST_F(EngineTest, SeekToNinetySecondsOfSteppedTonePlaysTheSecondHalf)
{
    const QString file = makeSteppedTone(dir + QStringLiteral("/step.mp3"), 180, 90, 440, 880, 22050);
    ASSERT_FALSE(file.isEmpty());
    Engine &e = startFileOutput();
    const Handle h = e.streamCreateFile(file, 0);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(e.channelSetPosition(h, e.channelSeconds2Bytes(h, 181.0)));
    ASSERT_TRUE(e.channelSetPosition(h, e.channelSeconds2Bytes(h, 90.0)));
    // Listen to the first moments only: a little more than the second the check needs.
    const Pcm pcm = [&] {
        e.channelPlay(h);
        EXPECT_TRUE(waitFor([&] { return e.channelGetPosition(h) >= e.channelSeconds2Bytes(h, 91.5); }));
        e.free();
        return readWav(outPath);
    }();
    ASSERT_GT(pcm.frames(), 44100u);
    EXPECT_NEAR(measureFrequency(pcm.channel(0, 100, 22050), 44100), 880.0, 2.0);
}

TEST_F(EngineTest, EndProcedureFiresOnceAndAgainAfterARestart)
{
    const QString tone = makeTone(dir + QStringLiteral("/short.ogg"), 0.5, 440.0);
    ASSERT_FALSE(tone.isEmpty());
    Engine &e = startFileOutput();
    const Handle h = e.streamCreateFile(tone, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> ends{0};
    std::atomic<bool> onOtherThread{false};
    const auto caller = std::this_thread::get_id();
    e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle ch) {
        onOtherThread = std::this_thread::get_id() != caller;
        EXPECT_EQ(ch, h);
        ++ends;
    });
    ASSERT_TRUE(e.channelPlay(h));
    ASSERT_TRUE(waitFor([&] { return ends > 0; }));
    // A second call would come from a later mixer turn: give it a window to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(onOtherThread);
    EXPECT_EQ(e.channelIsActive(h), kStopped);
    // Vorbis decoders give the first 128 samples no sound of their own.
    EXPECT_NEAR(e.channelGetPosition(h), e.streamGetLength(h), 4 * 128);
    ASSERT_TRUE(e.channelSetPosition(h, 0));
    ASSERT_TRUE(e.channelPlay(h));
    EXPECT_TRUE(waitFor([&] { return ends != 1; }));
    EXPECT_EQ(ends, 2);
    e.free();
    EXPECT_NEAR(double(readWav(outPath).frames()) / 44100, 1.0, 0.06);
}

TEST_F(EngineTest, ModuleReportsOrdersAndSeeksToAnOrder)
{
    const QString path = writeFile(dir + QStringLiteral("/forty.mod"), makeModModule(40));
    Engine &e = startFileOutput();
    const Handle h = e.musicLoad(path, 0x8000);
    ASSERT_NE(h, 0u) << lastError();
    EXPECT_EQ(e.musicGetLength(h, false), 40);
    EXPECT_NEAR(e.channelBytes2Seconds(h, e.musicGetLength(h, true)), 180.0, 0.05);
    EXPECT_EQ(e.musicGetName(h), QStringLiteral("orva test module"));
    EXPECT_EQ(e.streamFree(h), false) << "a module is freed with musicFree";
    ASSERT_TRUE(e.channelSetPosition(h, 20));
    EXPECT_EQ(e.channelGetPosition(h) & 0xffff, 20);
    EXPECT_NEAR(e.channelBytes2Seconds(h, e.channelGetPositionBytes(h)), 90.0, 0.05);
    EXPECT_FALSE(e.channelSetPosition(h, 40)) << "order beyond the end";
    // Played from order 38: two orders (9 s) of a square wave, then the end.
    ASSERT_TRUE(e.channelSetPosition(h, 38));
    const Pcm pcm = playToEnd(h);
    EXPECT_NEAR(double(pcm.frames()) / 44100, 9.0, 0.1);
    EXPECT_GT(rms(pcm.channel(0, 1000, 44100)), 0.01);
}

TEST_F(EngineTest, CdTrackOfACueImagePlaysItsSamples)
{
    // Two audio tracks of 1 s each (75 sectors), raw little-endian 16-bit stereo.
    QByteArray bin;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 75 * 588; ++i) {
            const int16_t l = int16_t(10000 * std::sin(2 * M_PI * (t ? 880 : 440) * i / 44100.0));
            const int16_t r = int16_t(-l);
            for (int16_t v : {l, r}) {
                bin += char(v & 0xff);
                bin += char((v >> 8) & 0xff);
            }
        }
    writeFile(dir + QStringLiteral("/disc.bin"), bin);
    writeFile(dir + QStringLiteral("/disc.cue"),
              "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n");
    // Plain reads, then the error-correcting reads real drives get.
    for (const char *paranoia : {"0", "1"}) {
        SCOPED_TRACE(paranoia);
        qputenv("ORVA3_CD_PARANOIA", paranoia);
        Engine &e = startFileOutput();
        EXPECT_EQ(e.cdStreamCreateFile(dir + QStringLiteral("/disc.cue/Track03.cda"), 0x10000), 0u);
        EXPECT_EQ(lastError(), kErrTrack);
        const Handle h = e.cdStreamCreateFile(dir + QStringLiteral("/disc.cue/Track02.cda"), 0x10000);
        ASSERT_NE(h, 0u) << lastError();
        EXPECT_EQ(e.streamGetLength(h), 75 * 2352);
        ASSERT_TRUE(e.channelSetPosition(h, 37 * 2352));
        const Pcm pcm = playToEnd(h);
        ASSERT_EQ(pcm.frames(), size_t(38 * 588));
        for (size_t i = 0; i < pcm.frames(); i += 997) {
            const int n = 37 * 588 + int(i);
            const int16_t l = int16_t(10000 * std::sin(2 * M_PI * 880 * n / 44100.0));
            EXPECT_NEAR(pcm.samples[2 * i], l, 1);
            EXPECT_NEAR(pcm.samples[2 * i + 1], -l, 1);
        }
    }
    qunsetenv("ORVA3_CD_PARANOIA");
}

TEST_F(EngineTest, BadFilesFailOrPlayToTheirEndWithoutHanging)
{
    if (!haveTool(QStringLiteral("lame")) || !haveTool(QStringLiteral("oggenc")))
        GTEST_SKIP();
    QList<QPair<QString, QByteArray>> files;
    for (const char *ext : {"wav", "mp3", "ogg", "wma"}) {
        const QString good = makeTone(dir + QStringLiteral("/good.") + QLatin1String(ext), 2, 440);
        const QByteArray bytes = readFile(good);
        files.append({QStringLiteral("truncated.") + QLatin1String(ext), bytes.left(bytes.size() / 3)});
        QByteArray corrupt = bytes;
        for (qsizetype i = 200; i < corrupt.size(); i += 97)
            corrupt[i] = char(corrupt[i] ^ 0x5a);
        files.append({QStringLiteral("corrupt.") + QLatin1String(ext), corrupt});
        files.append({QStringLiteral("header.") + QLatin1String(ext), bytes.left(60)});
    }
    const QByteArray mod = makeModModule(3);
    files.append({QStringLiteral("truncated.mod"), mod.left(1100)});
    QByteArray badMod = mod;
    badMod[950] = char(200); // song length beyond the order table
    files.append({QStringLiteral("corrupt.mod"), badMod});
    files.append({QStringLiteral("empty.mp3"), QByteArray()});
    // INFO entries that claim hundreds of megabytes each: FFmpeg would allocate and clear them.
    const QByteArray hugeList =
        QByteArray::fromBase64("UklGRgYTAABXQVZFZm10IBAAAAABAAEAQB8AAIA+AAACABAATElTVP7//"
                               "39JTkZPSVNGVA5ub3BhcnNlAKkATGF2ZjU5LjI3LjEwMABkYXRhwBIAAAAAa/IEgP8d+mz1/"
                               "PEz8AAAAPED8MnwXPNt94MN////////////////////////////////////////MQ==");
    files.append({QStringLiteral("hugelist.wav"), hugeList});
    files.append({QStringLiteral("text.ogg"), QByteArray("this is not audio at all")});

    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        Engine &e = startFileOutput();
        const QString path = writeFile(dir + QStringLiteral("/bad/") + name, bytes);
        const Handle h =
            name.endsWith(QStringLiteral(".mod")) ? e.musicLoad(path, 0) : e.streamCreateFile(path, 0);
        if (h == 0) {
            EXPECT_NE(lastError(), kOk);
            continue;
        }
        playToEnd(h);
    }
    Engine &e = Engine::instance();
    EXPECT_EQ(e.streamCreateFile(dir + QStringLiteral("/missing.mp3"), 0), 0u);
    EXPECT_EQ(lastError(), kErrFileOpen);
    // No bad file made the process grow by gigabytes.
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmHWM:");
    if (at >= 0) {
        EXPECT_LT(
            status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong(),
            1024 * 1024)
            << "peak memory in kB";
    }
}

TEST_F(EngineTest, NetworkStreamGivesHeadersMetadataAndAudio)
{
    if (!haveTool(QStringLiteral("lame")))
        GTEST_SKIP();
    const QByteArray mp3 = readFile(makeTone(dir + QStringLiteral("/radio.mp3"), 3, 1000));
    IcyServer server(IcyServer::Icy, mp3, "icy-name:Test Radio\r\nicy-genre:Rock\r\nicy-br:128\r\n",
                     "StreamTitle='Artist - Song';StreamUrl='';", 2048);
    Engine &e = startFileOutput();
    const Handle h = e.streamCreateURL(server.url(), 0x400000, 3000, 100);
    ASSERT_NE(h, 0u) << lastError();
    const QByteArray icy = e.streamGetTags(h, kTagsIcy);
    EXPECT_TRUE(icy.contains(QByteArray("icy-name:Test Radio\0", 20))) << icy.toStdString();
    EXPECT_TRUE(icy.contains(QByteArray("icy-br:128\0", 11)));
    EXPECT_TRUE(icy.endsWith(QByteArray("\0\0", 2)));
    EXPECT_EQ(e.streamGetTags(h, kTagsMeta), QByteArray("StreamTitle='Artist - Song';StreamUrl='';"));
    EXPECT_EQ(e.streamGetLength(h), -1);
    EXPECT_FALSE(e.channelSetPosition(h, 0));
    const Pcm pcm = playToEnd(h);
    EXPECT_NEAR(double(pcm.frames()) / 44100, 3.0, 0.15);
    EXPECT_NEAR(measureFrequency(pcm.channel(0, 10000, 44100), 44100), 1000.0, 2.0);
}

TEST_F(EngineTest, PausedNetworkStreamHoldsStillAndGoesOnAfterLongerThanTheTimeOut)
{
    if (!haveTool(QStringLiteral("lame")))
        GTEST_SKIP();
    const QByteArray mp3 = readFile(makeTone(dir + QStringLiteral("/radio.mp3"), 5, 1000));
    IcyServer server(mp3, "icy-name:Test Radio\r\n", {"StreamTitle='One';"}, 1, 2048);
    Engine &e = startFileOutput(true);
    const Handle h = e.streamCreateURL(server.url(), 0x400000, 600, 100);
    ASSERT_NE(h, 0u) << lastError();
    ASSERT_TRUE(e.channelPlay(h));
    ASSERT_TRUE(waitFor([&] { return e.channelGetPosition(h) > 44100 * 4 / 2; }, 5000));
    ASSERT_TRUE(e.channelPause(h));
    const int64_t pausedAt = e.channelGetPosition(h);
    // Paused for three time-outs: nothing is played, the reader only fills its buffer.
    QThread::msleep(2000);
    EXPECT_EQ(e.channelGetPosition(h), pausedAt);
    EXPECT_EQ(e.channelIsActive(h), kPaused);
    const int64_t downloaded = e.streamGetFilePosition(h, kFilePosDownload);
    ASSERT_TRUE(e.channelResume(h));
    // The connection is still good: the sound goes on and new data arrives.
    EXPECT_TRUE(
        waitFor([&] { return e.streamGetFilePosition(h, kFilePosDownload) > downloaded + 8192; }, 5000));
    EXPECT_GT(e.channelGetPosition(h), pausedAt);
    EXPECT_EQ(e.channelIsActive(h), kPlaying);
    e.streamFree(h);
}

TEST_F(EngineTest, NetworkFailuresReturnWithinTheTimeOut)
{
    struct Case {
        IcyServer::Mode mode;
        const char *name;
    } cases[] = {{IcyServer::Html, "html"}, {IcyServer::Stall, "stall"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IcyServer server(c.mode, {}, {}, {});
        Engine &e = Engine::instance();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(e.streamCreateURL(server.url(), 0, 800, 100), 0u);
        EXPECT_NE(lastError(), kOk);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    // Nobody listens on the port any more.
    int port;
    {
        IcyServer gone(IcyServer::Stall, {}, {}, {});
        port = gone.port();
    }
    EXPECT_EQ(
        Engine::instance().streamCreateURL(QStringLiteral("http://127.0.0.1:%1/").arg(port), 0, 800, 100),
        0u);
}

namespace {
std::vector<int> g_dspOrder;
void recordDsp(Handle, Handle, float *, int, void *user)
{
    g_dspOrder.push_back(int(reinterpret_cast<intptr_t>(user)));
}
class HalfGain final : public Effect {
public:
    void reset(int) override {}
    void process(float *frames, int count) override
    {
        for (int i = 0; i < 2 * count; ++i)
            frames[i] *= m_gain;
    }
    bool setParameters(const std::vector<float> &p) override
    {
        if (p.size() != 1 || p[0] < 0)
            return false;
        m_gain = p[0];
        return true;
    }
    std::vector<float> parameters() const override { return {m_gain}; }

private:
    float m_gain = 0.5f;
};
} // namespace

TEST_F(EngineTest, DspRoutinesAndEffectsRunByPriority)
{
    const QString tone = makeTone(dir + QStringLiteral("/t.wav"), 0.2, 500);
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFile(tone, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(e.channelSetFX(h, kFxChorus + 1000, 0), 0u);
    EXPECT_EQ(lastError(), kErrIllegalType);
    Engine::registerEffect(kFxGargle, [] { return std::make_unique<HalfGain>(); });
    const Handle low = e.channelSetDSP(h, recordDsp, reinterpret_cast<void *>(1), -5);
    e.channelSetDSP(h, recordDsp, reinterpret_cast<void *>(2), 10);
    e.channelSetDSP(h, recordDsp, reinterpret_cast<void *>(3), 10);
    const Handle fx = e.channelSetFX(h, kFxGargle, 0);
    ASSERT_NE(fx, 0u);
    std::vector<float> params;
    ASSERT_TRUE(e.fxGetParameters(fx, &params));
    EXPECT_EQ(params, std::vector<float>{0.5f});
    EXPECT_FALSE(e.fxSetParameters(fx, {-1.0f}));
    ASSERT_TRUE(e.fxSetParameters(fx, {0.25f}));
    g_dspOrder.clear();
    std::vector<float> buf(2 * 1000);
    ASSERT_GT(e.channelGetData(h, buf.data(), int(buf.size()) * 4), 0);
    EXPECT_EQ(g_dspOrder, (std::vector<int>{2, 3, 1}));
    EXPECT_NEAR(peak(std::vector<float>(buf.begin(), buf.end())), 0.125, 0.01);
    ASSERT_TRUE(e.channelRemoveDSP(h, low));
    EXPECT_FALSE(e.channelRemoveDSP(h, low));
    ASSERT_TRUE(e.channelRemoveFX(h, fx));
    g_dspOrder.clear();
    ASSERT_GT(e.channelGetData(h, buf.data(), int(buf.size()) * 4), 0);
    EXPECT_EQ(g_dspOrder, (std::vector<int>{2, 3}));
    EXPECT_NEAR(peak(buf), 0.5, 0.01);
    Engine::registerEffect(kFxGargle, nullptr);
    e.streamFree(h);
}

TEST_F(EngineTest, SpectrumAndLevelFollowWhatPlays)
{
    const QString tone = makeTone(dir + QStringLiteral("/vis.wav"), 3, 1000, 44100, 2, 0.5);
    Engine &e = startFileOutput(true);
    const Handle h = e.streamCreateFile(tone, 0);
    ASSERT_TRUE(e.channelPlay(h));
    ASSERT_TRUE(waitFor([&] { return e.channelGetPosition(h) >= e.channelSeconds2Bytes(h, 0.4); }));
    std::vector<float> fft(2048);
    ASSERT_TRUE(e.channelGetFFT4096(h, fft.data()));
    const auto top = std::max_element(fft.begin(), fft.end()) - fft.begin();
    EXPECT_NEAR(double(top), 1000.0 * 4096 / 44100, 1.0);
    EXPECT_NEAR(fft[size_t(top)], 0.5, 0.15);
    const uint32_t level = e.channelGetLevel(h);
    EXPECT_NEAR(double(level & 0xffff), 16384, 400);
    EXPECT_NEAR(double(level >> 16), 16384, 400);
    const int64_t before = e.channelGetPosition(h);
    EXPECT_GT(before, 0);
    ASSERT_TRUE(e.channelPause(h));
    EXPECT_EQ(e.channelIsActive(h), kPaused);
    // The pause holds from its return on (the mixer renders under the channel's lock).
    EXPECT_EQ(e.channelGetPosition(h), e.channelGetPosition(h));
    const int64_t paused = e.channelGetPosition(h);
    // Standing still needs a stretch of time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(e.channelGetPosition(h), paused);
}

TEST_F(EngineTest, DeviceOutputFallsBackToTheDummyDriver)
{
    // No driver of that name exists: the engine must still start, on SDL's dummy driver, and
    // play in real time.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    const QString tone = makeTone(dir + QStringLiteral("/dev.wav"), 0.4, 440);
    Engine &e = Engine::instance();
    e.free();
    OutputSpec spec; // the device
    ASSERT_TRUE(e.init(1, 44100, spec));
    EXPECT_EQ(e.info().driver, QStringLiteral("dummy"));
    const Handle h = e.streamCreateFile(tone, 0);
    std::atomic<bool> ended{false};
    e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) { ended = true; });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(e.channelPlay(h));
    EXPECT_TRUE(waitFor([&] { return ended.load(); }));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    e.free();
    qunsetenv("SDL_AUDIODRIVER");
}

namespace {
// Threads of this process whose name starts with prefix, and their voluntary context switches.
std::vector<std::pair<std::string, long>> threadsNamed(const std::string &prefix)
{
    std::vector<std::pair<std::string, long>> found;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const std::string name = comm.readAll().trimmed().toStdString();
        if (name.rfind(prefix, 0) != 0)
            continue;
        long switches = -1;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:"))
                    switches = line.mid(24).trimmed().toLong();
        found.emplace_back(name, switches);
    }
    return found;
}
} // namespace

// While nothing plays, the mixer sleeps without waking; the next play is heard in real time as
// before. The device stays open (closing it raced with the video's SDL sound output).
TEST_F(EngineTest, NothingPlayingTheMixerSleeps)
{
    const QString tone = makeTone(dir + QStringLiteral("/idle.wav"), 0.6, 440);
    qputenv("SDL_AUDIODRIVER", "dummy");
    Engine &e = Engine::instance();
    e.free();
    ASSERT_TRUE(e.init(1, 44100, OutputSpec{}));
    for (int round = 0; round < 2; ++round) {
        const Handle h = e.streamCreateFile(tone, 0);
        std::atomic<bool> ended{false};
        e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) { ended = true; });
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(e.channelPlay(h)) << round;
        ASSERT_TRUE(waitFor([&] { return ended.load(); })) << round;
        // The end comes once the last block is handed over, up to the ring and a device period
        // (about 190 ms) before it is heard.
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
            << "played in real time";
        // The mixer hands its last block over and goes to sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto mixer = threadsNamed("orva3-mixer");
        ASSERT_EQ(mixer.size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(threadsNamed("orva3-mixer").at(0).second, mixer[0].second) << "the idle mixer never woke";
        e.streamFree(h);
    }
    e.free();
    qunsetenv("SDL_AUDIODRIVER");
}

// The position heard lags the decoded one by what the device still holds, and follows the clock;
// an output that holds nothing (the file output) reports the decoded position.
TEST_F(EngineTest, HeardPositionLagsByWhatTheOutputHolds)
{
    const QString tone = makeTone(dir + QStringLiteral("/heard.wav"), 3, 440);
    qputenv("SDL_AUDIODRIVER", "dummy");
    Engine &e = Engine::instance();
    e.free();
    ASSERT_TRUE(e.init(1, 44100, OutputSpec{}));
    Handle h = e.streamCreateFile(tone, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(e.channelPlay(h));
    ASSERT_TRUE(waitFor([&] { return e.channelBytes2Seconds(h, e.channelGetHeardPosition(h)) >= 1.2; }));
    const double heard = e.channelBytes2Seconds(h, e.channelGetHeardPosition(h));
    const double decoded = e.channelBytes2Seconds(h, e.channelGetPosition(h));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(decoded - heard, 0.02) << "the device holds at least a period";
    EXPECT_LT(decoded - heard, 0.5);
    // Nothing is heard before it is played; the start of the device may lag the call, more so
    // on a loaded machine, so the lower bound is loose.
    EXPECT_LE(heard, elapsed + 0.05) << "decoded " << decoded;
    EXPECT_GT(heard, elapsed - 0.4) << "decoded " << decoded;
    // A seek while paused: what the device still holds is of the old place, so the new place is
    // what is heard (a player's position display must show where the user put it).
    ASSERT_TRUE(e.channelPause(h));
    ASSERT_TRUE(e.channelSetPosition(h, e.channelSeconds2Bytes(h, 2.0)));
    EXPECT_EQ(e.channelGetHeardPosition(h), e.channelSeconds2Bytes(h, 2.0));
    e.free();
    qunsetenv("SDL_AUDIODRIVER");

    startFileOutput(true);
    h = e.streamCreateFile(tone, 0);
    ASSERT_TRUE(e.channelPlay(h));
    ASSERT_TRUE(waitFor([&] { return e.channelGetPosition(h) >= e.channelSeconds2Bytes(h, 0.3); }));
    ASSERT_TRUE(e.channelPause(h)); // a position that stands still, to compare
    EXPECT_GT(e.channelGetPosition(h), 0);
    // Once the block being paced is written, the file output holds nothing more of it.
    EXPECT_TRUE(waitFor([&] { return e.channelGetHeardPosition(h) == e.channelGetPosition(h); }))
        << e.channelGetHeardPosition(h) << " " << e.channelGetPosition(h);
}

TEST_F(EngineTest, HandlesAndParametersAreChecked)
{
    Engine &e = Engine::instance();
    EXPECT_FALSE(e.channelPlay(12345));
    EXPECT_EQ(lastError(), kErrHandle);
    EXPECT_FALSE(e.setConfig(kConfigStreamVolume, 101));
    EXPECT_EQ(lastError(), kErrIllegalParam);
    const QString tone = makeTone(dir + QStringLiteral("/8.wav"), 0.1, 440);
    const Handle h = e.streamCreateFile(tone, kFlag8Bits);
    ChannelInfo info;
    ASSERT_TRUE(e.channelGetInfo(h, &info));
    EXPECT_EQ(info.flags & kChannelInfo8Bits, kChannelInfo8Bits);
    EXPECT_EQ(info.freq, 44100);
    EXPECT_FALSE(e.channelSetAttributes(h, 50, -1, 0));
    EXPECT_FALSE(e.channelSetAttributes(h, -1, -1, 101));
    EXPECT_TRUE(e.channelSetAttributes(h, 33000, -1, -1));
    int freq = 0, pan = 0;
    e.channelGetAttributes(h, &freq, nullptr, &pan);
    EXPECT_EQ(freq, 33000);
    EXPECT_EQ(pan, -1);
    EXPECT_TRUE(e.streamFree(h));
    EXPECT_FALSE(e.streamFree(h));
    EXPECT_GE(Engine::deviceDescriptions().size(), 2);
}

// Callbacks calling back into the engine. A call that waits for a lock its own thread holds
// never returns, so each case runs under a watchdog that ends the program with a message.

// `frames` frames of a constant level, then the end.
class ConstSource final : public Source {
public:
    explicit ConstSource(int64_t frames, float level = 0.25f) : m_frames(frames), m_level(level) {}
    int sampleRate() const override { return 44100; }
    int read(float *out, int frames) override
    {
        const int n = int(std::min<int64_t>(frames, m_frames - m_pos));
        std::fill(out, out + 2 * std::max(n, 0), m_level);
        m_pos += std::max(n, 0);
        return std::max(n, 0);
    }
    bool atEnd() const override { return m_pos >= m_frames; }
    bool seek(int64_t frame) override
    {
        m_pos = std::clamp<int64_t>(frame, 0, m_frames);
        return true;
    }
    int64_t lengthFrames() const override { return m_frames; }

private:
    int64_t m_frames;
    int64_t m_pos = 0;
    float m_level;
};

void withinWatchdog(const char *what, const std::function<void()> &body)
{
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: deadlocked\n", what);
        std::_Exit(1);
    }
    done.get();
}

class EngineCallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine &e = Engine::instance();
        e.free();
        OutputSpec spec;
        spec.kind = OutputSpec::Null;
        spec.realTime = false;
        ASSERT_TRUE(e.init(0, 44100, spec));
    }
    void TearDown() override { Engine::instance().free(); }
};

// What a DSP routine saw when it called back into its own channel and into another one.
struct ReentryProbe {
    Handle other = 0;   // another channel
    Handle otherFx = 0; // an effect on it
    bool ran = false;
    std::vector<std::pair<std::string, int>> errors; // call, lastError() after it
    int64_t position = -2;
    int freq = 0;
};

void probingDsp(Handle dsp, Handle channel, float *, int, void *user)
{
    auto *p = static_cast<ReentryProbe *>(user);
    if (p->ran)
        return;
    p->ran = true;
    Engine &e = Engine::instance();
    const auto note = [p](const char *call) { p->errors.emplace_back(call, lastError()); };
    // Reads and attribute changes go on under the lock the routine's thread holds.
    p->position = e.channelGetPosition(channel);
    note("channelGetPosition");
    e.channelSetAttributes(channel, 22050, -1, -1);
    note("channelSetAttributes");
    e.channelGetAttributes(channel, &p->freq, nullptr, nullptr);
    note("channelGetAttributes");
    e.channelIsActive(channel);
    note("channelIsActive");
    // Changing the chain or the decoder under the running routine is refused.
    std::vector<float> buf(64);
    e.channelGetData(channel, buf.data(), 64);
    note("channelGetData");
    e.channelSetPosition(channel, 0);
    note("channelSetPosition");
    e.channelRemoveDSP(channel, dsp);
    note("channelRemoveDSP");
    e.channelSetDSP(channel, probingDsp, p, 0);
    note("channelSetDSP");
    // Other channels are open to it, their effects too.
    e.channelGetData(p->other, buf.data(), 64);
    note("channelGetData(other)");
    e.fxSetParameters(p->otherFx, {0.5f});
    note("fxSetParameters(other)");
}

class UnitGain final : public Effect {
public:
    void reset(int) override {}
    void process(float *, int) override {}
    bool setParameters(const std::vector<float> &p) override { return p.size() == 1; }
    std::vector<float> parameters() const override { return {1.0f}; }
};

TEST_F(EngineCallbackTest, DspRoutineCallingItsOwnChannelReadsOrIsRefusedNeverDeadlocks)
{
    Engine &e = Engine::instance();
    Engine::registerEffect(kFxGargle, [] { return std::make_unique<UnitGain>(); });
    // Once through a decoder channel read on this thread, once through the mixer.
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixer" : "decoder channel");
        const std::vector<std::pair<std::string, int>> expected = {
            {"channelGetPosition", kOk},
            {"channelSetAttributes", kOk},
            {"channelGetAttributes", kOk},
            {"channelIsActive", kOk},
            {"channelGetData", mixed ? kErrNotAvailable : kErrAlready}, // a mixed channel has no data to read
            {"channelSetPosition", kErrAlready},
            {"channelRemoveDSP", kErrAlready},
            {"channelSetDSP", kErrAlready},
            {"channelGetData(other)", kOk},
            {"fxSetParameters(other)", kOk},
        };
        ReentryProbe probe;
        probe.other =
            e.streamCreateFromSource(std::make_unique<ConstSource>(100000), kFlagDecode | kFlagFloat);
        probe.otherFx = e.channelSetFX(probe.other, kFxGargle, 0);
        ASSERT_NE(probe.otherFx, 0u);
        const Handle h = e.streamCreateFromSource(std::make_unique<ConstSource>(44100),
                                                  mixed ? 0u : (kFlagDecode | kFlagFloat));
        ASSERT_NE(h, 0u);
        ASSERT_NE(e.channelSetDSP(h, probingDsp, &probe, 0), 0u);
        withinWatchdog("DSP routine calling back", [&] {
            if (mixed) {
                std::promise<void> ended;
                e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) { ended.set_value(); });
                ASSERT_TRUE(e.channelPlay(h));
                ended.get_future().wait();
            } else {
                std::vector<float> buf(2 * 1024);
                EXPECT_GT(e.channelGetData(h, buf.data(), int(buf.size() * sizeof(float))), 0);
            }
        });
        ASSERT_TRUE(probe.ran);
        EXPECT_EQ(probe.errors, expected);
        EXPECT_EQ(probe.position, 0);
        EXPECT_EQ(probe.freq, 22050);
        e.streamFree(h);
        e.streamFree(probe.other);
    }
    Engine::registerEffect(kFxGargle, nullptr);
}

// End procedures run without the engine's locks: one may remove itself, set another and
// restart its channel; a remover on another thread returns only once a running one is done.
TEST_F(EngineCallbackTest, EndProceduresMayChangeTheirOwnSyncsAndAreWaitedForWhenRemoved)
{
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFromSource(std::make_unique<ConstSource>(4096), 0);
    ASSERT_NE(h, 0u);
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> calls;
    const auto record = [&](const std::string &what) {
        std::lock_guard lock(m);
        calls.push_back(what);
        cv.notify_all();
    };
    const auto waitFor = [&](size_t count) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= count; });
    };
    int freeError = kOk;
    withinWatchdog("end procedure calling back", [&] {
        Handle first = 0;
        first = e.channelSetSync(h, kSyncEnd, 0, [&](Handle sync, Handle channel) {
            const bool removed = e.channelRemoveSync(channel, sync);
            const Handle next =
                e.channelSetSync(channel, kSyncEnd, 0, [&](Handle, Handle) { record("second"); });
            e.free(); // the mixer cannot join itself: refused
            freeError = lastError();
            record(removed && next != 0 && sync == first ? "first" : "first failed");
            e.channelPlay(channel, true);
        });
        ASSERT_NE(first, 0u);
        ASSERT_TRUE(e.channelPlay(h));
        ASSERT_TRUE(waitFor(2));
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(freeError, kErrAlready);
    ASSERT_TRUE(e.isInitialized());

    // A procedure still running when another thread removes it has returned when the removal does.
    std::promise<void> entered;
    std::atomic<bool> finished{false};
    const Handle slow = e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) {
        entered.set_value();
        // Long enough that a removal which did not wait would return before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    withinWatchdog("removing a running end procedure", [&] {
        ASSERT_TRUE(e.channelPlay(h, true));
        entered.get_future().wait();
        ASSERT_TRUE(e.channelRemoveSync(h, slow));
        EXPECT_TRUE(finished);
    });
}

} // namespace
