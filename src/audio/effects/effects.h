#pragma once
// The built-in effect algorithms behind Engine::channelSetFX. Every effect takes interleaved
// stereo float frames at the channel's rate, clamps each parameter into its range on
// setParameters (a short block sets the leading parameters and keeps the rest), allocates only
// in reset() and starts silent after it.
//
// Parameter order per type (ranges in brackets):
//   kFxParamEq     centre Hz [80, 16000], bandwidth semitones [1, 36], gain dB [-15, 15]
//   kFxChorus      wet/dry % [0, 100], depth % [0, 100], feedback % [-99, 99], frequency Hz
//                  [0, 10], waveform [0 triangle, 1 sine], delay ms [0, 20], phase [0..4:
//                  -180, -90, 0, 90, 180 degrees between left and right]
//   kFxFlanger     as chorus, delay ms [0, 4]
//   kFxCompressor  gain dB [-60, 60], attack ms [0.01, 500], release ms [50, 3000], threshold dB
//                  [-60, 0], ratio [1, 100], pre-delay ms [0, 4]
//   kFxDistortion  gain dB [-60, 0], edge [0, 100], post-EQ centre Hz [100, 8000], post-EQ
//                  bandwidth Hz [100, 8000], pre-low-pass cut-off Hz [100, 8000]
//   kFxEcho        wet/dry % [0, 100], feedback % [0, 100], left delay ms [1, 2000], right delay
//                  ms [1, 2000], pan delay [0, 1] (1: the repeats swap sides)
//   kFxGargle      rate Hz [1, 1000], wave shape [0 triangle, 1 square]
//   kFxReverb      input gain dB [-96, 0], reverb mix dB [-96, 0], reverb time ms [0.001, 3000],
//                  high-frequency time ratio [0.001, 0.999]

#include "audio/engine.h"

#include <memory>

namespace orva3::audio::effects {

std::unique_ptr<Effect> makeParamEq();
std::unique_ptr<Effect> makeChorus();
std::unique_ptr<Effect> makeFlanger();
std::unique_ptr<Effect> makeCompressor();
std::unique_ptr<Effect> makeDistortion();
std::unique_ptr<Effect> makeEcho();
std::unique_ptr<Effect> makeGargle();
std::unique_ptr<Effect> makeReverb();

// Registers every factory above under its EffectType. The engine calls it once, when it is
// created; registerEffect() afterwards replaces a type.
void registerBuiltInEffects();

} // namespace orva3::audio::effects
