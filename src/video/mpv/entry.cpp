// The exported entry of liborva3_video.so.
#include "video/mpv/mpvgraph.h"

namespace {

// Gives nullptr when the graph reports it is not ready.
std::unique_ptr<orva3::VideoGraph> createGraph()
{
    auto graph = std::make_unique<orva3::video::MpvGraph>();
    if (!graph->ready())
        return nullptr;
    return graph;
}

const orva3::VideoModule g_module{orva3::kVideoModuleAbi, &createGraph};

} // namespace

// Unmangled and exported, so a loader can find it by name.
extern "C" __attribute__((visibility("default"))) const orva3::VideoModule *orva3_video_module()
{
    return &g_module;
}
