/*
 * Reads an Ogg Vorbis stream that may follow an ID3v2 tag. The identification packet on the first
 * page gives channels, sample rate and nominal bit rate. The following pages with the same serial
 * are joined into the comment packet, whose fields fill the text members. The granule position of
 * the last page near the file end gives the sample count. SaveTag reads the file again into a
 * fresh object and builds a new comment packet from this object's fields plus every other entry on
 * disk. It lays that packet out with the unchanged setup packet on new pages, renumbers later
 * pages when the page count changes, writes through replaceFile, and then reloads.
 */
#include "player/tags/oggvorbis.h"

#include "player/tags/filereplace.h"
#include "player/tags/id3v2.h"
#include "player/tags/textconv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace orva3::tags {

namespace {

// 64 × 2^20 = 67,108,864 bytes. collectHeaders stops reading a packet beyond this size, and
// SaveTag refuses to write a larger one.
constexpr size_t kMaxHeaderPacket = 64u << 20; // refuse absurd comment or setup packets

// Table for the Ogg page checksum: a CRC-32 with polynomial 0x04C11DB7, processed most significant
// bit first without reflection. It is built once on first use, since a function-local static is
// initialised only once, even across threads.
const std::array<uint32_t, 256> &crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// Header bytes used here: granule at 6, serial at 14, sequence at 18, checksum at 22, segment
// count at 26. bodySize is the sum of the lacing values.
struct Page {
    int64_t offset = 0;
    uint8_t header[27] = {};
    std::vector<uint8_t> lacing;
    int64_t bodySize = 0;

    int64_t bodyOffset() const { return offset + 27 + static_cast<int64_t>(lacing.size()); }
    int64_t end() const { return bodyOffset() + bodySize; }
    uint32_t serial() const { return readLE32(header + 14); }
};

// Fails on a missing capture pattern, a short read, or a body that would run past the end of the
// source, so true means the whole page lies inside the source. Page is cleared first, so it never
// keeps fields from an earlier page.
bool readPage(const ByteSource &source, int64_t offset, Page &page)
{
    page = Page{};
    page.offset = offset;
    if (!source.readExact(offset, page.header, 27) || std::memcmp(page.header, "OggS", 4) != 0)
        return false;
    page.lacing.resize(page.header[26]);
    if (!source.readExact(offset + 27, page.lacing.data(), page.lacing.size()))
        return false;
    for (uint8_t v : page.lacing)
        page.bodySize += v;
    return page.end() <= source.size();
}

// The comment and setup packets that follow the identification page.
struct HeaderPackets {
    std::vector<Page> pages;
    std::string comment, setup;
    bool commentComplete = false, setupComplete = false;
    int64_t commentEnd = 0;
    int64_t audioStart = 0;
    bool trailingData = false; // more packets share the setup's last page
};

// Skips pages of other streams and splits the lacing into packets. A segment below 255 ends a
// packet, so a 510-byte packet is laced 255, 255, 0. Packet 0 is the comment and packet 1 the
// setup. The walk stops after the comment if wantSetup is false, after the setup's page, at an
// unreadable page, or at the size cap; the complete flags tell which packets arrived whole.
HeaderPackets collectHeaders(const ByteSource &source, int64_t offset, uint32_t serial, bool wantSetup)
{
    HeaderPackets h;
    int packet = 0;
    Page page;
    while (readPage(source, offset, page)) {
        offset = page.end();
        if (page.serial() != serial)
            continue;
        h.pages.push_back(page);
        const std::vector<uint8_t> body =
            source.readBlock(page.bodyOffset(), static_cast<size_t>(page.bodySize));
        if (body.size() != static_cast<size_t>(page.bodySize))
            return h;
        size_t at = 0;
        for (size_t s = 0; s < page.lacing.size(); ++s) {
            const uint8_t v = page.lacing[s];
            if (packet >= 2) {
                h.trailingData = true;
                break;
            }
            std::string &target = packet == 0 ? h.comment : h.setup;
            if (target.size() + v > kMaxHeaderPacket)
                return h;
            target.append(reinterpret_cast<const char *>(body.data() + at), v);
            at += v;
            if (v < 255) {
                if (packet == 0) {
                    h.commentComplete = true;
                    h.commentEnd = page.bodyOffset() + static_cast<int64_t>(at);
                    if (!wantSetup)
                        return h;
                } else {
                    h.setupComplete = true;
                    h.audioStart = page.end();
                }
                ++packet;
            }
        }
        if (h.setupComplete)
            return h;
    }
    return h;
}

// Keeps a text's leading valid UTF-8; the first invalid sequence ends it.
std::string validUtf8Prefix(const std::string &text)
{
    // The lead byte gives the sequence length, and isValidUtf8 checks the whole sequence. A stray
    // continuation byte, a sequence cut off by the end of the text, or an invalid sequence ends
    // the prefix, so A, b, 0xFF gives Ab.
    size_t good = text.size();
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t len = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
        if (len == 0 || i + len > text.size() || !isValidUtf8(std::string_view(text).substr(i, len))) {
            good = i;
            break;
        }
        i += len;
    }
    return text.substr(0, good);
}

