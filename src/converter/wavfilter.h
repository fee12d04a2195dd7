#pragma once
// The PCM format converter between a decoder and an encoder: rate, sample size (8-bit unsigned
// or 16-bit signed) and channel count, through the media module's libswresample. It also owns
// the list of PCM formats the converter offers (the WAV writer's format list).
//
// One filter serves one conversion on one thread.

#include "audio/media_backend.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace orva3::converter {

// The PCM wave-format record.
struct TWaveFormat {
    int SampleRate = 44100;
    int BitsPerSample = 16;
    int Channels = 2;
    int blockAlign() const { return Channels * BitsPerSample / 8; }
    int avgBytesPerSec() const { return SampleRate * blockAlign(); }
    bool operator==(const TWaveFormat &) const = default;
};

class TORVA3WavFilter {
public:
    static constexpr int kSourceBufferSize = 51200;

    // Every rate of 8000 … 48000 Hz (outer), 8 and 16 bits, 1 and 2 channels (inner) that the
    // converter accepts, built once per process; empty without the media module.
    static const std::vector<TWaveFormat> &formatList();
    // Per format: rate, " Hz  ", bits, " bit ", channels, " Chan|".
    static QString formatListText();

    TORVA3WavFilter() = default;
    ~TORVA3WavFilter();
    TORVA3WavFilter(const TORVA3WavFilter &) = delete;
    TORVA3WavFilter &operator=(const TORVA3WavFilter &) = delete;

    // From a source format to the n-th listed format or to a given one. Returns the destination
    // size for a full source buffer, 0 when the conversion cannot be set up.
    int setup(int srcBits, int srcRate, int srcChannels, int formatIndex);
    int setup(int srcBits, int srcRate, int srcChannels, int dstBits, int dstRate, int dstChannels);

    // Converts a block (any length; a partial frame waits for the next block). `last` drains
    // what the resampler holds. The converted bytes replace `out`'s content; returns their
    // count, -1 on error.
    int convert(const void *block, int length, bool last, std::vector<uint8_t> &out);
    void close();

    bool isOpen() const { return m_open; }
    TWaveFormat source() const { return m_src; }
    TWaveFormat target() const { return m_dst; }
    // Source bytes taken so far.
    int64_t total() const { return m_total; }

private:
    bool convertFrames(const uint8_t *in, int frames, std::vector<uint8_t> &out);

    TWaveFormat m_src, m_dst;
    std::unique_ptr<audio::PcmResampler> m_resampler; // nullptr when source == target
    std::vector<uint8_t> m_carry;                     // a partial frame of the last block
    int64_t m_total = 0;
    bool m_open = false;
};

} // namespace orva3::converter
