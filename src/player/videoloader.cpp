// Finds and loads liborva3_video.so the first time a video opens.
#include "base/apppaths.h"
#include "base/logging.h"
#include "player/videograph.h"

#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orva3 {

namespace {

bool g_tried = false;                  // user-interface thread only
const VideoModule *g_module = nullptr; // written once, when g_tried is set

std::vector<std::string> candidatePaths()
{
    // A module named by the user is the only one tried, so a wrong name shows.
    if (const char *env = std::getenv("ORVA3_VIDEO_MODULE"); env && *env)
        return {env};
    std::vector<std::string> paths;
    const std::string dir = QFile::encodeName(paths::executableFolder()).toStdString();
    if (!dir.empty()) {
        paths.push_back(dir + '/' + kVideoModuleFile);
        paths.push_back(dir + "/../lib/orva3/" + kVideoModuleFile);
    }
#ifdef ORVA3_VIDEO_BUILD_PATH
    paths.emplace_back(ORVA3_VIDEO_BUILD_PATH);
#endif
    return paths;
}

const VideoModule *loadFrom(const std::string &path, std::string &error)
{
    // Never closed: Qt keeps metadata of the module's widget classes for the process's life.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    const auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, kVideoModuleEntry));
    const VideoModule *module = entry ? entry() : nullptr;
    if (!module || module->abiVersion != kVideoModuleAbi || !module->createGraph) {
        error = path + ": not a video module of this version";
        dlclose(handle);
        return nullptr;
    }
    return module;
}

} // namespace

const VideoModule *videoModule()
{
    if (g_tried)
        return g_module;
    g_tried = true;
    std::string error, tried;
    for (const std::string &path : candidatePaths()) {
        tried += (tried.empty() ? "" : ", ") + path;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        std::string why;
        g_module = loadFrom(path, why);
        if (g_module)
            return g_module;
        if (error.empty())
            error = why;
    }
    if (error.empty())
        error = std::string(kVideoModuleFile) + " not found (tried " + tried + ")";
    qCWarning(lcPlayer, "video module unavailable, no video will play: %s", error.c_str());
    return nullptr;
}

std::unique_ptr<VideoGraph> createVideoGraph()
{
    const VideoModule *module = videoModule();
    return module ? module->createGraph() : nullptr;
}

} // namespace orva3
