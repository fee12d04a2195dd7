/*
 * Finds the first MPEG audio frame after any ID3v2 tag by scanning overlapping blocks for a header
 * confirmed by a second one a frame length later. It then reads a Xing, Info or VBRI header inside
 * that frame and looks for an encoder signature near the start or end of the audio. ReadFromSource
 * fills Frame, VBR, VendorID and the audio bounds. Every getter derives its result from those
 * fields, so the getters mean something only after a read.
 */
#include "player/tags/mpegaudio.h"

#include "player/tags/textconv.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace orva3::tags {

namespace {

constexpr size_t kBlockSize = 3458;
// A full block tests offsets 0 to 3458 - 1 - 1728 = 1729, which is 1730 offsets. kBlockStride also
// works out to 1730, so consecutive blocks test adjacent ranges with no gap and no repeat.
constexpr size_t kMinSearch = 1728;
// Blocks overlap so that every offset of the file is a candidate in some block.
constexpr int64_t kBlockStride = kBlockSize - 1 - kMinSearch + 1;

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer index 1..3 = III, II, I][bit-rate index].
constexpr int kBitRates[2][4][16] = {
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}}};

// Sample rates by version index (0 = 2.5, 1 = reserved, 2 = MPEG-2, 3 = MPEG-1).
constexpr int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// These tables are indexed by the raw two-bit codes. The FrameData defaults (VersionID 1, LayerID
// 0, ModeID 4, EmphasisID 2) select the unknown entries, so a frame that was never read shows as
// unknown.
constexpr const char *kVersionNames[4] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
constexpr const char *kLayerNames[4] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
constexpr const char *kModeNames[5] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
constexpr const char *kEmphasisNames[4] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};
constexpr const char *kEncoderNames[8] = {"Unknown", "Xing", "FhG",   "LAME",
                                          "Blade",   "GoGo", "Shine", "QDesign"};

enum { kVersion25 = 0, kVersion2 = 2, kVersion1 = 3 };
enum { kLayer3 = 1, kLayer2 = 2, kLayer1 = 3 };
enum { kStereo = 0, kDual = 2, kMono = 3 };

// Requires the 11 sync bits and rejects reserved or unusable codes: version 1, layer 0, bit-rate
// index 0 (free format, whose length cannot be computed) or 15, sample-rate index 3, and emphasis
// 2. It reads exactly four bytes.
bool isHeader(const uint8_t *h)
{
    return h[0] == 0xFF && h[1] > 0xDF && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 && h[2] < 0xF0 &&
           h[2] > 0x0F && ((h[2] >> 2) & 3) != 3 && (h[3] & 3) != 2;
}

TMPEGaudio::FrameData decode(const uint8_t *h)
{
    TMPEGaudio::FrameData f;
    std::memcpy(f.Data, h, 4);
    f.VersionID = (h[1] >> 3) & 3;
    f.LayerID = (h[1] >> 1) & 3;
    f.ProtectionBit = (h[1] & 1) == 0;
    f.BitRateID = h[2] >> 4;
    f.SampleRateID = (h[2] >> 2) & 3;
    f.PaddingBit = (h[2] >> 1) & 1;
    f.PrivateBit = h[2] & 1;
    f.ModeID = h[3] >> 6;
    f.ModeExtensionID = (h[3] >> 4) & 3;
    f.CopyrightBit = (h[3] >> 3) & 1;
    f.OriginalBit = (h[3] >> 2) & 1;
    f.EmphasisID = h[3] & 3;
    return f;
}

int tableBitRate(const TMPEGaudio::FrameData &f)
{
    return kBitRates[f.VersionID == kVersion1 ? 0 : 1][f.LayerID & 3][f.BitRateID & 15];
}

int sampleRate(const TMPEGaudio::FrameData &f)
{
    return kSampleRates[f.VersionID & 3][f.SampleRateID & 3];
}

