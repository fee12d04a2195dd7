// The player's own effects (equalizer bands, echo, reverb) on a real engine channel, and the
// effect list with the built-in set: its byte table, its switch and its move to a new channel.
#include "audio/effects/effects.h"
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/inifile.h"
#include "base/scripteddialogs.h"
#include "base/settings.h"
#include "player/effects/builtinset.h"
#include "player/effects/effectlist.h"
#include "player/player.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::effects;
using namespace orva3::test;

namespace {

// A parametric band that counts the parameter blocks it is sent, so a test sees what the
// player did not send.
std::atomic<int> g_bandSends{0};

// Every parametric band the player creates in a fixture test is one of these, since the fixture
// registers it for kFxParamEq; each parameter block bumps g_bandSends, and parameters() reports
// the last values taken, starting from the three in m_params.
class CountingBand final : public Effect {
public:
    // reset and process do nothing, so a band leaves the buffer as it is; the tests only read its
    // parameters back.
    void reset(int) override {}
    void process(float *, int) override {}
    // Copies only where the sent block and the three stored values overlap: extra values are
    // dropped and a short block keeps the old tail. It returns true for every block, so a send
    // never fails here.
    bool setParameters(const std::vector<float> &p) override
    {
        ++g_bandSends;
        for (size_t i = 0; i < p.size() && i < m_params.size(); ++i)
            m_params[i] = p[i];
        return true;
    }
    std::vector<float> parameters() const override { return m_params; }

private:
    // The order is centre, bandwidth, gain, as the band check after Open reads them.
    std::vector<float> m_params{8000, 12, 0};
};

// The block is value-initialised, so every slot the list does not reach stays 0; each int is cut
// to uint8_t, so bytes({255}) stores 255. The list must not be longer than Values.
TEffectParams bytes(std::initializer_list<int> values)
{
    TEffectParams p{};
    int i = 0;
    for (int v : values)
        p.Values[i++] = uint8_t(v);
    return p;
}

// Widening to int lets whole blocks be compared with EXPECT_EQ and printed as numbers rather than
// as characters.
std::vector<int> valuesOf(const TEffectParams &p)
{
    return std::vector<int>(std::begin(p.Values), std::end(p.Values));
}

// A failed read is recorded as a non-fatal failure naming the handle and yields an empty vector,
// so the size check in expectNear fails as well.
std::vector<float> paramsOf(Handle fx)
{
    std::vector<float> p;
    EXPECT_TRUE(Engine::instance().fxGetParameters(fx, &p)) << "effect " << fx;
    return p;
}

// Handle 0 counts as absent without asking the engine; any other handle exists while the engine
// can still read its parameters, which is how the tests see that a removed effect was really
// freed.
bool effectExists(Handle fx)
{
    std::vector<float> p;
    return fx != 0 && Engine::instance().fxGetParameters(fx, &p);
}

// Only the first want.size() parameters are compared, each within 0.001; the ASSERT_GE returns
// from this helper only, so the calling test goes on.
void expectNear(const std::vector<float> &got, const std::vector<float> &want, const char *what)
{
    ASSERT_GE(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3) << what << " parameter " << i;
}

// Each test gets a freshly initialised engine with a null, non-real-time output, the parametric
// band factory replaced by CountingBand, two tone files and a new player.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("effects"));
        OutputSpec spec;
        spec.kind = OutputSpec::Null;
        spec.realTime = false;
        // Freeing first means init starts from no engine, whatever the previous test left behind.
        Engine::instance().free();
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
        // Registered after init and before the player exists, so every band created in the test
        // counts; the counter is zeroed right after.
        Engine::registerEffect(kFxParamEq, [] { return std::make_unique<CountingBand>(); });
        g_bandSends = 0;
        // Two separate files, so a second Open in a test has a different file to move to.
        toneA = makeTone(dir + QStringLiteral("/a.wav"), 2, 440, 22050);
        toneB = makeTone(dir + QStringLiteral("/b.wav"), 2, 880, 22050);
        player = std::make_unique<TPlayer>();
    }
    void TearDown() override
    {
        // The player goes first so its effect handles are released while the engine still exists.
        player.reset();
        Engine::instance().free();
    }

    QString dir, toneA, toneB;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPlayer> player;
};

