// Fuzzes the built-in playlist readers: the first byte picks the format, the rest is the file.
// Entries are resolved against a folder that does not exist, so only addresses and absolute
// paths of real files come through; the reader must never crash, hang or grow without bound.
#include "playlist/builtinformats.h"
#include "playlist/wildcard.h"

#include <cstddef>
#include <cstdint>

using namespace orva3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const names[] = {"/nonexistent-fuzz/l.~s~", "/nonexistent-fuzz/l.pla",
                                        "/nonexistent-fuzz/l.m3u", "/nonexistent-fuzz/l.pls"};
    const QString path = QString::fromLatin1(names[data[0] % 4]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static BuiltinPlaylistFormats formats(
        [](const QString &) { return QStringLiteral("/nonexistent-fuzz/"); });
    size_t entries = 0;
    formats.parse(path, bytes, [&entries](const TMicroInfo &m) {
        ++entries;
        if (m.FileName.isEmpty())
            __builtin_trap();
    });
    if (entries > size)
        __builtin_trap(); // every entry needs at least one byte of its own
    // The same bytes as a name and a pattern list for the wildcard matcher.
    const QString text = QString::fromUtf8(bytes.left(128));
    const QStringList patterns = SplitPatternList(text);
    MatchesAnyPattern(text, patterns);
    return 0;
}
