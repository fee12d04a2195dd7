#include "player/tags/wavfile.h"

#include "player/tags/id3v2.h"
#include "player/tags/textconv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orva3::tags {

namespace {

constexpr int kMaxChunks = 4096; // a walk this long is a damaged file, not a real one

bool isChunkId(const uint8_t *id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

// A text chunk longer than this is damage, not a title.
constexpr int64_t kMaxInfoText = 64 * 1024;
// An ID3v2 tag in its chunk: a larger one is mostly pictures, which we do not read.
constexpr int64_t kMaxID3Chunk = 16 << 20;

// A range of another source, read as a whole source of its own.
class SliceSource final : public ByteSource {
public:
    SliceSource(const ByteSource &inner, int64_t offset, int64_t size)
        : inner_(inner), offset_(offset), size_(size)
    {}
    int64_t size() const override { return size_; }
    size_t readAt(int64_t offset, void *buffer, size_t n) const override
    {
        if (offset < 0 || offset >= size_)
            return 0;
        n = size_t(std::min<int64_t>(int64_t(n), size_ - offset));
        return inner_.readAt(offset_ + offset, buffer, n);
    }

private:
    const ByteSource &inner_;
    int64_t offset_, size_;
};

// INFO texts end at their first zero; writers store UTF-8 or the legacy code page.
std::string infoText(const std::vector<uint8_t> &bytes)
{
    if (bytes.empty())
        return {}; // an empty entry: no buffer to look at
    const auto *p = reinterpret_cast<const char *>(bytes.data());
    const size_t n = strnlen(p, bytes.size());
    return trim(legacyToUtf8(std::string_view(p, n)));
}

} // namespace

void TWAVfile::readInfoList(const ByteSource &source, int64_t body, int64_t size)
{
    uint8_t kind[4];
    if (size < 4 || !source.readExact(body, kind, 4) || std::memcmp(kind, "INFO", 4) != 0)
        return;
    const int64_t end = std::min(body + size, source.size());
    int64_t pos = body + 4;
    for (int n = 0; n < kMaxChunks && pos + 8 <= end; ++n) {
        uint8_t head[8];
        if (!source.readExact(pos, head, sizeof head) || !isChunkId(head))
            break;
        const int64_t length = readLE32(head + 4);
        if (pos + 8 + length > end)
            break; // an entry longer than its list is damage
        static const std::pair<const char *, std::string TWAVfile::*> fields[] = {
            {"INAM", &TWAVfile::Title}, {"IART", &TWAVfile::Artist}, {"IPRD", &TWAVfile::Album},
            {"ICRD", &TWAVfile::Year},  {"IGNR", &TWAVfile::Genre},  {"ICMT", &TWAVfile::Comment},
            {"ITRK", &TWAVfile::Track}, {"IPRT", &TWAVfile::Track}};
        for (const auto &[id, field] : fields)
            if (std::memcmp(head, id, 4) == 0 && (this->*field).empty()) {
                const std::string value =
                    infoText(source.readBlock(pos + 8, size_t(std::min(length, kMaxInfoText))));
                HasInfo = HasInfo || !value.empty();
                this->*field = value;
            }
        pos += 8 + length + (length & 1);
    }
}

void TWAVfile::readID3Chunk(const ByteSource &source, int64_t body, int64_t size)
{
    size = std::min(size, source.size() - body);
    if (size < 10 || size > kMaxID3Chunk)
        return;
    TID3v2 tag;
    tag.ReadFromSource(SliceSource(source, body, size));
    if (!tag.Exists)
        return;
    HasID3 = true;
    const std::pair<const std::string *, std::string *> fields[] = {
        {&tag.Title, &Title}, {&tag.Artist, &Artist},   {&tag.Album, &Album},      {&tag.Year, &Year},
        {&tag.Genre, &Genre}, {&tag.Comment, &Comment}, {&tag.TrackString, &Track}};
    for (const auto &[from, to] : fields)
        if (!from->empty())
            *to = *from;
}

void TWAVfile::ResetData()
{
    Valid = false;
    ChannelModeID = 0;
    SampleRate = 0;
    BitsPerSample = 0;
    FileSize = 0;
    FormatTag = 0;
    Extensible = false;
    ByteRate = 0;
    BlockAlign = 0;
    DataOffset = 0;
    DataSize = 0;
    FactSamples = -1;
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Genre.clear();
    Comment.clear();
    Track.clear();
    HasInfo = false;
    HasID3 = false;
}

bool TWAVfile::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

bool TWAVfile::ReadFromSource(const ByteSource &source)
{
    ResetData();
    const int64_t fileSize = source.size();
    uint8_t riff[12];
    // Anything shorter than the smallest header is not read at all.
    if (fileSize < 44 || !source.readExact(0, riff, sizeof riff))
        return false;
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    if ((std::memcmp(riff, "RIFF", 4) != 0 && !rf64) || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return true;

    bool haveFormat = false;
    int64_t rf64DataSize = -1;
    int64_t pos = 12;
    for (int n = 0; n < kMaxChunks && pos + 8 <= fileSize; ++n) {
        uint8_t head[8];
        if (!source.readExact(pos, head, sizeof head) || !isChunkId(head))
            break;
        const int64_t size = readLE32(head + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0 && !haveFormat) {
            uint8_t fmt[40] = {};
            const size_t want = size_t(std::min<int64_t>(size, sizeof fmt));
            if (size < 16 || !source.readExact(body, fmt, want))
                break;
            FormatTag = readLE16(fmt);
            ChannelModeID = readLE16(fmt + 2);
            SampleRate = readLE32(fmt + 4);
            ByteRate = readLE32(fmt + 8);
            BlockAlign = readLE16(fmt + 12);
            BitsPerSample = readLE16(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format tag is the first two bytes of the
            // sub-format GUID (the rest is the fixed KSDATAFORMAT suffix).
            if (FormatTag == kFormatExtensible && want >= 40 && readLE16(fmt + 16) >= 22) {
                Extensible = true;
                FormatTag = readLE16(fmt + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(head, "ds64", 4) == 0 && rf64 && size >= 16) {
            uint8_t ds64[16];
            if (source.readExact(body, ds64, sizeof ds64))
                rf64DataSize = int64_t(std::min<uint64_t>(readLE64(ds64 + 8), uint64_t(INT64_MAX)));
        } else if (std::memcmp(head, "fact", 4) == 0 && size >= 4) {
            uint8_t fact[4];
            if (source.readExact(body, fact, sizeof fact))
                FactSamples = readLE32(fact);
        } else if (std::memcmp(head, "data", 4) == 0 && DataOffset == 0) {
            int64_t declared = size;
            if (rf64 && size == 0xFFFFFFFF && rf64DataSize >= 0)
                declared = rf64DataSize;
            DataOffset = body;
            // A file cut short (or written to a pipe, size 0 or ~0) holds only what is there.
            DataSize = std::min(declared, fileSize - body);
            if (declared == 0 && haveFormat)
                break; // a writer that never came back to the size: samples follow, not chunks
        } else if (std::memcmp(head, "LIST", 4) == 0) {
            readInfoList(source, body, size);
        } else if ((std::memcmp(head, "id3 ", 4) == 0 || std::memcmp(head, "ID3 ", 4) == 0) && !HasID3) {
            readID3Chunk(source, body, size);
        }
        int64_t next = body + size + (size & 1);
        // Some writers leave out the pad byte after an odd-sized chunk.
        if ((size & 1) && next + 8 <= fileSize) {
            uint8_t padded[4], unpadded[4];
            if (source.readExact(next, padded, 4) && !isChunkId(padded) &&
                source.readExact(next - 1, unpadded, 4) && isChunkId(unpadded))
                --next;
        }
        pos = next;
    }

    Valid = haveFormat && ChannelModeID > 0 && SampleRate > 0;
    FileSize = fileSize;
    if (!Valid) {
        const int64_t size = FileSize;
        ResetData();
        FileSize = size;
    }
    return true;
}

bool TWAVfile::isPcmLike() const
{
    // PCM, IEEE float, A-law and mu-law: every sample frame takes the same bytes.
    return (FormatTag == kFormatPcm || FormatTag == kFormatFloat || FormatTag == 6 || FormatTag == 7) &&
           BitsPerSample > 0;
}

double TWAVfile::Duration() const
{
    if (!Valid || DataSize <= 0)
        return 0;
    if (isPcmLike()) {
        const int64_t frameBytes =
            BlockAlign > 0 ? BlockAlign : int64_t(ChannelModeID) * ((BitsPerSample + 7) / 8);
        return double(DataSize / frameBytes) / SampleRate;
    }
    if (FactSamples > 0)
        return double(FactSamples) / SampleRate;
    return ByteRate > 0 ? double(DataSize) / ByteRate : 0;
}

int TWAVfile::BitRate() const
{
    if (!Valid)
        return 0;
    if (isPcmLike())
        return int(std::llround(double(SampleRate) * ChannelModeID * BitsPerSample / 1000.0));
    return int(std::llround(double(ByteRate) * 8 / 1000.0));
}

} // namespace orva3::tags
