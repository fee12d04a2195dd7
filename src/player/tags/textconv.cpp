#include "player/tags/textconv.h"

#include <array>

namespace orva3::tags {

namespace {

// Windows-1251, bytes 0x80-0xFF (0x98 is unassigned).
constexpr std::array<uint16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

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

// Decodes one UTF-8 sequence at i; returns false (and advances one byte) when invalid.
bool nextCodePoint(std::string_view s, size_t &i, uint32_t &cp)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return false;
    }
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    uint32_t cp = 0;
    while (i < bytes.size()) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!nextCodePoint(bytes, i, cp))
            return false;
    }
    return true;
}

std::string legacyToUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, kCp1251[b - 0x80]);
    }
    return out;
}

std::string utf8ToLegacy(std::string_view utf8)
{
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    size_t i = 0;
    uint32_t cp = 0;
    while (i < utf8.size()) {
        if (!nextCodePoint(utf8, i, cp))
            return std::string(utf8);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        size_t k = 0;
        while (k < kCp1251.size() && kCp1251[k] != cp)
            ++k;
        if (k == kCp1251.size() || cp == 0xFFFD)
            return std::string(utf8);
        out += static_cast<char>(0x80 + k);
    }
    return out;
}

std::string utf16ToUtf8(const uint8_t *data, size_t bytes, bool bigEndian)
{
    std::string out;
    const size_t units = bytes / 2;
    for (size_t u = 0; u < units; ++u) {
        const uint8_t *p = data + 2 * u;
        uint32_t w = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        if (w == 0)
            break;
        if (w >= 0xD800 && w <= 0xDBFF && u + 1 < units) {
            const uint8_t *q = p + 2;
            const uint32_t w2 = bigEndian ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]);
            if (w2 >= 0xDC00 && w2 <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00));
                ++u;
                continue;
            }
        }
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
    uint32_t cp = 0;
    while (i < utf8.size()) {
        if (!nextCodePoint(utf8, i, cp))
            cp = 0xFFFD;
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

std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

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
    return text.substr(0, prefix.size()) == prefix;
}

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
uint64_t readLE64(const uint8_t *p)
{
    return uint64_t(readLE32(p)) | uint64_t(readLE32(p + 4)) << 32;
}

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
