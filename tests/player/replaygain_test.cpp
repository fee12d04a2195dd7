// The ReplayGain rule: the fields as taggers write them, and the factor the modes give.
#include "player/replaygain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orva3;

namespace {

// Turns a linear gain factor back into decibels, 20·log10(factor), so the expected values can be
// written in dB.
double dbOf(float factor)
{
    return 20.0 * std::log10(double(factor));
}

// Each text is tried with all three parsers. Gains take an optional sign, a comma or a dot as the
// decimal mark, and an optional "dB" in any case, with surrounding spaces. Gains beyond a sane
// range, exponents, NaN and trailing text are refused. A peak must be a plain positive number.
TEST(ReplayGainTest, FieldValuesParseAsTaggersWriteThem)
{
    struct Case {
        const char *text;
        std::optional<double> gain, peak, r128;
    } cases[] = {
        {"-6.00 dB", -6.0, {}, {}},
        {"+3.5 dB", 3.5, {}, {}},
        {"-6.00", -6.0, {}, {}},
        {" -7,25 DB ", -7.25, {}, {}},
        {"-6.00dB", -6.0, {}, {}},
        {"0.988312", 0.988312, 0.988312, {}},
        {"1", 1.0, 1.0, 1.0 / 256 + 5},
        {"-1280", {}, {}, 0.0},     // -5 dB at -23 LUFS is the ReplayGain reference
        {"+512", {}, {}, 7.0},      // R128 with a sign
        {"-32768", {}, {}, -123.0}, // the Q7.8 range
        {"32768", {}, {}, {}},      // out of it
        {"-200.0 dB", {}, {}, {}},  // nonsense gain
        {"0", 0.0, {}, 5.0},        // a zero peak means nothing
        {"", {}, {}, {}},
        {"dB", {}, {}, {}},
        {"abc", {}, {}, {}},
        {"-6.00 dBx", {}, {}, {}},
        {"1e3", {}, {}, {}},
        {"nan", {}, {}, {}},
        {"-", {}, {}, {}},
        {"1.5.2", {}, {}, {}},
        {"-12.5 LUFS", {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto gain = parseReplayGainDb(c.text);
        const auto peak = parseReplayGainPeak(c.text);
        // R128 values are integers in Q7.8 form (dB × 256) within the signed 16-bit range, and 5
        // dB is added to reach the ReplayGain reference. So "-1280" gives -5 + 5 = 0, "+512" gives
        // 2 + 5 = 7, and "32768" is refused.
        const auto r128 = parseR128GainDb(c.text);
        ASSERT_EQ(gain.has_value(), c.gain.has_value());
        ASSERT_EQ(peak.has_value(), c.peak.has_value());
        ASSERT_EQ(r128.has_value(), c.r128.has_value());
        if (gain) {
            EXPECT_DOUBLE_EQ(*gain, *c.gain);
        }
        if (peak) {
            EXPECT_DOUBLE_EQ(*peak, *c.peak);
        }
        if (r128) {
            EXPECT_DOUBLE_EQ(*r128, *c.r128);
        }
    }
}

// Field names match in any case, including behind the MP4 "----:com.apple.iTunes:" prefix. Names
// that are not ReplayGain fields, such as TITLE, are ignored even when their value parses.
TEST(ReplayGainTest, FieldsAreFoundUnderEveryContainersSpelling)
{
    const ReplayGainInfo vorbis = replayGainFromFields({{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"},
                                                        {"REPLAYGAIN_TRACK_PEAK", "0.5"},
                                                        {"REPLAYGAIN_ALBUM_GAIN", "-4.00 dB"},
                                                        {"REPLAYGAIN_ALBUM_PEAK", "0.75"},
                                                        {"TITLE", "-1 dB"}});
    EXPECT_EQ(vorbis.trackGainDb, -6.0);
    EXPECT_EQ(vorbis.trackPeak, 0.5);
    EXPECT_EQ(vorbis.albumGainDb, -4.0);
    EXPECT_EQ(vorbis.albumPeak, 0.75);

    // MP4's free-form atoms, lower case, several values: the first.
    const ReplayGainInfo mp4 =
        replayGainFromFields({{"----:com.apple.iTunes:replaygain_track_gain", "-2.5 dB; -9 dB"},
                              {"----:com.apple.iTunes:replaygain_track_peak", "garbage"}});
    EXPECT_EQ(mp4.trackGainDb, -2.5);
    EXPECT_FALSE(mp4.trackPeak);
    EXPECT_FALSE(mp4.albumGainDb);

    // Opus: R128_* win over REPLAYGAIN_* of the same kind; a broken R128 leaves the other.
    const ReplayGainInfo opus = replayGainFromFields({{"R128_TRACK_GAIN", "-2560"},
                                                      {"REPLAYGAIN_TRACK_GAIN", "+1.00 dB"},
                                                      {"R128_ALBUM_GAIN", "x"},
                                                      {"REPLAYGAIN_ALBUM_GAIN", "-3 dB"}});
    // R128_TRACK_GAIN "-2560" is -10 + 5 = -5 dB and replaces the REPLAYGAIN +1. The broken
    // R128_ALBUM_GAIN leaves REPLAYGAIN_ALBUM_GAIN at -3 dB in place.
    EXPECT_EQ(opus.trackGainDb, -5.0);
    EXPECT_EQ(opus.albumGainDb, -3.0);

    EXPECT_TRUE(replayGainFromFields({{"COMMENT", "x"}}).empty());
}

// The info fields are track gain, track peak, album gain and album peak. The config fields are
// mode, pre-amplifier, no-data gain and peak limit. The chosen gain falls back to the other kind
// when it is missing, and the pre-amplifier is added and clamped to 15. With the limit on, the
// factor is capped at 1/peak. For example, -6 + 15 = 9 dB against a 0.5 peak is capped at factor
// 2, about 6.02 dB.
TEST(ReplayGainTest, ModesPreampFallbackAndPeakLimitGiveTheFactor)
{
    const ReplayGainInfo both{-6.0, 0.5, -3.0, 0.8};
    const ReplayGainInfo trackOnly{-6.0, {}, {}, {}};
    const ReplayGainInfo albumOnly{{}, {}, -3.0, 0.9};
    const ReplayGainInfo loud{10.0, 0.9, {}, {}};
    const ReplayGainInfo none{};
    using M = ReplayGainMode;
    struct Case {
        const char *name;
        ReplayGainConfig config;
        ReplayGainInfo info;
        double db;
    } cases[] = {
        {"off ignores everything", {M::Off, 6, -6, true}, both, 0},
        {"track", {M::Track, 0, 0, true}, both, -6},
        {"album", {M::Album, 0, 0, true}, both, -3},
        {"album falls back to track", {M::Album, 0, 0, true}, trackOnly, -6},
        {"track falls back to album", {M::Track, 0, 0, true}, albumOnly, -3},
        {"pre-amplifier", {M::Track, 2.5, 0, true}, both, -3.5},
        {"pre-amplifier is clamped", {M::Track, 40, 0, false}, both, 9},
        {"no data: its own gain, no pre-amplifier", {M::Track, 6, -4, true}, none, -4},
        {"no data gain is clamped", {M::Album, 0, -30, true}, none, -15},
        // +10 dB would lift a 0.9 peak to 2.85: limited to 1 / 0.9.
        {"peak limit", {M::Track, 0, 0, true}, loud, -20 * std::log10(0.9)},
        {"peak limit off", {M::Track, 0, 0, false}, loud, 10},
        // The pre-amplifier cannot push past the peak either.
        {"peak limit after the pre-amplifier", {M::Track, 15, 0, true}, both, 20 * std::log10(2.0)},
        // Album gain without an album peak is held by the track peak.
        {"other peak when its own is missing",
         {M::Album, 15, 0, true},
         {-6.0, 0.5, -3.0, {}},
         20 * std::log10(2.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dbOf(replayGainFactor(c.config, c.info)), c.db, 1e-4);
    }
}

// Mode names match in any case, and an unknown name gives nothing.
TEST(ReplayGainTest, ModeNames)
{
    EXPECT_EQ(replayGainModeByName("off"), ReplayGainMode::Off);
    EXPECT_EQ(replayGainModeByName("Track"), ReplayGainMode::Track);
    EXPECT_EQ(replayGainModeByName("ALBUM"), ReplayGainMode::Album);
    EXPECT_FALSE(replayGainModeByName("loud"));
}

} // namespace
