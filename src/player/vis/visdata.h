#pragma once
// The spectrum and level handed to own-kind visualisations every frame.

#include "player/vis/vismodule.h"

#include <cstdint>

namespace orva3 {

// The bins of band j of the 2048 FFT magnitudes: first … last (band 0 is empty).
int VisBandFirstBin(int band);
int VisBandLastBin(int band);

// Bands from 2048 FFT magnitudes (4096-sample FFT) and the engine's level value (left in the
// low 16 bits). Band j = round((0.15·j + 1) · m · 80), m the band's largest magnitude (at
// least 0), rounded to nearest with ties to even.
TVisData ComputeVisData(const float *magnitudes2048, uint32_t level);
// The same from what the channel last played; a channel without data gives zeros.
TVisData VisDataFromChannel(uint32_t channel);

} // namespace orva3
