// A queued channel taking over from the one that ends, heard through the WAV file output: the
// join at the exact frame, the order of end and joined procedures, a follower that can no longer
// start, pause and seek before the join, and the heard position across it.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

// Frame f of the whole piece holds the level (f mod 60000 - 30000) / 32768 on both sides, which
// the file output writes back as that exact 16-bit value: a gap, a repeat or a lost frame shows.
int16_t rampValue(int64_t frame)
{
    return int16_t(frame % 60000 - 30000);
}

// Frames [first, first + count) of the ramp.
class RampSource final : public Source {
public:
    RampSource(int64_t first, int64_t count) : m_first(first), m_count(count) {}
    int sampleRate() const override { return 44100; }
    int read(float *out, int frames) override
    {
        const int n = int(std::clamp<int64_t>(m_count - m_pos, 0, frames));
        for (int i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = float(rampValue(m_first + m_pos + i)) / 32768.0f;
        m_pos += n;
        return n;
    }
    bool atEnd() const override { return m_pos >= m_count; }
    bool seek(int64_t frame) override
    {
        m_pos = std::clamp<int64_t>(frame, 0, m_count);
        return true;
    }
    int64_t lengthFrames() const override { return m_count; }

private:
    int64_t m_first, m_count, m_pos = 0;
};

class GaplessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir(QStringLiteral("gapless"));
        outPath = dir + QStringLiteral("/out.wav");
        Engine &e = Engine::instance();
        e.free();
        OutputSpec spec;
        spec.kind = OutputSpec::File;
        spec.path = outPath;
        spec.realTime = false;
        ASSERT_TRUE(e.init(1, 44100, spec));
    }
    void TearDown() override { Engine::instance().free(); }

    Handle ramp(int64_t first, int64_t count)
    {
        return Engine::instance().streamCreateFromSource(std::make_unique<RampSource>(first, count), 0,
                                                         ChannelKind::Stream);
    }

    // Notes every end and joined procedure of the channels, in the order they run, with the
    // channel's position at that moment.
    void watch(const std::vector<Handle> &channels)
    {
        for (size_t i = 0; i < channels.size(); ++i)
            for (const int type : {kSyncEnd, kSyncJoined})
                Engine::instance().channelSetSync(channels[i], type, 0, [this, i, type](Handle, Handle h) {
                    std::lock_guard lock(m);
                    log.push_back((type == kSyncEnd ? "end " : "joined ") + std::to_string(i));
                    positions.push_back(Engine::instance().channelGetPosition(h) / 4);
                    cv.notify_all();
                });
    }
    bool waitForLog(size_t entries)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return log.size() >= entries; });
    }
    // The output file, complete (free() joins the mixer).
    Pcm finish()
    {
        Engine::instance().free();
        return readWav(outPath);
    }
    // The first frame where the output is not the ramp from `first` on; -1 when all of it is.
    static int64_t firstMismatch(const Pcm &pcm, int64_t first, int64_t count)
    {
        if (int64_t(pcm.frames()) != count)
            return std::min<int64_t>(int64_t(pcm.frames()), count);
        for (int64_t f = 0; f < count; ++f)
            if (pcm.samples[size_t(2 * f)] != rampValue(first + f) ||
                pcm.samples[size_t(2 * f + 1)] != rampValue(first + f))
                return f;
        return -1;
    }

    QString dir, outPath;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> log;
    std::vector<int64_t> positions;
};

TEST_F(GaplessTest, QueuedChannelsTakeOverAtTheExactFrameInOrder)
{
    // Lengths of the channels in a row: ends inside a block, on a block's edge (2048 frames),
    // a channel shorter than a block (it ends in the block it joined), a row of three.
    const std::vector<std::vector<int64_t>> cases = {
        {5000, 7000}, {4096, 3000}, {3000, 700, 5000}, {1, 2048, 10}};
    for (const auto &lengths : cases) {
        SCOPED_TRACE(::testing::PrintToString(lengths));
        SetUp();
        log.clear();
        positions.clear();
        Engine &e = Engine::instance();
        std::vector<Handle> channels;
        int64_t total = 0;
        for (const int64_t length : lengths) {
            channels.push_back(ramp(total, length));
            total += length;
        }
        for (size_t i = 0; i + 1 < channels.size(); ++i)
            ASSERT_TRUE(e.channelSetNext(channels[i], channels[i + 1]));
        EXPECT_EQ(e.channelGetNext(channels[0]), channels[1]);
        watch(channels);
        ASSERT_TRUE(e.channelPlay(channels[0]));
        const size_t expected = 2 * channels.size() - 1;
        ASSERT_TRUE(waitForLog(expected));
        const Pcm pcm = finish();
        EXPECT_EQ(firstMismatch(pcm, 0, total), -1) << "frames " << pcm.frames() << " of " << total;
        std::vector<std::string> order;
        for (size_t i = 0; i < channels.size(); ++i) {
            if (i > 0)
                order.push_back("joined " + std::to_string(i));
            order.push_back("end " + std::to_string(i));
        }
        // Each end comes before the next one's start; every channel counts from 0.
        std::vector<std::string> ends, joins;
        for (const std::string &entry : log)
            (entry.rfind("end", 0) == 0 ? ends : joins).push_back(entry);
        EXPECT_EQ(ends.size(), channels.size());
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].rfind("end", 0) == 0) {
                const size_t k = std::stoul(log[i].substr(4));
                EXPECT_EQ(positions[i], lengths[k]) << log[i];
            } else {
                const size_t k = std::stoul(log[i].substr(7));
                EXPECT_EQ(log[i - 1], "end " + std::to_string(k - 1)) << "the end is announced first";
                EXPECT_LE(positions[i], 2048) << log[i];
            }
        }
        EXPECT_EQ(e.channelGetNext(channels[0]), 0u) << "the queue is taken once";
    }
}

