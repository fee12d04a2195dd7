#pragma once
// The encoder registry: the codec records the converter encodes with and decodes through, in
// order. The built-ins come first (made on the first look at the list, so nothing of them
// loads before a conversion needs it); plugin records are appended after them by the plugin
// registry when it loads encoder plugins.
//
// Threads: any thread may read or change the registry (a mutex guards the lists). Readers get
// shared pointers, so a record stays valid for a batch that is running even when it is removed
// from the list; unloading a plugin's module is its registry's business and must wait for that.

#include "converter/builtins.h"
#include "converter/encplugin.h"

#include <QList>

#include <atomic>
#include <mutex>

namespace orva3::converter {

class EncoderRegistry {
public:
    // The process's registry, with the default built-ins.
    static EncoderRegistry &instance();

    explicit EncoderRegistry(builtins::Options options = {});

    // Appends a record (a plugin); false when its file name is already registered.
    bool append(EncPluginPtr record);
    // Removes the plugin record of this module file name (compared without case).
    bool remove(const QString &fileName);

    // Built-ins first, then the appended records.
    QList<EncPluginPtr> entries() const;
    // The records that encode, in order (the converter's "Encoders" list).
    QList<EncPluginPtr> encoders() const;
    EncPluginPtr findEncoder(const QString &name) const;
    // Slot 4 of every record, joined: the file types the converter reads.
    QString readablePatterns() const;
    // Whether the built-in records are made yet (making them loads the encoder libraries).
    bool builtInsLoaded() const;

private:
    void loadBuiltIns() const;

    builtins::Options m_options;
    mutable std::once_flag m_builtInsOnce;
    mutable std::atomic<bool> m_builtInsMade{false};
    mutable std::mutex m_mutex;             // guards m_builtIns and m_plugins
    mutable QList<EncPluginPtr> m_builtIns; // written once under m_builtInsOnce
    QList<EncPluginPtr> m_plugins;
};

} // namespace orva3::converter
