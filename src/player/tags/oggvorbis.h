#pragma once
// Ogg Vorbis: the identification and comment headers, the last granule position, and the
// rewrite of the comment header.

#include "player/tags/bytesource.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orva3::tags {

class TOggVorbis {
public:
    // Comment texts are cut to this many bytes when read.
    static constexpr size_t kMaxCommentText = 250;

    struct TOggHeader {
        uint8_t Bytes[27] = {};      // "OggS", version, type, granule, serial, sequence, CRC, segments
        std::vector<uint8_t> Lacing; // the segment table
    };
    struct TFileInfo {
        TOggHeader FPage, SPage;
        uint8_t VorbisHeader[30] = {};
        std::string Vendor;
        // Every comment entry as stored (name, value), uncut, in file order.
        std::vector<std::pair<std::string, std::string>> Entries;
        int64_t SPagePos = 0;  // where the second page starts
        int64_t TagEndPos = 0; // where the comment packet ends in the file
    };

    TOggVorbis() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    double Duration() const;
    int BitRate() const;
    bool Valid() const;
    bool SaveTag(const std::string &fileName);
    bool ClearTag(const std::string &fileName);

    int64_t FileSize = 0;
    uint8_t ChannelModeID = 0;
    uint32_t SampleRate = 0;
    uint16_t BitRateNominal = 0;
    int64_t Samples = 0;
    int64_t ID3v2Size = 0;
    std::string Title, Artist, Album;
    uint16_t Track = 0;
    std::string Date, Genre, Comment, Vendor;
    TFileInfo FileInfo;
};

// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, no reflection, zero start).
uint32_t oggChecksum(const uint8_t *data, size_t size, uint32_t crc = 0);

} // namespace orva3::tags
