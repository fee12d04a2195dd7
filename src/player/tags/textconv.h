#pragma once
// Text helpers shared by the readers. Texts are UTF-8 in memory; files hold ISO-8859-1 or
// legacy code-page bytes, UTF-16 or UTF-8 depending on the format.

#include "base/legacytext.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orva3::tags {

using legacytext::isValidUtf8;
// Legacy 8-bit text: bytes that already form valid UTF-8 stay, anything else is read as
// Windows-1251 (the code page these files were written in).
std::string legacyToUtf8(std::string_view bytes);
// Exactly what a legacy 8-bit writer can store: the Windows-1251 form of a UTF-8 text when
// every character has one, else the UTF-8 bytes unchanged (readers keep valid UTF-8).
std::string utf8ToLegacy(std::string_view utf8);

// UTF-16 code units (little- or big-endian bytes) up to the first zero unit, into UTF-8.
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const uint8_t *data, size_t bytes, bool bigEndian);
// UTF-8 into UTF-16LE bytes (invalid sequences become U+FFFD).
std::string utf8ToUtf16le(std::string_view utf8);

bool isAscii(std::string_view text);
// Removes leading and trailing blanks and control characters (bytes up to 0x20).
std::string trim(std::string_view text);
std::string trimRight(std::string_view text);
std::string toUpperAscii(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view text, std::string_view prefix);

// A leading decimal number (after optional blanks); `fallback` when there is none.
long long leadingNumber(std::string_view text, long long fallback = 0);
// The whole text as a decimal number of digits only; false when it is not.
bool parseDigits(std::string_view text, long long &value);

uint32_t readBE32(const uint8_t *p);
uint32_t readBE24(const uint8_t *p);
uint16_t readLE16(const uint8_t *p);
uint32_t readLE32(const uint8_t *p);
uint64_t readLE64(const uint8_t *p);
void putBE32(std::string &out, uint32_t v);
void putLE16(std::string &out, uint16_t v);
void putLE32(std::string &out, uint32_t v);
void putLE64(std::string &out, uint64_t v);

} // namespace orva3::tags
