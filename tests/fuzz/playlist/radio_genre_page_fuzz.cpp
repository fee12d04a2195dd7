// Fuzzes the genre-page link extractor: every link found must start with the marker, hold no
// double quote and no line break, and there are never more links than the bound or the page
// could hold.
#include "playlist/radio/radiostation.h"

#include <cstddef>
#include <cstdint>

using namespace orva3::radio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList links = ExtractGenrePageLinks(page);
    if (links.size() > kMaxLinksPerPage || qsizetype(links.size()) * 34 > page.size() + 1)
        __builtin_trap();
    for (const QString &link : links)
        if (!link.startsWith(QLatin1String(kGenrePageMarker)) || link.contains(u'"') || link.contains(u'\n'))
            __builtin_trap();
    return 0;
}
