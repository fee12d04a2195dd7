#pragma once
// The host of add-on plugins (include/orva3/addon_plugin.h): it hooks itself onto the add-on
// registry, so every add-on loaded (a restore, the plugins window, ALLPLG, "M") gets Init with
// the script and component routines and its menu item, and every add-on unloaded loses its item.
// It also carries the shell command "M" (SendText), the Test/Handle chain and the final calls.
//
// Objects reach add-ons as ids (ObjectIds): an id names its object while it lives and nothing
// after, and is never given to another object.
//
// User-interface thread only. There is one host at a time (the C routines handed to add-ons
// find it through a process-wide pointer).

#include "plugins/pluginregistries.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;

namespace orva3::plugins {

class AddonHost : public QObject {
    Q_OBJECT
public:
    using ScriptRunner = std::function<void(const QString &script)>;

    // Hooks onto registries.Addons; runScript runs the add-ons' scripts (the skin script
    // interpreter's RunScript). Add-ons already in the registry are initialised now.
    AddonHost(PluginRegistries &registries, ScriptRunner runScript, QObject *parent = nullptr);
    ~AddonHost() override;
    AddonHost(const AddonHost &) = delete;
    AddonHost &operator=(const AddonHost &) = delete;

    // Menu items asked for before the windows existed are placed now; from here on each is
    // placed as its add-on is loaded.
    void SetMenusReady();

    // "M file text": hands text to the Command of the add-on loaded from file, loading it first
    // when it is not loaded. The add-on is asked once. When file names no add-on (not a plain
    // name, or it does not load as one), "file text" as a whole goes to HandleText. False when
    // nothing accepted the text.
    bool SendText(const QString &fileName, const QString &text);
    // The first add-on whose Test accepts text Handles it; false when none does.
    bool HandleText(const QString &text);
    // Final for every add-on, in list order; once.
    void FinalAll();

    // The menu item of a loaded add-on; nullptr when it has none.
    QAction *MenuItem(const QString &fileName) const;

    // The process-wide host (nullptr when none).
    static AddonHost *current();
    // What the script routine handed to add-ons does.
    void RunScript(const QString &script) const
    {
        if (m_runScript)
            m_runScript(script);
    }

private:
    struct Addon;
    void initAddon(const TAddItem &record);
    void removeAddon(const TAddItem &record);
    void placeMenu(Addon &addon);

    PluginRegistries &m_registries;
    ScriptRunner m_runScript;
    QHash<QString, Addon *> m_addons; // upper-cased file name → its state (owned)
    bool m_menusReady = false;
    bool m_finalised = false;
};

// Ids of objects handed to add-ons. 0 is no object.
namespace ObjectIds {
uint64_t idFor(QObject *object);
QObject *object(uint64_t id); // nullptr for 0, unknown and stale ids
} // namespace ObjectIds

// The component routine add-ons get, callable directly (tests): see ORVA3_AddonComponent.
int32_t AddonComponent(const char *path, const char *property, int32_t objectFlag, char *value,
                       int32_t valueSize, uint64_t *object);

} // namespace orva3::plugins
