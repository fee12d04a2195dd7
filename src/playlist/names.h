#pragma once
// Names of playlists and the texts of the totals.

#include <QString>
#include <QtGlobal>

namespace orva3 {

// Drops the characters a file name cannot hold: * / : < > ? \ |
QString SanitizeName(const QString &name);
// The time as "hh-mm-ss" (the default name of new playlists).
QString TimeName(qint64 msSinceEpoch);

// A duration as days:hours:minutes:seconds, two digits each ("01:02:03:04").
QString FormatTotalDuration(quint32 ms);

// Replaces the extension of a file name (after the last dot of its last part) with ext (which
// carries its dot); a name without a dot gets ext appended.
QString ChangeFileExt(const QString &name, const QString &ext);
// The name without its extension.
QString StripFileExt(const QString &name);

// The upper-cased extension with its dot (".MP3"), "" when the name has none.
QString UpperFileExt(const QString &name);

} // namespace orva3
