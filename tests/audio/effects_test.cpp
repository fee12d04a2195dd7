// The built-in effects: the equalizer against ffmpeg's `equalizer` (the same RBJ peaking biquad),
// the compressor's static curve against ffmpeg's `acompressor`, echo impulses, the reverb's decay,
// wet 0 as the identity, and parameter clamping through the engine.
#include "audio/effects/effects.h"
#include "audio/engine.h"
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

struct Band {
    float centre, semitones, gain;
};
// The player's band table with a mix of boosts and cuts.
const std::vector<Band> kBands = {{80, 4, 6},     {170, 4, -4},   {310, 4, 3},  {600, 4, -8},
                                  {1000, 5, 10},  {3000, 6, -12}, {6000, 5, 5}, {12000, 4, 9},
                                  {14000, 3, -6}, {16000, 3, 12}};

// Interleaved stereo float frames of a 16-bit WAV, as ffmpeg reads them.
std::vector<float> toFloat(const Pcm &pcm)
{
    std::vector<float> out(pcm.samples.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(pcm.samples[i]) / 32768.0f;
    return out;
}

void run(Effect &fx, std::vector<float> &frames)
{
    const int total = int(frames.size() / 2);
    for (int at = 0; at < total; at += 2048)
        fx.process(frames.data() + 2 * at, std::min(2048, total - at));
}

std::unique_ptr<Effect> make(std::unique_ptr<Effect> (*factory)(), int rate, const std::vector<float> &params)
{
    auto fx = factory();
    fx->reset(rate);
    EXPECT_TRUE(fx->setParameters(params));
    return fx;
}

// ffmpeg's output of `filters` over `input` as interleaved 32-bit floats (no clipping).
std::vector<float> ffmpegFilter(const QString &input, const QString &filters, const QString &dir)
{
    const QString out = dir + QStringLiteral("/ff.f32");
    if (ffmpegMake(out, {QStringLiteral("-i"), input, QStringLiteral("-af"), filters, QStringLiteral("-f"),
                         QStringLiteral("f32le"), QStringLiteral("-ac"), QStringLiteral("2")})
            .isEmpty())
        return {};
    const QByteArray bytes = readFile(out);
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

QString equalizerFilters(const std::vector<Band> &bands)
{
    // Double-precision processing, as ours.
    QString f = QStringLiteral("aformat=sample_fmts=dblp");
    for (const Band &b : bands)
        f += QStringLiteral(",equalizer=f=%1:t=o:w=%2:g=%3")
                 .arg(b.centre)
                 .arg(double(b.semitones) / 12.0, 0, 'g', 12)
                 .arg(b.gain);
    return f;
}

double maxAbsDiff(const std::vector<float> &a, const std::vector<float> &b)
{
    double worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    return worst;
}

std::vector<float> sine(double freq, double amplitude, double seconds, int rate)
{
    std::vector<float> x(size_t(seconds * rate) * 2);
    for (size_t i = 0; i < x.size() / 2; ++i)
        x[2 * i] = x[2 * i + 1] = float(amplitude * std::sin(2 * std::numbers::pi * freq * double(i) / rate));
    return x;
}

double peakFrom(const std::vector<float> &x, size_t fromFrame)
{
    double p = 0;
    for (size_t i = 2 * fromFrame; i < x.size(); ++i)
        p = std::max(p, double(std::fabs(x[i])));
    return p;
}

double db(double v)
{
    return 20 * std::log10(v);
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("effects"));
    }
    void TearDown() override { Engine::instance().free(); }
    QString dir;
};

TEST_F(EffectsTest, TenBandsMatchFfmpegEqualizerOnNoise)
{
    const QString noise = makeNoise(dir + QStringLiteral("/noise.wav"), 3.0);
    ASSERT_FALSE(noise.isEmpty());
    std::vector<float> ours = toFloat(readWav(noise));
    ASSERT_FALSE(ours.empty());
    for (const Band &b : kBands) {
        auto fx = make(effects::makeParamEq, 44100, {b.centre, b.semitones, b.gain});
        run(*fx, ours);
    }
    const std::vector<float> theirs = ffmpegFilter(noise, equalizerFilters(kBands), dir);
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_LT(maxAbsDiff(ours, theirs) * 32768, 2.0) << "LSB of 16-bit";
    EXPECT_GT(peakFrom(ours, 0), 0.3) << "the boosts show";
}

