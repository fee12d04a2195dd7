// Compressor: a stereo-linked peak follower (attack and release time constants) drives a
// hard-knee gain computer; the audio path is delayed by the pre-delay so the gain can react
// before a transient arrives.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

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
        // Locals for the block: stores into `frames` could otherwise alias the float members.
        float *const line = m_line.samples.data();
        const uint32_t mask = uint32_t(m_line.mask), preDelay = uint32_t(m_preDelay);
        uint32_t write = uint32_t(m_line.write);
        double env = m_env;
        const double threshold = m_threshold;
        // Release when the level falls, attack when it rises: picked by index, not by a branch
        // that noise would mispredict half the time.
        const double rate[2] = {m_release, m_attack};
        const float makeup = m_makeup, slope = m_slope;
        for (float *f = frames, *end = frames + 2 * count; f != end; f += 2) {
            const float xL = f[0], xR = f[1];
            const double level = std::max(std::fabs(xL), std::fabs(xR));
            env += (level - env) * rate[level > env];
            float gain = makeup;
            if (env > threshold) // above the threshold the level grows 1/ratio as fast
                gain *= fastExp2(std::max(slope * fastLog2(float(env / threshold)), -126.0f));
            line[2 * write] = xL;
            line[2 * write + 1] = xR;
            const uint32_t read = (write - preDelay) & mask;
            f[0] = float(line[2 * read] * gain);
            f[1] = float(line[2 * read + 1] * gain);
            write = (write + 1) & mask;
        }
        m_env = env;
        m_line.write = write;
    }

protected:
    void prepare() override { m_line.allocate(kMaxPreDelayMs, rate()); }
    void clear() override
    {
        m_line.clear();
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
    StereoDelayLine m_line;
    size_t m_preDelay = 0;
    double m_env = 0, m_attack = 1, m_release = 1, m_threshold = 1;
    float m_makeup = 1, m_slope = 0;
};

} // namespace

std::unique_ptr<Effect> makeCompressor()
{
    return std::make_unique<Compressor>();
}

} // namespace orva3::audio::effects
