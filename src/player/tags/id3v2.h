#pragma once
// ID3v2 tags at the start of a file: read from versions 2.2 to 2.4, written as version 2.3.

#include "player/tags/bytesource.h"

#include <array>
#include <cstdint>
#include <string>

namespace orva3::tags {

class TID3v2 {
public:
    static constexpr size_t kFrameCount = 17;
    // Up to this many bytes of each frame body are kept.
    static constexpr size_t kFrameKeep = 500;

    struct TTagInfo {
        uint8_t Header[10] = {};
        int64_t FileSize = 0;
        std::array<std::string, kFrameCount> Frame; // raw bodies, zero-padded to kFrameKeep
        bool NeedRewrite = false;
        int64_t PaddingSize = 0;
    };

    TID3v2() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    bool SaveToFile(const std::string &fileName);
    // The same, with the file's end from endFrom on replaced by endBytes in the one rewrite (an
    // ID3v1 tag saved with this one, so no kill leaves one new and the other old).
    bool SaveToFile(const std::string &fileName, int64_t endFrom, const std::string &endBytes);
    bool RemoveFromFile(const std::string &fileName);

    void SetTitle(const std::string &text);
    void SetArtist(const std::string &text);
    void SetAlbum(const std::string &text);
    void SetYear(const std::string &text);
    void SetGenre(const std::string &text);
    void SetComment(const std::string &text);

    // The whole tag size (header, frames, padding, footer) of the tag a source starts with;
    // 0 when there is none or it does not fit in the source.
    static int64_t TagSizeOf(const ByteSource &source);

    bool Exists = false;
    uint8_t VersionID = 0;
    int64_t Size = 0;
    std::string Title, Artist, Album;
    uint16_t Track = 0;
    std::string TrackString;
    std::string Year, Genre, Comment, Composer, Encoder, Copyright, Language, Link;
    std::string SizeText;
    TTagInfo TagInfo;

private:
    void readFrames(const ByteSource &source);
    void fillFields();
};

} // namespace orva3::tags
