#pragma once
// Network streams (HTTP with ICY headers and metadata, FTP, MMS over HTTP/TCP) through FFmpeg.
// The creation call connects and reads the header within the time-out; a reader thread then
// decodes into a bounded buffer that the mixer drains.

#include "audio/source.h"

#include <memory>

namespace orva3::audio {

std::unique_ptr<Source> openUrlSource(const QString &url, int timeoutMs, int netBufferMs);

} // namespace orva3::audio
