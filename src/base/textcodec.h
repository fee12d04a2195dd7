#pragma once
// Text of files written by other programs: UTF-8 when it is valid UTF-8, otherwise the legacy
// Windows-1251 code page that older settings, language and playlist files were written in.

#include <QByteArray>
#include <QString>

namespace orva3 {

// Decodes file bytes: a UTF-8 BOM is dropped; invalid UTF-8 is read as Windows-1251.
QString decodeLegacyText(const QByteArray &bytes);

// Windows-1251 to Unicode, byte by byte (bytes that the code page leaves undefined become U+FFFD).
QString decodeWindows1251(const QByteArray &bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(const QByteArray &bytes);

} // namespace orva3
