/*
 * Converts the ReplayGain configuration to and from the settings store, where the two dB values
 * are kept as whole tenths and the mode as its enum number.
 */
#include "player/replaygainsettings.h"

#include "base/settings.h"

#include <algorithm>
#include <cmath>

namespace orva3 {

namespace {

// The file keeps tenths of a dB.
constexpr int kTenthsMin = int(ReplayGainConfig::kMinDb * 10),
              kTenthsMax = int(ReplayGainConfig::kMaxDb * 10);

double dbOfTenths(int tenths)
{
    // Clamps before dividing: a stored 200 reads as 15 dB, -151 as -15 dB.
    return std::clamp(tenths, kTenthsMin, kTenthsMax) / 10.0;
}

int tenthsOfDb(double db)
{
    // std::lround rounds halves away from zero: -6.25 dB becomes -63 tenths, that is -6.3 dB.
    return std::clamp(int(std::lround(db * 10)), kTenthsMin, kTenthsMax);
}

} // namespace

ReplayGainConfig readReplayGainConfig(const Settings &settings)
{
    ReplayGainConfig config;
    const int mode = settings.value(keys::replayGainMode);
    config.mode = mode == 1 ? ReplayGainMode::Track : mode == 2 ? ReplayGainMode::Album : ReplayGainMode::Off;
    config.preampDb = dbOfTenths(settings.value(keys::replayGainPreamp));
    config.noDataDb = dbOfTenths(settings.value(keys::replayGainNoData));
    config.preventClipping = settings.value(keys::replayGainNoClip);
    return config;
}

bool writeReplayGainConfig(Settings &settings, const ReplayGainConfig &config)
{
    bool ok = settings.set(keys::replayGainMode, int(config.mode));
    // ok comes second in each &&, so every key is still written after an earlier failure.
    ok = settings.set(keys::replayGainPreamp, tenthsOfDb(config.preampDb)) && ok;
    ok = settings.set(keys::replayGainNoData, tenthsOfDb(config.noDataDb)) && ok;
    ok = settings.set(keys::replayGainNoClip, config.preventClipping) && ok;
    return ok;
}

} // namespace orva3
