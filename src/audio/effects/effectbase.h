#pragma once
// Shared pieces of the built-in effects: the clamped parameter block and an RBJ biquad.

#include "audio/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace orva3::audio::effects {

struct ParamRange {
    float lo, hi, def;
    bool integral = false; // switches and enumerations: rounded to a whole value
};

// An effect with a fixed, clamped parameter list. update() derives the running coefficients
// from the parameters and the rate; clear() empties the signal state.
class ParamEffect : public Effect {
public:
    explicit ParamEffect(std::span<const ParamRange> ranges) : m_ranges(ranges)
    {
        for (size_t i = 0; i < ranges.size(); ++i)
            m_p[i] = ranges[i].def;
    }
    void reset(int sampleRate) override
    {
        m_rate = sampleRate > 0 ? sampleRate : 44100;
        prepare();
        clear();
        update();
    }
    bool setParameters(const std::vector<float> &params) override
    {
        if (params.empty() || params.size() > m_ranges.size())
            return false;
        for (size_t i = 0; i < params.size(); ++i)
            m_p[i] = clampParam(params[i], m_ranges[i]);
        update();
        return true;
    }
    std::vector<float> parameters() const override
    {
        return std::vector<float>(m_p.begin(), m_p.begin() + ptrdiff_t(m_ranges.size()));
    }

    static float clampParam(float v, const ParamRange &r)
    {
        if (!(v >= r.lo)) // NaN goes to the bottom too
            return r.lo;
        v = std::min(v, r.hi);
        return r.integral ? std::round(v) : v;
    }

protected:
    // Allocation for the rate (delay lines); the only place besides construction that may.
    virtual void prepare() {}
    virtual void clear() = 0;
    virtual void update() = 0;

    float param(size_t i) const { return m_p[i]; }
    int rate() const { return m_rate; }

private:
    std::span<const ParamRange> m_ranges;
    std::array<float, 8> m_p{};
    int m_rate = 44100;
};

// Two channels of delay, interleaved, in a ring whose length is a power of two so that
// positions wrap with a mask.
struct StereoDelayLine {
    std::vector<float> samples;
    size_t mask = 0, write = 0;

    // Room for maxMs at this rate: the only allocation, made from prepare().
    void allocate(double maxMs, int rate)
    {
        const size_t need = size_t(maxMs * rate / 1000.0) + 4;
        size_t size = 1;
        while (size < need)
            size <<= 1;
        samples.assign(2 * size, 0.0f);
        mask = size - 1;
        write = 0;
    }
    void clear()
    {
        std::fill(samples.begin(), samples.end(), 0.0f);
        write = 0;
    }
    bool empty() const { return samples.empty(); }
};

// log2 and exp2 for the per-sample paths, inline and without libm: libm's vector-encoded
// variants cost a state transition per call when other code has left the upper vector registers
// dirty (seen as a 20x slower compressor). Relative error below 1e-6 over the ranges used.
// x > 0 and normal.
inline float fastLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    int exponent = int((bits >> 23) & 0xff) - 127;
    float m = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u); // [1, 2)
    if (m > std::numbers::sqrt2_v<float>) {
        m *= 0.5f;
        ++exponent;
    }
    // log(m) = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172.
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float series = t * (2.0f + t2 * (2.0f / 3 + t2 * (2.0f / 5 + t2 * (2.0f / 7))));
    return float(exponent) + series * std::numbers::log2e_v<float>;
}
// -126 <= y <= 127.
inline float fastExp2(float y)
{
    const int n = int(y + 127.5f) - 127; // nearest whole number; the cast truncates a positive value
    const float x = (y - float(n)) * std::numbers::ln2_v<float>; // |x| <= 0.347
    const float poly =
        1.0f +
        x * (1.0f + x * (0.5f + x * (1.0f / 6 + x * (1.0f / 24 + x * (1.0f / 120 + x * (1.0f / 720))))));
    return poly * std::bit_cast<float>(uint32_t(n + 127) << 23);
}

inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A biquad in direct form I with double state, two channels. Both channels run side by side in
// one pass (the compiler pairs them in one vector register), and the newest output's term is
// added last: the sample-to-sample dependency is one multiply and one add.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};

    void clear()
    {
        for (int ch = 0; ch < 2; ++ch)
            x1[ch] = x2[ch] = y1[ch] = y2[ch] = 0;
    }
    // One frame, both channels, in place.
    void run(double io[2])
    {
        for (int ch = 0; ch < 2; ++ch) {
            const double x = io[ch];
            const double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a2 * y2[ch] - a1 * y1[ch];
            x2[ch] = x1[ch];
            x1[ch] = x;
            y2[ch] = y1[ch];
            y1[ch] = y;
            io[ch] = y;
        }
    }
    // `count` interleaved stereo frames from `in` to `out` (the same array or not, float or
    // double); the state stays in registers for the block.
    template <typename In, typename Out> void process(const In *in, Out *out, int count)
    {
        Biquad f = *this;
        for (int i = 0; i < count; ++i) {
            double io[2] = {double(in[2 * i]), double(in[2 * i + 1])};
            f.run(io);
            out[2 * i] = Out(io[0]);
            out[2 * i + 1] = Out(io[1]);
        }
        *this = f;
    }
    void set(double nb0, double nb1, double nb2, double a0, double na1, double na2)
    {
        b0 = nb0 / a0;
        b1 = nb1 / a0;
        b2 = nb2 / a0;
        a1 = na1 / a0;
        a2 = na2 / a0;
    }
    // RBJ cookbook peaking filter, width in octaves.
    void peaking(double rate, double freq, double octaves, double gainDb)
    {
        const double a = std::pow(10.0, gainDb / 40.0);
        const double w0 = 2 * std::numbers::pi * freq / rate;
        const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / std::sin(w0));
        set(1 + alpha * a, -2 * std::cos(w0), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w0), 1 - alpha / a);
    }
    void lowPass(double rate, double freq, double q)
    {
        const double w0 = 2 * std::numbers::pi * freq / rate;
        const double alpha = std::sin(w0) / (2 * q);
        const double c = std::cos(w0);
        set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // Band-pass with 0 dB at the centre.
    void bandPass(double rate, double freq, double q)
    {
        const double w0 = 2 * std::numbers::pi * freq / rate;
        const double alpha = std::sin(w0) / (2 * q);
        set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w0), 1 - alpha);
    }
};

} // namespace orva3::audio::effects
