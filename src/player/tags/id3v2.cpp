/*
 * Reads and writes ID3v2 tags at the start of a file. Reading (versions 2.2 to 2.4) walks the
 * frame headers once and stores up to kFrameKeep bytes of each frame whose ID maps to a Slot in
 * TagInfo.Frame. fillFields then decodes those bodies into the public fields, falling back to
 * related frames when the main one is empty. Writing always produces a version 2.3 tag: it builds
 * frames for the fields this object holds, carries over other frames of the old tag through
 * existingFrames, pads to reuse the old space or up to kDefaultTagSize, and puts the result in
 * front of the rest of the file with replaceFile.
 */
#include "player/tags/id3v2.h"

#include "player/tags/filereplace.h"
#include "player/tags/textconv.h"

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace orva3::tags {

namespace {

// Slot order indexes TagInfo.Frame and both ID tables, and SaveToFile treats the slots up to kLink
// as the ones it writes itself. kSize is a slot too (TSIZ), not a count.
enum Slot {
    kTitle,
    kArtist,
    kAlbum,
    kTrack,
    kYear,
    kGenre,
    kComment,
    kComposer,
    kEncoder,
    kCopyright,
    kLanguage,
    kLink,
    kRecordingTime,
    kOrigArtist,
    kContentGroup,
    kOrigAlbum,
    kSize
};

// Entry i of each table is the frame ID of Slot i: four letters for versions 2.3/2.4, three for
// 2.2.
constexpr const char *kIDs34[TID3v2::kFrameCount] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
                                                     "COMM", "TCOM", "TENC", "TCOP", "TLAN", "WXXX",
                                                     "TDRC", "TOPE", "TIT1", "TOAL", "TSIZ"};
constexpr const char *kIDs2[TID3v2::kFrameCount] = {"TT2", "TP1", "TAL", "TRK", "TYE", "TCO",
                                                    "COM", "TCM", "TEN", "TCR", "TLA", "WXX",
                                                    "TOR", "TOA", "TT1", "TOT", "TSI"};

// A rebuilt tag is padded up to this size, so a later save with a little more text can be written
// in the same space.
constexpr int64_t kDefaultTagSize = 4096;

// Each byte contributes 7 bits and its top bit is ignored; e.g. 00 00 02 01 gives 2*128 + 1 = 257.
uint32_t syncsafe(const uint8_t *p)
{
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 |
           (p[3] & 0x7F);
}

// The inverse of syncsafe, so values must stay below 2^28; higher bits are dropped.
void putSyncsafe(std::string &out, uint32_t v)
{
    out += static_cast<char>((v >> 21) & 0x7F);
    out += static_cast<char>((v >> 14) & 0x7F);
    out += static_cast<char>((v >> 7) & 0x7F);
    out += static_cast<char>(v & 0x7F);
}

int slotOf(std::string_view id, uint8_t version)
{
    // Version 2 uses the three-letter table, any other version the four-letter one.
    for (size_t i = 0; i < TID3v2::kFrameCount; ++i)
        if (id == (version == 2 ? kIDs2[i] : kIDs34[i]))
            return static_cast<int>(i);
    return -1;
}

// One text of the given encoding starting at p (n bytes), up to its terminator: 0 ISO-8859-1
// (read as legacy 8-bit text), 1 UTF-16 with a byte-order mark, 2 UTF-16BE, 3 UTF-8.
std::string decodeText(uint8_t encoding, const uint8_t *p, size_t n)
{
    if (encoding == 1 || encoding == 2) {
        bool bigEndian = encoding == 2;
        // A mark wins over the encoding byte: some writers put one after encoding 2 as well.
        if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
            bigEndian = false;
            p += 2, n -= 2;
        } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
            bigEndian = true;
            p += 2, n -= 2;
        }
        return utf16ToUtf8(p, n, bigEndian);
    }
    // A leading UTF-8 byte-order mark is dropped; the text then runs to the first zero byte or to
    // n.
    if (encoding == 3 && n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3, n -= 3;
    size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    // UTF-8 is kept when it is valid; text that is not (a legacy text under the wrong encoding
    // byte) is read as legacy 8-bit text, like encoding 0.
    return legacyToUtf8(std::string_view(reinterpret_cast<const char *>(p), len));
}