// Bytes per frame for each kbit/s per Hz: samples per frame ÷ 8.
int coefficientOf(const TMPEGaudio::FrameData &f)
{
    if (f.LayerID == kLayer1)
        return 48;
    if (f.LayerID == kLayer3 && f.VersionID != kVersion1)
        return 72;
    return 144;
}

int frameLength(const TMPEGaudio::FrameData &f)
{
    const int64_t rate = sampleRate(f);
    if (rate == 0)
        return 0;
    const int64_t bits = int64_t(tableBitRate(f)) * 1000;
    if (f.LayerID == kLayer1)
        return static_cast<int>((12 * bits / rate + (f.PaddingBit ? 1 : 0)) * 4);
    return static_cast<int>(coefficientOf(f) * bits / rate + (f.PaddingBit ? 1 : 0));
}

// Scans the first `window` bytes of a block backwards for an encoder's signature.
std::string vendorIn(const uint8_t *block, size_t size, size_t window)
{
    // The scan starts no later than window - 8, so the eight bytes copied after a LAME match stay
    // inside the block. Because it scans downwards, the match nearest the window's end wins.
    window = std::min(window, size);
    for (size_t i = window >= 8 ? window - 8 + 1 : 0; i-- > 0;) {
        if (std::memcmp(block + i, "LAME", 4) == 0)
            return std::string(reinterpret_cast<const char *>(block + i), 8);
        if (std::memcmp(block + i, "GOGO", 4) == 0)
            return "GOGO";
    }
    return {};
}

} // namespace

void TMPEGaudio::ResetData()
{
    FileLength = 0;
    VendorID.clear();
    VBR = VBRData{};
    Frame = FrameData{};
    AudioStart = 0;
    AudioEnd = 0;
    ID3v1.ResetData();
    ID3v2.ResetData();
}

bool TMPEGaudio::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

// Takes only the first offset whose frame length is positive and whose next frame also starts with
// a valid header, and stops there whether or not a VBR header is found. Frame.Position is relative
// to the block, not the file.
void TMPEGaudio::searchFrame(const uint8_t *block, size_t size)
{
    if (size < 1)
        return;
    const size_t n = size - 1;
    if (n < kMinSearch)
        return;
    for (size_t offset = 0; offset <= n - kMinSearch; ++offset) {
        const uint8_t *h = block + offset;
        if (!isHeader(h))
            continue;
        const FrameData f = decode(h);
        const int length = frameLength(f);
        if (length <= 0 || offset + static_cast<size_t>(length) > n || offset + length + 4 > size ||
            !isHeader(block + offset + length))
            continue;
        Frame = f;
        Frame.Found = true;
        Frame.Position = static_cast<int64_t>(offset);
        Frame.Size = length;
        Frame.Xing = offset + 10 <= size && std::memcmp(h + 4, "\0\0\0\0\0\0", 6) == 0;

        const bool mono = f.ModeID == kMono;
        // Offset of the tag from the frame start: the 4 header bytes plus side information of 32
        // bytes (MPEG-1 stereo), 17 (MPEG-1 mono, MPEG-2/2.5 stereo) or 9 (MPEG-2/2.5 mono).
        size_t side = f.VersionID == kVersion1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
        auto at = [&](size_t pos, size_t want) { return offset + pos + want <= size; };
        // "Info" is the same header in a constant-rate file. Its frame may use a lower bit rate
        // than the stream, so only its counts give the right length and rate.
        const bool xing = at(side, 4) && std::memcmp(h + side, "Xing", 4) == 0;
        const bool info = at(side, 4) && std::memcmp(h + side, "Info", 4) == 0;
        if (xing || info) {
            VBR.Found = true;
            VBR.ID = xing ? "Xing" : "Info";
            if (info)
                VBR.StreamBitRate = tableBitRate(decode(block + offset + length));
            // Fields sit at fixed offsets from the tag, and each is read only if it lies inside
            // the block: frame count at 8, byte count at 12, scale byte at 119, 8-byte vendor at
            // 120. The flags word is not consulted.
            if (at(side, 16)) {
                VBR.Frames = readBE32(h + side + 8);
                VBR.Bytes = readBE32(h + side + 12);
            }
            if (at(side, 120))
                VBR.Scale = h[side + 119];
            if (at(side, 128))
                VBR.VendorID.assign(reinterpret_cast<const char *>(h + side + 120), 8);
        } else if (at(36, 18) && std::memcmp(h + 36, "VBRI", 4) == 0) {
            // The VBRI header always stands 32 bytes after the frame header.
            VBR.Found = true;
            VBR.ID = "VBRI";
            VBR.Scale = h[36 + 9];
            VBR.Bytes = readBE32(h + 36 + 10);
            VBR.Frames = readBE32(h + 36 + 14);
        }
        return;
    }
}

