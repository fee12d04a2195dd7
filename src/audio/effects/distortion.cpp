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

// tanh's Padé approximant, saturating at +-1 beyond +-3 (where the fraction is exactly +-1, so
// clamping the input gives the same).
inline double softClip(double x)
{
    x = x < -3 ? -3 : x;
    x = x > 3 ? 3 : x;
    const double x2 = x * x;
    return x * (27 + x2) / (27 + 9 * x2);
}

class Distortion final : public ParamEffect {
public:
    Distortion() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        // Stage by stage over a chunk: each filter keeps its state in registers (both filters
        // and the shaper in one loop ran out of them).
        constexpr int kChunk = 256;
        double buf[2 * kChunk];
        const double drive = m_drive, norm = m_norm;
        for (int at = 0; at < count; at += kChunk) {
            const int n = std::min(kChunk, count - at);
            m_lowPass.process(frames + 2 * at, buf, n);
            for (int i = 0; i < 2 * n; ++i)
                buf[i] = softClip(drive * buf[i]) * norm;
            m_post.process(buf, buf, n);
            for (int i = 0; i < 2 * n; ++i)
                frames[2 * at + i] = float(m_gain * buf[i]);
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
