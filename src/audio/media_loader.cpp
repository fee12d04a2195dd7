// Finds and loads liborva3_media.so the first time a decoder is needed. The module stays
// loaded: sources and analyzers made by it live as long as the process.
#include "audio/errors.h"
#include "audio/media_backend.h"
#include "base/logging.h"
#include "base/ownmodule.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace orva3::audio {

namespace {

std::once_flag g_once;
const MediaBackend *g_backend = nullptr; // written once inside g_once

void load()
{
#ifdef ORVA3_MEDIA_BUILD_PATH
    const char *buildPath = ORVA3_MEDIA_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    std::string error;
    openOwnModule(
        {kMediaBackendFile, "ORVA3_MEDIA_BACKEND", buildPath},
        [](void *handle, const std::string &path) -> std::string {
            const auto entry = reinterpret_cast<MediaBackendEntry>(dlsym(handle, kMediaBackendEntry));
            static const MediaHost host{kMediaBackendAbi, &setLastError};
            const MediaBackend *backend = entry ? entry(&host) : nullptr;
            if (!backend || backend->abiVersion != kMediaBackendAbi)
                return path + ": not a media backend of this version";
            g_backend = backend;
            return {};
        },
        error);
    if (!g_backend)
        qCWarning(lcAudio, "media backend unavailable, no file, stream, module or CD will open: %s",
                  error.c_str());
}

} // namespace

const MediaBackend *mediaBackend()
{
    std::call_once(g_once, load);
    return g_backend;
}

bool useMediaBackend(const MediaBackend *backend)
{
    bool taken = false;
    std::call_once(g_once, [&] {
        g_backend = backend;
        taken = true;
    });
    return taken;
}

} // namespace orva3::audio
