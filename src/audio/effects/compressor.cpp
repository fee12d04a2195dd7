// Compressor: a stereo-linked peak follower (attack and release time constants) drives a
// hard-knee gain computer; the audio path is delayed by the pre-delay so the gain can react
// before a transient arrives.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

#include <vector>

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {-60, 60, 0},     // output gain dB
    {0.01f, 500, 10}, // attack ms
    {50, 3000, 200},  // release ms
    {-60, 0, -20},    // threshold dB
    {1, 100, 3},      // ratio
    {0, 4, 4},        // pre-delay ms
};
constexpr double kMaxPreDelayMs = 4;

class Compressor final : public ParamEffect {
public:
    Compressor() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        if (m_line.empty())
            return;
        const size_t size = m_mask + 1;
        for (int i = 0; i < count; ++i) {
            const float xL = frames[2 * i], xR = frames[2 * i + 1];
            const double level = std::max(std::fabs(xL), std::fabs(xR));
            m_env += (level - m_env) * (level > m_env ? m_attack : m_release);
            float gain = m_makeup;
            if (m_env > m_threshold) // above the threshold the level grows 1/ratio as fast
                gain *= fastExp2(std::max(m_slope * fastLog2(float(m_env / m_threshold)), -126.0f));
            m_line[2 * m_write] = xL;
            m_line[2 * m_write + 1] = xR;
            const size_t read = (m_write + size - m_preDelay) & m_mask;
            frames[2 * i] = float(m_line[2 * read] * gain);
            frames[2 * i + 1] = float(m_line[2 * read + 1] * gain);
            m_write = (m_write + 1) & m_mask;
        }
    }

protected:
    void prepare() override
    {
        const size_t need = size_t(kMaxPreDelayMs * rate() / 1000.0) + 2;
        size_t size = 1;
        while (size < need)
            size <<= 1;
        m_line.assign(2 * size, 0.0f);
        m_mask = size - 1;
    }
    void clear() override
    {
        std::fill(m_line.begin(), m_line.end(), 0.0f);
        m_write = 0;
        m_env = 0;
    }
    void update() override
    {
        m_makeup = float(dbToGain(param(0)));
        // One-pole followers reaching 1 - 1/e of a step in the given time.
        m_attack = 1 - std::exp(-1000.0 / (param(1) * rate()));
        m_release = 1 - std::exp(-1000.0 / (param(2) * rate()));
        m_threshold = dbToGain(param(3));
        m_slope = 1.0f / param(4) - 1.0f;
        m_preDelay = size_t(std::lround(param(5) * rate() / 1000.0));
    }

private:
    std::vector<float> m_line;
    size_t m_mask = 0, m_write = 0, m_preDelay = 0;
    double m_env = 0, m_attack = 1, m_release = 1, m_threshold = 1;
    float m_makeup = 1, m_slope = 0;
};

} // namespace

std::unique_ptr<Effect> makeCompressor()
{
    return std::make_unique<Compressor>();
}

} // namespace orva3::audio::effects
