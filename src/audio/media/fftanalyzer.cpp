#include "audio/media/fftanalyzer.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <array>
#include <cmath>

namespace orva3::audio {

Spectrum::~Spectrum()
{
    av_tx_uninit(&m_tx);
}

bool Spectrum::magnitudes(const float *stereo, float *out)
{
    std::lock_guard lock(m_mutex);
    if (!m_tx) {
        const float scale = 1.0f;
        av_tx_fn fn = nullptr;
        if (av_tx_init(&m_tx, &fn, AV_TX_FLOAT_RDFT, 0, kSize, &scale, 0) < 0)
            return false;
        m_fn = fn;
    }
    // The Hann window, worked out once: 4096 cosines a frame were most of what a playing
    // visualisation cost.
    static const std::array<float, kSize> window = [] {
        std::array<float, kSize> w;
        for (int i = 0; i < kSize; ++i)
            w[size_t(i)] = 0.5f - 0.5f * std::cos(2.0f * float(M_PI) * float(i) / float(kSize - 1));
        return w;
    }();
    for (int i = 0; i < kSize; ++i)
        m_in[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]) * window[size_t(i)];
    m_fn(m_tx, m_out, m_in, sizeof(float));
    // The Hann window halves the amplitude: 4/N brings a full-scale sine back to 1.
    const float norm = 4.0f / kSize;
    for (int k = 0; k < kSize / 2; ++k)
        out[k] = norm * std::hypot(m_out[2 * k], m_out[2 * k + 1]);
    return true;
}

} // namespace orva3::audio
