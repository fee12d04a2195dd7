/*
 * Holds the built-in set: a fixed table of seven engine effects, the mapping of each effect's ten
 * value bytes to clamped engine parameters, the per-effect state on one shared channel, and the C
 * slot entries that let the effect list call it like a plugin. State is filled first by Restore
 * (from LoadBuiltinSetState) without touching the engine; Attach then makes the enabled effects on
 * a channel, SetValues and SetEnabled change them, and SaveBuiltinSetState reads the values and
 * flags back out.
 */
#include "player/effects/builtinset.h"

#include "player/presets/presets.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace orva3::effects {

using namespace audio;

namespace {

// The hint shown for parameter slots an effect does not use.
constexpr const char *kNA = "N/A";

// Entry order is the effect index used by every call and by the stored records; defaults shorter
// than ten bytes are zero-filled.
const std::array<BuiltinEffectInfo, kBuiltinEffectCount> kEffects = {{
    {"CHORUS",
     kFxChorus,
     {"Wet Dry Mix", "Depth", "FeedBack", "Frequency", "Waveform", "Delay", kNA, kNA, kNA, kNA},
     {0, 25, 50, 0, 100, 0}},
    {"COMPRESSOR",
     kFxCompressor,
     {"Gain", "Attack", "Release", "Threshold", "Ratio", "Predelay", kNA, kNA, kNA, kNA},
     {0, 0, 0, 17, 10, 0}},
    {"DISTORTION",
     kFxDistortion,
     {"GAIN", "Edge", "EQ Center", "EQ Band", "LowPass", kNA, kNA, kNA, kNA, kNA},
     {100, 50, 50, 50, 50}},
    {"ECHO",
     kFxEcho,
     {"Wet Dry Mix", "FeedBack", "Left Delay", "Right Delay", "Pan Delay", kNA, kNA, kNA, kNA, kNA},
     {0, 0, 16, 16, 0}},
    {"FLANGER",
     kFxFlanger,
     {"Wet Dry Mix", "Depth", "FeedBack", "Frequency", "WaveForm", "Delay", kNA, kNA, kNA, kNA},
     {0, 25, 50, 0, 100, 0}},
    {"GARGLE", kFxGargle, {"RateHz", "WaveShape", kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA}, {1, 100}},
    {"REVERB",
     kFxReverb,
     {"Gain", "Reverb Mix", "Reverb Time", "Ratio", kNA, kNA, kNA, kNA, kNA, kNA},
     {0, 0, 33, 0}},
}};

struct Range {
    float lo, hi;
};

// The engine effects' parameter ranges, in parameter order.
std::vector<Range> rangesOf(EffectType type)
{
    // Each list has exactly as many ranges as rawParameters yields for that type; an unknown type
    // gives none, so nothing is clamped.
    switch (type) {
    case kFxChorus:
        return {{0, 100}, {0, 100}, {-99, 99}, {0, 10}, {0, 1}, {0, 20}};
    case kFxFlanger:
        return {{0, 100}, {0, 100}, {-99, 99}, {0, 10}, {0, 1}, {0, 4}};
    case kFxCompressor:
        return {{-60, 60}, {0.01f, 500}, {50, 3000}, {-60, 0}, {1, 100}, {0, 4}};
    case kFxDistortion:
        return {{-60, 0}, {0, 100}, {100, 8000}, {100, 8000}, {100, 8000}};
    case kFxEcho:
        return {{0, 100}, {0, 100}, {1, 2000}, {1, 2000}, {0, 1}};
    case kFxGargle:
        return {{1, 1000}, {0, 1}};
    case kFxReverb:
        return {{-96, 0}, {-96, 0}, {0.001f, 3000}, {0.001f, 0.999f}};
    default:
        return {};
    }
}

// The unclamped table: bytes x0 … x9 to parameters.
std::vector<float> rawParameters(EffectType type, const uint8_t *x)
{
    const auto f = [x](int i) { return float(x[i]); };
    switch (type) {
    case kFxChorus:
    case kFxFlanger:
        // The last three use integer division: byte 55 gives frequency 5, bytes 0…50 give waveform
        // 0 and 51…101 give 1; feedback byte 50 gives 0, byte 0 gives -100, which the clamp turns
        // into -99.
        return {f(0), f(1), 2 * f(2) - 100, float(x[3] / 10), float(x[4] / 51), float(x[5] / 20)};
    case kFxCompressor:
        // Byte 50 gives 0 dB gain; the default threshold byte 17 gives -10.2.
        return {f(0) * 1.2f - 60, f(1) * 4.99f + 0.01f, f(2) * 29.5f + 50, f(3) * -0.6f, f(4), f(5) / 25};
    case kFxDistortion:
        // Gain byte 100 gives -60; the frequency bytes 50 give 4050 Hz.
        return {f(0) * -0.6f, f(1), f(2) * 79 + 100, f(3) * 79 + 100, f(4) * 79 + 100};
    case kFxEcho:
        // Delay byte 16 gives 320.84 ms; pan delay is on only above byte 50.
        return {f(0), f(1), f(2) * 19.99f + 1, f(3) * 19.99f + 1, x[4] > 50 ? 1.0f : 0.0f};
    case kFxGargle:
        // The slider's 0 … 100 spread over the effect's 1 … 1000 Hz.
        return {std::round(f(0) * 9.99f + 1), float(x[1] / 51)};
    case kFxReverb:
        // The ratio spread over the effect's 0.001 … 0.999.
        return {f(0) * -0.96f, f(1) * -0.96f, f(2) * 29.999f + 0.001f, f(3) * 0.00998f + 0.001f};
    default:
        return {};
    }
}

} // namespace

