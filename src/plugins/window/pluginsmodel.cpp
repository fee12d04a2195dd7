/*
 * Wraps the plugin registries, the player and the settings for the plugins window. ScanFolder
 * fills m_folder from the plugin folders and FilesOfCategory filters that list, while Loaded
 * merges the registries' list with the player's visualisations. LoadFiles, Unload and switching
 * all-plugins on each end in changed(), which refreshes the player's shell info and then calls
 * onChanged so the window can rebuild.
 */
#include "pluginsmodel.h"

#include "base/options.h"
#include "base/settings.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "plugins/pluginfolders.h"
#include "plugins/pluginkinds.h"

#include <QFileInfo>

#include <algorithm>

namespace orva3::plugins {

namespace {
const QString kSystem = QStringLiteral("SYSTEM");
} // namespace

PluginControl::PluginControl(PluginRegistries &registries, TPlayer *player, Settings &settings)
    : m_registries(registries), m_player(player), m_settings(settings)
{}

QStringList PluginControl::Categories()
{
    // Entry 0 is the all-kinds category, which FilesOfCategory treats as category 0.
    QStringList list{QString::fromUtf8(kAllKindsCategory)};
    for (const PluginKind &kind : pluginKinds())
        list << QString::fromUtf8(kind.category);
    return list;
}

void PluginControl::ScanFolder()
{
    // Cleared first, so a rescan replaces the list rather than adding to it.
    m_folder.clear();
    for (const QString &path : PluginFiles())
        m_folder.append({QFileInfo(path).fileName(), Classify(path)});
}

QStringList PluginControl::FilesOfCategory(int category) const
{
    QStringList files;
    for (const FolderPlugin &p : m_folder)
        if (p.kind != kNotPlugin && (category == 0 || p.kind == category))
            files << p.fileName;
    return files;
}

QList<TPluginInfo> PluginControl::Loaded() const
{
    const bool hide = HideStandard();
    QList<TPluginInfo> list = m_registries.LoadedPlugins(hide);
    if (!m_player)
        return list;
    // The visualisations go after the encoders.
    qsizetype at = 0;
    // Finds the first line past the leading input and encoder entries. For example, [input, input,
    // encoder, playlist] gives at = 3, so the visualisations are inserted from position 3 onward.
    while (at < list.size() && (list[at].KindCode == kKindInput || list[at].KindCode == kKindEncoder))
        ++at;
    const QString own = ProgramFileName();
    const QList<TVisInfo> &visuals = m_player->Vis().VisualList();
    for (int i = 0; i < visuals.size(); ++i) {
        // Only when standard plugins are hidden: a visualisation whose file is the program's own,
        // compared case-insensitively, is skipped.
        if (hide && visuals[i].FileName.compare(own, Qt::CaseInsensitive) == 0)
            continue;
        TPluginInfo info;
        info.Name = visuals[i].Name;
        info.Kind = QString::fromUtf8(pluginKind(kKindVisual)->kindText);
        info.Module = visuals[i].FileName;
        // A position in the player's visual list, not a registry index; Unload removes
        // visualisations by Module instead.
        info.Index = i;
        info.KindCode = kKindVisual;
        // at++ keeps the visualisations in the player's order.
        list.insert(at++, info);
    }
    return list;
}

int PluginControl::LoadFiles(const QStringList &fileNames)
{
    int loaded = 0;
    for (const QString &name : fileNames)
        if (m_registries.LoadFile(name) == kLoadOk)
            ++loaded;
    changed();
    return loaded;
}

void PluginControl::Unload(const QList<TPluginInfo> &plugins)
{
    // Highest index first in each registry, so the indices of the others stay right.
    QList<TPluginInfo> order = plugins;
    std::sort(order.begin(), order.end(), [](const TPluginInfo &a, const TPluginInfo &b) {
        // Groups by kind and, within a kind, puts higher indices first. Input lines with indices 1
        // and 3 unload as 3 then 1.
        return a.KindCode != b.KindCode ? a.KindCode < b.KindCode : a.Index > b.Index;
    });
    for (const TPluginInfo &p : std::as_const(order)) {
        // Visualisations are removed by module name through the player, with no index check;
        // without a player they are skipped.
        if (p.KindCode == kKindVisual) {
            if (m_player)
                m_player->Vis().RemoveVisPlugin(p.Module);
        } else if (p.Index < 0) {
            continue; // a built-in codec: nothing could load it back
        } else if (RegistryBase *r = m_registries.registry(p.KindCode)) {
            // The line must still name the entry it was made from.
            if (r->fileNameAt(p.Index).compare(p.Module, Qt::CaseInsensitive) == 0)
                r->Unload(p.Index);
        }
    }
    // Runs once for the whole batch, even when nothing was unloaded.
    changed();
}

void PluginControl::UnloadAll()
{
    // Loaded() leaves out standard plugins while they are hidden, so those stay loaded.
    Unload(Loaded());
}

bool PluginControl::HideStandard() const
{
    return m_settings.readBool(kSystem, QString::fromLatin1(kHideStandardPluginsKey), false);
}

void PluginControl::SetHideStandard(bool hide)
{
    m_settings.writeBool(kSystem, QString::fromLatin1(kHideStandardPluginsKey), hide);
}

bool PluginControl::AllPlugins() const
{
    return options().allPlg;
}

bool PluginControl::SetAllPlugins(bool on)
{
    // No change: nothing is written and no restart is needed.
    if (options().allPlg == on)
        return false;
    // The options in memory are what the close writes back; the file gets it now as well.
    writeOption(m_settings, &Options::allPlg, on);
    // Switching off only writes the option; the loaded plugins stay until a restart.
    if (!on)
        return true;
    m_registries.LoadAll();
    changed();
    return false;
}

void PluginControl::changed()
{
    // Without a player only onChanged runs.
    if (m_player)
        m_player->WriteShellInfo();
    if (onChanged)
        onChanged();
}

} // namespace orva3::plugins