// Layout: type byte 3, the word vorbis, a little-endian 32-bit length and the vendor, a 32-bit
// entry count, then length-prefixed entries. Only a bad header or a truncated vendor fails; a
// truncated entry list keeps what was read and returns true. The framing bit is not checked.
bool parseComments(const std::string &packet, TOggVorbis::TFileInfo &info)
{
    if (packet.size() < 7 || packet[0] != 3 || packet.compare(1, 6, "vorbis") != 0)
        return false;
    const auto *p = reinterpret_cast<const uint8_t *>(packet.data());
    size_t at = 7;
    auto text = [&](std::string &out) {
        if (at + 4 > packet.size())
            return false;
        const uint32_t len = readLE32(p + at);
        at += 4;
        // The length is compared with the bytes left rather than computing at + len, so a huge
        // length cannot wrap the sum.
        if (len > packet.size() - at)
            return false;
        out.assign(packet, at, len);
        at += len;
        return true;
    };
    if (!text(info.Vendor) || at + 4 > packet.size())
        return false;
    uint32_t count = readLE32(p + at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        std::string entry;
        if (!text(entry))
            break;
        const size_t eq = entry.find('=');
        // An entry with no '=' becomes the vendor only when the vendor is empty; otherwise it is
        // dropped.
        if (eq == std::string::npos) {
            if (info.Vendor.empty())
                info.Vendor = entry;
            continue;
        }
        info.Entries.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return true;
}

// Cuts to kMaxCommentText bytes before the UTF-8 check, so a multibyte character split by the cut
// is dropped rather than shown broken.
std::string shownText(const std::string &raw)
{
    return trim(validUtf8Prefix(raw.substr(0, TOggVorbis::kMaxCommentText)));
}

constexpr const char *kWrittenNames[] = {"TITLE", "ARTIST", "ALBUM",  "TRACKNUMBER",
                                         "DATE",  "GENRE",  "COMMENT"};

// Starting from an existing header keeps its capture pattern and serial. The checksum field is
// zeroed so that storeChecksum can compute over the finished page.
std::string pageHeader(const uint8_t *original, uint8_t type, uint64_t granule, uint32_t sequence,
                       const std::vector<uint8_t> &lacing)
{
    std::string h(reinterpret_cast<const char *>(original), 27);
    h[4] = 0;
    h[5] = static_cast<char>(type);
    std::string g;
    putLE64(g, granule);
    h.replace(6, 8, g);
    std::string s;
    putLE32(s, sequence);
    h.replace(18, 4, s);
    h.replace(22, 4, std::string(4, '\0'));
    h[26] = static_cast<char>(lacing.size());
    h.append(lacing.begin(), lacing.end());
    return h;
}

void storeChecksum(std::string &page)
{
    std::string crc;
    putLE32(crc, oggChecksum(reinterpret_cast<const uint8_t *>(page.data()), page.size()));
    page.replace(22, 4, crc);
}

} // namespace