const BuiltinEffectInfo &BuiltinEffect(int index)
{
    // Out-of-range indexes take the nearest entry: -1 gives chorus, 9 gives reverb.
    return kEffects[size_t(std::clamp(index, 0, kBuiltinEffectCount - 1))];
}

std::vector<float> BuiltinParameters(int index, const TEffectParams &bytes)
{
    const EffectType type = BuiltinEffect(index).type;
    std::vector<float> params = rawParameters(type, bytes.Values);
    const std::vector<Range> ranges = rangesOf(type);
    // Bounded by both sizes, so an unknown type or a shorter range list leaves values unclamped.
    for (size_t i = 0; i < params.size() && i < ranges.size(); ++i)
        params[i] = std::clamp(params[i], ranges[i].lo, ranges[i].hi);
    return params;
}

TEffectParams BuiltinEffectSet::GetDefaults(int index) const
{
    // Zeroed so the slots past a short defaults array read 0.
    TEffectParams p{};
    const auto &d = BuiltinEffect(index).defaults;
    std::copy(d.begin(), d.end(), p.Values);
    return p;
}

void BuiltinEffectSet::send(int index)
{
    Engine &engine = Engine::instance();
    // index must be 0…6, since m_fx is indexed without a check.
    const Handle fx = m_fx[size_t(index)].handle;
    const std::vector<float> set = BuiltinParameters(index, m_fx[size_t(index)].values);
    // Parameters the table does not name keep the effect's own values.
    std::vector<float> params;
    // With no handle, a failed read or fewer values than the table makes, the table's values are
    // sent alone.
    if (!fx || !engine.fxGetParameters(fx, &params) || params.size() < set.size())
        params = set;
    else
        std::copy(set.begin(), set.end(), params.begin());
    engine.fxSetParameters(fx, params);
}

void BuiltinEffectSet::SetValues(int index, const TEffectParams &values)
{
    // The values are kept even when sending does nothing, so a later enable or Attach applies
    // them.
    m_fx[size_t(index)].values = values;
    send(index);
}

void BuiltinEffectSet::SetEnabled(int index, bool enabled)
{
    State &s = m_fx[size_t(index)];
    s.enabled = enabled;
    Engine &engine = Engine::instance();
    if (enabled) {
        // Once is enough: a second "on" must not stack a second effect on the channel.
        if (!s.handle)
            s.handle = engine.channelSetFX(m_channel, BuiltinEffect(index).type, 0);
    } else if (s.handle) {
        engine.channelRemoveFX(m_channel, s.handle);
        // Cleared so the next "on" makes a fresh effect.
        s.handle = 0;
    }
}

