#pragma once
// ReplayGain: the loudness correction a file's tags ask for, and the rule that turns it and the
// user's choices into one linear factor for the engine. Plain C++ (no Qt), so the tool and
// tests use it as the player does.
//
// Fields read (names as the TagLib layer reports them, any letter case, and with a free-form
// prefix such as MP4's "----:com.apple.iTunes:"):
//   REPLAYGAIN_TRACK_GAIN / _ALBUM_GAIN  "-6.00 dB", "+1.5", "-6,00 dB"
//   REPLAYGAIN_TRACK_PEAK / _ALBUM_PEAK  "0.988312" (1.0 is full scale)
//   R128_TRACK_GAIN / R128_ALBUM_GAIN    Opus: a Q7.8 integer in dB relative to -23 LUFS; 5 dB are
//                                        added to reach the ReplayGain reference (-18 LUFS)
// A value that does not parse is ignored as if the field were missing. The gain of an Opus
// header (its "output gain") is not ours to apply: the decoder applies it, and R128_* are
// relative to its output.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orva3 {

enum class ReplayGainMode { Off = 0, Track = 1, Album = 2 };

struct ReplayGainConfig {
    ReplayGainMode mode = ReplayGainMode::Off;
    double preampDb = 0;         // added to the gain of files with ReplayGain data
    double noDataDb = 0;         // the gain of files without it (the pre-amplifier is not added)
    bool preventClipping = true; // the factor never lifts the file's peak above full scale

    static constexpr double kMinDb = -15, kMaxDb = 15; // the range of preampDb and noDataDb
};

struct ReplayGainInfo {
    std::optional<double> trackGainDb, trackPeak, albumGainDb, albumPeak;
    bool empty() const { return !trackGainDb && !albumGainDb; }
};

// "-6.00 dB" → -6. A comma stands for the decimal point; " dB" is optional; anything else, a
// number out of ±64 dB or not finite gives nothing.
std::optional<double> parseReplayGainDb(std::string_view text);
// "0.98" → 0.98; nothing unless a finite number above 0 (and below 100).
std::optional<double> parseReplayGainPeak(std::string_view text);
// "-1280" (Q7.8, -5 dB relative to -23 LUFS) → 0 dB at the ReplayGain reference.
std::optional<double> parseR128GainDb(std::string_view text);

// The ReplayGain values among a file's fields. R128_* win over REPLAYGAIN_* of the same kind
// (an Opus file's own form). Several values of one field ("a; b"): the first.
ReplayGainInfo replayGainFromFields(const std::map<std::string, std::string> &fields);

// The linear factor to apply: 1 when off; otherwise the gain of the mode (album falls back to
// track and track to album when only the other exists) plus the pre-amplifier, or the no-data
// gain, limited by the peak when clipping prevention is on (factor × peak ≤ 1).
float replayGainFactor(const ReplayGainConfig &config, const ReplayGainInfo &info);

// "off", "track", "album" (any case) → the mode.
std::optional<ReplayGainMode> replayGainModeByName(std::string_view name);

} // namespace orva3
