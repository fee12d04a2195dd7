// Echo: a delay line per side fed back into itself; with pan delay each repeat changes side.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {0, 100, 50},    // wet/dry mix %
    {0, 100, 50},    // feedback %
    {1, 2000, 500},  // left delay ms
    {1, 2000, 500},  // right delay ms
    {0, 1, 0, true}, // pan delay
};
// The delay line is sized once for this longest delay, so any delay in range fits.
constexpr double kMaxDelayMs = 2000;

class Echo final : public ParamEffect {
public:
    Echo() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        if (m_line.empty())
            return;
        float *const line = m_line.samples.data();
        // `size` is added before the subtraction so the unsigned index cannot wrap below zero
        // ahead of the mask.
        const size_t mask = m_line.mask, size = mask + 1;
        size_t write = m_line.write;
        for (int i = 0; i < count; ++i) {
            // Each side reads its own delay. Left samples sit at even offsets and right samples at
            // odd ones.
            const float wetL = line[2 * ((write + size - m_delay[0]) & mask)];
            const float wetR = line[2 * ((write + size - m_delay[1]) & mask) + 1];
            const float xL = frames[2 * i], xR = frames[2 * i + 1];
            // The line stores the input plus the fed-back repeat. With pan set, each side takes
            // the other side's repeat, so successive echoes alternate.
            line[2 * write] = xL + m_feedback * (m_pan ? wetR : wetL);
            line[2 * write + 1] = xR + m_feedback * (m_pan ? wetL : wetR);
            // Dry and wet weights sum to 1, so a mix of 50 gives half of each.
            frames[2 * i] = m_dry * xL + m_wet * wetL;
            frames[2 * i + 1] = m_dry * xR + m_wet * wetR;
            write = (write + 1) & mask;
        }
        m_line.write = write;
    }

protected:
    void prepare() override { m_line.allocate(kMaxDelayMs, rate()); }
    void clear() override { m_line.clear(); }
    void update() override
    {
        m_wet = param(0) / 100.0f;
        m_dry = 1.0f - m_wet;
        m_feedback = param(1) / 100.0f;
        for (int ch = 0; ch < 2; ++ch)
            m_delay[ch] = std::max<size_t>(1, size_t(std::lround(param(2 + size_t(ch)) * rate() / 1000.0)));
        // Pan delay is an integral range, so clamping makes it exactly 0 or 1.
        m_pan = param(4) >= 1;
    }

private:
    StereoDelayLine m_line;
    size_t m_delay[2] = {1, 1};
    float m_wet = 0, m_dry = 1, m_feedback = 0;
    bool m_pan = false;
};

} // namespace

std::unique_ptr<Effect> makeEcho()
{
    return std::make_unique<Echo>();
}

} // namespace orva3::audio::effects
