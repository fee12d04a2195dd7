#include "audio/effects/modulateddelay.h"

namespace orva3::audio::effects {

ModulatedDelay::ModulatedDelay(std::span<const ParamRange> ranges, double maxDelayMs, double sweepMs)
    : ParamEffect(ranges), m_maxDelayMs(maxDelayMs), m_sweepMs(sweepMs)
{}

void ModulatedDelay::prepare()
{
    const size_t need = size_t((m_maxDelayMs + m_sweepMs) * rate() / 1000.0) + 4;
    size_t size = 1;
    while (size < need)
        size <<= 1;
    m_line.assign(2 * size, 0.0f);
    m_mask = size - 1;
}

void ModulatedDelay::clear()
{
    std::fill(m_line.begin(), m_line.end(), 0.0f);
    m_write = 0;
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

// Unipolar oscillator 0..1 at `phase` cycles.
double ModulatedDelay::lfo(double phase) const
{
    phase -= std::floor(phase);
    if (m_sine)
        return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase);
    return phase < 0.5 ? 2 * phase : 2 - 2 * phase;
}

void ModulatedDelay::process(float *frames, int count)
{
    if (m_line.empty())
        return;
    const size_t size = m_mask + 1;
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
        for (int i = at; i < at + n; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                // Linear interpolation between the two frames around the delay; at least one
                // frame back, since the current one is not written yet.
                const double back = std::max(1.0, delay[ch]);
                delay[ch] += slope[ch];
                const size_t whole = size_t(back);
                const float frac = float(back - double(whole));
                const float a = m_line[2 * ((m_write + size - whole) & m_mask) + size_t(ch)];
                const float b = m_line[2 * ((m_write + size - whole - 1) & m_mask) + size_t(ch)];
                const float wet = a + (b - a) * frac;
                const float x = frames[2 * i + ch];
                m_line[2 * m_write + size_t(ch)] = x + m_feedback * wet;
                frames[2 * i + ch] = m_dry * x + m_wet * wet;
            }
            m_write = (m_write + 1) & m_mask;
        }
        m_phase += n * m_phaseStep;
        m_phase -= std::floor(m_phase);
    }
}

} // namespace orva3::audio::effects
