// Flanger: a short 0..4 ms delay swept by up to 4 ms with strong feedback.
#include "audio/effects/effects.h"
#include "audio/effects/modulateddelay.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {0, 100, 50},    // wet/dry mix %
    {0, 100, 100},   // depth %
    {-99, 99, -50},  // feedback %
    {0, 10, 0.25f},  // LFO frequency Hz
    {0, 1, 1, true}, // waveform: 0 triangle, 1 sine
    {0, 4, 2},       // delay ms
    {0, 4, 2, true}, // phase: 0 degrees
};

} // namespace

std::unique_ptr<Effect> makeFlanger()
{
    return std::make_unique<ModulatedDelay>(kRanges, 4.0, 4.0);
}

} // namespace orva3::audio::effects
