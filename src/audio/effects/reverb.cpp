// Reverb: input diffusion (two allpasses per side) into an eight-line feedback delay network
// mixed by a Hadamard matrix. Each line loses 60 dB over the reverb time at low frequencies and
// over ratio x time at the top of the band (a one-pole low-pass in the loop), so the decay
// follows the reverb time and the high-frequency ratio.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

#include <vector>

namespace orva3::audio::effects {
namespace {

constexpr ParamRange kRanges[] = {
    {-96, 0, 0},              // input gain dB
    {-96, 0, 0},              // reverb mix dB
    {0.001f, 3000, 1000},     // reverb time ms
    {0.001f, 0.999f, 0.001f}, // high-frequency time ratio
};
constexpr int kLines = 8;
// Mutually prime-ish line lengths (ms) for a dense, even echo pattern.
constexpr double kLineMs[kLines] = {29.7, 37.1, 41.1, 43.7, 47.9, 53.3, 59.9, 67.1};
constexpr double kDiffuserMs[2][2] = {{4.77, 3.59}, {5.03, 3.27}};
constexpr double kDiffusion = 0.6;

struct DelayLine {
    std::vector<float> data;
    size_t pos = 0;
    void allocate(size_t length) { data.assign(std::max<size_t>(1, length), 0.0f); }
    void clear()
    {
        std::fill(data.begin(), data.end(), 0.0f);
        pos = 0;
    }
    float front() const { return data[pos]; } // the sample written `length` frames ago
    void push(float v)
    {
        data[pos] = v;
        if (++pos == data.size())
            pos = 0;
    }
};

class Reverb final : public ParamEffect {
public:
    Reverb() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        if (m_lines[0].data.empty())
            return;
        constexpr float kNorm = 0.35355339f; // 1 / sqrt(8): the Hadamard mix keeps energy
        for (int i = 0; i < count; ++i) {
            float in[2];
            for (int ch = 0; ch < 2; ++ch) {
                float x = frames[2 * i + ch] * m_inGain;
                for (auto &ap : m_diffuser[ch]) {
                    const float d = ap.front();
                    const float v = x + float(kDiffusion) * d;
                    ap.push(v);
                    x = d - float(kDiffusion) * v;
                }
                in[ch] = x;
            }
            float s[kLines];
            for (int k = 0; k < kLines; ++k) {
                // Damped loop output: gain at low frequencies, less towards Nyquist.
                const float raw = m_lines[k].front();
                m_damp[k] = raw * m_loGain[k] * (1 - m_pole[k]) + m_pole[k] * m_damp[k];
                s[k] = m_damp[k];
            }
            const float outL = s[0] - s[1] + s[2] - s[3] + s[4] - s[5] + s[6] - s[7];
            const float outR = s[0] + s[1] - s[2] - s[3] + s[4] + s[5] - s[6] - s[7];
            // In-place fast Hadamard transform.
            for (int h = 1; h < kLines; h <<= 1)
                for (int a = 0; a < kLines; a += 2 * h)
                    for (int b = a; b < a + h; ++b) {
                        const float u = s[b], v = s[b + h];
                        s[b] = u + v;
                        s[b + h] = u - v;
                    }
            for (int k = 0; k < kLines; ++k)
                m_lines[k].push(s[k] * kNorm + in[k & 1]);
            frames[2 * i] = frames[2 * i] * m_inGain + m_mix * outL * 0.25f;
            frames[2 * i + 1] = frames[2 * i + 1] * m_inGain + m_mix * outR * 0.25f;
        }
    }

protected:
    void prepare() override
    {
        for (int k = 0; k < kLines; ++k)
            m_lines[k].allocate(size_t(std::lround(kLineMs[k] * rate() / 1000.0)));
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 2; ++j)
                m_diffuser[ch][j].allocate(size_t(std::lround(kDiffuserMs[ch][j] * rate() / 1000.0)));
    }
    void clear() override
    {
        for (auto &l : m_lines)
            l.clear();
        for (auto &side : m_diffuser)
            for (auto &ap : side)
                ap.clear();
        std::fill(std::begin(m_damp), std::end(m_damp), 0.0f);
    }
    void update() override
    {
        m_inGain = float(dbToGain(param(0)));
        m_mix = param(1) <= -96 ? 0.0f : float(dbToGain(param(1)));
        const double timeS = param(2) / 1000.0;
        const double hfTimeS = timeS * param(3);
        for (int k = 0; k < kLines; ++k) {
            const double lineS =
                m_lines[k].data.empty() ? kLineMs[k] / 1000.0 : double(m_lines[k].data.size()) / rate();
            // -60 dB over the time: gain per pass 10^(-3 * length / time).
            const double lo = std::pow(10.0, -3.0 * lineS / timeS);
            const double hi = std::pow(10.0, -3.0 * lineS / hfTimeS);
            const double r = lo > 0 ? std::min(1.0, hi / lo) : 1.0;
            // One-pole low-pass (1 - p) / (1 - p z^-1): 1 at DC, (1 - p) / (1 + p) = r at Nyquist.
            m_loGain[k] = float(lo);
            m_pole[k] = float((1 - r) / (1 + r));
        }
    }

private:
    DelayLine m_lines[kLines];
    DelayLine m_diffuser[2][2];
    float m_damp[kLines] = {};
    float m_loGain[kLines] = {};
    float m_pole[kLines] = {};
    float m_inGain = 1, m_mix = 1;
};

} // namespace

std::unique_ptr<Effect> makeReverb()
{
    return std::make_unique<Reverb>();
}

} // namespace orva3::audio::effects