// Offset just past a terminated text of the encoding starting at `from`; n when unterminated.
size_t skipText(uint8_t encoding, const uint8_t *p, size_t from, size_t n)
{
    // A UTF-16 terminator is two zero bytes at an even offset from `from`, so a zero byte inside a
    // character is not taken for one; e.g. from 4 with zeros at 6 and 7 returns 8.
    if (encoding == 1 || encoding == 2) {
        for (size_t i = from; i + 1 < n; i += 2)
            if (p[i] == 0 && p[i + 1] == 0)
                return i + 2;
        return n;
    }
    for (size_t i = from; i < n; ++i)
        if (p[i] == 0)
            return i + 1;
    return n;
}

std::string frameText(const std::string &body)
{
    // Body byte 0 is the encoding and the rest is text; an empty body gives empty text.
    if (body.empty())
        return {};
    const auto *p = reinterpret_cast<const uint8_t *>(body.data());
    return trim(decodeText(p[0], p + 1, body.size() - 1));
}

std::string commentText(const std::string &body)
{
    // A comment body is the encoding, a three-byte language and a terminated description, so the
    // value starts after skipText from offset 4. A body under 4 bytes has no value.
    if (body.size() < 4)
        return {};
    const auto *p = reinterpret_cast<const uint8_t *>(body.data());
    const size_t start = skipText(p[0], p, 4, body.size());
    return trim(decodeText(p[0], p + start, body.size() - start));
}

std::string linkText(const std::string &body)
{
    // A link body is the encoding, a terminated description, then the URL, which is decoded as
    // encoding 0 whatever the first byte says.
    if (body.empty())
        return {};
    const auto *p = reinterpret_cast<const uint8_t *>(body.data());
    const size_t start = skipText(p[0], p, 1, body.size());
    return trim(decodeText(0, p + start, body.size() - start));
}

// A text frame body: encoding 0 for plain ASCII, else UTF-16 with a byte-order mark.
std::string encodedText(const std::string &text)
{
    return isAscii(text) ? text : "\xFF\xFE" + utf8ToUtf16le(text);
}

char encodingOf(const std::string &text)
{
    // Matches encodedText: 0 goes with plain ASCII bytes, 1 with UTF-16 text that begins with a
    // mark.
    return isAscii(text) ? '\0' : '\1';
}

void appendFrame(std::string &tag, const char *id, const std::string &body)
{
    // Writes a version 2.3 frame header: the four-letter ID, a plain big-endian size and two zero
    // flag bytes, then the body. id must have at least four characters.
    tag.append(id, 4);
    putBE32(tag, static_cast<uint32_t>(body.size()));
    tag += std::string(2, '\0');
    tag += body;
}

// A carried-over frame: its four-letter ID, its two flag bytes as read, and its complete body.
struct RawFrame {
    std::string id;
    std::string flags;
    std::string body;
};

