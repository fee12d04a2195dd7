#pragma once
// One registry per plugin kind: an ordered list of records keyed by file name (compared without
// regard to case), restored from its settings section and written back to it.
//
// Loading reads the file's exports first (platform/elfsymbols.h), so a listed file that is no
// plugin of the kind is never loaded; only a file that exports the kind's entry point is opened
// (RTLD_NOW | RTLD_LOCAL) and its entry point called. Libraries are never unloaded: Unload only
// takes the record out of the list.
//
// Registries live on the user-interface thread.

#include "orva3/playlist_plugin.h"
#include "player/effects/effectlist.h"
#include "plugins/pluginkinds.h"

#include <QString>

#include <functional>
#include <vector>

namespace orva3 {
class IniFile;
class Settings;
} // namespace orva3

namespace orva3::plugins {

// Results of Load. The encoder registry reports all of them; the others never give
// kLoadInProcess.
enum LoadCode : int {
    kLoadOk = 0,        // loaded, or already registered
    kLoadOwnFile = 1,   // the name is the program's own file name
    kLoadInProcess = 2, // encoders: a library of that path is already loaded in the process
    kLoadFailed = 3,    // not found in the plugin folders, not a loadable library, or not a plain name
    kLoadNoEntry = 4,   // the kind's entry point is missing
    kLoadRefused = 5,   // the entry point refused (returned 0), or the registry is full
};

// A header block kept as pointer-sized slots in the plugin's order.
template <int N> struct HeaderSlots {
    void *Slots[N];
};

struct TEncPlugin {
    QString FileName;
    void *Module = nullptr;
    HeaderSlots<9> Header{};
};
struct TPlsItem {
    QString FileName;
    void *Module = nullptr;
    ORVA3_PlsHeader Header{};
};
struct TInfItem {
    QString FileName;
    void *Module = nullptr;
    HeaderSlots<10> Header{}; // the tenth slot is cleared for the older entry point
    bool OldEntryPoint = false;
};
using TEffItem = effects::TEffItem;
struct TRadioItem {
    QString FileName;
    void *Module = nullptr;
    HeaderSlots<5> Header{};
};
struct TCDITem {
    QString FileName;
    void *Module = nullptr;
    HeaderSlots<7> Header{};
};
struct TAddItem {
    QString FileName;
    void *Module = nullptr;
    HeaderSlots<8> Header{};
};

// The program's own file name ("orva3"): never loaded as a plugin; the module name of the
// standard (built-in) entries.
QString ProgramFileName();

// One rule for writing every plugin list back: not when the base folder is read-only and not
// when every plugin of the folder is loaded at start (SYSTEM ALLPLG).
bool PluginListsWritable(const IniFile &settings);

// A library opened for a kind: its path, handle and the entry point found (index into the
// kind's entry points).
struct OpenedPlugin {
    QString path;
    void *module = nullptr;
    void *entry = nullptr;
    int entryIndex = 0;
};
// Steps 2–4 of loading: own name, folder look-up, the exports, (for encoders) the already-loaded
// test, the open and the entry point.
int OpenPlugin(const PluginKind &kind, const QString &fileName, OpenedPlugin *out);

class RegistryBase {
public:
    explicit RegistryBase(int kind) : m_kind(*pluginKind(kind)) {}
    virtual ~RegistryBase() = default;
    RegistryBase(const RegistryBase &) = delete;
    RegistryBase &operator=(const RegistryBase &) = delete;

    const PluginKind &kind() const { return m_kind; }
    virtual int count() const = 0;
    virtual QString fileNameAt(int index) const = 0;
    int indexOf(const QString &fileName) const;

    virtual int Load(const QString &fileName) = 0;
    // False when index names no entry.
    virtual bool Unload(int index) = 0;

    // Reads the section: Count (not a number: 0), then prefix + 1 … prefix + Count, at most
    // kMaxRegistryEntries of them, each Loaded in order.
    void Restore(const IniFile &settings);
    // Rewrites the section in place: Count and one key per entry. Nothing when the lists are
    // not written back (PluginListsWritable). False when the file could not be written.
    bool Store(Settings &settings) const;

private:
    const PluginKind &m_kind;
};

// A registry of header records. fill calls the entry point and copies the header into the
// record; false refuses the plugin. The hooks hand records to the subsystem that uses them.
template <class Record> class Registry final : public RegistryBase {
public:
    using Filler = std::function<bool(void *entry, int entryIndex, Record &record)>;
    using Hook = std::function<void(const Record &)>;

    Registry(int kind, Filler fill) : RegistryBase(kind), m_fill(std::move(fill)) {}

    int count() const override { return int(m_items.size()); }
    QString fileNameAt(int index) const override { return item(index) ? item(index)->FileName : QString(); }
    const Record *item(int index) const
    {
        return index >= 0 && index < count() ? &m_items[size_t(index)] : nullptr;
    }
    const std::vector<Record> &items() const { return m_items; }

    int Load(const QString &fileName) override
    {
        if (indexOf(fileName) >= 0)
            return kLoadOk;
        if (count() >= kMaxRegistryEntries)
            return kLoadRefused;
        OpenedPlugin opened;
        if (const int code = OpenPlugin(kind(), fileName, &opened); code != kLoadOk)
            return code;
        Record record;
        record.FileName = fileName;
        record.Module = opened.module;
        if (!m_fill(opened.entry, opened.entryIndex, record))
            return kLoadRefused;
        m_items.push_back(record);
        if (onLoaded)
            onLoaded(m_items.back());
        return kLoadOk;
    }

    bool Unload(int index) override
    {
        if (!item(index))
            return false;
        const Record gone = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        if (onUnloaded)
            onUnloaded(gone);
        return true;
    }

    Hook onLoaded;
    Hook onUnloaded;

private:
    Filler m_fill;
    std::vector<Record> m_items;
};

// Calls a header entry point with a zeroed block larger than any header and copies the first
// sizeof(Header) bytes; the entry's int result when it has one (returnsValue), else 1.
int CallHeaderEntry(void *entry, void *header, size_t headerBytes, bool returnsValue);

} // namespace orva3::plugins
