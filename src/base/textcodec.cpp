/*
 * Turns file bytes into text: after dropping a UTF-8 BOM, valid UTF-8 is decoded as UTF-8, and
 * anything else is decoded byte by byte through the Windows-1251 table.
 */
#include "textcodec.h"

#include "base/legacytext.h"

#include <string_view>

namespace orva3 {

QString decodeWindows1251(const QByteArray &bytes)
{
    QString out;
    // One byte gives exactly one UTF-16 unit, so the size is set once and filled in place.
    out.resize(bytes.size());
    QChar *dst = out.data();
    for (char c : bytes)
        *dst++ = QChar(legacytext::cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

bool isValidUtf8(const QByteArray &bytes)
{
    return legacytext::isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString decodeLegacyText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return isValidUtf8(data) ? QString::fromUtf8(data) : decodeWindows1251(data);
}

} // namespace orva3
