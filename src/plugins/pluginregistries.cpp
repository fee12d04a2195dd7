#include "pluginregistries.h"

#include "base/inifile.h"
#include "base/settings.h"
#include "orva3/addon_plugin.h"
#include "plugins/pluginfolders.h"

#include <QFileInfo>

#include <cstring>

namespace orva3::plugins {

namespace {
template <class Header> bool fillSlots(void *entry, Header &header)
{
    CallHeaderEntry(entry, &header, sizeof header, false);
    return true;
}

QString textOf(const char *(*slot)())
{
    if (!slot)
        return {};
    const char *text = slot();
    return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 1024))) : QString();
}
} // namespace

bool PluginRegistries::fillEncoder(void *entry, int, TEncPlugin &r)
{
    return fillSlots(entry, r.Header);
}

bool PluginRegistries::fillPlaylist(void *entry, int, TPlsItem &r)
{
    // The playlist entry point says whether it filled the block.
    return CallHeaderEntry(entry, &r.Header, sizeof r.Header, true) != 0;
}

bool PluginRegistries::fillInfo(void *entry, int entryIndex, TInfItem &r)
{
    fillSlots(entry, r.Header);
    r.OldEntryPoint = entryIndex == 0;
    if (r.OldEntryPoint)
        r.Header.Slots[9] = nullptr; // the older header has nine slots
    return true;
}

bool PluginRegistries::fillEffect(void *entry, int, TEffItem &r)
{
    return fillSlots(entry, r.Header);
}

bool PluginRegistries::fillRadio(void *entry, int, TRadioItem &r)
{
    return fillSlots(entry, r.Header);
}

bool PluginRegistries::fillCd(void *entry, int, TCDITem &r)
{
    return fillSlots(entry, r.Header);
}

bool PluginRegistries::fillAddon(void *entry, int, TAddItem &r)
{
    return fillSlots(entry, r.Header);
}

PluginRegistries::PluginRegistries() : Inputs(inputPlugins())
{}

PluginRegistries &pluginRegistries()
{
    static PluginRegistries registries;
    return registries;
}

RegistryBase *PluginRegistries::registry(int kind)
{
    switch (kind) {
    case kKindEncoder:
        return &Encoders;
    case kKindInput:
        return &Inputs;
    case kKindPlaylist:
        return &Playlists;
    case kKindInfo:
        return &Infos;
    case kKindEffect:
        return &Effects;
    case kKindRadio:
        return &Radios;
    case kKindCdDecoder:
        return &CdDecoders;
    case kKindAddon:
        return &Addons;
    default:
        return nullptr;
    }
}

int PluginRegistries::LoadByKind(int kind, const QString &fileName)
{
    if (kind == kKindVisual) {
        if (!IsPlainPluginName(fileName))
            return kLoadFailed;
        if (fileName.compare(ProgramFileName(), Qt::CaseInsensitive) == 0)
            return kLoadOwnFile;
        return loadVisual && loadVisual(fileName) ? kLoadOk : kLoadFailed;
    }
    RegistryBase *r = registry(kind);
    return r ? r->Load(fileName) : kLoadNoEntry;
}

int PluginRegistries::LoadFile(const QString &fileName)
{
    const QString path = ResolvePluginFile(fileName);
    if (path.isEmpty())
        return kLoadFailed;
    const int kind = Classify(path);
    return kind == kNotPlugin ? kLoadNoEntry : LoadByKind(kind, fileName);
}

void PluginRegistries::LoadAll()
{
    for (const QString &path : PluginFiles())
        LoadFile(QFileInfo(path).fileName());
}

void PluginRegistries::RestoreAll(const IniFile &settings)
{
    for (const PluginKind &kind : pluginKinds())
        if (RegistryBase *r = registry(kind.code))
            r->Restore(settings);
}

void PluginRegistries::StoreAll(Settings &settings) const
{
    auto *self = const_cast<PluginRegistries *>(this);
    for (const PluginKind &kind : pluginKinds())
        if (const RegistryBase *r = self->registry(kind.code))
            r->Store(settings);
}

QList<TPluginInfo> PluginRegistries::LoadedPlugins(bool hideStandard) const
{
    QList<TPluginInfo> list;
    const QString own = ProgramFileName();
    auto add = [&](int kind, int index, const QString &name, const QString &module, const QString &info) {
        if (hideStandard && module.compare(own, Qt::CaseInsensitive) == 0)
            return;
        list.append(
            {name, QString::fromUtf8(pluginKind(kind)->kindText), module, info, QString(), index, kind});
    };
    for (int i = 0; i < Inputs.count(); ++i) {
        const TPlugIn p = Inputs.item(i);
        add(kKindInput, i, p.Name, p.FileName, p.Exts);
    }
    auto plain = [&](int kind, const auto &registry) {
        for (int i = 0; i < registry.count(); ++i)
            add(kind, i, registry.item(i)->FileName, registry.item(i)->FileName, QString());
    };
    plain(kKindEncoder, Encoders);
    for (int i = 0; i < Playlists.count(); ++i) {
        const TPlsItem &p = *Playlists.item(i);
        add(kKindPlaylist, i, QStringLiteral("Playlist plugin"), p.FileName, QString());
        if (!list.isEmpty() && list.last().KindCode == kKindPlaylist && list.last().Index == i)
            list.last().Author = textOf(p.Header.GetAuthor);
    }
    plain(kKindInfo, Infos);
    for (int i = 0; i < Effects.count(); ++i) {
        const TEffItem &e = *Effects.item(i);
        add(kKindEffect, i, textOf(e.Header.GetPluginName), e.FileName, QString());
        if (!list.isEmpty() && list.last().KindCode == kKindEffect && list.last().Index == i)
            list.last().Author = textOf(e.Header.GetAuthor);
    }
    plain(kKindRadio, Radios);
    plain(kKindCdDecoder, CdDecoders);
    for (int i = 0; i < Addons.count(); ++i) {
        const TAddItem &a = *Addons.item(i);
        ORVA3_AddonHeader h;
        static_assert(sizeof h == sizeof a.Header);
        std::memcpy(&h, &a.Header, sizeof h);
        const QString name = textOf(h.GetName);
        add(kKindAddon, i, name.isEmpty() ? a.FileName : name, a.FileName, textOf(h.GetInfo));
        if (!list.isEmpty() && list.last().KindCode == kKindAddon && list.last().Index == i)
            list.last().Author = textOf(h.GetAuthor);
    }
    return list;
}

} // namespace orva3::plugins
