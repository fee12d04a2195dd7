/*
 * Reads the tags and stream properties of an ASF (Windows Media) file from its header object, and
 * rewrites that header with new tag texts. ReadFromSource checks the 30-byte header head, reads
 * the header (capped at 64 MiB), and walks its objects with a bounded Cursor, filling FileData and
 * TagData; it then derives Duration, BitRate and IsVBR from them. SaveTag needs a strict, fully
 * readable header: it rebuilds the content description object, keeps the extended-content entries
 * it does not own and appends its own, and patches the file size in the file properties object. It
 * then writes the new header before the untouched bytes that follow the old one, and rereads the
 * file.
 */
#include "player/tags/wmafile.h"

#include "player/tags/filereplace.h"
#include "player/tags/textconv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orva3::tags {

namespace {

using Guid = std::array<uint8_t, 16>;

// GUIDs in their on-disk byte order.
constexpr Guid guid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    // The first three fields are stored little-endian and the last eight bytes most significant
    // first, so a=0x75B22630 gives the bytes 30 26 B2 75.
    Guid g{};
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<uint8_t>(a >> (8 * i));
    g[4] = static_cast<uint8_t>(b), g[5] = static_cast<uint8_t>(b >> 8);
    g[6] = static_cast<uint8_t>(c), g[7] = static_cast<uint8_t>(c >> 8);
    for (int i = 0; i < 8; ++i)
        g[8 + i] = static_cast<uint8_t>(d >> (56 - 8 * i));
    return g;
}

constexpr Guid kHeader = guid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr Guid kFileProperties = guid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
constexpr Guid kStreamProperties = guid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull);
constexpr Guid kAudioMedia = guid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull);
constexpr Guid kContentDescription = guid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr Guid kExtendedContent = guid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);
constexpr Guid kCodecList = guid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6ull);

constexpr size_t kMaxHeader = 64u << 20; // larger headers are not read
constexpr size_t kMaxText = 4096;        // characters kept of a content-description text

// Indexed by Field: TagData[slot] and FieldName both rely on this order matching the enum, and
// reading compares entry names without regard to case.
constexpr const char *kNames[TWMAFile::kFieldCount] = {
    "WM/TITLE",     "WM/AUTHOR",      "WM/ALBUMTITLE", "WM/TRACK",      "WM/YEAR",
    "WM/GENRE",     "WM/DESCRIPTION", "WMFSDKVERSION", "WM/GENREID",    "WM/PROMOTIONURL",
    "WM/COPYRIGHT", "WM/RATING",      "WM/ENCODER",    "WM/STREAMTYPE", "WM/LYRICS"};

// Extended-content entries this writer owns: they are dropped and written anew. Some writers
// repeat the content-description texts as plain entries; those copies would go stale.
constexpr const char *kRewritten[] = {
    "WM/ALBUMTITLE", "WM/YEAR", "WM/PROMOTIONURL", "WM/GENREID", "WM/GENRE",    "WM/TRACK", "WM/TRACKNUMBER",
    "WM/LYRICS",     "TITLE",   "AUTHOR",          "COPYRIGHT",  "DESCRIPTION", "RATING"};

bool isGuid(const uint8_t *p, const Guid &g)
{
    return std::memcmp(p, g.data(), 16) == 0;
}

// Each UTF-16 unit is two bytes, so maxChars 4096 keeps at most 8192 bytes; the conversion also
// stops at the first zero unit.
std::string wideText(const uint8_t *p, size_t bytes, size_t maxChars = SIZE_MAX)
{
    if (maxChars != SIZE_MAX)
        bytes = std::min(bytes, maxChars * 2);
    return utf16ToUtf8(p, bytes, false);
}

// A bounded cursor over one object.
struct Cursor {
    // Start of the object; size is its byte count, at the read offset, and ok turns false for good
    // after the first read past the end.
    const uint8_t *p;
    size_t size;
    size_t at = 0;
    bool ok = true;

