/*
 * Reads and writes the 128-byte ID3v1/ID3v1.1 tag at the end of a file, together with a Lyrics3
 * v2.00 block just before it. readTags is the one parser: it checks the last 128 bytes for "TAG",
 * then looks for the 15-byte Lyrics3 footer that ends where the tag begins (or at the file end),
 * and fills the fields when asked. The writers build bytes from the object's state through
 * tagBlock and lyrics3Block and splice them in with replaceFile. SaveToFile and RemoveFromFile
 * first reread the file without fields, only to learn how many trailing bytes (TotalSize) to drop.
 * Each text is kept twice: a short form for the 30-byte field, and a long form for the Lyrics3
 * block, set only when the legacy bytes reach 31.
 */
#include "player/tags/id3v1.h"

#include "player/tags/filereplace.h"
#include "player/tags/id3v1genres.h"
#include "player/tags/textconv.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace orva3::tags {

namespace {

// Lyrics3 field lengths are written with five digits, so a longer field is cut to this many bytes.
constexpr size_t kMaxLyrics3Field = 99999; // five decimal digits

// A fixed-size text field: up to the first zero byte, in the legacy code page.
std::string fixedText(const uint8_t *p, size_t n)
{
    // Stops at the first zero byte or at n, so a field filled to the end with no terminator is
    // read whole; e.g. a 30-letter title gives all 30 letters.
    size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return legacyToUtf8(std::string_view(reinterpret_cast<const char *>(p), len));
}

// Cuts legacy bytes to at most n bytes without splitting a UTF-8 sequence.
std::string cutBytes(const std::string &bytes, size_t n)
{
    // When the bytes are valid UTF-8, the cut moves back over continuation bytes (10xxxxxx) so it
    // lands on the start of a sequence; e.g. "abc" followed by a two-byte character, cut at 4,
    // gives cut 3 and "abc". Otherwise the cut is a plain byte count.
    if (bytes.size() <= n)
        return bytes;
    size_t cut = n;
    if (isValidUtf8(bytes))
        while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
    return bytes.substr(0, cut);
}

// Trims the right end, converts to the legacy code page, cuts to n bytes and pads with zero bytes,
// so each field has exactly its fixed width in the 128-byte tag.
std::string padded(const std::string &text, size_t n)
{
    std::string field = cutBytes(utf8ToLegacy(trimRight(text)), n);
    field.resize(n, '\0');
    return field;
}

// Zero-pads the decimal number to the width, e.g. digits(42, 5) is "00042"; a number with more
// digits than the width stays longer.
std::string digits(size_t value, size_t width)
{
    std::string s = std::to_string(value);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// Lyrics text: every CR becomes CR LF, then CR LF LF collapses back to CR LF.
std::string normalizeLyrics(const std::string &text)
{
    // Traced on "a\r\nb": the first pass gives "a\r\n\nb", and the second turns CR LF LF back into
    // CR LF, giving "a\r\nb". A lone "a\rb" becomes "a\r\nb", and a bare LF stays as it is.
    std::string step;
    for (char c : text) {
        step += c;
        if (c == '\r')
            step += '\n';
    }
    std::string out;
    for (size_t i = 0; i < step.size(); ++i) {
        out += step[i];
        if (step[i] == '\r' && i + 2 < step.size() && step[i + 1] == '\n' && step[i + 2] == '\n') {
            out += '\n';
            i += 2;
        }
    }
    return out;
}

} // namespace

void TID3v1::ResetData()
{
    Exists = false;
    VersionID = 0;
    Track = 0;
    // 255 is the no-genre value, and tagBlock writes it back as the genre byte when nothing was
    // set.
    GenreID = 255;
    Lyrics3Exists = false;
    Lyrics3Size = 0;
    LongTitle.clear(), LongArtist.clear(), LongAlbum.clear(), LongComment.clear();
    Image.clear(), Author.clear(), Lyrics.clear();
    title_.clear(), artist_.clear(), album_.clear(), comment_.clear(), year_.clear();
}

std::string TID3v1::Genre() const
{
    return ID3v1GenreName(GenreID);
}

void TID3v1::setText(const std::string &text, std::string &shortForm, std::string &longForm)
{
    // Text whose legacy form needs 31 bytes or more does not fit the 30-byte field, so it is also
    // kept as the long form for the Lyrics3 block. Shorter text clears the long form, so the
    // getters fall back to the short one.
    shortForm = trimRight(text);
    if (utf8ToLegacy(shortForm).size() >= 31)
        longForm = shortForm;
    else
        longForm.clear();
}

void TID3v1::SetYear(const std::string &text)
{
    std::string year = trimRight(text);
    // Only the first four bytes are kept, e.g. "12345" becomes "1234".
    year_ = cutBytes(year, 4);
}

bool TID3v1::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return readTags(source, true);
}

