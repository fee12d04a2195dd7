// A stream server's answer headers, as FFmpeg hands them over (one C string of "key: value"
// lines), become the player's header list and then its pairs. Any text: the list is non-empty
// zero-terminated lines ended by an empty one, and the whole way to the pairs holds.
#include "audio/media/icyheaders.h"
#include "player/pairsplit.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace orva3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A C string: it ends at the first zero byte.
    const QByteArray text(reinterpret_cast<const char *>(data),
                          qsizetype(strnlen(reinterpret_cast<const char *>(data), size)));
    const QByteArray list = audio::icyHeaderList(text);
    if (list.isEmpty() || !list.endsWith('\0') ||
        (list.size() > 1 && !list.endsWith(QByteArray("\0\0", 2))) || list.contains('\n'))
        std::abort();
    // No empty line before the end: two zeros in a row only as the ending.
    if (list.indexOf(QByteArray("\0\0", 2)) != (list.size() > 1 ? list.size() - 2 : -1))
        std::abort();
    TagPairs pairs;
    const QString joined = JoinTagList(list);
    SplitPairs(joined, QLatin1Char(':'), pairs);
    for (const auto &[key, value] : pairs)
        if (key.trimmed().isEmpty() || value.trimmed().isEmpty())
            std::abort();
    (void)PairValue(pairs, QStringLiteral("icy-name"));
    return 0;
}
