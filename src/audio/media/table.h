#pragma once
// The backend's table of entry points, for the module's exported entry and for programs that
// link the backend code themselves.

#include "audio/media_backend.h"

namespace orva3::audio {

// Sets up the libraries once (FFmpeg's log level and allocation cap) and returns the table.
const MediaBackend &mediaBackendTable();

} // namespace orva3::audio