bool TMPEGaudio::ReadFromSource(const ByteSource &source)
{
    ResetData();
    // Every path after the source opens returns true. Valid() is what reports whether any audio
    // was found.
    if (!ID3v2.ReadFromSource(source) || !ID3v1.ReadFromSource(source)) {
        ResetData();
        return true;
    }
    FileLength = source.size();
    std::vector<uint8_t> block(kBlockSize);
    int64_t blockStart = ID3v2.Exists ? ID3v2.Size : 0;
    size_t got = source.readAt(blockStart, block.data(), kBlockSize);
    searchFrame(block.data(), got);
    // Here the vendor is sought only within five frame lengths of the first block's start, for
    // example 2090 bytes when frames are 418 bytes.
    if (Frame.Found)
        VendorID = vendorIn(block.data(), got, 5 * static_cast<size_t>(Frame.Size));
    while (!Frame.Found && got == kBlockSize) {
        blockStart += kBlockStride;
        got = source.readAt(blockStart, block.data(), kBlockSize);
        searchFrame(block.data(), got);
    }
    if (!Frame.Found) {
        ResetData();
        return true;
    }
    Frame.Position += blockStart;
    AudioStart = Frame.Position;
    AudioEnd = FileLength - ID3v1.TotalSize();
    if (VendorID.empty()) {
        // The fallback searches the last kBlockSize bytes before any 128-byte ID3v1 tag. The read
        // fits the buffer because tailEnd - tailStart is at most kBlockSize.
        const int64_t tailEnd = FileLength - (ID3v1.Exists ? 128 : 0);
        const int64_t tailStart = std::max<int64_t>(0, tailEnd - static_cast<int64_t>(kBlockSize));
        got = source.readAt(tailStart, block.data(), static_cast<size_t>(tailEnd - tailStart));
        VendorID = vendorIn(block.data(), got, 5 * static_cast<size_t>(Frame.Size));
    }
    return true;
}

int TMPEGaudio::coefficient() const
{
    return coefficientOf(Frame);
}

int TMPEGaudio::padding() const
{
    if (!Frame.PaddingBit)
        return 0;
    return Frame.LayerID == kLayer1 ? 4 : 1;
}

int TMPEGaudio::TableBitRate() const
{
    return tableBitRate(Frame);
}

int TMPEGaudio::SampleRate() const
{
    return sampleRate(Frame);
}

// Without an Info rate, the average frame size is turned back into a rate by inverting
// frameLength. For example, 4,180,000 bytes over 10,000 frames is 418 bytes per frame; less 1 for
// the first frame's padding bit gives 417, and 417 × 44100 / 144 / 1000 rounds to 128 kbit/s.
int TMPEGaudio::BitRate() const
{
    if (VBR.ID == "Info" && VBR.StreamBitRate > 0)
        return VBR.StreamBitRate;
    if (VBR.Found && VBR.Frames > 0) {
        const double perFrame = double(VBR.Bytes) / VBR.Frames - padding();
        return static_cast<int>(std::lround(perFrame * SampleRate() / coefficient() / 1000.0));
    }
    return TableBitRate();
}

