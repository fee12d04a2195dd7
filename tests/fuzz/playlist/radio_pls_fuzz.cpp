// Fuzzes the station playlist reader: a station comes out only with a stream address and a clean,
// bounded name; nothing local ever passes.
#include "playlist/radio/radiostation.h"

#include <cstddef>
#include <cstdint>

using namespace orva3::radio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<RadioStation> s = ReadStationPls(text, QStringLiteral("Genre"));
    if (!s)
        return 0;
    if (!IsStreamAddress(s->Address) || s->Address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
        s->Name.size() > kMaxNameChars || s->Genre != QLatin1String("Genre"))
        __builtin_trap();
    for (const QChar c : s->Name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            __builtin_trap();
    return 0;
}
