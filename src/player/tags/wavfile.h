#pragma once
// Canonical RIFF WAVE files: the 44-byte header.

#include "player/tags/bytesource.h"

#include <cstdint>
#include <string>

namespace orva3::tags {

class TWAVfile {
public:
    TWAVfile() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    double Duration() const;

    bool Valid = false;
    uint8_t ChannelModeID = 0;
    uint16_t SampleRate = 0; // the low 16 bits of the stored rate
    uint8_t BitsPerSample = 0;
    int64_t FileSize = 0; // the RIFF size + 8
};

} // namespace orva3::tags