// With a VBR frame count: frames × samples per frame / rate, e.g. 10,000 × 1152 / 44100 ≈ 261.2 s.
// Otherwise: audio bytes × 8 over the table rate, so 4,000,000 bytes at 128 kbit/s give 250 s.
double TMPEGaudio::Duration() const
{
    if (!Frame.Found)
        return 0;
    const int rate = SampleRate();
    if (VBR.Found && VBR.Frames > 0)
        return rate > 0 ? double(VBR.Frames) * coefficient() * 8 / rate : 0;
    const int bitRate = TableBitRate();
    return bitRate > 0 ? double(AudioEnd - AudioStart) / bitRate / 1000 * 8 : 0;
}

// 8 to 448 kbit/s is the span of the nonzero bit-rate table entries.
bool TMPEGaudio::Valid() const
{
    const int rate = BitRate();
    return Frame.Found && rate >= 8 && rate <= 448 && Duration() >= 0.1;
}

std::string TMPEGaudio::Version() const
{
    return kVersionNames[Frame.VersionID & 3];
}
std::string TMPEGaudio::Layer() const
{
    return kLayerNames[Frame.LayerID & 3];
}
std::string TMPEGaudio::ChannelMode() const
{
    return kModeNames[Frame.ModeID <= 4 ? Frame.ModeID : 4];
}
int TMPEGaudio::Channels() const
{
    if (!Frame.Found)
        return 0;
    return Frame.ModeID == kMono ? 1 : 2;
}
std::string TMPEGaudio::Emphasis() const
{
    return kEmphasisNames[Frame.EmphasisID & 3];
}

// Returns an index into kEncoderNames. With a VBR header, the first matching rule wins. Without
// one, each later test overrides the earlier ones, so a LAME vendor beats GOGO, which beats every
// guess made from header bits.
int TMPEGaudio::EncoderID() const
{
    if (!Frame.Found)
        return 0;
    if (VBR.Found) {
        if (startsWith(VendorID, "LAME") || startsWith(VBR.VendorID, "LAME"))
            return 3;
        if (VBR.ID == "VBRI")
            return 2;
        if (startsWith(VendorID, "GOGO") || startsWith(VendorID, "MPGE") ||
            startsWith(VBR.VendorID, "GOGO") || startsWith(VBR.VendorID, "MPGE"))
            return 5;
        if (VBR.ID == "Xing")
            return 1;
        return 0;
    }
    int id = Frame.OriginalBit && Frame.ProtectionBit ? 3 : 2;
    if (TableBitRate() <= 160 && Frame.ModeID == kStereo)
        id = 4;
    if (Frame.CopyrightBit && Frame.OriginalBit && !Frame.ProtectionBit)
        id = 1;
    if (Frame.Xing && Frame.OriginalBit)
        id = 1;
    if (Frame.LayerID == kLayer2)
        id = 7;
    if (Frame.ModeID == kDual && Frame.ProtectionBit)
        id = 6;
    if (startsWith(VendorID, "GOGO"))
        id = 5;
    if (startsWith(VendorID, "LAME"))
        id = 3;
    return id;
}

// The vendor found in the audio is preferred over the VBR header's. A version is appended only
// when vendor bytes 4 to 7 read digit, '.', digit, digit.
std::string TMPEGaudio::Encoder() const
{
    const int id = EncoderID();
    std::string name = kEncoderNames[id];
    if (id == 3) {
        const std::string &vendor = VendorID.empty() ? VBR.VendorID : VendorID;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (vendor.size() > 7 && digit(vendor[4]) && vendor[5] == '.' && digit(vendor[6]) && digit(vendor[7]))
            name += " " + vendor.substr(4, 4);
    }
    return name;
}

} // namespace orva3::tags