// ClampGain keeps gains in [-15, 15]: values inside pass unchanged (-3.5), infinities go to their
// own bound, and NaN goes to the lower bound, -15.
TEST(PlayerEqualizer, GainsAreClampedIntoTheBandRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {{20, 15},   {-40, -15},     {nan, -15}, {15, 15},
                 {-15, -15}, {-3.5f, -3.5f}, {inf, 15},  {-inf, -15}};
    for (const auto &c : cases)
        EXPECT_EQ(TPlayer::ClampGain(c.in), c.out) << c.in;
}

TEST_F(EffectsTest, StoredGainsReachEveryBandOnOpenAndUnchangedBandsAreNotSent)
{
    // With the equalizer chosen but nothing open, SetEqualizerGains only clamps and stores; no
    // band exists yet, so the counter stays 0.
    player->SetSoundEffects(Equalizer);
    // Nothing open: the gains are only stored.
    player->SetEqualizerGains({20, -40, std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(g_bandSends, 0);
    const std::array<float, 10> stored = {15, -15, -15, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(player->EqualizerGains(), stored);

    // Open creates all ten bands, each with its table centre and bandwidth and the stored gain, so
    // band 0 gets 15 from the 20 given earlier.
    ASSERT_TRUE(player->Open(toneA));
    for (int i = 0; i < 10; ++i) {
        const auto &band = TPlayer::EqualizerBands[size_t(i)];
        expectNear(paramsOf(player->BandEffect(i)), {band.centre, band.bandwidth, stored[size_t(i)]}, "band");
    }

    // Within 0.001 dB of what the band has: nothing goes to the engine.
    g_bandSends = 0;
    // The counter was reset just above so the blocks Open sent do not count; a rise of 0.0005 dB
    // is inside the 0.001 dB tolerance, so no block goes out.
    std::array<float, 10> gains = stored;
    gains[3] += 0.0005f;
    player->SetEqualizerGains(gains);
    EXPECT_EQ(g_bandSends, 0);
    // One band changed: exactly one block.
    gains[3] = -2.5f;
    // Band 3 moving from 1 to -2.5 sends one block to that band only; the other nine are not sent
    // again.
    player->SetEqualizerGains(gains);
    EXPECT_EQ(g_bandSends, 1);
    EXPECT_FLOAT_EQ(paramsOf(player->BandEffect(3))[2], -2.5f);
}

TEST_F(EffectsTest, SwitchingTheEqualizerOffRemovesTheBandsAndOnRestoresTheGains)
{
    player->SetSoundEffects(Equalizer);
    ASSERT_TRUE(player->Open(toneA));
    std::array<float, 10> gains{};
    gains[0] = 6;
    gains[9] = -9;
    player->SetEqualizerGains(gains);
    // The old handles are kept so the test can check that the engine freed them, not only that the
    // player forgot them.
    std::array<Handle, 10> old{};
    for (int i = 0; i < 10; ++i)
        old[size_t(i)] = player->BandEffect(i);

    // An empty set removes every band: BandEffect reads 0 and the old handles no longer answer the
    // engine.
    player->SetSoundEffects({});
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(player->BandEffect(i), 0u);
        EXPECT_FALSE(effectExists(old[size_t(i)])) << "band " << i << " still on the channel";
    }
    // Off, the gains are still stored but not sent.
    gains[0] = 3;
    player->SetEqualizerGains(gains);

    // Switching back on rebuilds the bands from the stored gains: 3 set while off, -9 set before,
    // and 0 for an untouched band.
    player->SetSoundEffects(Equalizer);
    EXPECT_FLOAT_EQ(paramsOf(player->BandEffect(0))[2], 3);
    EXPECT_FLOAT_EQ(paramsOf(player->BandEffect(9))[2], -9);
    EXPECT_FLOAT_EQ(paramsOf(player->BandEffect(5))[2], 0);
}

TEST_F(EffectsTest, EchoAndReverbLevelsAndTheirReapplicationOnEveryOpen)
{
    // Both levels start at 16 before anything is set.
    EXPECT_EQ(player->EchoLevel(), 16);
    EXPECT_EQ(player->ReverbLevel(), 16);
    // Flanger is asked for as well, but only echo and reverb are checked; no equalizer was chosen,
    // so there are no bands.
    player->SetSoundEffects(Echo | Reverb | Flanger);
    ASSERT_TRUE(player->Open(toneA));
    ASSERT_NE(player->EchoEffect(), 0u);
    ASSERT_NE(player->ReverbEffect(), 0u);
    EXPECT_EQ(player->BandEffect(0), 0u); // not asked for
    // The echo's first parameter follows the level (19.2 at 16, 38.4 at 32) while the second stays
    // 30; the reverb's second goes from -8 at 16 to -16 at 0.
    expectNear(paramsOf(player->EchoEffect()), {19.2f, 30}, "echo at 16");
    expectNear(paramsOf(player->ReverbEffect()), {0, -8, 1000, 0.1f}, "reverb at 16");

    player->SetEchoLevel(40); // out of range: ignored
    EXPECT_EQ(player->EchoLevel(), 16);
    expectNear(paramsOf(player->EchoEffect()), {19.2f, 30}, "echo after 40");
    player->SetEchoLevel(32);
    expectNear(paramsOf(player->EchoEffect()), {38.4f, 30}, "echo at 32");
    // 33 is refused like 40 was, while 32 (echo) and 0 (reverb) are taken.
    player->SetReverbLevel(33);
    EXPECT_EQ(player->ReverbLevel(), 16);
    player->SetReverbLevel(0);
    expectNear(paramsOf(player->ReverbEffect()), {0, -16, 1000, 0.1f}, "reverb at 0");

    // A new channel gets the set again with the current levels; the old handles are forgotten.
    const Handle oldEcho = player->EchoEffect();
    // The new channel gets new effect handles that carry the levels set on the old one, not the
    // defaults.
    ASSERT_TRUE(player->Open(toneB));
    EXPECT_NE(player->EchoEffect(), oldEcho);
    expectNear(paramsOf(player->EchoEffect()), {38.4f, 30}, "echo after reopen");
    expectNear(paramsOf(player->ReverbEffect()), {0, -16, 1000, 0.1f}, "reverb after reopen");
}

// Each row gives an effect index, a byte block and the engine parameters expected within 0.001;
// indices follow the list order checked below (0 CHORUS through 6 REVERB), and each index yields a
// fixed number of parameters.
TEST(BuiltinEffectSet, ByteTableSendsClampedParameters)
{
    const struct {
        int index;
        TEffectParams in;
        std::vector<float> out;
    } cases[] = {
        {6, bytes({0, 0, 33, 0}), {0, 0, 989.968f, 0.001f}},
        {6, bytes({100, 50, 100, 100}), {-96, -48, 2999.901f, 0.999f}},
        {6, bytes({255}), {-96, 0, 0.001f, 0.001f}}, // a stored byte above 100 stays in range
        {0, bytes({0, 25, 50, 0, 100, 0}), {0, 25, 0, 0, 1, 0}},
        {0, bytes({100, 100, 0, 99, 50, 100}), {100, 100, -99, 9, 0, 5}},
        {4, bytes({100, 100, 100, 100, 51, 100}), {100, 100, 99, 10, 1, 4}}, // flanger delay ≤ 4 ms
        {1, bytes({0, 0, 0, 17, 10, 0}), {-60, 0.01f, 50, -10.2f, 10, 0}},
        {1, bytes({100, 100, 100, 100, 0, 100}), {60, 499.01f, 3000, -60, 1, 4}},
        {2, bytes({100, 50, 50, 50, 50}), {-60, 50, 4050, 4050, 4050}},
        {3, bytes({0, 0, 16, 16, 0}), {0, 0, 320.84f, 320.84f, 0}},
        {3, bytes({30, 40, 100, 0, 51}), {30, 40, 2000, 1, 1}},
        {5, bytes({1, 100}), {11, 1}},
        {5, bytes({0, 50}), {1, 0}},
        {5, bytes({100, 0}), {1000, 0}},
    };
    for (const auto &c : cases) {
        const std::vector<float> got = BuiltinParameters(c.index, c.in);
        // A size mismatch ends the test before the elements are indexed; the effect's name labels
        // each failure.
        ASSERT_EQ(got.size(), c.out.size()) << BuiltinEffect(c.index).name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.out[i], 1e-3) << BuiltinEffect(c.index).name << " parameter " << i;
    }
}

TEST(BuiltinEffectSet, ListShowsTheSetAfterTheSourcesBeforeIt)
{
    // A second source before the set: the set's effects are addressed as source 1.
    EffectItems items;
    // This source reports zero effects, so it adds no rows to the list.
    TEffItem empty;
    empty.Header.GetEffectCount = [] { return uint8_t(0); };
    items.append(empty);
    items.append(BuiltinEffectItem(QStringLiteral("/opt/orva3/orva3")));
    // Each entry holds a name, a source index and an effect index; only the built-in set's seven
    // effects appear.
    const QList<EffectListEntry> list = FillEffectList(items);
    const char *names[] = {"CHORUS", "COMPRESSOR", "DISTORTION", "ECHO", "FLANGER", "GARGLE", "REVERB"};
    ASSERT_EQ(list.size(), 7);
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(list[e], (EffectListEntry{QString::fromLatin1(names[e]), 1, uint8_t(e)}));
    EXPECT_STREQ(items.item(1)->Header.GetPluginName(), "O.R.V.A. 3 Standart");

    EffectHints hints;
    // Effect 5 of source 1 is GARGLE: two named hints, and every other slot reads N/A.
    ASSERT_TRUE(GetEffectHints(1, 5, hints, items));
    EXPECT_EQ(hints[0], QStringLiteral("RateHz"));
    EXPECT_EQ(hints[1], QStringLiteral("WaveShape"));
    for (size_t i = 2; i < hints.size(); ++i)
        EXPECT_EQ(hints[i], QStringLiteral("N/A"));
    TEffectParams defaults{};
    // DISTORTION's defaults fill five of the ten slots; the rest stay zero.
    ASSERT_TRUE(GetEffectDefaults(1, 2, defaults, items));
    EXPECT_EQ(valuesOf(defaults), (std::vector<int>{100, 50, 50, 50, 50, 0, 0, 0, 0, 0}));
    // No such effect or source: nothing read.
    EXPECT_FALSE(GetEffectHints(1, 7, hints, items));
    EXPECT_FALSE(GetEffectDefaults(2, 0, defaults, items));
}

TEST_F(EffectsTest, BuiltinEffectsSwitchOnceAndMoveToTheNewChannelWithTheirValues)
{
    BuiltinEffectSet set;
    ASSERT_TRUE(player->Open(toneA));
    // The handle ForSpFxPlug returns is what the set attaches to and what Channel() reports.
    const Handle first = player->ForSpFxPlug();
    set.Attach(first);
    // Values given while the effect is off are stored; SetEnabled then creates the echo on the
    // attached channel.
    set.SetValues(3, bytes({50, 20, 10, 10, 60}));
    set.SetEnabled(3, true);
    const Handle echo = set.EffectHandle(3);
    ASSERT_NE(echo, 0u);
    set.SetEnabled(3, true); // idempotent: no second echo
    EXPECT_EQ(set.EffectHandle(3), echo);
    set.SetValues(3, bytes({50, 20, 10, 10, 60}));
    // The echo's engine parameters match the byte block mapped through the table.
    expectNear(paramsOf(echo), {50, 20, 200.9f, 200.9f, 1}, "echo");
    set.SetValues(6, bytes({0, 0, 33, 0})); // reverb stays off: stored only
    EXPECT_EQ(set.EffectHandle(6), 0u);

    // The second Open gives a different channel; Attach moves the enabled echo to a new handle
    // with the same parameters, while the reverb, still off, gets none.
    ASSERT_TRUE(player->Open(toneB));
    const Handle second = player->ForSpFxPlug();
    ASSERT_NE(second, first);
    set.Attach(second);
    EXPECT_EQ(set.Channel(), second);
    const Handle moved = set.EffectHandle(3);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, echo);
    expectNear(paramsOf(moved), {50, 20, 200.9f, 200.9f, 1}, "echo on the new channel");
    EXPECT_EQ(set.EffectHandle(6), 0u);

    // Switched on later, the reverb comes up on the attached channel with its stored values.
    set.SetEnabled(6, true);
    set.SetValues(6, set.GetValues(6));
    expectNear(paramsOf(set.EffectHandle(6)), {0, 0, 989.968f, 0.001f}, "reverb");

    // Turning it off twice is harmless: the handle reads 0, the engine no longer knows the effect,
    // and the flag is off.
    set.SetEnabled(3, false);
    set.SetEnabled(3, false);
    EXPECT_EQ(set.EffectHandle(3), 0u);
    EXPECT_FALSE(effectExists(moved));
    EXPECT_FALSE(set.IsEnabled(3));
}

