#include "playlist/playlistplayer.h"

namespace orva3 {

QString PlaylistPlayer::FormatFileSize(quint32 bytes)
{
    // Each larger unit replaces the smaller text; all comparisons are strictly greater.
    QString text = QString::number(bytes) + QStringLiteral(" b");
    if (bytes > 1024u)
        text = QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" Kb");
    if (bytes > 1048576u)
        text = QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" Mb");
    if (bytes > 1073741824u)
        text = QString::number(bytes / 1073741824.0, 'f', 1) + QStringLiteral(" Gb");
    return text;
}

} // namespace orva3
