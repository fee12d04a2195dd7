// A stream server sends the header list and the metadata text; both are split into pairs the
// way the player does it. No crash, no pair with a blank key or value, and the first byte picks
// which of the two reads the rest.
#include "player/pairsplit.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace orva3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TagPairs pairs;
    if (data[0] & 1) {
        // The header list: zero-terminated "key:value" lines, then an empty one.
        const QString joined = JoinTagList(bytes);
        if (!joined.isEmpty() && !joined.endsWith(QLatin1Char(';')))
            std::abort();
        SplitPairs(joined, QLatin1Char(':'), pairs);
    } else {
        // The metadata text: "StreamTitle='...';StreamUrl='...';"
        SplitPairs(QString::fromUtf8(bytes) + QLatin1Char(';'), QLatin1Char('='), pairs);
    }
    for (const auto &[key, value] : pairs)
        if (key.trimmed().isEmpty() || value.trimmed().isEmpty())
            std::abort();
    (void)PairValue(pairs, QStringLiteral("StreamTitle"));
    return 0;
}