TEST_F(EffectsTest, EachBandHasItsGainAtItsCentre)
{
    for (const Band &b : kBands) {
        SCOPED_TRACE(b.centre);
        auto fx = make(effects::makeParamEq, 44100, {b.centre, b.semitones, b.gain});
        std::vector<float> x = sine(b.centre, 0.1, 1.0, 44100);
        run(*fx, x);
        // Past the filter's settling, the level against the input's 0.1.
        EXPECT_NEAR(db(peakFrom(x, 22050) / 0.1), b.gain, 0.5);
    }
}

// On a 22.05 kHz stream the bands at 0.45 x rate and above (12k, 14k, 16k) stay out, through
// the engine's effect slots on a decoder channel: the result is ffmpeg's seven lower bands.
TEST_F(EffectsTest, TopBandsAreBypassedAtLowRatesThroughTheEngine)
{
    const QString noise = makeNoise(dir + QStringLiteral("/noise22.wav"), 2.0, 22050);
    ASSERT_FALSE(noise.isEmpty());
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFile(noise, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u);
    for (const Band &b : kBands) {
        const Handle fx = e.channelSetFX(h, kFxParamEq, 0);
        ASSERT_NE(fx, 0u);
        ASSERT_TRUE(e.fxSetParameters(fx, {b.centre, b.semitones, b.gain}));
    }
    std::vector<float> ours;
    std::vector<float> buf(2 * 4096);
    for (int got; (got = e.channelGetData(h, buf.data(), int(buf.size() * sizeof(float)))) > 0;)
        ours.insert(ours.end(), buf.begin(), buf.begin() + got / int(sizeof(float)));
    e.streamFree(h);
    const std::vector<Band> lower(kBands.begin(), kBands.begin() + 7);
    const std::vector<float> theirs = ffmpegFilter(noise, equalizerFilters(lower), dir);
    ASSERT_EQ(theirs.size(), ours.size());
    for (float v : ours)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(peakFrom(ours, 0), 2.0);
    EXPECT_LT(maxAbsDiff(ours, theirs) * 32768, 2.0) << "LSB of 16-bit";
}

