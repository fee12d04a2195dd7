/*
 * Turns FFmpeg's header text into a zero-separated list that ends with an empty entry.
 */
#include "audio/media/icyheaders.h"

#include <QList>

namespace orva3::audio {

QByteArray icyHeaderList(const QByteArray &text)
{
    QByteArray list;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Only the first colon is looked at, and only one following space goes: "icy-br: 128"
        // becomes "icy-br:128".
        if (colon > 0 && colon + 1 < line.size() && line[colon + 1] == ' ')
            line.remove(colon + 1, 1);
        list += line;
        list += '\0';
    }
    list += '\0';
    return list;
}

} // namespace orva3::audio
