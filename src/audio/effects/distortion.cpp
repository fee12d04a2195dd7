// Distortion: low-pass before the shaper (so the shaper's harmonics do not alias from the top of
// the band), a soft clipper driven by the edge, a band-pass on what comes out, the output gain.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {-60, 0, -18},     // gain dB
    {0, 100, 15},      // edge
    {100, 8000, 2400}, // post-EQ centre Hz
    {100, 8000, 2400}, // post-EQ bandwidth Hz
    {100, 8000, 8000}, // pre-low-pass cut-off Hz
};

// tanh's Padé approximant, saturating at +-1 beyond +-3.
inline double softClip(double x)
{
    if (x <= -3)
        return -1;
    if (x >= 3)
        return 1;
    const double x2 = x * x;
    return x * (27 + x2) / (27 + 9 * x2);
}

class Distortion final : public ParamEffect {
public:
    Distortion() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        for (int i = 0; i < 2 * count; ++i) {
            const int ch = i & 1;
            const double shaped = softClip(m_drive * m_lowPass.run(ch, frames[i])) * m_norm;
            frames[i] = float(m_gain * m_post.run(ch, shaped));
        }
    }

protected:
    void clear() override
    {
        m_lowPass.clear();
        m_post.clear();
    }
    void update() override
    {
        // Frequencies stay below Nyquist on low-rate streams.
        const double top = 0.45 * rate();
        m_gain = dbToGain(param(0));
        // Edge 0 is nearly clean, 100 drives the clipper by 40 dB.
        m_drive = std::pow(10.0, param(1) / 50.0);
        m_norm = 1.0 / softClip(std::min(m_drive, 3.0));
        const double centre = std::min<double>(param(2), top);
        m_post.bandPass(rate(), centre, centre / param(3));
        m_lowPass.lowPass(rate(), std::min<double>(param(4), top), std::numbers::sqrt2 / 2);
    }

private:
    Biquad m_lowPass, m_post;
    double m_gain = 1, m_drive = 1, m_norm = 1;
};

} // namespace

std::unique_ptr<Effect> makeDistortion()
{
    return std::make_unique<Distortion>();
}

} // namespace orva3::audio::effects
