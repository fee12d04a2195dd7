#pragma once
// 4096-point FFT magnitudes for visualisations (FFmpeg's av_tx real transform).

#include "audio/media_backend.h"

#include <mutex>

struct AVTXContext;

namespace orva3::audio {

class Spectrum final : public SpectrumAnalyzer {
public:
    Spectrum() = default;
    ~Spectrum() override;
    Spectrum(const Spectrum &) = delete;
    Spectrum &operator=(const Spectrum &) = delete;

    bool magnitudes(const float *stereo, float *out) override;

private:
    std::mutex m_mutex; // guards the transform and its buffers
    AVTXContext *m_tx = nullptr;
    void (*m_fn)(AVTXContext *, void *, void *, ptrdiff_t) = nullptr;
    alignas(64) float m_in[kSize]; // av_tx wants SIMD-aligned buffers
    alignas(64) float m_out[kSize + 2];
};

} // namespace orva3::audio
