/*
 * Maps 2048 FFT magnitudes onto 200 band values plus a level. ComputeVisData does the arithmetic,
 * and VisDataFromChannel feeds it from the audio engine.
 */
#include "player/vis/visdata.h"

#include "audio/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orva3 {

namespace {
constexpr int kMagnitudes = 2048;
} // namespace

int VisBandLastBin(int band)
{
    // Bands 0 … 2 end at their own bin; from band 3 the last bin is 6·band − 12. So band 3 covers
    // bins 3 … 6, band 4 covers 7 … 12, and band 199 ends at bin 1182.
    return band < 3 ? band : 6 * band - 12;
}

int VisBandFirstBin(int band)
{
    // Band 0 runs from 1 to 0 and so has no bins, which leaves its value 0.
    return band == 0 ? 1 : VisBandLastBin(band - 1) + 1;
}

TVisData ComputeVisData(const float *magnitudes, uint32_t level)
{
    TVisData data;
    for (int j = 0; j < TVisData::kBands; ++j) {
        float m = 0;
        for (int bin = VisBandFirstBin(j); bin <= VisBandLastBin(j) && bin < kMagnitudes; ++bin)
            if (magnitudes[bin] > m) // NaN never wins
                m = magnitudes[bin];
        const double v = std::nearbyint((0.15 * j + 1) * double(m) * 80);
        // An infinite magnitude must not overflow the 32-bit value.
        data.values[size_t(j)] = int32_t(std::min(v, double(std::numeric_limits<int32_t>::max())));
    }
    // Only the low 16 bits are kept.
    data.values[TVisData::kLevel] = int32_t(level & 0xFFFF);
    return data;
}

TVisData VisDataFromChannel(uint32_t channel)
{
    std::array<float, kMagnitudes> magnitudes{};
    audio::Engine &engine = audio::Engine::instance();
    // A failed fetch is zeroed, so the bands come out 0 while the level is still read.
    if (!engine.channelGetFFT4096(channel, magnitudes.data()))
        magnitudes.fill(0);
    return ComputeVisData(magnitudes.data(), engine.channelGetLevel(channel));
}

} // namespace orva3
