/*
 * Fills each kind's header record from its entry point, builds the process-wide registries, and
 * sends loading, restoring, storing and listing to each of them. A file name goes through
 * ResolvePluginFile, Classify and LoadByKind, and then to the kind's registry Load (or to
 * loadVisual for visualisations), which uses the fill function to turn the entry point into a
 * header block. LoadedPlugins reads those blocks back by reinterpreting each kind's slot array as
 * that kind's header structure, to get its name, author and description texts.
 */
#include "pluginregistries.h"

#include "base/inifile.h"
#include "base/settings.h"
#include "converter/encoderregistry.h"
#include "orva3/addon_plugin.h"
#include "orva3/cd_decoder_plugin.h"
#include "orva3/encoder_plugin.h"
#include "orva3/info_plugin.h"
#include "orva3/radio_plugin.h"
#include "plugins/pluginfolders.h"

#include <QFileInfo>

#include <cstring>

namespace orva3::plugins {

namespace {
// The entry fills a block of exactly the header's size; its result is ignored and the record is
// always accepted.
template <class Header> bool fillSlots(void *entry, Header &header)
{
    CallHeaderEntry(entry, &header, sizeof header, false);
    return true;
}

QString textOf(const char *(*slot)())
{
    // A missing slot or a null text gives an empty string; strnlen caps the read at 1024 bytes, so
    // an unterminated text is not read beyond that.
    if (!slot)
        return {};
    const char *text = slot();
    return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 1024))) : QString();
}

// A record's slots read as its kind's header.
template <class Header, int N> Header headerOf(const HeaderSlots<N> &slots)
{
    // Slot block and header must be the same size, so the memcpy copies exactly one header; a
    // layout mismatch fails the build instead of reading past the block.
    static_assert(sizeof(Header) == sizeof slots);
    Header h;
    std::memcpy(&h, &slots, sizeof h);
    return h;
}

