// Finds and loads liborva3_video.so the first time a video opens.
#include "base/logging.h"
#include "base/ownmodule.h"
#include "player/videograph.h"

#include <dlfcn.h>

#include <string>

namespace orva3 {

namespace {

bool g_tried = false;                  // user-interface thread only
const VideoModule *g_module = nullptr; // written once, when g_tried is set

} // namespace

const VideoModule *videoModule()
{
    if (g_tried)
        return g_module;
    g_tried = true;
#ifdef ORVA3_VIDEO_BUILD_PATH
    const char *buildPath = ORVA3_VIDEO_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    // An accepted module is never closed: Qt keeps metadata of its widget classes for the
    // process's life.
    std::string error;
    openOwnModule(
        {kVideoModuleFile, "ORVA3_VIDEO_MODULE", buildPath},
        [](void *handle, const std::string &path) -> std::string {
            const auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, kVideoModuleEntry));
            const VideoModule *module = entry ? entry() : nullptr;
            if (!module || module->abiVersion != kVideoModuleAbi || !module->createGraph)
                return path + ": not a video module of this version";
            g_module = module;
            return {};
        },
        error);
    if (!g_module)
        qCWarning(lcPlayer, "video module unavailable, no video will play: %s", error.c_str());
    return g_module;
}

std::unique_ptr<VideoGraph> createVideoGraph()
{
    const VideoModule *module = videoModule();
    return module ? module->createGraph() : nullptr;
}

} // namespace orva3
