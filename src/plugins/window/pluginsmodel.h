#pragma once
// What the plugins window shows and does, without widgets: the plugins of the plugin folders by
// category (classified by their exports, no plugin code runs), the loaded plugins of every kind
// in the window's order, loading and unloading, and the two options of the window.
//
// User-interface thread only.

#include "plugins/pluginregistries.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orva3 {
class Settings;
class TPlayer;
} // namespace orva3

namespace orva3::plugins {

struct FolderPlugin {
    QString fileName;
    int kind = kNotPlugin;
};

class PluginControl {
public:
    // player: its visualisation list and its shell file-type list (nullptr: neither).
    PluginControl(PluginRegistries &registries, TPlayer *player, Settings &settings);

    // The category list: "(Все виды)", then one per kind in kind order.
    static QStringList Categories();

    // Classifies the candidate files of the plugin folders (errors skip the file).
    void ScanFolder();
    const QList<FolderPlugin> &FolderPlugins() const { return m_folder; }
    // The files of one category (0: every plugin of any kind; files of no kind appear in none).
    QStringList FilesOfCategory(int category) const;

    // Loaded plugins: input, encoder, visualisation, playlist, info, effect, radio, CD burner,
    // add-on; the standard ones (module = the program's file) left out when they are hidden.
    QList<TPluginInfo> Loaded() const;

    // "Загрузить": classifies and loads each file into its kind's registry; the number loaded.
    int LoadFiles(const QStringList &fileNames);
    // "Выгрузить": the given lines of Loaded(). "Выгрузить все": every line of Loaded().
    void Unload(const QList<TPluginInfo> &plugins);
    void UnloadAll();

    // SYSTEM HideStdPlugins.
    bool HideStandard() const;
    void SetHideStandard(bool hide);
    // SYSTEM ALLPLG: switching it on loads every plugin of the folders at once. Returns true when
    // it was switched off (the caller shows that a restart is needed).
    bool AllPlugins() const;
    bool SetAllPlugins(bool on);

    // Runs after every load and unload (the window rebuilds its list).
    std::function<void()> onChanged;

private:
    void changed();

    PluginRegistries &m_registries;
    TPlayer *m_player;
    Settings &m_settings;
    QList<FolderPlugin> m_folder;
};

} // namespace orva3::plugins
