#include "audio/effects/modulateddelay.h"

namespace orva3::audio::effects {

ModulatedDelay::ModulatedDelay(std::span<const ParamRange> ranges, double maxDelayMs, double sweepMs)
    : ParamEffect(ranges), m_maxDelayMs(maxDelayMs), m_sweepMs(sweepMs)
{}

void ModulatedDelay::prepare()
{
    m_line.allocate(m_maxDelayMs + m_sweepMs, rate());
}

void ModulatedDelay::clear()
{
    m_line.clear();
    m_phase = 0;
}

void ModulatedDelay::update()
{
    m_wet = param(0) / 100.0f;
    m_dry = 1.0f - m_wet;
    m_feedback = param(2) / 100.0f;
    m_phaseStep = param(3) / rate();
    m_sine = param(4) >= 1;
    m_baseDelay = param(5) * rate() / 1000.0;
    m_swing = param(1) / 100.0 * m_sweepMs * rate() / 1000.0;
    // Phase 0..4: the right oscillator lags the left by -180, -90, 0, 90, 180 degrees.
    m_stereoOffset = (param(6) - 2) / 4.0;
}

namespace {

// cos(2 pi t) for t in [0, 1), without libm: its vector-encoded cos costs a state transition per
// call when other code has left the upper vector registers dirty (seen as a 3x slower chorus).
// Folded to [0, 1/4] turn, then the Taylor series to x^16: error below 1e-12.
double cosTurns(double t)
{
    double v = t > 0.5 ? 1 - t : t; // cos is even: [0, 1/2]
    const bool flip = v > 0.25;     // cos(pi - x) = -cos(x)
    if (flip)
        v = 0.5 - v;
    // 1 / (k (k - 1)) for k = 16, 14, ..., 2: the nested form 1 - x^2/2 (1 - x^2/12 (1 - ...)).
    static constexpr auto kInv = [] {
        std::array<double, 8> inv{};
        for (int i = 0; i < 8; ++i)
            inv[size_t(i)] = 1.0 / double((16 - 2 * i) * (15 - 2 * i));
        return inv;
    }();
    const double x = 2 * std::numbers::pi * v, x2 = x * x;
    double c = 1;
    for (const double inv : kInv)
        c = 1 - x2 * inv * c;
    return flip ? -c : c;
}

double floorOf(double x)
{
    const double t = double(int64_t(x)); // truncates towards zero
    return t > x ? t - 1 : t;
}

} // namespace

// Unipolar oscillator 0..1 at `phase` cycles.
double ModulatedDelay::lfo(double phase) const
{
    phase -= floorOf(phase);
    if (m_sine)
        return 0.5 - 0.5 * cosTurns(phase);
    return phase < 0.5 ? 2 * phase : 2 - 2 * phase;
}

void ModulatedDelay::process(float *frames, int count)
{
    if (m_line.empty())
        return;
    // Locals for the block: stores into `frames` could otherwise alias the float members. The
    // positions wrap as 32-bit unsigned values under the mask (the line is far shorter).
    float *const line = m_line.samples.data();
    const uint32_t mask = uint32_t(m_line.mask);
    uint32_t write = uint32_t(m_line.write);
    const float feedback = m_feedback, dry = m_dry, wetGain = m_wet;
    // Linear interpolation between the two frames around the delay; at least one frame back,
    // since the current one is not written yet. The delay stays far below 2^31 frames, so a
    // 32-bit conversion (one instruction, unlike a 64-bit unsigned one) truncates it.
    const auto tap = [&](double back, int ch) {
        const int whole = int(back);
        const float frac = float(back - double(whole));
        const float a = line[2 * ((write - uint32_t(whole)) & mask) + uint32_t(ch)];
        const float b = line[2 * ((write - uint32_t(whole) - 1) & mask) + uint32_t(ch)];
        return a + (b - a) * frac;
    };
    // The oscillator (at most 10 Hz) is evaluated every kStep frames and followed linearly in
    // between: the trigonometry per sample cost more than the delay line itself.
    constexpr int kStep = 32;
    for (int at = 0; at < count; at += kStep) {
        const int n = std::min(kStep, count - at);
        double delay[2], slope[2];
        for (int ch = 0; ch < 2; ++ch) {
            const double offset = ch ? m_stereoOffset : 0.0;
            delay[ch] = m_baseDelay + m_swing * lfo(m_phase + offset);
            const double next = m_baseDelay + m_swing * lfo(m_phase + n * m_phaseStep + offset);
            slope[ch] = (next - delay[ch]) / n;
        }
        double delayL = delay[0], delayR = delay[1];
        for (float *f = frames + 2 * at, *end = f + 2 * n; f != end; f += 2) {
            const float wetL = tap(std::max(1.0, delayL), 0), wetR = tap(std::max(1.0, delayR), 1);
            delayL += slope[0];
            delayR += slope[1];
            const float xL = f[0], xR = f[1];
            line[2 * write] = xL + feedback * wetL;
            line[2 * write + 1] = xR + feedback * wetR;
            f[0] = dry * xL + wetGain * wetL;
            f[1] = dry * xR + wetGain * wetR;
            write = (write + 1) & mask;
        }
        m_phase += n * m_phaseStep;
        m_phase -= floorOf(m_phase);
    }
    m_line.write = write;
}

} // namespace orva3::audio::effects
