#pragma once
// MPEG audio (Layers I-III): the first valid frame header, a Xing or VBRI header in it, the
// encoder that made the file, and the derived bit rate and duration. Owns the file's ID3 tags.

#include "player/tags/bytesource.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"

#include <cstdint>
#include <string>

namespace orva3::tags {

class TMPEGaudio {
public:
    struct VBRData {
        bool Found = false;
        std::string ID; // "Xing", "Info" (the Xing header of a constant-rate file) or "VBRI"
        uint32_t Frames = 0;
        uint32_t Bytes = 0;
        uint8_t Scale = 0;
        std::string VendorID;
        // "Info" only: the table bit rate of the frame after the header frame, which is the
        // stream's rate (the header frame itself may be written at a lower one).
        int StreamBitRate = 0;
    };

    struct FrameData {
        bool Found = false;
        int64_t Position = 0;
        int Size = 0;
        bool Xing = false; // six zero bytes follow the header
        uint8_t Data[4] = {};
        uint8_t VersionID = 1;
        uint8_t LayerID = 0;
        bool ProtectionBit = false; // true when a CRC is present
        uint8_t BitRateID = 0;
        uint8_t SampleRateID = 3;
        bool PaddingBit = false;
        bool PrivateBit = false;
        uint8_t ModeID = 4;
        uint8_t ModeExtensionID = 4;
        bool CopyrightBit = false;
        bool OriginalBit = false;
        uint8_t EmphasisID = 2;
    };

    TMPEGaudio() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);

    bool Valid() const;
    int BitRate() const;    // kbit/s
    int SampleRate() const; // Hz
    double Duration() const;
    std::string Version() const;
    std::string Layer() const;
    std::string ChannelMode() const;
    // 1 for mono, 2 for the three two-channel modes, 0 when no frame was found.
    int Channels() const;
    std::string Emphasis() const;
    int EncoderID() const;
    std::string Encoder() const;
    // Bit rate of the frame header's table (kbit/s).
    int TableBitRate() const;

    int64_t FileLength = 0;
    std::string VendorID;
    VBRData VBR;
    FrameData Frame;
    int64_t AudioStart = 0;
    int64_t AudioEnd = 0;
    TID3v1 ID3v1;
    TID3v2 ID3v2;

private:
    void searchFrame(const uint8_t *block, size_t size);
    int coefficient() const;
    int padding() const;
};

} // namespace orva3::tags
