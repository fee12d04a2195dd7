// The registration of the built-in effects under the engine's effect types.
#include "audio/effects/effects.h"

namespace orva3::audio::effects {

void registerBuiltInEffects()
{
    Engine::registerEffect(kFxChorus, makeChorus);
    Engine::registerEffect(kFxCompressor, makeCompressor);
    Engine::registerEffect(kFxDistortion, makeDistortion);
    Engine::registerEffect(kFxEcho, makeEcho);
    Engine::registerEffect(kFxFlanger, makeFlanger);
    Engine::registerEffect(kFxGargle, makeGargle);
    Engine::registerEffect(kFxParamEq, makeParamEq);
    Engine::registerEffect(kFxReverb, makeReverb);
}

} // namespace orva3::audio::effects