// The free functions that take a source list reach the program's single builtinSet();
// AttachEffects puts it on the player's channel.
TEST_F(EffectsTest, EffectListCallsReachTheProgramsSet)
{
    EffectItems items;
    items.append(BuiltinEffectItem(QStringLiteral("orva3")));
    ASSERT_TRUE(player->Open(toneA));
    AttachEffects(player->ForSpFxPlug(), items);
    EXPECT_EQ(builtinSet().Channel(), player->ForSpFxPlug());

    ResetEffect(0, 5, items); // gargle defaults (1, 100)
    TEffectParams values{};
    ASSERT_TRUE(GetEffectValues(0, 5, values, items));
    EXPECT_EQ(values.Values[0], 1);
    EXPECT_EQ(values.Values[1], 100);
    // ResetEffect loads values but leaves the effect off.
    EXPECT_FALSE(IsEffectEnabled(0, 5, items));
    // Enabling twice still leaves one gargle, whose handle is kept to check values and removal.
    SetEffectEnabled(0, 5, true, items);
    SetEffectEnabled(0, 5, true, items);
    EXPECT_TRUE(IsEffectEnabled(0, 5, items));
    const Handle gargle = builtinSet().EffectHandle(5);
    SetEffectValues(0, 5, bytes({100, 0}), items);
    // Bytes 100 and 0 give 1000 and 0, as in the byte table's gargle row.
    expectNear(paramsOf(gargle), {1000, 0}, "gargle");
    SetEffectEnabled(0, 5, false, items);
    EXPECT_FALSE(effectExists(gargle));
}

