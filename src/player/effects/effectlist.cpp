/*
 * Implements the effect list over any EffectRegistry: every call turns a (source, effect) byte
 * address into the source's effect entry through entryOf and then calls one slot of it only when
 * that slot is filled. FillEffectList enumerates all addresses; AttachEffects walks the same
 * enumeration. EffectItems is the program's vector-backed registry, and HostSetDSP and
 * HostRemoveDSP forward a plugin's DSP requests to the engine.
 */
#include "player/effects/effectlist.h"

#include "audio/engine.h"

#include <algorithm>
#include <type_traits>

namespace orva3::effects {

// A plugin's DSP routine goes to the engine as it is.
static_assert(std::is_same_v<ORVA3_EffectDSPProc, audio::DspProc>, "DSP routine types agree");

namespace {

// The entry of effect e of source p, when both exist and the source fills it.
bool entryOf(const EffectRegistry &registry, uint8_t p, uint8_t e, TEffectEntry &entry)
{
    const TEffItem *item = registry.item(p);
    // A source without either header slot has no reachable effects.
    if (!item || !item->Header.GetEffectCount || !item->Header.GetEffect)
        return false;
    // The count is asked again on every call rather than cached.
    if (e >= item->Header.GetEffectCount())
        return false;
    // Zeroed so slots the source leaves unfilled are null, which every caller checks before
    // calling.
    entry = TEffectEntry{};
    item->Header.GetEffect(e, &entry);
    return true;
}

} // namespace

const TEffItem *EffectItems::item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return &m_items[size_t(index)];
}

bool EffectItems::removePlugin(const QString &fileName)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->Module && it->FileName.compare(fileName, Qt::CaseInsensitive) == 0) {
            // Later sources move down one index, so their plugin addresses change.
            m_items.erase(it);
            return true;
        }
    return false;
}

EffectItems &effectItems()
{
    static EffectItems items;
    return items;
}

QList<EffectListEntry> FillEffectList(const EffectRegistry &registry)
{
    QList<EffectListEntry> list;
    // Addresses are bytes: sources and effects beyond 255 cannot be named.
    const int sources = std::min(registry.count(), 256);
    for (int p = 0; p < sources; ++p) {
        const TEffItem *item = registry.item(p);
        if (!item || !item->Header.GetEffectCount)
            continue;
        const int n = item->Header.GetEffectCount();
        for (int e = 0; e < n; ++e) {
            TEffectEntry entry;
            if (!entryOf(registry, uint8_t(p), uint8_t(e), entry))
                continue;
            // A missing name slot or a null name gives an empty QString.
            const char *name = entry.GetName ? entry.GetName() : nullptr;
            list.append({name ? QString::fromUtf8(name) : QString(), uint8_t(p), uint8_t(e)});
        }
    }
    return list;
}

void AttachEffects(uint32_t channel, const EffectRegistry &registry)
{
    // Each address is resolved twice, once here and once by FillEffectList, but only filled Attach
    // slots are called.
    for (const EffectListEntry &line : FillEffectList(registry)) {
        TEffectEntry entry;
        if (entryOf(registry, line.plugin, line.effect, entry) && entry.Attach)
            entry.Attach(channel);
    }
}

bool GetEffectValues(uint8_t p, uint8_t e, TEffectParams &values, const EffectRegistry &registry)
{
    TEffectEntry entry;
    if (!entryOf(registry, p, e, entry) || !entry.GetValues)
        return false;
    entry.GetValues(&values);
    return true;
}

bool GetEffectDefaults(uint8_t p, uint8_t e, TEffectParams &values, const EffectRegistry &registry)
{
    TEffectEntry entry;
    if (!entryOf(registry, p, e, entry) || !entry.GetDefaults)
        return false;
    entry.GetDefaults(&values);
    return true;
}

bool GetEffectHints(uint8_t p, uint8_t e, EffectHints &hints, const EffectRegistry &registry)
{
    TEffectEntry entry;
    if (!entryOf(registry, p, e, entry) || !entry.GetHints)
        return false;
    // Zeroed so hints the source does not write read as empty strings.
    const char *texts[ORVA3_EFFECT_PARAM_COUNT] = {};
    entry.GetHints(texts);
    for (size_t i = 0; i < hints.size(); ++i)
        hints[i] = texts[i] ? QString::fromUtf8(texts[i]) : QString();
    return true;
}

bool IsEffectEnabled(uint8_t p, uint8_t e, const EffectRegistry &registry)
{
    TEffectEntry entry;
    // False also when the slot is missing.
    return entryOf(registry, p, e, entry) && entry.IsEnabled && entry.IsEnabled() != 0;
}

void SetEffectValues(uint8_t p, uint8_t e, const TEffectParams &values, const EffectRegistry &registry)
{
    TEffectEntry entry;
    if (entryOf(registry, p, e, entry) && entry.SetValues)
        entry.SetValues(&values);
    // The engine renders small blocks from the chain as it stands, so the change is heard
    // without a buffer refill.
}

void SetEffectEnabled(uint8_t p, uint8_t e, bool enabled, const EffectRegistry &registry)
{
    TEffectEntry entry;
    if (entryOf(registry, p, e, entry) && entry.SetEnabled)
        entry.SetEnabled(enabled ? 1 : 0);
}

void ResetEffect(uint8_t p, uint8_t e, const EffectRegistry &registry)
{
    TEffectEntry entry;
    // Needs both slots; with either missing the effect keeps its values.
    if (!entryOf(registry, p, e, entry) || !entry.GetDefaults || !entry.SetValues)
        return;
    TEffectParams defaults{};
    entry.GetDefaults(&defaults);
    entry.SetValues(&defaults);
}

uint32_t HostSetDSP(uint32_t channel, ORVA3_EffectDSPProc proc)
{
    // A null routine returns 0 without reaching the engine.
    if (!proc)
        return 0;
    return audio::Engine::instance().channelSetDSP(channel, proc, nullptr, 0);
}

int32_t HostRemoveDSP(uint32_t channel, uint32_t dsp)
{
    // The engine's result becomes 1 or 0 for the C side.
    return audio::Engine::instance().channelRemoveDSP(channel, dsp) ? 1 : 0;
}

} // namespace orva3::effects
