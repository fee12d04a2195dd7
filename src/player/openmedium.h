#pragma once
// The open medium is process-wide (one channel and one record, whatever player reads them), kept
// in player.cpp; the player's other files reach it here. User-interface thread only.

#include "player/streaminfo.h"

#include <cstdint>

namespace orva3 {

uint32_t &openChannelHandle();
TStreamInfo &openStreamInfo();

} // namespace orva3