bool TID3v1::ReadFromSource(const ByteSource &source)
{
    ResetData();
    return readTags(source, true);
}

// With withFields false, only where the tag and the Lyrics3 block lie is recorded (Exists,
// Lyrics3Size), which is all the writers need.
bool TID3v1::readTags(const ByteSource &source, bool withFields)
{
    const int64_t size = source.size();
    uint8_t tag[128];
    // A file shorter than 128 bytes holds no tag; Exists stays false from ResetData, and the
    // Lyrics3 search then starts at the file end.
    if (size >= 128) {
        if (!source.readExact(size - 128, tag, sizeof tag))
            return false;
        Exists = std::memcmp(tag, "TAG", 3) == 0;
    }
    if (Exists && withFields) {
        const uint8_t *comment = tag + 97;
        // Version 1.1 is recognised when comment byte 28 is a zero (or a space) and byte 29 is
        // not; byte 29 is then read as the track number. A comment that uses all 30 bytes stays
        // v1.0.
        const bool v11 = (comment[28] == 0 && comment[29] != 0) || (comment[28] == ' ' && comment[29] != ' ');
        SetTitle(fixedText(tag + 3, 30));
        SetArtist(fixedText(tag + 33, 30));
        SetAlbum(fixedText(tag + 63, 30));
        SetYear(fixedText(tag + 93, 4));
        if (v11) {
            VersionID = 2;
            SetComment(fixedText(comment, 28));
            Track = comment[29];
        } else {
            VersionID = 1;
            SetComment(fixedText(comment, 30));
        }
        GenreID = tag[127];
    }

    // Lyrics3 v2.00: "nnnnnnLYRICS200" ends right before the ID3v1 tag.
    const int64_t footerEnd = size - (Exists ? 128 : 0);
    // The footer is six decimal digits giving the block size without the footer, then the marker;
    // e.g. "000120LYRICS200" means a 120-byte block starting 135 bytes before footerEnd.
    uint8_t footer[15];
    if (footerEnd < 15 || !source.readExact(footerEnd - 15, footer, sizeof footer))
        return true;
    if (std::memcmp(footer + 6, "LYRICS200", 9) != 0)
        return true;
    long long blockSize = 0;
    // A size that fails to parse becomes 0 and is rejected below, like any size under the 11 bytes
    // of "LYRICSBEGIN".
    if (!parseDigits(std::string_view(reinterpret_cast<const char *>(footer), 6), blockSize))
        blockSize = 0;
    const int64_t blockStart = footerEnd - 15 - blockSize;
    if (blockSize < 11 || blockStart < 0)
        return true;
    std::vector<uint8_t> block = source.readBlock(blockStart, static_cast<size_t>(blockSize));
    // A short read, or a block that does not open with LYRICSBEGIN, still returns true: the file
    // is then treated as having no Lyrics3 block.
    if (block.size() != static_cast<size_t>(blockSize) || std::memcmp(block.data(), "LYRICSBEGIN", 11) != 0)
        return true;
    // Lyrics3Size holds the footer's number, so Lyrics3BlockSize adds the 15 footer bytes back for
    // TotalSize.
    Lyrics3Size = blockSize;
    Lyrics3Exists = true;
    if (!withFields)
        return true;

    // Each field is a three-letter ID, five length digits and the data. Parsing stops at a bad
    // length, a field running past the block, or an unknown ID, keeping the fields read so far.
    size_t pos = 11;
    while (pos + 8 <= block.size()) {
        const std::string id(reinterpret_cast<const char *>(block.data() + pos), 3);
        long long length = 0;
        if (!parseDigits(std::string_view(reinterpret_cast<const char *>(block.data() + pos + 3), 5), length))
            break;
        pos += 8;
        if (pos + static_cast<size_t>(length) > block.size())
            break;
        const std::string raw = legacyToUtf8(std::string_view(
            reinterpret_cast<const char *>(block.data() + pos), static_cast<size_t>(length)));
        pos += static_cast<size_t>(length);
        // IND is skipped; lyrics3Block writes it again from whether lyrics are present.
        if (id == "IND")
            continue;
        // The extended title, artist, album and comment go through the setters, so text of 31 or
        // more legacy bytes becomes the long form.
        if (id == "IMG")
            Image = raw;
        else if (id == "LYR")
            Lyrics = normalizeLyrics(trim(raw));
        else if (id == "INF")
            SetComment(trim(raw));
        else if (id == "AUT")
            Author = trim(raw);
        else if (id == "EAL")
            SetAlbum(trim(raw));
        else if (id == "EAR")
            SetArtist(trim(raw));
        else if (id == "ETT")
            SetTitle(trim(raw));
        else
            break;
    }
    return true;
}

