#pragma once
// The effect list: every effect of every effect source (plugins and the program's built-in set),
// addressed by (source index, effect index). The equalizer window fills its drop-down from
// FillEffectList and edits one effect at a time; the main window attaches them all to the
// player's channel when playback starts.
//
// Everything runs on the user-interface thread. Sources are called through their C slots
// (include/orva3/effect_plugin.h), so a plugin and the built-in set look alike here.

#include "orva3/effect_plugin.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace orva3::effects {

using TEffectParams = ORVA3_EffectParams;
using TEffectHeader = ORVA3_EffectHeader;
using TEffectEntry = ORVA3_EffectEntry;
using EffectHints = std::array<QString, ORVA3_EFFECT_PARAM_COUNT>;

// One source: its file, its loaded module (nullptr for the program itself) and a copy of the
// header its entry point filled.
struct TEffItem {
    QString FileName;
    void *Module = nullptr;
    TEffectHeader Header{};
};

// Where the list reads its sources from, in list order.
class EffectRegistry {
public:
    virtual ~EffectRegistry() = default;
    virtual int count() const = 0;
    // nullptr outside 0 … count() − 1.
    virtual const TEffItem *item(int index) const = 0;
};

// The program's registry: sources in the order they were added (the plugins restored from the
// settings, then the built-in set, then plugins loaded later).
class EffectItems final : public EffectRegistry {
public:
    int count() const override { return int(m_items.size()); }
    const TEffItem *item(int index) const override;
    void append(const TEffItem &item) { m_items.push_back(item); }
    // Takes out the first plugin source of that file name (the built-in set has no module and
    // stays); false when there is none.
    bool removePlugin(const QString &fileName);
    void clear() { m_items.clear(); }

private:
    std::vector<TEffItem> m_items;
};
EffectItems &effectItems();

// One line of the window's drop-down.
struct EffectListEntry {
    QString name;
    uint8_t plugin = 0;
    uint8_t effect = 0;
    bool operator==(const EffectListEntry &) const = default;
};

// Every effect of every source, sources in registry order, effects 0 … count − 1.
QList<EffectListEntry> FillEffectList(const EffectRegistry &registry = effectItems());
// Attach(channel) on every effect of every source.
void AttachEffects(uint32_t channel, const EffectRegistry &registry = effectItems());

// The calls on one effect. An address that names no effect does nothing (reads give false).
bool GetEffectValues(uint8_t p, uint8_t e, TEffectParams &values,
                     const EffectRegistry &registry = effectItems());
bool GetEffectDefaults(uint8_t p, uint8_t e, TEffectParams &values,
                       const EffectRegistry &registry = effectItems());
bool GetEffectHints(uint8_t p, uint8_t e, EffectHints &hints, const EffectRegistry &registry = effectItems());
bool IsEffectEnabled(uint8_t p, uint8_t e, const EffectRegistry &registry = effectItems());
void SetEffectValues(uint8_t p, uint8_t e, const TEffectParams &values,
                     const EffectRegistry &registry = effectItems());
void SetEffectEnabled(uint8_t p, uint8_t e, bool enabled, const EffectRegistry &registry = effectItems());
// The effect's defaults become its values.
void ResetEffect(uint8_t p, uint8_t e, const EffectRegistry &registry = effectItems());

// The routines handed to a plugin's InitHost: a DSP routine on a channel through the engine
// (user value NULL, priority 0), and its removal.
uint32_t HostSetDSP(uint32_t channel, ORVA3_EffectDSPProc proc);
int32_t HostRemoveDSP(uint32_t channel, uint32_t dsp);

} // namespace orva3::effects
