#pragma once
// The stream description of a media file as libavformat sees it (the player's media detector).

#include "audio/media_backend.h"

namespace orva3::audio {

bool readFfmpegDetails(const QString &path, MediaDetails &details);

} // namespace orva3::audio
