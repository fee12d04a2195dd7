#pragma once
// The program's own effect set, "O.R.V.A. 3 Standart": seven engine effects (chorus,
// compressor, distortion, echo, flanger, gargle, reverb) behind the effect list's slots. Each
// keeps its ten value bytes, its enabled flag and its effect handle; one channel (the one last
// attached) serves all seven.
//
// Bytes map to engine parameters by a fixed table (BuiltinParameters). Every computed parameter
// is clamped into its effect's range, so no byte makes the engine refuse a whole block.

#include "audio/engine.h"
#include "player/effects/effectlist.h"

#include <array>
#include <vector>

namespace orva3 {
class IniFile;
class Settings;
} // namespace orva3

namespace orva3::effects {

inline constexpr int kBuiltinEffectCount = 7;
inline constexpr char kBuiltinSetName[] = "O.R.V.A. 3 Standart";
inline constexpr char kBuiltinSetAuthor[] = "O.R.V.A. 3";

struct BuiltinEffectInfo {
    const char *name;
    audio::EffectType type;
    std::array<const char *, ORVA3_EFFECT_PARAM_COUNT> hints; // "N/A" for unused slots
    std::array<uint8_t, ORVA3_EFFECT_PARAM_COUNT> defaults;
};
// Index 0 … 6.
const BuiltinEffectInfo &BuiltinEffect(int index);

// The parameters effect `index` gets for these bytes, in the engine's order for its type, each
// within the effect's range. Only what the set controls: chorus and flanger leave their phase
// (the last parameter) as the effect has it.
std::vector<float> BuiltinParameters(int index, const TEffectParams &bytes);

class BuiltinEffectSet {
public:
    // Every enabled effect leaves the old channel and is made again on the new one with its
    // stored values; disabled effects only take the channel for later.
    void Attach(uint32_t channel);
    TEffectParams GetDefaults(int index) const;
    TEffectParams GetValues(int index) const { return m_fx[size_t(index)].values; }
    // Stores and sends the values (sending fails harmlessly while the effect is off).
    void SetValues(int index, const TEffectParams &values);
    // On makes the effect on the channel unless it is there already; off removes it.
    void SetEnabled(int index, bool enabled);
    bool IsEnabled(int index) const { return m_fx[size_t(index)].enabled; }

    // Stored state, without touching any channel (loading before playback exists).
    void Restore(int index, const TEffectParams &values, bool enabled);
    audio::Handle EffectHandle(int index) const { return m_fx[size_t(index)].handle; }
    uint32_t Channel() const { return m_channel; }

private:
    void send(int index);

    struct State {
        TEffectParams values{};
        bool enabled = false;
        audio::Handle handle = 0;
    };
    std::array<State, kBuiltinEffectCount> m_fx{};
    uint32_t m_channel = 0;
};

// The set the program's effect list uses.
BuiltinEffectSet &builtinSet();
// The list's source for builtinSet(): its slots call that set. programPath is the source's
// file name (the program's own).
TEffItem BuiltinEffectItem(const QString &programPath);

// The set's stored state, settings section "DSP": key "N<i>" its ten values as three digits
// each, key "A<i>" its enabled flag. Missing or malformed values read as all 0, a missing flag
// as off, a value above 100 as 100. Save writes nothing when the settings are read-only.
void LoadBuiltinSetState(BuiltinEffectSet &set, const IniFile &settings);
void SaveBuiltinSetState(const BuiltinEffectSet &set, Settings &settings);

} // namespace orva3::effects