TEST_F(EffectsTest, EchoRepeatsAtEachSidesDelayDecayingByTheFeedback)
{
    struct Case {
        const char *name;
        std::vector<float> params;
        // (frame, left, right) of every non-zero output frame, the impulse in both sides
        // or the left only.
        bool leftOnly;
        std::vector<std::tuple<int, float, float>> spikes;
    };
    const std::vector<Case> cases = {
        {"own sides",
         {50, 50, 100, 150, 0},
         false,
         {{0, 0.5f, 0.5f}, {4410, 0.5f, 0}, {6615, 0, 0.5f}, {8820, 0.25f, 0}, {13230, 0.125f, 0.25f}}},
        {"pan delay", {100, 50, 100, 150, 1}, true, {{4410, 1, 0}, {11025, 0, 0.5f}, {15435, 0.25f, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto fx = make(effects::makeEcho, 44100, c.params);
        std::vector<float> x(2 * 16000, 0.0f);
        x[0] = 1;
        x[1] = c.leftOnly ? 0 : 1;
        run(*fx, x);
        for (int i = 0; i < 16000; ++i) {
            float l = 0, r = 0;
            for (const auto &[at, sl, sr] : c.spikes)
                if (at == i) {
                    l = sl;
                    r = sr;
                }
            ASSERT_NEAR(x[2 * i], l, 1e-6) << "left at " << i;
            ASSERT_NEAR(x[2 * i + 1], r, 1e-6) << "right at " << i;
        }
    }
}

TEST_F(EffectsTest, WetZeroLeavesTheSignalUntouched)
{
    struct Case {
        const char *name;
        std::unique_ptr<Effect> (*factory)();
        std::vector<float> params;
    };
    const Case cases[] = {
        {"echo", effects::makeEcho, {0, 90, 30, 70, 1}},
        {"chorus", effects::makeChorus, {0, 100, 99, 5, 0, 20}},
        {"flanger", effects::makeFlanger, {0, 100, -99, 3, 1, 4}},
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
    std::vector<float> input(2 * 44100);
    for (float &v : input)
        v = dist(rng);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto fx = make(c.factory, 44100, c.params);
        std::vector<float> x = input;
        run(*fx, x);
        EXPECT_EQ(x, input);
        // The same settings with some wet do change it (the identity is not a dead effect).
        std::vector<float> wet = c.params;
        wet[0] = 50;
        ASSERT_TRUE(fx->setParameters(wet));
        x = input;
        run(*fx, x);
        EXPECT_GT(maxAbsDiff(x, input), 0.05);
    }
}

// RT60 from the Schroeder integral of an impulse response: the -5..-25 dB slope, times three.
double measureRt60(const std::vector<float> &x, int rate)
{
    const size_t n = x.size() / 2;
    std::vector<double> energy(n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        energy[i] = energy[i + 1] + double(x[2 * i]) * x[2 * i] + double(x[2 * i + 1]) * x[2 * i + 1];
    const double total = energy[0];
    size_t t5 = 0, t25 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double level = 10 * std::log10(energy[i] / total);
        if (!t5 && level <= -5)
            t5 = i;
        if (level <= -25) {
            t25 = i;
            break;
        }
    }
    if (!t5 || !t25)
        return -1;
    return 3.0 * double(t25 - t5) / rate * 1000.0;
}

TEST_F(EffectsTest, ReverbTailFollowsTheReverbTime)
{
    for (const float timeMs : {400.0f, 1000.0f, 2500.0f}) {
        SCOPED_TRACE(timeMs);
        auto fx = make(effects::makeReverb, 44100, {0, 0, timeMs, 0.999f});
        std::vector<float> x(size_t(2 * 44100 * (timeMs / 1000.0 * 2 + 0.5)), 0.0f);
        x[0] = x[1] = 1;
        run(*fx, x);
        x[0] = x[1] = 0; // the dry impulse
        EXPECT_NEAR(measureRt60(x, 44100), timeMs, 0.2 * timeMs);
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v));
    }
    // A short high-frequency ratio shortens the tail's top end (measured on the first
    // difference, a high-pass).
    const auto highTail = [](float ratio) {
        std::vector<float> x(2 * 44100 * 2, 0.0f);
        x[0] = x[1] = 1;
        run(*make(effects::makeReverb, 44100, {0, 0, 1000, ratio}), x);
        x[0] = x[1] = 0;
        for (size_t i = x.size() - 1; i >= 2; --i)
            x[i] -= x[i - 2];
        return measureRt60(x, 44100);
    };
    EXPECT_LT(highTail(0.1f), 0.5 * highTail(0.999f));

    // At the shortest high-frequency ratio (the default) the top end dies at once but a tone in
    // the low band still rings on with the reverb time.
    for (const float ratio : {0.001f, 0.01f}) {
        SCOPED_TRACE(ratio);
        std::vector<float> x = sine(440, 0.5, 0.3, 44100);
        x.resize(x.size() + 2 * 44100, 0.0f);
        run(*make(effects::makeReverb, 44100, {0, 0, 1000, ratio}), x);
        const size_t end = size_t(0.3 * 44100);
        EXPECT_GT(peakFrom(std::vector<float>(x.begin(), x.begin() + 2 * (end + 13230)), end + 4410), 0.01)
            << "no tail 100-300 ms after the tone";
    }
}

// Static gain against ffmpeg's acompressor with the same curve: hard knee (knee=1), peak detection
// linked by the maximum, threshold -20 dB, ratio 4, makeup 2 (+6.02 dB). ffmpeg's time constants
// are a quarter of its attack and release settings, hence 4 ms and 4000 ms for our 1 ms and 1000
// ms. Compared: the settled output peak of a 1 kHz sine at several input levels.
TEST_F(EffectsTest, CompressorStaticGainMatchesFfmpegAcompressor)
{
    for (const double inDb : {-30.0, -20.0, -14.0, -6.0, -1.0}) {
        SCOPED_TRACE(inDb);
        const double amplitude = std::pow(10.0, inDb / 20);
        std::vector<float> x = sine(1000, amplitude, 2.0, 44100);
        const QString wavPath = dir + QStringLiteral("/sine.f32");
        QFile f(wavPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(x.data()), qint64(x.size() * sizeof(float)));
        f.close();
        const QString out = dir + QStringLiteral("/comp.f32");
        ASSERT_FALSE(
            ffmpegMake(out, {QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ar"),
                             QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("2"),
                             QStringLiteral("-i"), wavPath, QStringLiteral("-af"),
                             QStringLiteral("acompressor=threshold=0.1:ratio=4:attack=4:release=4000:"
                                            "makeup=2:knee=1:link=maximum:detection=peak"),
                             QStringLiteral("-f"), QStringLiteral("f32le")})
                .isEmpty());
        const QByteArray bytes = readFile(out);
        std::vector<float> theirs(size_t(bytes.size()) / sizeof(float));
        std::memcpy(theirs.data(), bytes.constData(), theirs.size() * sizeof(float));
        ASSERT_EQ(theirs.size(), x.size());
        run(*make(effects::makeCompressor, 44100, {float(db(2.0)), 1, 1000, -20, 4, 0}), x);
        const double oursDb = db(peakFrom(x, 44100)), theirsDb = db(peakFrom(theirs, 44100));
        EXPECT_NEAR(oursDb, theirsDb, 0.5);
        const double expected = (inDb > -20 ? -20 + (inDb + 20) / 4 : inDb) + db(2.0);
        EXPECT_NEAR(oursDb, expected, 0.5);
    }
}

// Out-of-range blocks are clamped, not refused, and read back through the engine.
TEST_F(EffectsTest, EveryParameterIsClampedIntoItsRange)
{
    const float nan = std::nanf("");
    struct Case {
        int type;
        std::vector<float> in, out;
    };
    const std::vector<Case> cases = {
        {kFxParamEq, {10, 0, -40}, {80, 1, -15}},
        {kFxParamEq, {20000, 48, 20}, {16000, 36, 15}},
        {kFxParamEq, {1000, 5, nan}, {1000, 5, -15}},
        {kFxChorus, {-5, -1, -150, -2, -1, -3, -1}, {0, 0, -99, 0, 0, 0, 0}},
        {kFxChorus, {150, 101, 150, 20, 5, 30, 9}, {100, 100, 99, 10, 1, 20, 4}},
        {kFxFlanger, {-5, -1, -150, -2, -1, -3, -1}, {0, 0, -99, 0, 0, 0, 0}},
        {kFxFlanger, {150, 101, 150, 20, 5, 30, 9}, {100, 100, 99, 10, 1, 4, 4}},
        {kFxCompressor, {-70, 0, 10, -80, 0.5f, -1}, {-60, 0.01f, 50, -60, 1, 0}},
        {kFxCompressor, {70, 600, 4000, 3, 200, 5}, {60, 500, 3000, 0, 100, 4}},
        {kFxDistortion, {-70, -1, 50, 10, 0}, {-60, 0, 100, 100, 100}},
        {kFxDistortion, {5, 101, 9000, 9000, 9000}, {0, 100, 8000, 8000, 8000}},
        {kFxEcho, {-1, -1, 0, 0, -1}, {0, 0, 1, 1, 0}},
        {kFxEcho, {101, 101, 3000, 3000, 0.7f}, {100, 100, 2000, 2000, 1}},
        {kFxGargle, {0, -1}, {1, 0}},
        {kFxGargle, {9991, 2}, {1000, 1}},
        {kFxReverb, {-100, -100, 0, 0}, {-96, -96, 0.001f, 0.001f}},
        {kFxReverb, {3, 3, 5000, 1}, {0, 0, 3000, 0.999f}},
    };
    const QString tone = makeTone(dir + QStringLiteral("/t.wav"), 4.0, 500);
    Engine &e = Engine::instance();
    const Handle h = e.streamCreateFile(tone, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const Handle fx = e.channelSetFX(h, c.type, 0);
        ASSERT_NE(fx, 0u);
        ASSERT_TRUE(e.fxSetParameters(fx, c.in));
        std::vector<float> back;
        ASSERT_TRUE(e.fxGetParameters(fx, &back));
        EXPECT_EQ(back, c.out);
        // Whatever was clamped in, the effect plays finite samples.
        std::vector<float> buf(2 * 2048);
        ASSERT_GT(e.channelGetData(h, buf.data(), int(buf.size() * sizeof(float))), 0);
        for (float v : buf)
            ASSERT_TRUE(std::isfinite(v));
        e.channelRemoveFX(h, fx);
    }
    // A short block sets the leading parameters only; an empty or too long one is refused.
    const Handle fx = e.channelSetFX(h, kFxChorus, 0);
    ASSERT_TRUE(e.fxSetParameters(fx, {30, 40}));
    std::vector<float> back;
    ASSERT_TRUE(e.fxGetParameters(fx, &back));
    EXPECT_EQ(back, (std::vector<float>{30, 40, 25, 1.1f, 1, 16, 3}));
    EXPECT_FALSE(e.fxSetParameters(fx, {}));
    EXPECT_FALSE(e.fxSetParameters(fx, std::vector<float>(8, 1.0f)));
    e.streamFree(h);
}

} // namespace