std::string TID3v1::lyrics3Block() const
{
    // A block is built only when there are lyrics or an author, or an image together with a long
    // title, artist, album or comment. Otherwise the result is empty and only the 128-byte tag is
    // written.
    const bool anyExtra = !Lyrics.empty() || !Author.empty() || !Image.empty();
    const bool anyLong = !Lyrics.empty() || !Author.empty() || !LongTitle.empty() || !LongArtist.empty() ||
                         !LongAlbum.empty() || !LongComment.empty();
    if (!anyExtra || !anyLong)
        return {};
    std::string block = "LYRICSBEGIN";
    // IND has length 00002, and its data is "10" when lyrics are present, "00" otherwise.
    block += Lyrics.empty() ? "IND0000200" : "IND0000210";
    auto field = [&block](const char *id, const std::string &text) {
        // Blank fields are left out. Text is cut to the five-digit maximum so its length prefix
        // always fits.
        if (trim(text).empty())
            return;
        const std::string bytes = cutBytes(utf8ToLegacy(text), kMaxLyrics3Field);
        block += id;
        block += digits(bytes.size(), 5);
        block += bytes;
    };
    field("EAL", LongAlbum);
    field("EAR", LongArtist);
    field("ETT", LongTitle);
    field("INF", LongComment);
    field("AUT", Author);
    field("LYR", Lyrics);
    field("IMG", Image);
    // The six-digit size counts everything from LYRICSBEGIN through the last field but not the
    // footer, which is why SaveToFile subtracts 15.
    block += digits(block.size(), 6);
    block += "LYRICS200";
    return block;
}

std::string TID3v1::tagBlock() const
{
    // The fields add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes. Title() and the other
    // getters return the long form when there is one, and padded cuts it to the field width.
    std::string tag = "TAG";
    tag += padded(Title(), 30);
    tag += padded(Artist(), 30);
    tag += padded(Album(), 30);
    tag += padded(year_, 4);
    tag += padded(Comment(), 30);
    // A track makes the tag v1.1: byte 125 (comment byte 28) becomes zero and byte 126 holds the
    // track, overwriting the last two comment bytes.
    if (Track != 0) {
        tag[125] = 0;
        tag[126] = static_cast<char>(Track);
    }
    tag += static_cast<char>(GenreID);
    return tag;
}

// Keeps everything before the old tag and Lyrics3 block. With rewriteID3v1Only, a fresh 128-byte
// tag from this object's fields follows, so the Lyrics3 block is dropped either way.
bool TID3v1::RemoveFromFile(const std::string &fileName, bool rewriteID3v1Only)
{
    if (!canRewrite(fileName))
        return false;
    TID3v1 present;
    int64_t size = 0;
    {
        FileSource source(fileName);
        if (!source.isOpen() || !present.readTags(source, false))
            return false;
        size = source.size();
    }
    std::vector<FilePiece> pieces{FilePiece::original(0, size - present.TotalSize())};
    if (rewriteID3v1Only)
        pieces.push_back(FilePiece::literal(tagBlock()));
    return replaceFile(fileName, pieces);
}

bool TID3v1::endOfFile(const std::string &fileName, int64_t &keepUntil, std::string &endBytes) const
{
    // A separate object reads the present trailer, so this object's fields are untouched; e.g. a
    // 1000-byte file with a tag and a Lyrics3 size of 120 keeps 1000 - 263 = 737 bytes.
    TID3v1 present;
    FileSource source(fileName);
    if (!source.isOpen() || !present.readTags(source, false))
        return false;
    keepUntil = source.size() - present.TotalSize();
    endBytes = lyrics3Block() + tagBlock();
    return true;
}

bool TID3v1::SaveToFile(const std::string &fileName)
{
    if (!canRewrite(fileName))
        return false;
    int64_t keepUntil = 0;
    std::string endBytes;
    if (!endOfFile(fileName, keepUntil, endBytes))
        return false;
    if (!replaceFile(fileName, {FilePiece::original(0, keepUntil), FilePiece::literal(endBytes)}))
        return false;
    const std::string lyrics = lyrics3Block();
    // State changes only after the file was replaced. The stored size excludes the 15-byte footer,
    // matching what readTags would read back from the new file.
    Exists = true;
    Lyrics3Size = lyrics.empty() ? 0 : static_cast<int64_t>(lyrics.size()) - 15;
    Lyrics3Exists = Lyrics3Size > 0;
    return true;
}

} // namespace orva3::tags
