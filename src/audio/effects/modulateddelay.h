#pragma once
// The modulated delay line behind chorus and flanger: a delay swept by a low-frequency
// oscillator, fed back into itself and mixed with the dry signal.
#include "audio/effects/effectbase.h"

namespace orva3::audio::effects {

class ModulatedDelay : public ParamEffect {
public:
    // sweepMs: the delay swing at depth 100.
    ModulatedDelay(std::span<const ParamRange> ranges, double maxDelayMs, double sweepMs);
    void process(float *frames, int count) override;

protected:
    void prepare() override;
    void clear() override;
    void update() override;

private:
    double lfo(double phase) const;

    double m_maxDelayMs, m_sweepMs;
    StereoDelayLine m_line;
    float m_wet = 0, m_dry = 1, m_feedback = 0;
    double m_baseDelay = 0, m_swing = 0;                     // frames
    double m_phase = 0, m_phaseStep = 0, m_stereoOffset = 0; // cycles
    bool m_sine = true;
};

} // namespace orva3::audio::effects
