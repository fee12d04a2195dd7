// Finds and loads liborva3_burn.so the first time a drive is listed or a job starts. The module
// stays loaded: drives and their threads live as long as the process.
#include "burner/discbackend.h"

#include "base/logging.h"
#include "base/ownmodule.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace orva3::burner {

namespace {

std::once_flag g_once;
DiscBackend *g_backend = nullptr; // written once inside g_once
QString g_error;                  // written once inside g_once

void load()
{
#ifdef ORVA3_BURN_BUILD_PATH
    const char *buildPath = ORVA3_BURN_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    std::string error;
    openOwnModule(
        {kDiscBackendFile, "ORVA3_BURN_BACKEND", buildPath},
        [](void *handle, const std::string &path) -> std::string {
            const auto entry = reinterpret_cast<DiscBackendEntry>(dlsym(handle, kDiscBackendEntry));
            DiscBackend *backend = entry ? entry() : nullptr;
            if (!backend || backend->abiVersion() != kDiscBackendAbi)
                return path + ": not a disc backend of this version";
            g_backend = backend;
            return {};
        },
        error);
    if (g_backend)
        return;
    g_error = QString::fromStdString(error);
    qCWarning(lcBurner, "disc backend unavailable, nothing can be burned: %s", error.c_str());
}

} // namespace

DiscBackend *discBackend()
{
    std::call_once(g_once, load);
    return g_backend;
}

QString discBackendError()
{
    discBackend();
    return g_error;
}

} // namespace orva3::burner
