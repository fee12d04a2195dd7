#pragma once
// 4096-point FFT magnitudes for visualisations (FFmpeg's av_tx real transform).

#include <mutex>

struct AVTXContext;

namespace orva3::audio {

class Spectrum {
public:
    static constexpr int kSize = 4096;
    Spectrum() = default;
    ~Spectrum();
    Spectrum(const Spectrum &) = delete;
    Spectrum &operator=(const Spectrum &) = delete;

    // stereo: kSize interleaved frames, mixed to mono and Hann-windowed. out: kSize / 2 bins,
    // scaled so that a full-scale sine gives about 1.0 in its bin.
    bool magnitudes(const float *stereo, float *out);

private:
    std::mutex m_mutex; // guards the transform and its buffers
    AVTXContext *m_tx = nullptr;
    void (*m_fn)(AVTXContext *, void *, void *, ptrdiff_t) = nullptr;
    alignas(64) float m_in[kSize]; // av_tx wants SIMD-aligned buffers
    alignas(64) float m_out[kSize + 2];
};

} // namespace orva3::audio
