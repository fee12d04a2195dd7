// The exported entry of liborva3_media.so and the module's side of the error channel: codes set
// by the decoders go to the host's per-thread lastError().
#include "audio/errors.h"
#include "audio/media/table.h"

namespace orva3::audio {

namespace {
void (*g_hostSetLastError)(int) = nullptr; // written once, before any entry point runs
} // namespace

// Only the module links this file; the host's definition lives in the engine.
void setLastError(int code)
{
    if (g_hostSetLastError)
        g_hostSetLastError(code);
}

} // namespace orva3::audio

extern "C" __attribute__((visibility("default"))) const orva3::audio::MediaBackend *
orva3_media_backend(const orva3::audio::MediaHost *host)
{
    using namespace orva3::audio;
    if (!host || host->abiVersion != kMediaBackendAbi || !host->setLastError)
        return nullptr;
    g_hostSetLastError = host->setLastError;
    return &mediaBackendTable();
}
