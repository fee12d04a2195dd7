// Finds and loads liborva3_burn.so the first time a drive is listed or a job starts.
#include "burner/discbackend.h"

#include "base/apppaths.h"
#include "base/logging.h"

#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orva3::burner {

namespace {

std::once_flag g_once;
DiscBackend *g_backend = nullptr; // written once inside g_once
QString g_error;                  // written once inside g_once

std::vector<std::string> candidatePaths()
{
    // A module named by the user is the only one tried, so a wrong name shows.
    if (const char *env = std::getenv("ORVA3_BURN_BACKEND"); env && *env)
        return {env};
    std::vector<std::string> paths;
    const std::string dir = QFile::encodeName(paths::executableFolder()).toStdString();
    if (!dir.empty()) {
        paths.push_back(dir + '/' + kDiscBackendFile);
        paths.push_back(dir + "/../lib/orva3/" + kDiscBackendFile);
    }
#ifdef ORVA3_BURN_BUILD_PATH
    paths.emplace_back(ORVA3_BURN_BUILD_PATH);
#endif
    return paths;
}

void load()
{
    std::string error, tried;
    for (const std::string &path : candidatePaths()) {
        tried += (tried.empty() ? "" : ", ") + path;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Never closed: drives and their threads live as long as the process.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            if (error.empty())
                error = why ? why : path + ": cannot be loaded";
            continue;
        }
        const auto entry = reinterpret_cast<DiscBackendEntry>(dlsym(handle, kDiscBackendEntry));
        DiscBackend *backend = entry ? entry() : nullptr;
        if (!backend || backend->abiVersion() != kDiscBackendAbi) {
            if (error.empty())
                error = path + ": not a disc backend of this version";
            dlclose(handle);
            continue;
        }
        g_backend = backend;
        return;
    }
    if (error.empty())
        error = std::string(kDiscBackendFile) + " not found (tried " + tried + ")";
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