TEST_F(GaplessTest, FollowerThatCannotStartLeavesAPlainEnd)
{
    Engine &e = Engine::instance();
    enum How { Freed, Paused, Dropped };
    for (const How how : {Freed, Paused, Dropped}) {
        SCOPED_TRACE(int(how));
        SetUp();
        log.clear();
        positions.clear();
        const Handle a = ramp(0, 6000);
        const Handle b = ramp(6000, 3000);
        ASSERT_TRUE(e.channelSetNext(a, b));
        watch({a, b});
        if (how == Freed) {
            ASSERT_TRUE(e.streamFree(b));
        } else if (how == Dropped) {
            ASSERT_TRUE(e.channelSetNext(a, 0));
        } else {
            ASSERT_TRUE(e.channelSetAttributes(b, -1, 0, -100)); // silent while it is played
            ASSERT_TRUE(e.channelPlay(b));
            ASSERT_TRUE(e.channelPause(b));
        }
        ASSERT_TRUE(e.channelPlay(a));
        ASSERT_TRUE(waitForLog(1));
        const Pcm pcm = finish();
        EXPECT_EQ(log, std::vector<std::string>{"end 0"});
        if (how != Paused) {
            EXPECT_EQ(firstMismatch(pcm, 0, 6000), -1);
        }
    }

    SetUp();
    const Handle a = ramp(0, 10);
    const Handle decoder = e.streamCreateFromSource(std::make_unique<RampSource>(0, 10), kFlagDecode);
    EXPECT_FALSE(e.channelSetNext(a, a));
    EXPECT_EQ(lastError(), kErrIllegalParam);
    EXPECT_FALSE(e.channelSetNext(a, decoder));
    EXPECT_EQ(lastError(), kErrIllegalParam);
    EXPECT_FALSE(e.channelSetNext(a, 987654));
    EXPECT_EQ(lastError(), kErrHandle);
    EXPECT_FALSE(e.channelSetNext(987654, a));
    EXPECT_EQ(lastError(), kErrHandle);
}

// Stops its channel (a pause from inside the chain is allowed) once it passed a frame.
struct PauseAt {
    int64_t frame;
    int64_t seen = 0;
    bool done = false;
    std::mutex *m;
    std::condition_variable *cv;
};
void pausingDsp(Handle, Handle channel, float *, int frames, void *user)
{
    auto *p = static_cast<PauseAt *>(user);
    p->seen += frames;
    if (p->done || p->seen < p->frame)
        return;
    Engine::instance().channelPause(channel);
    std::lock_guard lock(*p->m);
    p->done = true;
    p->cv->notify_all();
}

TEST_F(GaplessTest, PauseAndSeekBeforeTheJoinKeepTheQueue)
{
    Engine &e = Engine::instance();
    const int64_t lengthA = 40000, lengthB = 9000;
    const Handle a = ramp(0, lengthA);
    const Handle b = ramp(lengthA, lengthB);
    ASSERT_TRUE(e.channelSetNext(a, b));
    PauseAt pause{20000, 0, false, &m, &cv};
    ASSERT_NE(e.channelSetDSP(a, pausingDsp, &pause, 0), 0u);
    watch({a, b});
    ASSERT_TRUE(e.channelPlay(a));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return pause.done; }));
    }
    ASSERT_TRUE(waitFor([&] { return e.channelIsActive(a) == kPaused; }));
    // Back to frame 30000 (the ramp's values do not repeat below 60000 frames) and on.
    ASSERT_TRUE(e.channelSetPosition(a, 30000 * 4));
    ASSERT_TRUE(e.channelResume(a));
    ASSERT_TRUE(waitForLog(3));
    const Pcm pcm = finish();
    EXPECT_EQ(log, (std::vector<std::string>{"end 0", "joined 1", "end 1"}));
    // What was played before the seek, then A from 30000 to its end and B right after it.
    const int64_t tail = (lengthA - 30000) + lengthB;
    ASSERT_GT(int64_t(pcm.frames()), tail);
    Pcm last;
    last.rate = pcm.rate;
    last.channels = 2;
    last.samples.assign(pcm.samples.end() - 2 * tail, pcm.samples.end());
    EXPECT_EQ(firstMismatch(last, 30000, tail), -1);
    EXPECT_EQ(pcm.samples[0], rampValue(0));
}