    // size - min(at, size) cannot wrap even after at is set past the end directly, as the property
    // readers do with c.at = 100. A failed read returns 0 or nullptr, so callers check ok once
    // after a run of reads.
    bool need(size_t n)
    {
        ok = ok && n <= size - std::min(at, size);
        return ok;
    }
    uint16_t u16()
    {
        if (!need(2))
            return 0;
        at += 2;
        return readLE16(p + at - 2);
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        at += 4;
        return readLE32(p + at - 4);
    }
    const uint8_t *bytes(size_t n)
    {
        if (!need(n))
            return nullptr;
        at += n;
        return p + at - n;
    }
};

std::string wideZ(const std::string &utf8)
{
    return utf8ToUtf16le(utf8) + std::string(2, '\0');
}

// Cuts UTF-16 text so its length (with the zero unit) fits a 16-bit byte count.
std::string wideZFitting(const std::string &utf8)
{
    // 65532 is even, so no unit is split, and with the two-byte terminator the result is 65534,
    // which fits a 16-bit length.
    std::string w = utf8ToUtf16le(utf8);
    if (w.size() > 65532)
        w.resize(65532);
    return w + std::string(2, '\0');
}

void putGuid(std::string &out, const Guid &g)
{
    out.append(reinterpret_cast<const char *>(g.data()), 16);
}

} // namespace

const char *TWMAFile::FieldName(Field field)
{
    // An out-of-range field gives an empty name rather than reading past kNames.
    return field < kFieldCount ? kNames[field] : "";
}

void TWMAFile::ResetData()
{
    Valid = false;
    FileSize = 0;
    HeaderSize = 0;
    MaxBitRate = 0;
    ChannelModeID = 0;
    SampleRate = 0;
    Duration = 0;
    BitRate = 0;
    IsVBR = false;
    FileData = TFileData{};
    for (std::string &text : TagData)
        text.clear();
}

bool TWMAFile::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