// Frames of an existing version 2.3 or 2.4 tag, with their true sizes, for keeping the ones
// this writer does not produce. Version 2.4 frames come back in version 2.3 form.
std::vector<RawFrame> existingFrames(const ByteSource &source, int64_t tagSize)
{
    std::vector<RawFrame> frames;
    uint8_t header[10];
    if (tagSize <= 10 || !source.readExact(0, header, 10))
        return frames;
    const uint8_t version = header[3];
    if ((version != 3 && version != 4) || (header[5] & 0x80))
        return frames; // unsynchronised tags are not copied
    // A footer (flag 0x10) takes the last 10 bytes of tagSize.
    const int64_t end = tagSize - ((header[5] & 0x10) ? 10 : 0);
    int64_t pos = 10;
    if (header[5] & 0x40) {
        uint8_t ext[4];
        if (!source.readExact(10, ext, 4))
            return frames;
        // The extended header size is read as 14 + n in version 2.3 and as 10 + n (syncsafe) in
        // 2.4.
        pos = version == 3 ? 14 + readBE32(ext) : 10 + syncsafe(ext);
    }
    while (pos + 10 <= end) {
        uint8_t fh[10];
        if (!source.readExact(pos, fh, 10))
            break;
        // An ID byte outside A-Z and 0-9, as in zero padding, ends the list.
        for (int i = 0; i < 4; ++i)
            if (!((fh[i] >= 'A' && fh[i] <= 'Z') || (fh[i] >= '0' && fh[i] <= '9')))
                return frames;
        // Version 2.4 sizes are read as syncsafe here, without the plain-number check that
        // readFrames applies. A frame running past the tag ends the list.
        const int64_t size = version == 4 ? syncsafe(fh + 4) : readBE32(fh + 4);
        if (pos + 10 + size > end)
            break;
        RawFrame frame;
        frame.id.assign(reinterpret_cast<const char *>(fh), 4);
        frame.flags.assign(reinterpret_cast<const char *>(fh + 8), 2);
        std::vector<uint8_t> body = source.readBlock(pos + 10, static_cast<size_t>(size));
        if (body.size() != static_cast<size_t>(size))
            break;
        frame.body.assign(body.begin(), body.end());
        pos += 10 + size;
        if (version == 4) {
            if (fh[8] != 0 || fh[9] != 0)
                continue; // 2.4 frame flags have no 2.3 equivalent
            const uint8_t encoding = frame.body.empty() ? 0 : static_cast<uint8_t>(frame.body[0]);
            // Example: a 2.4 TPE1 in UTF-8 holding "A\0B" is rewritten as encoding 0 with the text
            // "A/B".
            if (frame.id[0] == 'T' && frame.id != "TXXX" && (encoding == 2 || encoding == 3)) {
                // 2.3 knows neither UTF-8 nor BOM-less UTF-16: join the values with "/" as UTF-16.
                std::string joined;
                const auto *p = reinterpret_cast<const uint8_t *>(frame.body.data());
                size_t at = 1;
                while (at < frame.body.size()) {
                    std::string value = encoding == 3 ? decodeText(0, p + at, frame.body.size() - at)
                                                      : utf16ToUtf8(p + at, frame.body.size() - at, true);
                    if (!joined.empty() && !value.empty())
                        joined += '/';
                    joined += value;
                    at = skipText(encoding == 3 ? 0 : 1, p, at, frame.body.size());
                }
                frame.body = std::string(1, encodingOf(joined)) + encodedText(joined);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// True when a frame (or the padding, or the end of the tag) starts at `at`.
bool frameBoundary(const ByteSource &source, int64_t at, int64_t tagEnd)
{
    // Four zero bytes count as padding. Any other ID must be four characters from A-Z and 0-9,
    // with a full 10-byte header before tagEnd.
    if (at == tagEnd)
        return true;
    uint8_t id[4];
    if (at > tagEnd || !source.readExact(at, id, 4))
        return false;
    if ((id[0] | id[1] | id[2] | id[3]) == 0)
        return true; // padding (one zero byte alone is common inside UTF-16 text)
    if (at + 10 > tagEnd)
        return false;
    for (uint8_t c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Version 2.4 frame sizes are syncsafe, but some writers stored plain numbers there: the plain
// reading is taken only when it, and not the syncsafe one, lands on the next frame.
int64_t frameSize24(const ByteSource &source, int64_t pos, const uint8_t *fh, int64_t tagEnd)
{
    // A set high bit rules out a syncsafe number. Example: bytes 00 00 01 00 read 128 syncsafe and
    // 256 plain; 128 is kept if a frame, padding or the tag end lies 10 + 128 bytes on, else 256
    // if one lies there, else 128.
    const int64_t plain = readBE32(fh + 4);
    if ((fh[4] | fh[5] | fh[6] | fh[7]) & 0x80)
        return plain;
    const int64_t safe = syncsafe(fh + 4);
    if (safe == plain || frameBoundary(source, pos + 10 + safe, tagEnd))
        return safe;
    return frameBoundary(source, pos + 10 + plain, tagEnd) ? plain : safe;
}

} // namespace

void TID3v2::ResetData()
{
    Exists = false;
    VersionID = 0;
    Size = 0;
    Title.clear(), Artist.clear(), Album.clear();
    Track = 0;
    TrackString.clear();
    Year.clear(), Genre.clear(), Comment.clear(), Composer.clear(), Encoder.clear(), Copyright.clear();
    Language.clear(), Link.clear(), SizeText.clear();
    TagInfo = TTagInfo{};
}

void TID3v2::SetTitle(const std::string &text)
{
    // Each setter trims its text; an empty value makes SaveToFile leave that frame out.
    Title = trim(text);
}
void TID3v2::SetArtist(const std::string &text)
{
    Artist = trim(text);
}
void TID3v2::SetAlbum(const std::string &text)
{
    Album = trim(text);
}
void TID3v2::SetYear(const std::string &text)
{
    Year = trim(text);
}
void TID3v2::SetGenre(const std::string &text)
{
    Genre = trim(text);
}
void TID3v2::SetComment(const std::string &text)
{
    Comment = trim(text);
}

// Header bytes 6-9 are the syncsafe size of everything after the 10-byte header, and a footer
// (flag 0x10) adds 10 more; e.g. 257 gives 267. A missing "ID3", or a size larger than the file,
// gives 0.
int64_t TID3v2::TagSizeOf(const ByteSource &source)
{
    uint8_t header[10];
    if (!source.readExact(0, header, 10) || std::memcmp(header, "ID3", 3) != 0)
        return 0;
    int64_t size = int64_t(syncsafe(header + 6)) + 10;
    if (header[5] & 0x10)
        size += 10;
    return size > source.size() ? 0 : size;
}

bool TID3v2::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

bool TID3v2::ReadFromSource(const ByteSource &source)
{
    // A source without "ID3" at offset 0 returns true with Exists false; only a failed 10-byte
    // header read returns false. Frames are parsed only for versions 2-4 with a size that fits the
    // file.
    ResetData();
    TagInfo.FileSize = source.size();
    if (!source.readExact(0, TagInfo.Header, 10))
        return false;
    if (std::memcmp(TagInfo.Header, "ID3", 3) != 0)
        return true;
    Exists = true;
    VersionID = TagInfo.Header[3];
    Size = TagSizeOf(source);
    if (VersionID >= 2 && VersionID <= 4 && Size > 0) {
        readFrames(source);
        fillFields();
    }
    return true;
}

void TID3v2::readFrames(const ByteSource &source)
{
    const bool v2 = VersionID == 2;
    const int64_t fileSize = source.size();
    int64_t pos = 10;
    // Version 2.2 has no extended header; in 2.3/2.4 it is skipped as in existingFrames.
    if (!v2 && (TagInfo.Header[5] & 0x40)) {
        // An extended header stands before the frames.
        uint8_t ext[4];
        if (!source.readExact(10, ext, 4))
            return;
        pos = VersionID == 3 ? 14 + int64_t(readBE32(ext)) : 10 + int64_t(syncsafe(ext));
    }
    // Version 2.2 frame headers are a three-letter ID and a 24-bit size; later versions use a
    // four-letter ID, a 32-bit size and two flag bytes.
    const size_t headerSize = v2 ? 6 : 10;
    const int64_t framesEnd = Size - (!v2 && (TagInfo.Header[5] & 0x10) ? 10 : 0);
    // The walk stops at the tag size, at the file end, or at a first ID byte outside A-Z.
    while (pos < Size && pos < fileSize) {
        uint8_t fh[10];
        if (!source.readExact(pos, fh, headerSize) || fh[0] < 'A' || fh[0] > 'Z')
            break;
        const std::string_view id(reinterpret_cast<const char *>(fh), v2 ? 3 : 4);
        const int64_t size = v2               ? readBE24(fh + 3)
                             : VersionID == 4 ? frameSize24(source, pos, fh, framesEnd)
                                              : readBE32(fh + 4);
        // Frames with bit 0x80 of the last flag byte set are not stored, and neither are empty
        // ones.
        const bool compressed = !v2 && (fh[9] & 0x80);
        const int slot = slotOf(id, VersionID);
        if (slot >= 0 && !compressed && size > 0) {
            // At most kFrameKeep bytes are read into a zero-filled buffer, so long texts are cut
            // and byte 0 always exists. A body whose first byte is not an encoding from 0 to 3 is
            // not stored, and a later frame with the same slot replaces an earlier one.
            std::string body(kFrameKeep, '\0');
            const size_t want = static_cast<size_t>(std::min<int64_t>(size, kFrameKeep));
            source.readAt(pos + int64_t(headerSize), body.data(), want);
            const auto encoding = static_cast<uint8_t>(body[0]);
            if (encoding <= 3)
                TagInfo.Frame[static_cast<size_t>(slot)] =
                    body.substr(0, want) + std::string(kFrameKeep - want, '\0');
        }
        // The position advances by the stated size, even for frames that were not stored.
        pos += int64_t(headerSize) + size;
    }
}

void TID3v2::fillFields()
{
    auto text = [this](int slot) { return frameText(TagInfo.Frame[static_cast<size_t>(slot)]); };
    // Fallbacks: an empty title takes the content group, an empty artist the original artist, and
    // an empty album the original album.
    Title = text(kTitle);
    if (Title.empty())
        Title = text(kContentGroup);
    Artist = text(kArtist);
    if (Artist.empty())
        Artist = text(kOrigArtist);
    Album = text(kAlbum);
    if (Album.empty())
        Album = text(kOrigAlbum);
    TrackString = text(kTrack);
    // Track takes the digits before any "/"; e.g. "3/12" gives 3 while TrackString keeps "3/12". A
    // non-number or a value above 65535 gives 0.
    const std::string_view trackNumber = std::string_view(TrackString).substr(0, TrackString.find('/'));
    long long track = 0;
    Track = parseDigits(trim(trackNumber), track) && track <= 0xFFFF ? static_cast<uint16_t>(track) : 0;
    Year = text(kYear);
    // Without a year frame, the first four characters of the recording time are used.
    if (Year.empty())
        Year = text(kRecordingTime).substr(0, 4);
    Genre = text(kGenre);
    // Only the text after the last ")" is kept, so "(17)Rock" becomes "Rock" and "(17)" alone
    // becomes empty.
    const size_t paren = Genre.rfind(')');
    if (paren != std::string::npos)
        Genre = trim(Genre.substr(paren + 1));
    Comment = commentText(TagInfo.Frame[kComment]);
    Composer = text(kComposer);
    Encoder = text(kEncoder);
    Copyright = text(kCopyright);
    Language = text(kLanguage);
    Link = linkText(TagInfo.Frame[kLink]);
    SizeText = text(kSize);
}

bool TID3v2::SaveToFile(const std::string &fileName)
{
    return SaveToFile(fileName, -1, std::string());
}

// endFrom and endBytes replace the file's end in the same rewrite: the original bytes up to
// endFrom are kept and endBytes follow. A value of -1 keeps the whole rest of the file.
bool TID3v2::SaveToFile(const std::string &fileName, int64_t endFrom, const std::string &endBytes)
{
    if (!canRewrite(fileName))
        return false;
    int64_t fileSize = 0;
    int64_t oldSize = 0;
    std::vector<RawFrame> kept;
    {
        FileSource source(fileName);
        if (!source.isOpen())
            return false;
        fileSize = source.size();
        TID3v2 old;
        if (!old.ReadFromSource(source))
            return false;
        oldSize = old.Exists ? old.Size : 0;
        // Frames this writer does not produce are carried over, except the ones whose value this
        // object read (and so writes, or deliberately leaves out when it was cleared).
        for (RawFrame &frame : existingFrames(source, oldSize)) {
            // slotOf with version 3 also matches 2.4 IDs, as both versions use the four-letter
            // table.
            const int slot = slotOf(frame.id, 3);
            const bool taken =
                slot >= 0 && slot <= kLink && !old.TagInfo.Frame[static_cast<size_t>(slot)].empty();
            // TDRC is dropped when the old tag had one or this object has a year, so the written
            // TYER is the only year.
            const bool yearFromDate =
                frame.id == "TDRC" && (!old.TagInfo.Frame[kRecordingTime].empty() || !Year.empty());
            if (!taken && !yearFromDate)
                kept.push_back(std::move(frame));
        }
    }

    std::string frames;
    std::set<std::string> written;
    auto textFrame = [&](const char *id, const std::string &value) {
        if (value.empty())
            return;
        appendFrame(frames, id, std::string(1, encodingOf(value)) + encodedText(value));
        written.insert(id);
    };
    textFrame("TIT2", Title);
    textFrame("TPE1", Artist);
    textFrame("TALB", Album);
    if (Track != 0) {
        // A "track/total" text read from the file keeps its total while the number is unchanged.
        const std::string number = std::to_string(Track);
        // Example: track 3 with TrackString "3/12" writes "3/12"; track 4 writes "4".
        const std::string shown = trim(TrackString.substr(0, TrackString.find('/')));
        textFrame("TRCK", shown == number ? trim(TrackString) : number);
    }
    textFrame("TYER", Year);
    textFrame("TCON", Genre);
    if (!Comment.empty()) {
        const char encoding = encodingOf(Comment);
        // The comment frame is the encoding, "eng", an empty description (one zero byte, or for
        // UTF-16 a mark and a two-byte terminator), then the text.
        appendFrame(frames, "COMM",
                    std::string(1, encoding) + "eng" +
                        (encoding ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0')) +
                        encodedText(Comment));
        written.insert("COMM");
    }
    textFrame("TCOM", Composer);
    textFrame("TENC", Encoder);
    textFrame("TCOP", Copyright);
    textFrame("TLAN", Language);
    if (!Link.empty()) {
        // Encoding 0, an empty description, then the URL bytes.
        appendFrame(frames, "WXXX", std::string(1, '\0') + std::string(1, '\0') + Link);
        written.insert("WXXX");
    }
    for (const RawFrame &frame : kept) {
        // A kept frame whose ID was just written is skipped, so no frame appears twice.
        if (written.count(frame.id))
            continue;
        frames.append(frame.id);
        putBE32(frames, static_cast<uint32_t>(frame.body.size()));
        frames += frame.flags;
        frames += frame.body;
    }

    const int64_t total = 10 + static_cast<int64_t>(frames.size());
    // The old space is reused when the new frames fit and the old tag was no larger than
    // kDefaultTagSize; otherwise the tag is rebuilt at kDefaultTagSize. E.g. old 2000 and total
    // 900 give 1100 bytes of padding, while old 5000 gives 4096 - 900 = 3196. Frames beyond
    // kDefaultTagSize make the padding negative, and then none is written.
    const bool rebuild = oldSize == 0 || oldSize < total || oldSize > kDefaultTagSize;
    const int64_t padding = rebuild ? kDefaultTagSize - total : oldSize - total;
    std::string tag = "ID3";
    tag += '\3';
    tag += '\0';
    tag += '\0';
    // The header size excludes the 10 header bytes; the flags are zero, so no footer or extended
    // header is written.
    putSyncsafe(tag, static_cast<uint32_t>(padding > 0 ? total + padding - 10 : total - 10));
    tag += frames;
    if (padding > 0)
        tag += std::string(static_cast<size_t>(padding), '\0');

    std::vector<FilePiece> pieces{FilePiece::literal(tag)};
    if (endFrom < 0) {
        pieces.push_back(FilePiece::original(oldSize, fileSize));
    } else {
        // An endFrom inside the old tag or past the file end fails before anything is written.
        if (endFrom < oldSize || endFrom > fileSize)
            return false;
        pieces.push_back(FilePiece::original(oldSize, endFrom));
        if (!endBytes.empty())
            pieces.push_back(FilePiece::literal(endBytes));
    }
    if (!replaceFile(fileName, pieces))
        return false;
    // State is updated only after the file was replaced; NeedRewrite records whether the tag was
    // rebuilt instead of written into the old space.
    TagInfo.NeedRewrite = rebuild;
    TagInfo.PaddingSize = padding > 0 ? padding : 0;
    Exists = true;
    VersionID = 3;
    Size = static_cast<int64_t>(tag.size());
    return true;
}

bool TID3v2::RemoveFromFile(const std::string &fileName)
{
    if (!canRewrite(fileName))
        return false;
    int64_t tagSize = 0;
    int64_t fileSize = 0;
    {
        FileSource source(fileName);
        if (!source.isOpen())
            return false;
        tagSize = TagSizeOf(source);
        fileSize = source.size();
    }
    // Fails when TagSizeOf finds no tag, including a size past the file end; otherwise only the
    // bytes after the tag are kept.
    if (tagSize == 0)
        return false;
    return replaceFile(fileName, {FilePiece::original(tagSize, fileSize)});
}

} // namespace orva3::tags
