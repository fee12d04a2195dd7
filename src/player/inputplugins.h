#pragma once
// What the player asks of the input-plugin host (Winamp-style input modules). The host itself
// lives with the plugins; until one is installed the player sees no plugins.

#include "audio/engine.h"

#include <QList>
#include <QString>

namespace orva3 {

class InputPluginHost {
public:
    struct Plugin {
        QString fileName; // the plugin's library file name
        QString patterns; // its pattern list as it reports it, e.g. "Opus files (*.opus;)"
                          // or "*.opus;"; each entry ends with ";"
    };

    virtual ~InputPluginHost() = default;
    // A plugin recognised the file: title (at most 256 characters) and length in ms.
    virtual bool GetFileInfo(const QString &fileName, QString *title, int *lengthMs) = 0;
    // A decoding channel of the engine for the file; 0 when no plugin opens it.
    virtual audio::Handle StreamCreate(const QString &fileName, uint32_t flags) = 0;
    // The loaded plugins, in load order.
    virtual QList<Plugin> Plugins() const = 0;
};

// The host before any plugin support is installed: recognises nothing.
class NoInputPlugins final : public InputPluginHost {
public:
    bool GetFileInfo(const QString &, QString *, int *) override { return false; }
    audio::Handle StreamCreate(const QString &, uint32_t) override
    {
        audio::setLastError(audio::kErrFileForm);
        return 0;
    }
    QList<Plugin> Plugins() const override { return {}; }
};

} // namespace orva3
