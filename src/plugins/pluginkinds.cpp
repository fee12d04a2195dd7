/*
 * Holds the fixed table of plugin kinds and classifies a library by the entry point it exports.
 * The table is laid out in code order 1 to 9, so pluginKind finds a kind at index code - 1.
 * ClassifyExports takes the first match in table order, so a library exporting entry points of two
 * kinds is classed by the lower code.
 */
#include "pluginkinds.h"

#include "platform/elfsymbols.h"

#include <string_view>
#include <vector>

namespace orva3::plugins {

namespace {
// The order must follow the KindCode values, because pluginKind indexes by code - 1; the last
// field is headerSlots, 0 for the input and visual kinds.
const std::array<PluginKind, kKindCount> kKinds{{
    {kKindEncoder,
     "O.R.V.A. Coder",
     "Конвертер",
     {"ORVA3_Encoder_GetHeader", nullptr},
     "Encoder Plugins",
     "File",
     9},
    {kKindInput, "O.R.V.A. Input", "Аудио", {"winampGetInModule2", nullptr}, "INPUT PLG", "File", 0},
    {kKindVisual,
     "O.R.V.A. Visual",
     "Визуальные",
     {"QueryModule", "ORVA3_Visual_GetHeader"},
     "Visual",
     "Plugin",
     0},
    {kKindPlaylist,
     "O.R.V.A. PLS Plugin",
     "Плэйлисты",
     {"ORVA3_PLAYLIST_GetHeader", nullptr},
     "PlayList Plugins",
     "File",
     6},
    {kKindInfo,
     "O.R.V.A. Info Plugin",
     "Редактор тэгов",
     {"ORVA3_INFO_GetHeader", "ORVA3_INFO_GetHeader2"},
     "INF PLG",
     "File",
     10},
    {kKindEffect,
     "O.R.V.A. Effect Plugin",
     "Эффекты",
     {"ORVA3_Effect_GetHeader2", nullptr},
     "EFFECT PLG",
     "FILE",
     5},
    {kKindRadio,
     "O.R.V.A. Radio Plugin",
     "Инет радио",
     {"ORVA3_Radio_GetHeader", nullptr},
     "RADIO",
     "File",
     5},
    {kKindCdDecoder,
     "O.R.V.A. CD Burner Plugin",
     "Запись CD",
     {"ORVA3CD_Decoder", nullptr},
     "CDBURNER",
     "Plug",
     7},
    {kKindAddon, "O.R.V.A. Addon", "Дополнения", {"ORVA3_Addon_Header", nullptr}, "ADDON", "File", 8},
}};
} // namespace

const std::array<PluginKind, kKindCount> &pluginKinds()
{
    return kKinds;
}

const PluginKind *pluginKind(int code)
{
    // For example, code 2 gives kKinds[1], the input kind; 0, 10 and kNotPlugin (255) give
    // nullptr.
    return code >= 1 && code <= kKindCount ? &kKinds[size_t(code - 1)] : nullptr;
}

int ClassifyExports(const platform::ElfExports &exports)
{
    // A library this process cannot load is refused before any symbol is looked at.
    if (!exports.loadableHere())
        return kNotPlugin;
    for (const PluginKind &kind : kKinds)
        for (const char *entry : kind.entryPoints)
            if (entry && exports.exports(entry))
                return kind.code;
    return kNotPlugin;
}

int Classify(const QString &path)
{
    // Only the entry points matter: the rest of the table is not kept.
    static const std::vector<std::string_view> entries = [] {
        // Built once, on the first call; the views point at the table's string literals, which
        // live as long as the program, so they stay valid.
        std::vector<std::string_view> names;
        for (const PluginKind &kind : kKinds)
            for (const char *entry : kind.entryPoints)
                if (entry)
                    names.emplace_back(entry);
        return names;
    }();
    // The file is read for exactly these symbol names, and the result goes through the same
    // first-match rule as ClassifyExports.
    return ClassifyExports(platform::readElfExportsFromFile(path, &entries));
}

} // namespace orva3::plugins