// A first start reads the settings template: every built-in effect starts off, with values that
// change the sound once it is ticked (with no "DSP" section each would start at zeros, and most
// effects at zeros, or even at their defaults, pass the sound through or silence it).
TEST(BuiltinEffectSet, FirstStartValuesAreHeardWhenTicked)
{
    // The test loads a copy in a temp dir, so the shipped template is only read.
    const QString path = makeTempDir(QStringLiteral("first")) + QStringLiteral("/orva3.ini");
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/settings/orva3.ini.template"), path));
    BuiltinEffectSet set;
    LoadBuiltinSetState(set, IniFile(path));
    // The order must match the effect indices 0 to 6, since factories[e] is paired with
    // BuiltinParameters(e, …).
    const std::function<std::unique_ptr<Effect>()> factories[] = {
        audio::effects::makeChorus, audio::effects::makeCompressor, audio::effects::makeDistortion,
        audio::effects::makeEcho,   audio::effects::makeFlanger,    audio::effects::makeGargle,
        audio::effects::makeReverb,
    };
    constexpr int kRate = 44100;
    // One second of interleaved stereo at half amplitude; a 0.5 sine has an rms of about 0.354, so
    // both thresholds below are about 0.035.
    std::vector<float> dry(2 * kRate);
    for (int i = 0; i < kRate; ++i)
        dry[2 * i] = dry[2 * i + 1] = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * i / kRate));
    // The rms runs over both channels' samples together.
    const auto rms = [](const std::vector<float> &v) {
        double sum = 0;
        for (float x : v)
            sum += double(x) * x;
        return std::sqrt(sum / double(v.size()));
    };
    for (int e = 0; e < kBuiltinEffectCount; ++e) {
        const char *name = BuiltinEffect(e).name;
        EXPECT_FALSE(set.IsEnabled(e)) << name;
        std::unique_ptr<Effect> fx = factories[e]();
        // Each effect is new and reset to the rate before its parameters are set and one buffer is
        // processed.
        fx->reset(kRate);
        // The template's bytes, mapped through the table, must be accepted by the real effect.
        ASSERT_TRUE(fx->setParameters(BuiltinParameters(e, set.GetValues(e)))) << name;
        std::vector<float> wet = dry;
        fx->process(wet.data(), kRate);
        std::vector<float> change(wet.size());
        for (size_t i = 0; i < wet.size(); ++i)
            change[i] = wet[i] - dry[i];
        // Heard: the sound changes by a tenth of its level at least, and does not fall silent.
        EXPECT_GT(rms(change), 0.1 * rms(dry)) << name;
        EXPECT_GT(rms(wet), 0.1 * rms(dry)) << name;
    }
}

