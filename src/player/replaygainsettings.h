#pragma once
// The ReplayGain choices as the settings file keeps them (keys::replayGain*).

#include "player/replaygain.h"

namespace orva3 {

class Settings;

// Values out of range are brought into it; an unknown mode is off.
ReplayGainConfig readReplayGainConfig(const Settings &settings);
// False when the file was not written.
bool writeReplayGainConfig(Settings &settings, const ReplayGainConfig &config);

} // namespace orva3
