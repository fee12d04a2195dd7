#pragma once
// Small hand-made tag and header blocks for the edge cases real tools never write.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orva3::test::tags {

inline std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string le32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(uint16_t v)
{
    return {char(v), char(v >> 8)};
}
inline std::string syncsafe(uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// A 128-byte ID3v1 tag; the comment field is given whole (30 bytes, zero-padded).
inline std::string id3v1Tag(const std::string &title, const std::string &artist, const std::string &album,
                            const std::string &year, std::string comment30, uint8_t genre)
{
    auto field = [](std::string s, size_t n) {
        s.resize(n, '\0');
        return s;
    };
    comment30.resize(30, '\0');
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + comment30 +
           std::string(1, char(genre));
}

// An ID3v2.3/2.4 frame with a plain 32-bit size (what version 2.3 means).
inline std::string frame34(const std::string &id, const std::string &body, const std::string &sizeBytes = {})
{
    return id + (sizeBytes.empty() ? be32(uint32_t(body.size())) : sizeBytes) + std::string(2, '\0') + body;
}
inline std::string frame2(const std::string &id, const std::string &body)
{
    const auto n = uint32_t(body.size());
    return id + std::string{char(n >> 16), char(n >> 8), char(n)} + body;
}

// An ID3v2 tag of the given version around frames, padded to `size` bytes in all when larger.
inline std::string id3v2Tag(uint8_t version, const std::string &frames, size_t size = 0)
{
    std::string body = frames;
    if (size > 10 + body.size())
        body.resize(size - 10, '\0');
    return std::string("ID3") + char(version) + '\0' + '\0' + syncsafe(uint32_t(body.size())) + body;
}

// MPEG-1 Layer III frames at 48 kHz: 384 bytes each at 128 kbit/s, 960 at 320 kbit/s.
inline std::string mpegFrames(int count, bool kbit320 = false)
{
    std::string frame(kbit320 ? 960 : 384, '\x55');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = kbit320 ? '\xE4' : '\x94';
    frame[3] = '\x64';
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

// A Windows ".cda" stub.
inline std::string cdaStub(uint16_t track, uint32_t startSector, uint32_t sectors)
{
    std::string s = "RIFF" + le32(36) + "CDDAfmt " + le32(24) + le16(1) + le16(track) + le32(0x12345678) +
                    le32(startSector) + le32(sectors) + le32(0) + le32(0);
    return s;
}

// A canonical 44-byte WAV header.
inline std::string wavHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes)
{
    return "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(rate) +
           le32(rate * channels * bits / 8) + le16(uint16_t(channels * bits / 8)) + le16(bits) + "data" +
           le32(dataBytes);
}

} // namespace orva3::test::tags