bool TWMAFile::ReadFromSource(const ByteSource &source)
{
    ResetData();
    uint8_t head[30];
    // A file under 30 bytes gives false; a readable file without the header GUID gives true with
    // Valid still false.
    if (!source.readExact(0, head, sizeof head))
        return false;
    if (!isGuid(head, kHeader))
        return true; // readable, but not a Windows Media file
    // The head holds the GUID, the 64-bit header size at 16, the object count at 24 and two
    // further bytes at 28 that SaveTag copies unchanged.
    const uint64_t declared = readLE64(head + 16);
    FileData.ObjectCount = readLE32(head + 24);
    const size_t headerBytes =
        static_cast<size_t>(std::min<uint64_t>({declared, static_cast<uint64_t>(source.size()), kMaxHeader}));
    const std::vector<uint8_t> header = source.readBlock(0, headerBytes);
    FileData.HeaderSize = static_cast<int64_t>(std::min<uint64_t>(declared, INT64_MAX));

    size_t pos = 30;
    for (uint32_t i = 0; i < FileData.ObjectCount && pos + 24 <= header.size(); ++i) {
        const uint8_t *object = header.data() + pos;
        const uint64_t objectSize = readLE64(object + 16);
        // An object running past the bytes read ends the walk; values taken from earlier objects
        // stay.
        if (objectSize < 24 || objectSize > header.size() - pos)
            break;
        Cursor c{object, static_cast<size_t>(objectSize), 24};
        if (isGuid(object, kFileProperties)) {
            // Fixed offsets: file size at 40, play duration, send duration and preroll at 64, 72
            // and 80, flags at 88, maximum bit rate at 100. If any of them lies past the object,
            // none is applied.
            c.at = 40;
            const uint8_t *size = c.bytes(8);
            c.at = 64;
            const uint8_t *durations = c.bytes(8 * 3);
            c.at = 88;
            const uint32_t flags = c.u32();
            c.at = 100;
            const uint32_t maxBitRate = c.u32();
            if (c.ok) {
                FileData.FileSize = readLE32(size);
                // A broadcast file (flag bit 0) leaves its durations unset.
                const uint64_t play = (flags & 1) ? 0 : readLE64(durations);
                const uint64_t preroll = readLE64(durations + 16);
                // Play time counts 100-ns units and preroll milliseconds: play 2,000,000,000 with
                // preroll 3000 gives 200 - 3 = 197 seconds.
                FileData.PlayDuration = std::max(0.0, double(play) / 10000000.0 - double(preroll) / 1000.0);
                FileData.MaxBitRate = maxBitRate;
            }
        } else if (isGuid(object, kStreamProperties)) {
            // The stream type GUID follows the object head, and the audio format starts at 78,
            // with channels at +2, sample rate at +4 and byte rate at +8.
            const uint8_t *type = c.bytes(16);
            c.at = 78;
            const uint8_t *format = c.bytes(12);
            if (c.ok && isGuid(type, kAudioMedia)) {
                FileData.Channels = readLE16(format + 2);
                FileData.SampleRate = readLE32(format + 4);
                FileData.ByteRate = readLE32(format + 8);
            }
        } else if (isGuid(object, kContentDescription)) {
            // Five 16-bit byte lengths come first, then the texts in the order of slots; a length
            // past the object clears ok and keeps the texts read before it.
            uint16_t lengths[5];
            for (uint16_t &len : lengths)
                len = c.u16();
            const Field slots[5] = {fTitle, fArtist, fCopyright, fComment, fRating};
            for (int k = 0; k < 5 && c.ok; ++k)
                if (const uint8_t *text = c.bytes(lengths[k]))
                    TagData[slots[k]] = wideText(text, lengths[k], kMaxText);
        } else if (isGuid(object, kExtendedContent)) {
            // Each entry holds a name length, name, type, value length and value. Type 0 is UTF-16
            // text and type 3 a 32-bit number kept as decimal; other types are skipped after the
            // cursor has moved past them. A later entry with the same name overwrites an earlier
            // one.
            const uint16_t count = c.u16();
            for (uint16_t k = 0; k < count && c.ok; ++k) {
                const uint16_t nameLength = c.u16();
                const uint8_t *name = c.bytes(nameLength);
                const uint16_t type = c.u16();
                const uint16_t valueLength = c.u16();
                const uint8_t *value = c.bytes(valueLength);
                if (!c.ok)
                    break;
                std::string text;
                if (type == 0)
                    text = wideText(value, valueLength);
                else if (type == 3 && valueLength >= 4)
                    text = std::to_string(readLE32(value));
                else
                    continue;
                const std::string entryName = wideText(name, nameLength);
                for (int slot = 0; slot < kFieldCount; ++slot)
                    if (equalsNoCase(entryName, kNames[slot]))
                        TagData[static_cast<size_t>(slot)] = text;
            }
        } else if (isGuid(object, kCodecList)) {
            // The entry count is at 40. Only the first two codecs are read: the first name goes to
            // fEncoder, the second to fStreamType. Name and description lengths count characters,
            // and the info length counts bytes.
            c.at = 40;
            const uint32_t count = c.u32();
            for (uint32_t k = 0; k < count && k < 2 && c.ok; ++k) {
                c.u16(); // codec type
                const size_t nameChars = c.u16();
                const uint8_t *name = c.bytes(nameChars * 2);
                const size_t descriptionChars = c.u16();
                c.bytes(descriptionChars * 2);
                const size_t infoBytes = c.u16();
                c.bytes(infoBytes);
                if (name)
                    TagData[k == 0 ? fEncoder : fStreamType] = wideText(name, nameChars * 2);
            }
        }
        pos += static_cast<size_t>(objectSize);
    }

    Valid = true;
    ChannelModeID = FileData.Channels;
    SampleRate = FileData.SampleRate;
    FileSize = FileData.FileSize;
    HeaderSize = FileData.HeaderSize;
    MaxBitRate = FileData.MaxBitRate;
    // A byte rate of 16000 gives 16000 * 8 / 1000 = 128 kbit/s.
    BitRate = static_cast<int>(int64_t(FileData.ByteRate) * 8 / 1000);
    IsVBR = TagData[fStreamType].find("VBR") != std::string::npos;

    // The header's play duration less the preroll is the length the encoder measured; the
    // estimates from the payload size are kept for files that leave it unset.
    const std::string &sdk = TagData[fSDKVersion];
    const double payload = double(FileSize - HeaderSize);
    // Without a play duration, an empty or non-'9' SDK version with MaxBitRate 128000 and a
    // 1,600,000-byte payload gives 1,600,000 * 8 / 128000 = 100 s. Cases matching no branch keep
    // the 0 set by ResetData.
    if (FileData.PlayDuration > 0)
        Duration = FileData.PlayDuration;
    else if (sdk.empty() || (sdk[0] != '9' && MaxBitRate < 320000))
        Duration = MaxBitRate > 0 ? payload * 8 / MaxBitRate : 0;
    else if (sdk[0] == '9' && MaxBitRate < 256000)
        Duration = FileData.ByteRate > 0 ? (payload - MaxBitRate / 8.0) / FileData.ByteRate - 2 : 0;
    if (Duration < 0)
        Duration = 0;
    return true;
}

