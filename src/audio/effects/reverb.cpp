// Reverb: input diffusion (two allpasses per side) into an eight-line feedback delay network
// mixed by a Hadamard matrix. Each line loses 60 dB over the reverb time at low frequencies and
// over ratio x time at the top of the band (a one-pole low-pass in the loop), so the decay
// follows the reverb time and the high-frequency ratio.
#include "audio/effects/effectbase.h"
#include "audio/effects/effects.h"

#include <cmath>
#include <numbers>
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
// The band that keeps the full reverb time whatever the high-frequency ratio.
constexpr double kLowBandHz = 2000;

struct DelayLine {
    std::vector<float> data;
    size_t pos = 0;
    void allocate(size_t length) { data.assign(std::max<size_t>(1, length), 0.0f); }
    void clear()
    {
        std::fill(data.begin(), data.end(), 0.0f);
        pos = 0;
    }
    // Moves on by n frames, at most to the end of the array.
    void advance(size_t n)
    {
        pos += n;
        if (pos == data.size())
            pos = 0;
    }
};

inline void butterfly(float &u, float &v)
{
    const float sum = u + v;
    v = u - v;
    u = sum;
}

class Reverb final : public ParamEffect {
public:
    Reverb() : ParamEffect(kRanges) {}

    void process(float *frames, int count) override
    {
        if (m_lines[0].data.empty())
            return;
        constexpr float kNorm = 0.35355339f; // 1 / sqrt(8): the Hadamard mix keeps energy
        constexpr float kDiff = float(kDiffusion);
        // Locals for the block (stores into `frames` could otherwise alias the float members).
        float damp[kLines], loGain[kLines], pole[kLines];
        for (int k = 0; k < kLines; ++k) {
            damp[k] = m_damp[k];
            loGain[k] = m_loGain[k];
            pole[k] = m_pole[k];
        }
        const float inGain = m_inGain, mix = m_mix;
        // Runs of frames up to the next wrap of any line: inside one, every line is a plain
        // array read and then overwritten in place (the oldest sample makes room for the newest).
        for (int at = 0; at < count;) {
            size_t n = size_t(count - at);
            for (const DelayLine &l : m_lines)
                n = std::min(n, l.data.size() - l.pos);
            for (const auto &side : m_diffuser)
                for (const DelayLine &ap : side)
                    n = std::min(n, ap.data.size() - ap.pos);
            float *line[kLines];
            for (int k = 0; k < kLines; ++k)
                line[k] = m_lines[k].data.data() + m_lines[k].pos;
            float *const diffuser[2][2] = {
                {m_diffuser[0][0].data.data() + m_diffuser[0][0].pos,
                 m_diffuser[0][1].data.data() + m_diffuser[0][1].pos},
                {m_diffuser[1][0].data.data() + m_diffuser[1][0].pos,
                 m_diffuser[1][1].data.data() + m_diffuser[1][1].pos},
            };
            float *f = frames + 2 * at;
            for (size_t j = 0; j < n; ++j, f += 2) {
                float in[2];
                for (int ch = 0; ch < 2; ++ch) {
                    float x = f[ch] * inGain;
                    for (float *ap : diffuser[ch]) {
                        const float d = ap[j];
                        const float v = x + kDiff * d;
                        ap[j] = v;
                        x = d - kDiff * v;
                    }
                    in[ch] = x;
                }
                // The loops over the lines are spelled out (-O2 keeps small loops as loops, and
                // the arrays then live in memory).
                float s[kLines];
#pragma GCC unroll 8
                for (int k = 0; k < kLines; ++k) {
                    // Damped loop output: gain at low frequencies, less towards Nyquist.
                    damp[k] = line[k][j] * loGain[k] * (1 - pole[k]) + pole[k] * damp[k];
                    s[k] = damp[k];
                }
                const float outL = s[0] - s[1] + s[2] - s[3] + s[4] - s[5] + s[6] - s[7];
                const float outR = s[0] + s[1] - s[2] - s[3] + s[4] + s[5] - s[6] - s[7];
                // In-place fast Hadamard transform.
                butterfly(s[0], s[1]);
                butterfly(s[2], s[3]);
                butterfly(s[4], s[5]);
                butterfly(s[6], s[7]);
                butterfly(s[0], s[2]);
                butterfly(s[1], s[3]);
                butterfly(s[4], s[6]);
                butterfly(s[5], s[7]);
                butterfly(s[0], s[4]);
                butterfly(s[1], s[5]);
                butterfly(s[2], s[6]);
                butterfly(s[3], s[7]);
#pragma GCC unroll 8
                for (int k = 0; k < kLines; ++k)
                    line[k][j] = s[k] * kNorm + in[k & 1];
                f[0] = f[0] * inGain + mix * outL * 0.25f;
                f[1] = f[1] * inGain + mix * outR * 0.25f;
            }
            for (DelayLine &l : m_lines)
                l.advance(n);
            for (auto &side : m_diffuser)
                for (DelayLine &ap : side)
                    ap.advance(n);
            at += int(n);
        }
        for (int k = 0; k < kLines; ++k)
            m_damp[k] = damp[k];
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
        const double maxPole = std::exp(-2 * std::numbers::pi * kLowBandHz / rate());
        for (int k = 0; k < kLines; ++k) {
            const double lineS =
                m_lines[k].data.empty() ? kLineMs[k] / 1000.0 : double(m_lines[k].data.size()) / rate();
            // -60 dB over the time: gain per pass 10^(-3 * length / time).
            const double lo = std::pow(10.0, -3.0 * lineS / timeS);
            const double hi = std::pow(10.0, -3.0 * lineS / hfTimeS);
            const double r = lo > 0 ? std::min(1.0, hi / lo) : 1.0;
            // One-pole low-pass (1 - p) / (1 - p z^-1): 1 at DC, (1 - p) / (1 + p) = r at Nyquist.
            // Its corner never drops below kLowBandHz: a short ratio (0.001 is the default) makes
            // r vanish and the pole reach 1, which silenced the low band as well.
            m_loGain[k] = float(lo);
            m_pole[k] = float(std::min((1 - r) / (1 + r), maxPole));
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
