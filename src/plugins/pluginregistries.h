#pragma once
// Every plugin registry of the program and the operations over all of them: loading a file
// into its kind's registry, loading the whole folder, restoring and storing the lists, and the
// list of loaded plugins the plugins window shows.
//
// The subsystems that use the records take them: each sets its registry's onLoaded/onUnloaded
// (the shell connects the playlist formats and the effect list), the visualisation host sets
// loadVisual, input plugins are the player's input host. The one exception is the encoder kind:
// its only user is the converter, whose built-in codecs are the kind's standard entries, so the
// process-wide registries hand encoder plugins to the converter themselves (any program that
// restores the list, the tool included, gets them).
//
// User-interface thread only (the input list also answers the scan thread, see inputplugins.h).

#include "plugins/inputplugins.h"
#include "plugins/registry.h"

#include <QList>
#include <QString>

#include <functional>

namespace orva3::plugins {

// One line of the plugins window's list of loaded plugins.
struct TPluginInfo {
    QString Name;
    QString Kind; // the kind text
    QString Module;
    QString Info;
    QString Author;   // ours: shown with the information, where the kind has one
    int Index = 0;    // in its registry
    int KindCode = 0; // ours: which registry
};

// SYSTEM StdName is the playlists' "no name prompt"; hiding the standard plugins in the plugins
// window has a key of its own.
inline constexpr const char *kHideStandardPluginsKey = "HideStdPlugins";

class PluginRegistries {
public:
    // Registries over the process-wide input plugin list (inputPlugins()).
    PluginRegistries();
    PluginRegistries(const PluginRegistries &) = delete;
    PluginRegistries &operator=(const PluginRegistries &) = delete;

    Registry<TEncPlugin> Encoders{kKindEncoder, fillEncoder};
    Registry<TPlsItem> Playlists{kKindPlaylist, fillPlaylist};
    Registry<TInfItem> Infos{kKindInfo, fillInfo};
    Registry<TEffItem> Effects{kKindEffect, fillEffect};
    Registry<TRadioItem> Radios{kKindRadio, fillRadio};
    Registry<TCDITem> CdDecoders{kKindCdDecoder, fillCd};
    Registry<TAddItem> Addons{kKindAddon, fillAddon};
    InputPlugins &Inputs;
    // Visualisation plugins: the visualisation host's AddVisPlugin; unset, they are not loaded.
    std::function<bool(const QString &fileName)> loadVisual;

    // The registry of a kind; nullptr for the visualisation kind and unknown codes.
    RegistryBase *registry(int kind);
    // Loads a file (a plain name in the plugin folders) into the registry of the given kind.
    int LoadByKind(int kind, const QString &fileName);
    // Classifies a file by its exports and loads it into its kind's registry; kNotPlugin's
    // files give kLoadNoEntry.
    int LoadFile(const QString &fileName);
    // Every plugin of the plugin folders (SYSTEM ALLPLG).
    void LoadAll();
    // The lists of the settings, kind by kind (the visualisation list is the visualisation
    // host's own).
    void RestoreAll(const IniFile &settings);
    void StoreAll(Settings &settings) const;
    // Loaded plugins in the window's order: input, encoder (the converter's built-in codecs
    // first, with index -1), playlist, info, effect, radio, CD decoder, add-on (visualisations
    // are listed by their host); each by the name, author and information it gives. hideStandard
    // leaves out entries whose module is the program's own file.
    QList<TPluginInfo> LoadedPlugins(bool hideStandard) const;

private:
    static bool fillEncoder(void *entry, int, TEncPlugin &r);
    static bool fillPlaylist(void *entry, int, TPlsItem &r);
    static bool fillInfo(void *entry, int entryIndex, TInfItem &r);
    static bool fillEffect(void *entry, int, TEffItem &r);
    static bool fillRadio(void *entry, int, TRadioItem &r);
    static bool fillCd(void *entry, int, TCDITem &r);
    static bool fillAddon(void *entry, int, TAddItem &r);
};

// The process-wide registries. Their encoder plugins join the converter's codecs
// (converter::EncoderRegistry) as they are loaded and leave them as they are unloaded.
PluginRegistries &pluginRegistries();

} // namespace orva3::plugins
