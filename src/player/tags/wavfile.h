#pragma once
// RIFF WAVE files: the format chunk and the data chunk, found by walking the chunk list
// (writers put LIST, fact, bext or JUNK chunks before the data), and the texts of a LIST/INFO
// chunk or an embedded ID3v2 tag ("id3 " chunk) wherever they are.

#include "player/tags/bytesource.h"

#include <cstdint>
#include <string>

namespace orva3::tags {

class TWAVfile {
public:
    static constexpr uint16_t kFormatPcm = 1;
    static constexpr uint16_t kFormatFloat = 3;
    static constexpr uint16_t kFormatExtensible = 0xFFFE;

    TWAVfile() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    double Duration() const;
    // kbit/s of the stored stream, rounded: 1411 for CD-quality sound.
    int BitRate() const;

    bool Valid = false;
    uint16_t ChannelModeID = 0; // channels
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;
    int64_t FileSize = 0;    // bytes on disk
    uint16_t FormatTag = 0;  // an extensible file's sub-format, not 0xFFFE
    bool Extensible = false; // the format chunk was WAVE_FORMAT_EXTENSIBLE
    uint32_t ByteRate = 0;   // as stored in the format chunk
    uint16_t BlockAlign = 0;
    int64_t DataOffset = 0;   // start of the samples; 0 when there is no data chunk
    int64_t DataSize = 0;     // the data chunk's size, cut to what the file holds
    int64_t FactSamples = -1; // sample frames from a "fact" chunk; -1 when there is none

    // UTF-8; an ID3v2 chunk's value wins over the INFO one of the same field.
    std::string Title, Artist, Album, Year, Genre, Comment, Track;
    bool HasInfo = false; // a LIST/INFO chunk with at least one text
    bool HasID3 = false;  // an "id3 " chunk holding an ID3v2 tag

private:
    bool isPcmLike() const;
    void readInfoList(const ByteSource &source, int64_t body, int64_t size);
    void readID3Chunk(const ByteSource &source, int64_t body, int64_t size);
};

} // namespace orva3::tags
