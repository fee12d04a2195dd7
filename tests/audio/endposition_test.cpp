// A channel with an end position plays a range of its file: a FLAC album cut by CUE-sheet times
// (whole CD frames, 588 samples each at 44.1 kHz) whose samples tell their own index, so the first
// and last sample of a range show it starts and ends exactly where the times say.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "player/tags/cuesheet.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <condition_variable>
#include <mutex>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = 3 * kRate;

// Left carries the sample index (modulo 32000), right its high part: no two samples within the
// file are alike.
int16_t leftOf(int64_t i)
{
    return int16_t(i % 32000 - 16000);
}

QString makeRampFlac(const QString &dir)
{
    QByteArray pcm;
    for (int64_t i = 0; i < kFrames; ++i) {
        const int16_t l = leftOf(i), r = int16_t(i / 32000 * 1000);
        pcm.append(reinterpret_cast<const char *>(&l), 2);
        pcm.append(reinterpret_cast<const char *>(&r), 2);
    }
    const QString raw = writeFile(dir + QStringLiteral("/ramp.raw"), pcm);
    return ffmpegMake(dir + QStringLiteral("/album.flac"),
                      {QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
                       QString::number(kRate), QStringLiteral("-ac"), QStringLiteral("2"),
                       QStringLiteral("-i"), raw});
}

class EndPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("cue"));
        flac = makeRampFlac(dir);
        ASSERT_FALSE(flac.isEmpty());
        // Track 2 from 00:01:00 to track 3's 00:02:30, as a sheet gives them.
        const cue::Result r = cue::parse("FILE album.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         "TRACK 02 AUDIO\nINDEX 00 00:00:50\nINDEX 01 00:01:00\n"
                                         "TRACK 03 AUDIO\nINDEX 01 00:02:30\n");
        ASSERT_TRUE(r.ok());
        const cue::Range range = cue::trackRange(r.sheet, 1);
        start = cue::framesToSamples(range.start, kRate);
        end = cue::framesToSamples(range.end, kRate);
        ASSERT_EQ(start, 44100);
        ASSERT_EQ(end, 2 * 44100 + 30 * 588);
    }
    void TearDown() override { Engine::instance().free(); }

    QString dir, flac;
    int64_t start = 0, end = 0;
};

TEST_F(EndPositionTest, DecodingStartsAndEndsOnTheTrackTimesToTheSample)
{
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFile(flac, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u) << lastError();
    ASSERT_TRUE(e.channelSetEndPosition(h, end * 4));
    EXPECT_EQ(e.streamGetLength(h), end * 4);
    ASSERT_TRUE(e.channelSetPosition(h, start * 4));
    EXPECT_FALSE(e.channelSetPosition(h, (end + 1) * 4)) << "past the end is refused like past a file's end";
    ASSERT_TRUE(e.channelSetPosition(h, start * 4));

    std::vector<float> got;
    std::vector<float> block(4096 * 2);
    for (int n; (n = e.channelGetData(h, block.data(), int(block.size()) * 4)) > 0;)
        got.insert(got.end(), block.begin(), block.begin() + n / 4);
    ASSERT_EQ(int64_t(got.size() / 2), end - start);
    EXPECT_EQ(std::lround(got.front() * 32768), leftOf(start));
    EXPECT_EQ(std::lround(got[got.size() - 2] * 32768), leftOf(end - 1));

    // Moving the end later lets decoding go on from where it stopped.
    ASSERT_TRUE(e.channelSetEndPosition(h, (end + 588) * 4));
    const int n = e.channelGetData(h, block.data(), int(block.size()) * 4);
    ASSERT_EQ(n, 588 * 8);
    EXPECT_EQ(std::lround(block[0] * 32768), leftOf(end));
    e.streamFree(h);
}

TEST_F(EndPositionTest, PlayedTrackEndsThereAndTheEndProcedureFires)
{
    Engine &e = Engine::instance();
    e.free();
    OutputSpec spec;
    spec.kind = OutputSpec::File;
    spec.path = dir + QStringLiteral("/out.wav");
    spec.realTime = false;
    ASSERT_TRUE(e.init(1, kRate, spec));
    const Handle h = e.streamCreateFile(flac, 0);
    ASSERT_NE(h, 0u) << lastError();
    ASSERT_TRUE(e.channelSetEndPosition(h, end * 4));
    ASSERT_TRUE(e.channelSetPosition(h, start * 4));
    std::mutex m;
    std::condition_variable cv;
    int ends = 0;
    e.channelSetSync(h, kSyncEnd, 0, [&](Handle, Handle) {
        std::lock_guard lock(m);
        ++ends;
        cv.notify_all();
    });
    ASSERT_TRUE(e.channelPlay(h));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return ends > 0; }));
    }
    e.free();
    const Pcm out = readWav(spec.path);
    const std::vector<float> left = out.channel(0);
    // The output writes whole blocks: after the range only silence.
    int64_t last = -1;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f)
            last = int64_t(i);
    EXPECT_NEAR(double(last + 1), double(end - start), 2.0);
    EXPECT_NEAR(left[0] * 32768, leftOf(start), 1.0);
}

} // namespace
