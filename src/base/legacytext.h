#pragma once
// The Windows-1251 code page and the UTF-8 check behind every reader of legacy 8-bit text
// (settings, language and playlist files in base, tags in player/tags). Plain C++ without Qt,
// so the tag readers share it without linking Qt.

#include <cstddef>
#include <string_view>

namespace orva3::legacytext {

// Unicode of one Windows-1251 byte; U+FFFD for 0x98, the one byte the code page leaves undefined.
char16_t cp1251ToUnicode(unsigned char byte);

// The Windows-1251 byte of a character, or -1 when the code page has none (U+FFFD included).
int unicodeToCp1251(char32_t cp);

// Decodes the UTF-8 sequence at `pos` into `cp` and moves past it. An invalid sequence (a bad
// lead or continuation byte, cut short, overlong, a surrogate, past U+10FFFF) returns false and
// moves one byte on. `pos` must be inside `bytes`.
bool nextUtf8(std::string_view bytes, std::size_t &pos, char32_t &cp);

// True when every sequence is well-formed UTF-8 in the sense of nextUtf8.
bool isValidUtf8(std::string_view bytes);

} // namespace orva3::legacytext
