#pragma once
// Windows Media Audio 2 files: FFmpeg's wmav2 encoder in an ASF container.

#include "audio/media_backend.h"

#include <memory>

namespace orva3::audio {

std::unique_ptr<AudioFileEncoder> createWmaFileEncoder(const QString &path, int rate, int channels,
                                                       int bitRate, QString &error);

} // namespace orva3::audio
