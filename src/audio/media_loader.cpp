// Finds and loads liborva3_media.so the first time a decoder is needed.
#include "audio/errors.h"
#include "audio/media_backend.h"
#include "base/apppaths.h"
#include "base/logging.h"

#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orva3::audio {

namespace {

std::once_flag g_once;
const MediaBackend *g_backend = nullptr; // written once inside g_once

std::vector<std::string> candidatePaths()
{
    // A module named by the user is the only one tried: a wrong name must show, not be
    // replaced silently by another copy.
    if (const char *env = std::getenv("ORVA3_MEDIA_BACKEND"); env && *env)
        return {env};
    std::vector<std::string> paths;
    const std::string dir = QFile::encodeName(paths::executableFolder()).toStdString();
    if (!dir.empty()) {
        paths.push_back(dir + '/' + kMediaBackendFile);
        paths.push_back(dir + "/../lib/orva3/" + kMediaBackendFile);
    }
#ifdef ORVA3_MEDIA_BUILD_PATH
    paths.emplace_back(ORVA3_MEDIA_BUILD_PATH);
#endif
    return paths;
}

// One existing candidate: nullptr (and why in `error`) when it is no backend of ours.
const MediaBackend *loadFrom(const std::string &path, std::string &error)
{
    // Never closed: sources and analyzers made by the module live as long as the process.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    const auto entry = reinterpret_cast<MediaBackendEntry>(dlsym(handle, kMediaBackendEntry));
    static const MediaHost host{kMediaBackendAbi, &setLastError};
    const MediaBackend *backend = entry ? entry(&host) : nullptr;
    if (!backend || backend->abiVersion != kMediaBackendAbi) {
        error = path + ": not a media backend of this version";
        dlclose(handle);
        return nullptr;
    }
    return backend;
}

void load()
{
    std::string error, tried;
    for (const std::string &path : candidatePaths()) {
        tried += (tried.empty() ? "" : ", ") + path;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        std::string why;
        g_backend = loadFrom(path, why);
        if (g_backend)
            return;
        if (error.empty())
            error = why; // the first broken module tells most
    }
    if (error.empty())
        error = std::string(kMediaBackendFile) + " not found (tried " + tried + ")";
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
