// Gargle: amplitude modulation by a unipolar triangle or square wave.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {1, 1000, 20},   // rate Hz
    {0, 1, 0, true}, // wave shape: 0 triangle, 1 square
};

class Gargle final : public ParamEffect {
public:
    Gargle() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const double p = m_phase;
            // Unipolar gain from the phase: the square is 1 for the first half-cycle and 0 after
            // it, while the triangle climbs from 0 to 1 and falls back, so p = 0.25 gives 0.5.
            const float m = m_square ? (p < 0.5 ? 1.0f : 0.0f) : float(p < 0.5 ? 2 * p : 2 - 2 * p);
            frames[2 * i] *= m;
            frames[2 * i + 1] *= m;
            m_phase += m_step;
            if (m_phase >= 1)
                m_phase -= 1;
        }
    }

protected:
    // Restarts the wave at phase 0, where the triangle's gain is 0.
    void clear() override { m_phase = 0; }
    void update() override
    {
        // Phase advance in cycles per frame: 20 Hz at 44.1 kHz steps about 0.00045 per frame.
        m_step = param(0) / rate();
        m_square = param(1) >= 1;
    }

private:
    double m_phase = 0, m_step = 0;
    bool m_square = false;
};

} // namespace

std::unique_ptr<Effect> makeGargle()
{
    return std::make_unique<Gargle>();
}

} // namespace orva3::audio::effects
