#pragma once
// The nine plugin kinds: what each exports, where its list is kept in the settings, how much
// of its header block is kept, and the classification of a file by its exports.

#include <QString>

#include <array>
#include <cstdint>

namespace orva3::platform {
struct ElfExports;
}

namespace orva3::plugins {

enum KindCode : int {
    kKindEncoder = 1,
    kKindInput = 2,
    kKindVisual = 3,
    kKindPlaylist = 4,
    kKindInfo = 5,
    kKindEffect = 6,
    kKindRadio = 7,
    kKindCdDecoder = 8,
    kKindAddon = 9,
    kNotPlugin = 255,
};

struct PluginKind {
    int code;
    const char *kindText;       // "O.R.V.A. Coder", …
    const char *category;       // the plugins window's category
    const char *entryPoints[2]; // probed in this order; the second may be nullptr
    const char *section;        // settings section of its list
    const char *keyPrefix;      // "File", "Plugin", "FILE", "Plug"
    int headerSlots;            // pointer-sized slots of the header kept (0: the kind's own host)
};

inline constexpr int kKindCount = 9;
const std::array<PluginKind, kKindCount> &pluginKinds();
// nullptr for codes outside 1 … 9.
const PluginKind *pluginKind(int code);
// Category 0 of the window's list.
inline constexpr const char *kAllKindsCategory = "(Все виды)";
// Entries of one registry read back from the settings at most.
inline constexpr int kMaxRegistryEntries = 1000;

// The kind of a library by its exports: the first kind (codes 1 … 9) one of whose entry points
// it exports; kNotPlugin for anything else, including libraries this process cannot load.
int ClassifyExports(const platform::ElfExports &exports);
// The same for a file, read without loading it: no code of the file runs.
int Classify(const QString &path);

} // namespace orva3::plugins
