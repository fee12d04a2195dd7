// Fuzzes the JSON station reader: whatever arrives, every station kept has a stream address and a
// clean, bounded name, and the limit holds.
#include "playlist/radio/radiostation.h"

#include <cstddef>
#include <cstdint>

using namespace orva3::radio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    bool ok = false;
    const QList<RadioStation> list = ReadJsonStations(json, QStringLiteral("Genre"), 50, &ok);
    if (list.size() > 50 || (!ok && !list.isEmpty()))
        __builtin_trap();
    for (const RadioStation &s : list) {
        if (!IsStreamAddress(s.Address) || s.Name.size() > kMaxNameChars || s.Name.isEmpty())
            __builtin_trap();
        for (const QChar c : s.Name)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
                __builtin_trap();
    }
    return 0;
}
