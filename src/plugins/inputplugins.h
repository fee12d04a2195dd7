#pragma once
// The input plugin list and the host that drives input modules (include/orva3/input_plugin.h):
// names and patterns, title and length of a file, and a channel of the engine that plays what
// the module writes to its output module.
//
// Threads: the list belongs to the user-interface thread, which loads and removes entries; the
// playlist's scan thread reads titles and lengths at the same time, so the list is guarded by
// m_listMutex and every call into a module is made under that module's own lock (a module is
// never called from two threads at once). A module's decoding thread only calls the output
// module, whose functions take the playing session's lock and nothing else. Loaded modules are
// never freed: a removed entry's module stays in the process, and loading the same file again
// gives a new entry (and handle) over the same module.

#include "orva3/input_plugin.h"
#include "player/inputplugins.h"
#include "plugins/registry.h"

#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace orva3::plugins {

struct TPlugIn {
    QString FileName; // list key
    QString Name;     // the module's description
    uint32_t Handle = 0;
    QString Exts; // "*.ext" patterns, each followed by ";"
};

// A module's FileExtensions as a run of texts: for every pair an extension list as patterns
// ("flac;fla" → "*.flac;*.fla") and its description. Reads at most `limit` bytes and at most
// kMaxRunTexts texts; an unterminated text at the limit is dropped.
QStringList ExtensionRun(const char *fileExtensions, size_t limit = ORVA3_IN_EXTENSIONS_MAX);
inline constexpr int kMaxRunTexts = 4096;
// The patterns of a run: every text that begins with "*", each followed by one ";".
QString PatternsFromRun(const QStringList &run);
// Modules that may be loaded at once (each gets an output module of its own).
inline constexpr int kMaxInputModules = 64;
// How long StreamCreate waits for a module's decoding thread to open its output.
inline constexpr int kOpenTimeoutMs = 5000;

struct LoadedModule;

class InputPlugins final : public RegistryBase, public InputPluginHost {
public:
    InputPlugins();
    ~InputPlugins() override;

    // The list (user-interface thread).
    bool LoadInputPlugin(const QString &fileName);
    bool RemoveInputPlugin(int index);
    // Runs the module's Config; false when index names no module or the module has none.
    bool ConfigureInputPlugin(int index, void *parent = nullptr);
    QString GetPluginExts() const;
    void RestoreInputPlugins(const IniFile &settings) { Restore(settings); }
    bool StoreInputPlugins(Settings &settings) const { return Store(settings); }
    // A copy of entry index; an empty record outside the list.
    TPlugIn item(int index) const;

    // RegistryBase
    int count() const override;
    QString fileNameAt(int index) const override;
    int Load(const QString &fileName) override;
    bool Unload(int index) override { return RemoveInputPlugin(index); }

    // InputPluginHost (any thread). The module for a file: the first in list order whose
    // IsOurFile takes it, else the first whose patterns match its name.
    bool GetFileInfo(const QString &fileName, QString *title, int *lengthMs) override;
    audio::Handle StreamCreate(const QString &fileName, uint32_t flags) override;
    QList<Plugin> Plugins() const override;

private:
    LoadedModule *moduleFor(const QString &fileName) const;
    int loadModule(const QString &fileName, LoadedModule **out);

    mutable QReadWriteLock m_listMutex; // guards m_items and m_modules
    std::vector<TPlugIn> m_items;
    std::vector<LoadedModule *> m_modules; // beside m_items, same index
    uint32_t m_nextHandle = 1;
};

// The process-wide list.
InputPlugins &inputPlugins();

} // namespace orva3::plugins
