// Chorus: a 0..20 ms delay swept by up to 10 ms, mixed with the dry signal.
#include "audio/effects/effects.h"
#include "audio/effects/modulateddelay.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {0, 100, 50},    // wet/dry mix %
    {0, 100, 10},    // depth %
    {-99, 99, 25},   // feedback %
    {0, 10, 1.1f},   // LFO frequency Hz
    {0, 1, 1, true}, // waveform: 0 triangle, 1 sine
    {0, 20, 16},     // delay ms
    {0, 4, 3, true}, // phase: 90 degrees
};

} // namespace

std::unique_ptr<Effect> makeChorus()
{
    return std::make_unique<ModulatedDelay>(kRanges, 20.0, 10.0);
}

} // namespace orva3::audio::effects
