#pragma once
// File streams decoded by FFmpeg (WAV, MPEG audio, Ogg Vorbis, WMA and whatever else
// libavformat reads), resampled to interleaved stereo float at the file's own rate.

#include "audio/source.h"

#include <memory>

namespace orva3::audio {

// Opens a local file; nullptr (with lastError() set) when it holds no decodable audio.
std::unique_ptr<Source> openFileSource(const QString &path);

} // namespace orva3::audio
