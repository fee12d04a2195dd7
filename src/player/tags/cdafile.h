#pragma once
// Windows ".cda" CD-track stubs: the 44-byte RIFF "CDDA" file a CD drive shows per track.

#include "player/tags/bytesource.h"

#include <cstdint>
#include <string>

namespace orva3::tags {

class TCDAFile {
public:
    TCDAFile() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);

    bool Valid = false;
    std::string Title, Artist, Album; // a stub holds no texts: always empty
    double Duration = 0;              // seconds
    double Position = 0;              // seconds from the start of the disc
    uint16_t TrackNumber = 0;
    int64_t FileSize = 0;
    uint8_t TrackData[44] = {};
};

} // namespace orva3::tags
