/*
 * Parses ReplayGain and Opus R128 tag values and turns them, with the user's configuration, into
 * one linear gain factor. All numbers go through parseNumber or std::from_chars, so the process
 * locale never changes how a value reads. replayGainFromFields feeds the three parsers into a
 * ReplayGainInfo, which replayGainFactor then combines with a ReplayGainConfig.
 */
#include "player/replaygain.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orva3 {

namespace {

constexpr double kMaxGainDb = 64;   // beyond this a gain field is nonsense
constexpr double kR128OffsetDb = 5; // -23 LUFS (EBU R128) to -18 LUFS (ReplayGain's reference)

std::string_view trimmed(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first of several values joined with "; ".
std::string_view firstValue(std::string_view s)
{
    return trimmed(s.substr(0, s.find(';')));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // ASCII-only case folding by subtracting 32 from lower-case letters, independent of
               // the locale; every other byte must match exactly.
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

// A whole plain number ("-6.5", "+1", "1e-3" is refused): the C locale whatever the process's.
std::optional<double> parseNumber(std::string_view s)
{
    // A leading '+' is dropped because std::from_chars accepts only a minus sign.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::string text(s);
    std::replace(text.begin(), text.end(), ',', '.');
    // Only minus, point and digits may remain, which turns away exponents, hex, inf and nan before
    // from_chars runs; "1-2" passes this test but fails the end check below.
    if (text.empty() || text.find_first_not_of("-.0123456789") != std::string::npos)
        return {};
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "6.5.1" stops at the second point and is refused.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return {};
    return value;
}

} // namespace

std::optional<double> parseReplayGainDb(std::string_view text)
{
    text = trimmed(text);
    if (text.size() >= 2 && equalsNoCase(text.substr(text.size() - 2), "dB"))
        text = trimmed(text.substr(0, text.size() - 2));
    const auto value = parseNumber(text);
    // Example: "+70 dB" parses but exceeds kMaxGainDb and yields nothing.
    if (!value || std::fabs(*value) > kMaxGainDb)
        return {};
    return value;
}

std::optional<double> parseReplayGainPeak(std::string_view text)
{
    const auto value = parseNumber(trimmed(text));
    // Zero, negatives and 100 or more yield nothing; a peak above full scale such as 1.2 is kept.
    if (!value || *value <= 0 || *value >= 100)
        return {};
    return value;
}

std::optional<double> parseR128GainDb(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int q78 = 0;
    // Parsed as an int, so "-1280.5" leaves characters unconsumed and is refused; the range check
    // keeps the value a signed 16-bit Q7.8 number.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), q78);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || q78 < -32768 || q78 > 32767)
        return {};
    // Example: "256" is 1 dB relative to -23 LUFS, so 1 + 5 = 6 dB at the ReplayGain reference.
    return q78 / 256.0 + kR128OffsetDb;
}

ReplayGainInfo replayGainFromFields(const std::map<std::string, std::string> &fields)
{
    ReplayGainInfo info;
    std::optional<double> r128Track, r128Album;
    for (const auto &[key, value] : fields) {
        // "----:com.apple.iTunes:replaygain_track_gain" and the like: the name after the prefix.
        std::string_view name(key);
        if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        const std::string_view v = firstValue(value);
        // Keys are visited in map order and each match assigns even when parsing fails, so of two
        // keys naming one field (other case or prefix) the later decides.
        if (equalsNoCase(name, "REPLAYGAIN_TRACK_GAIN"))
            info.trackGainDb = parseReplayGainDb(v);
        else if (equalsNoCase(name, "REPLAYGAIN_ALBUM_GAIN"))
            info.albumGainDb = parseReplayGainDb(v);
        else if (equalsNoCase(name, "REPLAYGAIN_TRACK_PEAK"))
            info.trackPeak = parseReplayGainPeak(v);
        else if (equalsNoCase(name, "REPLAYGAIN_ALBUM_PEAK"))
            info.albumPeak = parseReplayGainPeak(v);
        else if (equalsNoCase(name, "R128_TRACK_GAIN"))
            r128Track = parseR128GainDb(v);
        else if (equalsNoCase(name, "R128_ALBUM_GAIN"))
            r128Album = parseR128GainDb(v);
    }
    // Applied after the loop so R128 values override REPLAYGAIN_* ones whatever the key order; an
    // R128 field that fails to parse leaves the other in place.
    if (r128Track)
        info.trackGainDb = r128Track;
    if (r128Album)
        info.albumGainDb = r128Album;
    return info;
}

float replayGainFactor(const ReplayGainConfig &config, const ReplayGainInfo &info)
{
    if (config.mode == ReplayGainMode::Off)
        return 1.0f;
    const auto clampDb = [](double db) {
        return std::isfinite(db) ? std::clamp(db, ReplayGainConfig::kMinDb, ReplayGainConfig::kMaxDb) : 0.0;
    };
    const bool album = config.mode == ReplayGainMode::Album;
    const std::optional<double> &first = album ? info.albumGainDb : info.trackGainDb;
    const std::optional<double> &second = album ? info.trackGainDb : info.albumGainDb;
    const std::optional<double> &firstPeak = album ? info.albumPeak : info.trackPeak;
    const std::optional<double> &secondPeak = album ? info.trackPeak : info.albumPeak;
    double db = 0;
    std::optional<double> peak;
    if (first || second) {
        const bool useFirst = first.has_value();
        // Only the pre-amplifier is clamped to ±15 dB (a non-finite one counts as 0); the tag gain
        // is used as parsed.
        db = (useFirst ? *first : *second) + clampDb(config.preampDb);
        // The peak that belongs to the gain used, else the other one (better than none).
        peak = useFirst ? (firstPeak ? firstPeak : secondPeak) : (secondPeak ? secondPeak : firstPeak);
    } else {
        db = clampDb(config.noDataDb);
    }
    double factor = std::pow(10.0, db / 20.0);
    // Example: +6 dB with a peak of 0.9 gives 1.995 × 0.9 ≈ 1.80 > 1, so the factor becomes 1 /
    // 0.9 ≈ 1.11; -6 dB is left alone.
    if (config.preventClipping && peak && *peak * factor > 1.0)
        factor = 1.0 / *peak;
    return float(factor);
}

std::optional<ReplayGainMode> replayGainModeByName(std::string_view name)
{
    if (equalsNoCase(name, "off"))
        return ReplayGainMode::Off;
    if (equalsNoCase(name, "track"))
        return ReplayGainMode::Track;
    if (equalsNoCase(name, "album"))
        return ReplayGainMode::Album;
    return {};
}

} // namespace orva3