// Passing a running crc lets one checksum span several buffers, as SaveTag does for a page header
// followed by its body. No final inversion is applied.
uint32_t oggChecksum(const uint8_t *data, size_t size, uint32_t crc)
{
    const auto &table = crcTable();
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

void TOggVorbis::ResetData()
{
    FileSize = 0;
    ChannelModeID = 0;
    SampleRate = 0;
    BitRateNominal = 0;
    Samples = 0;
    ID3v2Size = 0;
    Title.clear(), Artist.clear(), Album.clear();
    Track = 0;
    Date.clear(), Genre.clear(), Comment.clear(), Vendor.clear();
    FileInfo = TFileInfo{};
}

bool TOggVorbis::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

// Returns false only when no Vorbis identification packet begins on the first page after any ID3v2
// tag. A missing comment packet or last page just leaves those fields empty or zero.
bool TOggVorbis::ReadFromSource(const ByteSource &source)
{
    ResetData();
    FileSize = source.size();
    ID3v2Size = TID3v2::TagSizeOf(source);

    Page first;
    // The identification packet is read as 30 bytes from the first body: type 1 and the word
    // vorbis, channels at 11, sample rate at 12, and nominal bit rate at 20, all little-endian.
    if (!readPage(source, ID3v2Size, first) ||
        !source.readExact(first.bodyOffset(), FileInfo.VorbisHeader, 30) || FileInfo.VorbisHeader[0] != 1 ||
        std::memcmp(FileInfo.VorbisHeader + 1, "vorbis", 6) != 0) {
        ResetData();
        return false;
    }
    std::memcpy(FileInfo.FPage.Bytes, first.header, 27);
    FileInfo.FPage.Lacing = first.lacing;
    ChannelModeID = FileInfo.VorbisHeader[11];
    SampleRate = readLE32(FileInfo.VorbisHeader + 12);
    // Read as a signed value because zero or a negative number means no nominal rate is set. The
    // clamp to 65,535,000 bit/s keeps the kbit/s value inside uint16_t; for example, 128000
    // becomes 128.
    const auto nominal = static_cast<int32_t>(readLE32(FileInfo.VorbisHeader + 20));
    BitRateNominal =
        nominal > 0 ? static_cast<uint16_t>(std::lround(std::min(nominal, 65535000) / 1000.0)) : 0;

    FileInfo.SPagePos = first.end();
    const HeaderPackets headers = collectHeaders(source, FileInfo.SPagePos, first.serial(), false);
    if (!headers.pages.empty()) {
        std::memcpy(FileInfo.SPage.Bytes, headers.pages.front().header, 27);
        FileInfo.SPage.Lacing = headers.pages.front().lacing;
    }
    if (headers.commentComplete && parseComments(headers.comment, FileInfo)) {
        FileInfo.TagEndPos = headers.commentEnd;
        Vendor = shownText(FileInfo.Vendor);
        std::string performer, description, trackNumber;
        // Keys are matched after upper-casing, and for repeated keys the last entry wins.
        // PERFORMER and DESCRIPTION are used only when Artist or Comment ends up empty.
        for (const auto &[name, value] : FileInfo.Entries) {
            const std::string key = toUpperAscii(name);
            const std::string shown = shownText(value);
            if (key == "TITLE")
                Title = shown;
            else if (key == "ARTIST")
                Artist = shown;
            else if (key == "ALBUM")
                Album = shown;
            else if (key == "TRACKNUMBER")
                trackNumber = shown;
            else if (key == "DATE")
                Date = shown;
            else if (key == "GENRE")
                Genre = shown;
            else if (key == "COMMENT")
                Comment = shown;
            else if (key == "PERFORMER")
                performer = shown;
            else if (key == "DESCRIPTION")
                description = shown;
        }
        if (Artist.empty())
            Artist = performer;
        if (Comment.empty())
            Comment = description;
        long long track = 0;
        // The track is the number before any '/', so 3/12 gives 3. Text that parseDigits rejects,
        // or a value above 65535, leaves Track at 0.
        if (parseDigits(trim(trackNumber.substr(0, trackNumber.find('/'))), track) && track <= 0xFFFF)
            Track = static_cast<uint16_t>(track);
    }

    // The granule position of the last page: look backwards from the end in small steps.
    uint8_t buffer[251];
    // Windows of 251 bytes step back 241 bytes each, so neighbours overlap by 10 bytes and the
    // fiftieth window starts 12,060 bytes before the end. In each window the match nearest the end
    // wins, and only the low 32 bits of its granule are kept.
    for (int i = 1; i <= 50; ++i) {
        const int64_t at = FileSize - (241 * i + 10);
        const int64_t start = std::max<int64_t>(at, 0);
        const size_t got = source.readAt(start, buffer, sizeof buffer);
        for (size_t k = got >= 14 ? got - 14 + 1 : 0; k-- > 0;) {
            if (std::memcmp(buffer + k, "OggS", 4) == 0) {
                Samples = readLE32(buffer + k + 6);
                return true;
            }
        }
        if (at <= 0)
            break;
    }
    return true;
}

// Samples over sample rate when a last page was found. Otherwise an estimate from size: bytes /
// (kbit/s × 125) gives seconds, which is then divided by the channel count and doubled. So
// 4,000,000 bytes at 128 kbit/s give 250 s for two channels and 500 s for one.
double TOggVorbis::Duration() const
{
    if (Samples > 0)
        return SampleRate > 0 ? double(Samples) / SampleRate : 0;
    if (BitRateNominal > 0 && ChannelModeID > 0)
        return double(FileSize - ID3v2Size) / BitRateNominal / ChannelModeID / 125 * 2;
    return 0;
}

// Average bit rate over the file less the ID3v2 tag, since 125 bytes/s is 1 kbit/s; 4,000,000
// bytes over 250 s gives 128.
int TOggVorbis::BitRate() const
{
    const double duration = Duration();
    return duration > 0 ? static_cast<int>(std::lround(double(FileSize - ID3v2Size) / duration / 125)) : 0;
}

bool TOggVorbis::Valid() const
{
    return (ChannelModeID == 1 || ChannelModeID == 2) && SampleRate > 0 && Duration() > 0.1 && BitRate() != 0;
}

// Emptied fields are skipped by SaveTag, and old entries with those seven names are never carried
// over, so the names disappear from the packet while the vendor and other entries stay.
bool TOggVorbis::ClearTag(const std::string &fileName)
{
    Title.clear(), Artist.clear(), Album.clear();
    Track = 0;
    Date.clear(), Genre.clear(), Comment.clear();
    return SaveTag(fileName);
}

// The page layout comes from a fresh read of the file; only this object's seven field values are
// used. Nothing is written when the file cannot be rewritten or read, has no complete comment, or
// the setup's last page also carries audio, because only the comment and setup packets are
// re-paged.
bool TOggVorbis::SaveTag(const std::string &fileName)
{
    if (!canRewrite(fileName))
        return false;
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    TOggVorbis current;
    if (!current.ReadFromSource(source) || current.FileInfo.TagEndPos == 0)
        return false;
    Page first;
    if (!readPage(source, current.ID3v2Size, first))
        return false;
    const HeaderPackets headers = collectHeaders(source, current.FileInfo.SPagePos, first.serial(), true);
    if (!headers.setupComplete || headers.trailingData)
        return false;

    // The new comment packet: our seven fields, then every other entry the file had.
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string values[] = {Title, Artist, Album,  Track ? std::to_string(Track) : std::string(),
                                  Date,  Genre,  Comment};
    for (size_t i = 0; i < std::size(kWrittenNames); ++i) {
        std::string value = trim(values[i]);
        if (value.empty())
            continue;
        // A text cut when read is written back whole while it is unchanged.
        for (const auto &[name, old] : current.FileInfo.Entries)
            if (equalsNoCase(name, kWrittenNames[i]) && old.size() > kMaxCommentText &&
                shownText(old) == value)
                value = trim(old);
        entries.emplace_back(kWrittenNames[i], value);
    }
    // Every old entry whose name matches one of the seven is dropped, including repeats, so each
    // of those names appears at most once. The other entries follow ours in their original order.
    for (const auto &entry : current.FileInfo.Entries) {
        bool ours = false;
        for (const char *name : kWrittenNames)
            ours = ours || equalsNoCase(entry.first, name);
        if (!ours)
            entries.push_back(entry);
    }
    std::string packet = "\3vorbis";
    putLE32(packet, static_cast<uint32_t>(current.FileInfo.Vendor.size()));
    packet += current.FileInfo.Vendor;
    putLE32(packet, static_cast<uint32_t>(entries.size()));
    for (const auto &[name, value] : entries) {
        putLE32(packet, static_cast<uint32_t>(name.size() + 1 + value.size()));
        packet += name + "=" + value;
    }
    packet += '\1'; // framing bit
    if (packet.size() > kMaxHeaderPacket)
        return false;

    // Lay the comment and setup packets out on pages again.
    std::vector<uint8_t> lacing;
    // Each packet becomes full 255 segments plus one segment for the remainder, which is 0 when
    // the size is a multiple of 255; a 600-byte comment gives 255, 255, 90.
    for (const std::string *p : std::initializer_list<const std::string *>{&packet, &headers.setup}) {
        size_t left = p->size();
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        lacing.push_back(static_cast<uint8_t>(left));
    }
    const Page &second = headers.pages.front();
    const uint32_t firstSequence = readLE32(second.header + 18);
    std::vector<FilePiece> pieces{FilePiece::original(0, current.FileInfo.SPagePos)};
    const std::string body = packet + headers.setup;
    size_t seg = 0, bodyAt = 0;
    uint32_t sequence = firstSequence;
    bool continued = false;
    // Each page takes at most 255 segments. A page where no packet ends gets granule -1 (all bits
    // set), and the others get 0. A page after one whose last segment is 255 is flagged as a
    // continuation. For example, a 600-byte comment and a 3000-byte setup need 3 + 12 = 15
    // segments, which fit on one page.
    while (seg < lacing.size()) {
        const size_t count = std::min<size_t>(255, lacing.size() - seg);
        std::vector<uint8_t> pageLacing(lacing.begin() + seg, lacing.begin() + seg + count);
        size_t bytes = 0;
        for (uint8_t v : pageLacing)
            bytes += v;
        const bool endsPacket =
            std::any_of(pageLacing.begin(), pageLacing.end(), [](uint8_t v) { return v < 255; });
        std::string page = pageHeader(second.header, continued ? 1 : 0, endsPacket ? 0 : ~uint64_t(0),
                                      sequence++, pageLacing);
        page.append(body, bodyAt, bytes);
        storeChecksum(page);
        pieces.push_back(FilePiece::literal(std::move(page)));
        continued = pageLacing.back() == 255;
        seg += count;
        bodyAt += bytes;
    }

    // Later pages of the stream move by the change in the number of header pages.
    const auto shift = static_cast<int64_t>(sequence) - (firstSequence + headers.pages.size());
    int64_t at = headers.audioStart;
    if (shift != 0) {
        Page page;
        // Pages of other streams are copied unchanged. Pages of this stream get the shifted
        // sequence and a checksum recomputed over the patched header and the original body. At the
        // first unreadable page the loop ends, and the rest of the file is copied raw from there.
        while (readPage(source, at, page)) {
            if (page.serial() != first.serial()) {
                pieces.push_back(FilePiece::original(page.offset, page.end()));
            } else {
                std::string bytes(reinterpret_cast<const char *>(page.header), 27);
                bytes.append(page.lacing.begin(), page.lacing.end());
                std::string s;
                putLE32(s, static_cast<uint32_t>(readLE32(page.header + 18) + shift));
                bytes.replace(18, 4, s);
                bytes.replace(22, 4, std::string(4, '\0'));
                const std::vector<uint8_t> pageBody =
                    source.readBlock(page.bodyOffset(), static_cast<size_t>(page.bodySize));
                if (pageBody.size() != static_cast<size_t>(page.bodySize))
                    return false;
                uint32_t crc = oggChecksum(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
                crc = oggChecksum(pageBody.data(), pageBody.size(), crc);
                std::string c;
                putLE32(c, crc);
                bytes.replace(22, 4, c);
                pieces.push_back(FilePiece::literal(std::move(bytes)));
                pieces.push_back(FilePiece::original(page.bodyOffset(), page.end()));
            }
            at = page.end();
        }
    }
    pieces.push_back(FilePiece::original(at, source.size()));
    // After a successful replace, the object is reloaded so its fields show what the file now
    // holds, with long texts shortened again for display.
    if (!replaceFile(fileName, pieces))
        return false;
    return ReadFromFile(fileName);
}

} // namespace orva3::tags