void BuiltinEffectSet::Attach(uint32_t channel)
{
    Engine &engine = Engine::instance();
    // Effects leave the old channel while m_channel still names it, before it changes.
    for (State &s : m_fx) {
        if (s.enabled && s.handle) {
            engine.channelRemoveFX(m_channel, s.handle);
            s.handle = 0;
        }
    }
    m_channel = channel;
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        if (!m_fx[size_t(i)].enabled)
            continue;
        // Off does nothing here (the handle is already 0); on makes the effect on the new channel,
        // and SetValues sends the stored values to it.
        SetEnabled(i, false);
        SetEnabled(i, true);
        SetValues(i, GetValues(i));
    }
}

void BuiltinEffectSet::Restore(int index, const TEffectParams &values, bool enabled)
{
    // No engine call: handles and channel stay as they are.
    m_fx[size_t(index)].values = values;
    m_fx[size_t(index)].enabled = enabled;
}

BuiltinEffectSet &builtinSet()
{
    // One set for the whole program, made on first use.
    static BuiltinEffectSet set;
    return set;
}

// ---- The set as an effect source: C slots over builtinSet().
namespace {

template <int I> struct Slots {
    static void attach(uint32_t channel) { builtinSet().Attach(channel); }
    static void getDefaults(ORVA3_EffectParams *out) { *out = builtinSet().GetDefaults(I); }
    static void getValues(ORVA3_EffectParams *out) { *out = builtinSet().GetValues(I); }
    static void getHints(const char *out[ORVA3_EFFECT_PARAM_COUNT])
    {
        const auto &hints = BuiltinEffect(I).hints;
        std::copy(hints.begin(), hints.end(), out);
    }
    static void setValues(const ORVA3_EffectParams *in) { builtinSet().SetValues(I, *in); }
    static void setEnabled(uint8_t enabled) { builtinSet().SetEnabled(I, enabled != 0); }
    static uint8_t isEnabled() { return builtinSet().IsEnabled(I) ? 1 : 0; }
    static const char *getName() { return BuiltinEffect(I).name; }
    static constexpr ORVA3_EffectEntry entry = {attach,    getDefaults, getValues, getHints,
                                                setValues, setEnabled,  isEnabled, getName};
};

template <size_t... I>
constexpr std::array<ORVA3_EffectEntry, sizeof...(I)> makeEntries(std::index_sequence<I...>)
{
    // Expands to Slots<0>::entry … Slots<6>::entry.
    return {Slots<int(I)>::entry...};
}
constexpr auto kEntries = makeEntries(std::make_index_sequence<kBuiltinEffectCount>());

const char *getAuthor()
{
    return kBuiltinSetAuthor;
}
const char *getPluginName()
{
    return kBuiltinSetName;
}
uint8_t getEffectCount()
{
    return kBuiltinEffectCount;
}
static_assert(kBuiltinEffectCount == presets::kBuiltinEffectCount, "one stored record per effect");

void getEffect(uint8_t index, ORVA3_EffectEntry *entry)
{
    // An index out of range leaves *entry as the caller filled it.
    if (index < kBuiltinEffectCount)
        *entry = kEntries[index];
}
void initHost(ORVA3_HostSetDSP, ORVA3_HostRemoveDSP)
{
    // The set's effects are engine effects: it installs no DSP routines.
}

} // namespace

TEffItem BuiltinEffectItem(const QString &programPath)
{
    TEffItem item;
    item.FileName = programPath;
    // A null module marks the program's own source, which removePlugin passes over.
    item.Module = nullptr;
    item.Header = {getAuthor, getPluginName, getEffectCount, getEffect, initHost};
    return item;
}

// ---- Stored state: the section's coding lives with the presets.
void LoadBuiltinSetState(BuiltinEffectSet &set, const IniFile &settings)
{
    const presets::StoredEffects stored = presets::readDspState(settings);
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        TEffectParams values{};
        // Each stored record supplies the ten bytes, already limited to 100 by the presets reader.
        std::copy(stored[size_t(i)].values.begin(), stored[size_t(i)].values.end(), values.Values);
        set.Restore(i, values, stored[size_t(i)].enabled);
    }
}

void SaveBuiltinSetState(const BuiltinEffectSet &set, Settings &settings)
{
    presets::StoredEffects stored{};
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        const TEffectParams values = set.GetValues(i);
        std::copy(std::begin(values.Values), std::end(values.Values), stored[size_t(i)].values.begin());
        stored[size_t(i)].enabled = set.IsEnabled(i);
    }
    presets::writeDspState(settings, stored); // the settings refuse it when read-only
}

} // namespace orva3::effects