// Every text is cleared, so SaveTag writes an empty content description and drops all owned
// extended entries; the reread then refills the texts the file still holds.
bool TWMAFile::RemoveTag(const std::string &fileName)
{
    for (std::string &text : TagData)
        text.clear();
    return SaveTag(fileName);
}

bool TWMAFile::SaveTag(const std::string &fileName)
{
    if (!canRewrite(fileName))
        return false;
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    uint8_t head[30];
    if (!source.readExact(0, head, sizeof head) || !isGuid(head, kHeader))
        return false;
    const uint64_t declared = readLE64(head + 16);
    // Unlike reading, saving refuses a header that is shorter than its head, above the cap, larger
    // than the file or not read in full.
    if (declared < 30 || declared > kMaxHeader || declared > static_cast<uint64_t>(source.size()))
        return false;
    const std::vector<uint8_t> header = source.readBlock(0, static_cast<size_t>(declared));
    if (header.size() != declared)
        return false;
    const uint32_t count = readLE32(head + 24);

    // The content description object.
    std::string content;
    {
        // Each text ends in a zero unit, so an empty field still takes two bytes; the object is 24
        // bytes of head, 10 bytes of lengths, then the texts.
        const Field slots[5] = {fTitle, fArtist, fCopyright, fComment, fRating};
        std::string texts, lengths;
        for (Field slot : slots) {
            const std::string w = wideZFitting(TagData[slot]);
            putLE16(lengths, static_cast<uint16_t>(w.size()));
            texts += w;
        }
        putGuid(content, kContentDescription);
        putLE64(content, 24 + lengths.size() + texts.size());
        content += lengths + texts;
    }

    // Collect the objects as they stand, keeping old extended-content entries we do not own.
    std::vector<std::string> objects;
    int contentAt = -1, extendedAt = -1, filePropertiesAt = -1;
    std::string keptEntries;
    uint16_t keptCount = 0;
    size_t pos = 30;
    // Any malformed object aborts the save, so a partly understood header is never written back.
    for (uint32_t i = 0; i < count && pos < header.size(); ++i) {
        if (pos + 24 > header.size())
            return false;
        const uint8_t *object = header.data() + pos;
        const uint64_t objectSize = readLE64(object + 16);
        if (objectSize < 24 || objectSize > header.size() - pos)
            return false;
        if (isGuid(object, kExtendedContent)) {
            extendedAt = static_cast<int>(objects.size());
            Cursor c{object, static_cast<size_t>(objectSize), 24};
            const uint16_t entries = c.u16();
            for (uint16_t k = 0; k < entries && c.ok; ++k) {
                const size_t start = c.at;
                const uint16_t nameLength = c.u16();
                const uint8_t *name = c.bytes(nameLength);
                c.u16();
                const uint16_t valueLength = c.u16();
                c.bytes(valueLength);
                if (!c.ok)
                    break;
                const std::string entryName = wideText(name, nameLength);
                // Names over 1024 bytes are dropped with the owned ones; kept entries are copied
                // byte for byte from their name length onward.
                bool owned = nameLength > 1024;
                for (const char *rewritten : kRewritten)
                    owned = owned || equalsNoCase(entryName, rewritten);
                if (owned)
                    continue;
                keptEntries.append(reinterpret_cast<const char *>(object + start), c.at - start);
                ++keptCount;
            }
        } else if (isGuid(object, kContentDescription)) {
            contentAt = static_cast<int>(objects.size());
        } else if (isGuid(object, kFileProperties)) {
            // The file size is patched at offset 40, so a shorter object cannot take it.
            if (objectSize < 48)
                return false;
            filePropertiesAt = static_cast<int>(objects.size());
        }
        objects.emplace_back(reinterpret_cast<const char *>(object), static_cast<size_t>(objectSize));
        pos += static_cast<size_t>(objectSize);
    }
    const size_t trailing = header.size() - pos; // bytes inside the header after the last object

    // The extended content description object.
    std::string extended;
    {
        std::string entries = keptEntries;
        uint32_t entryCount = keptCount;
        // Empty values are not written, and the count stops at 0xFFFF because it is stored in 16
        // bits; every added entry is type 0 text.
        auto add = [&](const char *name, const std::string &value) {
            if (value.empty() || entryCount >= 0xFFFF)
                return;
            const std::string n = wideZ(name), v = wideZFitting(value);
            putLE16(entries, static_cast<uint16_t>(n.size()));
            entries += n;
            putLE16(entries, 0);
            putLE16(entries, static_cast<uint16_t>(v.size()));
            entries += v;
            ++entryCount;
        };
        add("WM/AlbumTitle", TagData[fAlbum]);
        add("WM/Year", TagData[fYear]);
        add("WM/PromotionURL", TagData[fLink]);
        // " (17) Rock" trims to "(17) Rock", loses the leading parenthesis to give "17) Rock", is
        // cut at ')' to "17" and written as "(17)".
        const std::string genreID = trim(TagData[fGenreID]);
        if (!genreID.empty()) {
            const std::string bare = genreID.front() == '(' ? genreID.substr(1) : genreID;
            add("WM/GenreID", "(" + bare.substr(0, bare.find(')')) + ")");
        }
        add("WM/Genre", TagData[fGenre]);
        add("WM/Track", TagData[fTrack]);
        // A track text such as "3/12" also gives WM/TrackNumber "3"; a text without a leading
        // number adds none.
        const long long track = leadingNumber(TagData[fTrack], -1);
        if (track >= 0)
            add("WM/TrackNumber", std::to_string(track));
        add("WM/Lyrics", TagData[fLyrics]);
        putGuid(extended, kExtendedContent);
        putLE64(extended, 24 + 2 + entries.size());
        putLE16(extended, static_cast<uint16_t>(entryCount));
        extended += entries;
    }

    // An existing object is replaced where it stood and a missing one goes at the end; the count
    // written later follows objects.size().
    if (contentAt >= 0)
        objects[static_cast<size_t>(contentAt)] = content;
    else
        objects.push_back(content);
    if (extendedAt >= 0)
        objects[static_cast<size_t>(extendedAt)] = extended;
    else
        objects.push_back(extended);

    uint64_t newHeaderSize = 30 + trailing;
    for (const std::string &object : objects)
        newHeaderSize += object.size();
    // The bytes after the old header are kept as they are: old header 5000, file 1,000,000, new
    // header 5200 gives 1,000,200.
    const uint64_t newFileSize = newHeaderSize + (static_cast<uint64_t>(source.size()) - declared);
    if (filePropertiesAt >= 0) {
        std::string size;
        putLE64(size, newFileSize);
        objects[static_cast<size_t>(filePropertiesAt)].replace(40, 8, size);
    }
    // The header GUID and the two bytes after the count come from the old head; the size and the
    // count are new.
    std::string out(reinterpret_cast<const char *>(head), 16);
    putLE64(out, newHeaderSize);
    putLE32(out, static_cast<uint32_t>(objects.size()));
    out.append(reinterpret_cast<const char *>(head + 28), 2);
    for (const std::string &object : objects)
        out += object;
    out.append(reinterpret_cast<const char *>(header.data() + pos), trailing);

    // The new header comes first, then the original bytes from the old header's end to the end of
    // the file; the reread refreshes every field from the written file.
    if (!replaceFile(fileName, {FilePiece::literal(out),
                                FilePiece::original(static_cast<int64_t>(declared), source.size())}))
        return false;
    return ReadFromFile(fileName);
}

} // namespace orva3::tags
