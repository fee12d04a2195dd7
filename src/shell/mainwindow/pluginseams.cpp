/*
 * Hooks plugin load and unload into the subsystems. A loaded playlist plugin becomes a
 * reader/writer in the playlist registry, and a loaded effect plugin joins the effect list. Each
 * unload removes the plugin by its file name.
 */
#include "shell/mainwindow/pluginseams.h"

#include "player/effects/effectlist.h"
#include "playlist/playlistio.h"
#include "playlist/pluginplaylist.h"
#include "plugins/pluginregistries.h"

#include <memory>

namespace orva3::shell {

void connectPluginSeams(plugins::PluginRegistries &registries)
{
    registries.Playlists.onLoaded = [](const plugins::TPlsItem &r) {
        playlistRegistry().insertPlugin(std::make_unique<PluginPlaylistReaderWriter>(r.FileName, r.Header));
    };
    registries.Playlists.onUnloaded = [](const plugins::TPlsItem &r) {
        playlistRegistry().removePlugin(r.FileName);
    };
    registries.Effects.onLoaded = [](const plugins::TEffItem &r) {
        effects::effectItems().append(r);
        // InitHost is optional: a plugin without it is listed but is never handed the DSP hooks.
        if (r.Header.InitHost)
            r.Header.InitHost(effects::HostSetDSP, effects::HostRemoveDSP);
    };
    registries.Effects.onUnloaded = [](const plugins::TEffItem &r) {
        effects::effectItems().removePlugin(r.FileName);
    };
}

} // namespace orva3::shell
