// One band of the parametric equalizer: the RBJ peaking biquad (the same filter as ffmpeg's
// `equalizer` with the width in octaves), bandwidth given in semitones.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {80, 16000, 8000}, // centre Hz
    {1, 36, 12},       // bandwidth, semitones
    {-15, 15, 0},      // gain dB
};

class ParamEq final : public ParamEffect {
public:
    ParamEq() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        if (!m_bypass)
            m_filter.process(frames, frames, count);
    }

protected:
    void clear() override { m_filter.clear(); }
    void update() override
    {
        // A band near Nyquist (the top bands on a 22.05 kHz stream) would be unstable: it is
        // left out. A flat band costs nothing.
        m_bypass = param(0) >= 0.45 * rate() || param(2) == 0;
        if (m_bypass) {
            m_filter.clear();
            return;
        }
        m_filter.peaking(rate(), param(0), param(1) / 12.0, param(2));
    }

private:
    Biquad m_filter;
    bool m_bypass = true;
};

} // namespace

std::unique_ptr<Effect> makeParamEq()
{
    return std::make_unique<ParamEq>();
}

} // namespace orva3::audio::effects
