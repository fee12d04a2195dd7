/*
 * Converts between Windows-1251 bytes and Unicode, and decodes and checks UTF-8 one sequence at a
 * time. Bytes below 0x80 map to themselves, bytes 0xC0–0xFF map by a fixed offset, and bytes
 * 0x80–0xBF map through a 64-entry table. The reverse conversion uses the same two rules and
 * searches the table. `isValidUtf8` skips ASCII bytes and hands every other byte to `nextUtf8`,
 * stopping at the first invalid sequence.
 */
#include "base/legacytext.h"

namespace orva3::legacytext {

namespace {
// Unicode of Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are the Cyrillic capitals and small
// letters in alphabet order (U+0410..U+044F).
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};
} // namespace

char16_t cp1251ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return static_cast<char16_t>(0x0410 + (byte - 0xC0));
    // The table is indexed by `byte - 0x80`, so index 0 belongs to byte 0x80.
    return kCp1251High[byte - 0x80];
}

int unicodeToCp1251(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(0xC0 + (cp - 0x0410));
    // Excluded here so the code page's undefined slot never turns a replacement character back
    // into a byte.
    if (cp == 0xFFFD)
        return -1;
    // A linear search of the 64 entries; the first match decides the byte.
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] == cp)
            return 0x80 + i;
    return -1;
}

bool nextUtf8(std::string_view bytes, std::size_t &pos, char32_t &cp)
{
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        // The lead byte's top bits give the length. For example, 0xD0 & 0xE0 == 0xC0 means two
        // bytes, and the payload starts as 0xD0 & 0x1F = 0x10.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return false;
    }
    // Written as a subtraction so `pos + len` cannot overflow. The precondition `pos < size` keeps
    // `size - pos` at 1 or more.
    if (len > bytes.size() - pos) {
        ++pos;
        return false;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[pos + k]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        // For the bytes D0 B0: cp = 0x10, then (0x10 << 6) | 0x30 = 0x430.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms. For example, C0 80 decodes to 0, which is below 0x80 and
    // fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += len;
    return true;
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < bytes.size()) {
        // ASCII bytes are skipped directly, so only multi-byte sequences go through `nextUtf8`.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (!nextUtf8(bytes, pos, cp))
            return false;
    }
    return true;
}

} // namespace orva3::legacytext
