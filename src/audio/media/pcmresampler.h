#pragma once
// PCM conversion between rates, sample sizes and channel counts on libswresample.

#include "audio/media_backend.h"

#include <memory>

namespace orva3::audio {

std::unique_ptr<PcmResampler> createPcmResampler(const PcmFormat &from, const PcmFormat &to);

} // namespace orva3::audio