TEST(BuiltinEffectSet, StoredStateReadsBackAndBadValuesReadAsZero)
{
    const QString path = makeTempDir(QStringLiteral("dsp")) + QStringLiteral("/settings.ini");
    const IniFile ini(path);
    // Thirty digits read as ten three-digit bytes: 050 020 010 010 060 give 50, 20, 10, 10, 60 and
    // then five zeros.
    ini.writeString(QStringLiteral("DSP"), QStringLiteral("N3"),
                    QStringLiteral("050020010010060000000000000000"));
    ini.writeBool(QStringLiteral("DSP"), QStringLiteral("A3"), true);
    ini.writeString(QStringLiteral("DSP"), QStringLiteral("N1"), QStringLiteral("12"));
    // Effect 1 is marked on although its value text is malformed, so its flag loads and its values
    // read as zero.
    ini.writeBool(QStringLiteral("DSP"), QStringLiteral("A1"), true);

    BuiltinEffectSet set;
    LoadBuiltinSetState(set, ini);
    EXPECT_EQ(valuesOf(set.GetValues(3)), (std::vector<int>{50, 20, 10, 10, 60, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(set.IsEnabled(3));
    EXPECT_EQ(set.GetValues(1).Values[0], 0); // not thirty digits
    EXPECT_TRUE(set.IsEnabled(1));
    EXPECT_FALSE(set.IsEnabled(0)); // no keys: off, zeros
    EXPECT_EQ(set.GetValues(0).Values[1], 0);

    // Restore sets effect 0's values and flag straight away, without an attached channel.
    set.Restore(0, bytes({1, 2, 3}), false);
    const IniFile out(path + QStringLiteral(".2"));
    // The state is saved through Settings into a second file and read back through IniFile.
    Settings writer(out.path());
    SaveBuiltinSetState(set, writer);
    EXPECT_EQ(out.readString(QStringLiteral("DSP"), QStringLiteral("N0")),
              QStringLiteral("001002003000000000000000000000"));
    // Defaults opposite to the expected values prove the keys were actually written: A0 as false,
    // A3 as true.
    EXPECT_FALSE(out.readBool(QStringLiteral("DSP"), QStringLiteral("A0"), true));
    EXPECT_TRUE(out.readBool(QStringLiteral("DSP"), QStringLiteral("A3"), false));
    // Loading the saved file gives every effect the same flag and bytes as the set that wrote it.
    BuiltinEffectSet back;
    LoadBuiltinSetState(back, out);
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        EXPECT_EQ(back.IsEnabled(i), set.IsEnabled(i)) << i;
        EXPECT_EQ(valuesOf(back.GetValues(i)), valuesOf(set.GetValues(i))) << i;
    }
}

} // namespace
