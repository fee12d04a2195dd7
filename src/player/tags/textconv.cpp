/*
 * Converts text between UTF-8, UTF-16 and the single-byte legacy code page of legacytext, and
 * gives the tag readers small helpers: trimming, ASCII case, digit parsing, and big- and
 * little-endian integer reads and writes. The two legacy converters are lenient: text that is
 * already valid UTF-8 (or, for the reverse, pure ASCII) passes unchanged, and text the code page
 * cannot hold comes back as given. The code-page tables and the UTF-8 decoder live in legacytext,
 * while appendUtf8 is the local encoder the converters share.
 */
#include "player/tags/textconv.h"

namespace orva3::tags {

namespace {

// Picks the encoded length by range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// else four. For example, 0x44F gives 0xC0|0x11 = 0xD1, then 0x80|0x0F = 0x8F.
void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string legacyToUtf8(std::string_view bytes)
{
    // Only when the bytes are not valid UTF-8 is each byte of 0x80 or more mapped through the code
    // page; ASCII bytes are copied as they are.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, legacytext::cp1251ToUnicode(b));
    }
    return out;
}

std::string utf8ToLegacy(std::string_view utf8)
{
    // Pure ASCII needs no mapping.
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    size_t i = 0;
    char32_t cp = 0;
    while (i < utf8.size()) {
        // Any undecodable sequence or any code point the code page lacks (a negative result)
        // returns the whole input unchanged, never a partial conversion.
        if (!legacytext::nextUtf8(utf8, i, cp))
            return std::string(utf8);
        const int byte = legacytext::unicodeToCp1251(cp);
        if (byte < 0)
            return std::string(utf8);
        out += static_cast<char>(byte);
    }
    return out;
}

std::string utf16ToUtf8(const uint8_t *data, size_t bytes, bool bigEndian)
{
    std::string out;
    const size_t units = bytes / 2;
    for (size_t u = 0; u < units; ++u) {
        const uint8_t *p = data + 2 * u;
        // Each unit is two bytes in the given order; an odd trailing byte is never read, since
        // units is bytes / 2.
        uint32_t w = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        // A zero unit ends the text, as a terminator would.
        if (w == 0)
            break;
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and u skips the second unit.
        if (w >= 0xD800 && w <= 0xDBFF && u + 1 < units) {
            const uint8_t *q = p + 2;
            const uint32_t w2 = bigEndian ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]);
            if (w2 >= 0xDC00 && w2 <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00));
                ++u;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD.
        if (w >= 0xD800 && w <= 0xDFFF)
            w = 0xFFFD;
        appendUtf8(out, w);
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    size_t i = 0;
    char32_t cp = 0;
    while (i < utf8.size()) {
        // Undecodable input is written as U+FFFD.
        if (!legacytext::nextUtf8(utf8, i, cp))
            cp = 0xFFFD;
        // Code points above the BMP become a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. No byte-order mark or terminator is
        // added.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putLE16(out, static_cast<uint16_t>(0xD800 + (cp >> 10)));
            putLE16(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            putLE16(out, static_cast<uint16_t>(cp));
        }
    }
    return out;
}

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<uint8_t>(c) >= 0x80)
            return false;
    return true;
}

std::string trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    // Every byte of 0x20 or less counts as space, including NUL and control characters.
    while (b < e && static_cast<uint8_t>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<uint8_t>(text[e - 1]) <= 0x20)
        --e;
    return std::string(text.substr(b, e - b));
}

std::string trimRight(std::string_view text)
{
    size_t e = text.size();
    while (e > 0 && static_cast<uint8_t>(text[e - 1]) <= 0x20)
        --e;
    return std::string(text.substr(0, e));
}

// Only 'a' to 'z' change; bytes of 0x80 or more are left alone, so UTF-8 sequences stay intact.
std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Case is folded for ASCII letters only; other bytes must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Skips spaces and tabs, takes one optional sign, then reads at most 18 digits so the value fits a
// long long; later digits are ignored. "  12/15" gives 12, while "-" or "abc" gives fallback.
long long leadingNumber(std::string_view text, long long fallback)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18) {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits == 0)
        return fallback;
    return negative ? -value : value;
}

bool parseDigits(std::string_view text, long long &value)
{
    // Strict: an empty text, more than 18 characters or any non-digit fails, and value may be
    // partly set when it does. "007" gives 7.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Most significant byte first.
uint32_t readBE32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t readBE24(const uint8_t *p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
uint16_t readLE16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t readLE32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Two little-endian halves, the low one first.
uint64_t readLE64(const uint8_t *p)
{
    return uint64_t(readLE32(p)) | uint64_t(readLE32(p + 4)) << 32;
}

// Appends the most significant byte first, the reverse of putLE32.
void putBE32(std::string &out, uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}
void putLE16(std::string &out, uint16_t v)
{
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}
void putLE32(std::string &out, uint32_t v)
{
    putLE16(out, static_cast<uint16_t>(v));
    putLE16(out, static_cast<uint16_t>(v >> 16));
}
void putLE64(std::string &out, uint64_t v)
{
    putLE32(out, static_cast<uint32_t>(v));
    putLE32(out, static_cast<uint32_t>(v >> 32));
}

} // namespace orva3::tags