TEST(GaplessHeardTest, HeardPositionFollowsTheJoin)
{
    // A device that holds a fraction of a second: right after the join the old channel is still
    // being heard and the new one not yet; once the new one is heard, all of the old one was.
    qputenv("SDL_AUDIODRIVER", "dummy");
    Engine &e = Engine::instance();
    e.free();
    ASSERT_TRUE(e.init(1, 44100, OutputSpec{}));
    const int64_t lengthA = 44100 / 2;
    const Handle a = e.streamCreateFromSource(std::make_unique<RampSource>(0, lengthA), 0);
    const Handle b = e.streamCreateFromSource(std::make_unique<RampSource>(lengthA, 44100), 0);
    ASSERT_TRUE(e.channelSetNext(a, b));
    std::mutex m;
    std::condition_variable cv;
    bool joined = false;
    int64_t heardA = -1, heardB = -1;
    e.channelSetSync(b, kSyncJoined, 0, [&](Handle, Handle) {
        std::lock_guard lock(m);
        heardA = e.channelGetHeardPosition(a) / 4;
        heardB = e.channelGetHeardPosition(b) / 4;
        joined = true;
        cv.notify_all();
    });
    ASSERT_TRUE(e.channelPlay(a));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return joined; }));
    }
    EXPECT_EQ(heardB, 0);
    EXPECT_LT(heardA, lengthA) << "the device still holds the end of the old channel";
    ASSERT_TRUE(waitFor([&] { return e.channelGetHeardPosition(b) > 0; }));
    EXPECT_EQ(e.channelGetHeardPosition(a) / 4, lengthA)
        << "B heard " << e.channelGetHeardPosition(b) / 4 << " played " << e.channelGetPosition(b) / 4
        << " A played " << e.channelGetPosition(a) / 4 << " at the join A heard " << heardA;
    e.free();
    qunsetenv("SDL_AUDIODRIVER");
}

struct Encoder {
    const char *ext;
    int withinMs; // how far the decoded length and the length known before may be off
};
// Each gives back exactly what was encoded, but for AAC in MP4: its end is where the edit list
// ends, and ffmpeg's muxer writes that in milliseconds (91860 of 91875 frames at 44.1 kHz; the
// end padding alone would add 285).
const Encoder kEncoders[] = {{"flac", 0}, {"mp3", 0}, {"opus", 0}, {"m4a", 1}};

// Every frame a decoder channel gives for the file (float stereo); -1 when it does not open.
int64_t decodedFrames(const QString &path, int *rate = nullptr)
{
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFile(path, kFlagDecode | kFlagFloat);
    if (!h)
        return -1;
    if (rate) {
        ChannelInfo info;
        e.channelGetInfo(h, &info);
        *rate = info.freq;
    }
    std::vector<float> buf(2 * 4096);
    int64_t frames = 0;
    for (int got; (got = e.channelGetData(h, buf.data(), int(buf.size() * sizeof(float)))) > 0;)
        frames += got / 8;
    e.streamFree(h);
    return frames;
}

TEST(EncoderDelayTest, EncodedFilesDecodeToTheOriginalLength)
{
    // A length that is no whole number of codec frames (1152, 1024, 960, 4096).
    const QString dir = makeTempDir(QStringLiteral("delay"));
    for (const int rate : {44100, 48000}) {
        const int64_t n = rate == 44100 ? 91875 : 100001;
        const QString wav = writeSinePiece(dir + QStringLiteral("/tone%1.wav").arg(rate), 0, n, rate);
        for (const Encoder &enc : kEncoders) {
            SCOPED_TRACE(std::string(enc.ext) + " at " + std::to_string(rate));
            const QString file =
                encodeTo(wav, dir + QStringLiteral("/tone%1.").arg(rate) + QString::fromLatin1(enc.ext));
            if (file.isEmpty())
                continue; // the tool is missing
            int decodedRate = 0;
            const int64_t frames = decodedFrames(file, &decodedRate);
            // Opus always decodes at 48 kHz.
            const int64_t expected =
                decodedRate == rate ? n : int64_t(std::llround(double(n) * decodedRate / rate));
            const int within = enc.withinMs * decodedRate / 1000;
            EXPECT_NEAR(double(frames), double(expected), within) << "rate " << decodedRate;
            const Handle h = Engine::instance().streamCreateFile(file, kFlagDecode);
            const int64_t length = Engine::instance().streamGetLength(h) / 4;
            Engine::instance().streamFree(h);
            EXPECT_NEAR(double(length), double(expected), within) << "the length known before";
        }
    }
}

} // namespace