// The converter's codec record of an encoder plugin.
converter::EncPluginPtr codecRecord(const TEncPlugin &r)
{
    // Each call makes a new shared record; EncoderRegistry::remove later finds it again by
    // FileName.
    auto record = std::make_shared<converter::TEncPlugin>();
    record->Header = headerOf<ORVA3_EncHeader>(r.Header);
    record->Module = r.Module;
    record->FileName = r.FileName;
    return record;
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
    // entryIndex is the position of the matched entry point in the kind's pair; 0 is the first
    // one, ORVA3_INFO_GetHeader.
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

// Inputs binds to the process-wide list, so every PluginRegistries object shares that one input
// list.
PluginRegistries::PluginRegistries() : Inputs(inputPlugins())
{}

PluginRegistries &pluginRegistries()
{
    // A function-local static built on first use; the wired initialiser runs once, so the
    // converter callbacks are set only once however often this is called.
    static PluginRegistries registries;
    // The process's encoder plugins are codecs of the converter, after its built-ins.
    static const bool wired = [] {
        // Each loaded encoder plugin is appended after the converter's entries already present;
        // unloading removes it by file name.
        registries.Encoders.onLoaded = [](const TEncPlugin &p) {
            converter::EncoderRegistry::instance().append(codecRecord(p));
        };
        registries.Encoders.onUnloaded = [](const TEncPlugin &p) {
            converter::EncoderRegistry::instance().remove(p.FileName);
        };
        return true;
    }();
    (void)wired;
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
    // Visualisations have no registry here: the name is screened, the program's own file is
    // refused (case-insensitive), and with loadVisual unset the result is kLoadFailed.
    if (kind == kKindVisual) {
        if (!IsPlainPluginName(fileName))
            return kLoadFailed;
        if (fileName.compare(ProgramFileName(), Qt::CaseInsensitive) == 0)
            return kLoadOwnFile;
        return loadVisual && loadVisual(fileName) ? kLoadOk : kLoadFailed;
    }
    RegistryBase *r = registry(kind);
    // Codes with no registry, including out-of-range ones, give kLoadNoEntry.
    return r ? r->Load(fileName) : kLoadNoEntry;
}

int PluginRegistries::LoadFile(const QString &fileName)
{
    // A name that is not plain, or is found in no plugin folder, fails before the file is read.
    const QString path = ResolvePluginFile(fileName);
    if (path.isEmpty())
        return kLoadFailed;
    const int kind = Classify(path);
    // LoadByKind is handed the plain name, not the resolved path.
    return kind == kNotPlugin ? kLoadNoEntry : LoadByKind(kind, fileName);
}

void PluginRegistries::LoadAll()
{
    // Only the file name is passed on, so LoadFile resolves it through the folders again; this
    // reaches the same file, because PluginFiles keeps the first folder's copy. Results are
    // ignored.
    for (const QString &path : PluginFiles())
        LoadFile(QFileInfo(path).fileName());
}

void PluginRegistries::RestoreAll(const IniFile &settings)
{
    // Kinds are visited in table order; the visual kind has no registry and is skipped.
    for (const PluginKind &kind : pluginKinds())
        if (RegistryBase *r = registry(kind.code))
            r->Restore(settings);
}

void PluginRegistries::StoreAll(Settings &settings) const
{
    // registry() is not const, so the cast is needed; the registries it returns are only used
    // through const pointers for Store.
    auto *self = const_cast<PluginRegistries *>(this);
    for (const PluginKind &kind : pluginKinds())
        if (const RegistryBase *r = self->registry(kind.code))
            r->Store(settings);
}

QList<TPluginInfo> PluginRegistries::LoadedPlugins(bool hideStandard) const
{
    QList<TPluginInfo> list;
    const QString own = ProgramFileName();
    auto add = [&](int kind, int index, const QString &name, const QString &module, const QString &info,
                   const QString &author) {
        if (hideStandard && module.compare(own, Qt::CaseInsensitive) == 0)
            return;
        // A plugin that gives no name is shown by its file.
        list.append({name.isEmpty() ? module : name, QString::fromUtf8(pluginKind(kind)->kindText), module,
                     info, author, index, kind});
    };
    // item() returns a copy; the entry's pattern list is shown as its information.
    for (int i = 0; i < Inputs.count(); ++i) {
        const TPlugIn p = Inputs.item(i);
        add(kKindInput, i, p.Name, p.FileName, p.Exts, QString());
    }
    // The converter's built-in codecs are the standard encoder plugins: listed first, never
    // unloaded (index -1), since nothing could load them back in this run.
    if (!hideStandard) {
        // Only the converter entries whose module is the program's own file are built-ins; encoder
        // plugins appended by onLoaded are skipped here and listed by the loop below with their
        // registry index.
        for (const converter::EncPluginPtr &c : converter::EncoderRegistry::instance().entries())
            if (c->FileName.compare(own, Qt::CaseInsensitive) == 0)
                add(kKindEncoder, -1, c->name(), c->FileName, c->description(), c->author());
    }
    for (int i = 0; i < Encoders.count(); ++i) {
        const TEncPlugin &e = *Encoders.item(i);
        const auto h = headerOf<ORVA3_EncHeader>(e.Header);
        add(kKindEncoder, i, textOf(h.GetName), e.FileName, textOf(h.GetDescription), textOf(h.GetAuthor));
    }
    for (int i = 0; i < Playlists.count(); ++i) {
        const TPlsItem &p = *Playlists.item(i);
        // The playlist header has no name slot, so a fixed name is shown, with its filter text as
        // the information.
        add(kKindPlaylist, i, QStringLiteral("Playlist plugin"), p.FileName, textOf(p.Header.GetFilter),
            textOf(p.Header.GetAuthor));
    }
    for (int i = 0; i < Infos.count(); ++i) {
        const TInfItem &p = *Infos.item(i);
        // This works for old-style entries too, because fillInfo cleared their unused tenth slot.
        const auto h = headerOf<TInfoHeader>(p.Header);
        add(kKindInfo, i, textOf(h.GetName), p.FileName, QString(), textOf(h.GetAuthor));
    }
    for (int i = 0; i < Effects.count(); ++i) {
        const TEffItem &e = *Effects.item(i);
        add(kKindEffect, i, textOf(e.Header.GetPluginName), e.FileName, QString(),
            textOf(e.Header.GetAuthor));
    }
    for (int i = 0; i < Radios.count(); ++i) {
        const TRadioItem &p = *Radios.item(i);
        const auto h = headerOf<ORVA3_RadioHeader>(p.Header);
        add(kKindRadio, i, textOf(h.GetName), p.FileName, textOf(h.GetDescription), textOf(h.GetAuthor));
    }
    for (int i = 0; i < CdDecoders.count(); ++i) {
        const TCDITem &p = *CdDecoders.item(i);
        const auto h = headerOf<ORVA3CD_Header>(p.Header);
        add(kKindCdDecoder, i, textOf(h.Name), p.FileName, textOf(h.Info), textOf(h.Author));
    }
    for (int i = 0; i < Addons.count(); ++i) {
        const TAddItem &a = *Addons.item(i);
        const auto h = headerOf<ORVA3_AddonHeader>(a.Header);
        add(kKindAddon, i, textOf(h.GetName), a.FileName, textOf(h.GetInfo), textOf(h.GetAuthor));
    }
    return list;
}

} // namespace orva3::plugins
