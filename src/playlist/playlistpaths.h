#pragma once
// Entry paths inside playlist files. Files we write use POSIX paths; files read from elsewhere
// may hold backslashes and drive-letter forms ("D:\Music\a.mp3"), which are still accepted.

#include <QString>

namespace orva3 {

// An entry path of a playlist file is absolute when it starts with "/" or carries a drive letter.
bool IsAbsoluteEntryPath(QStringView path);

// Resolves an entry read from the playlist file at playlistPath:
//  - one character or none gives "";
//  - absolute forms and internet addresses stand as they are;
//  - a relative entry (backslashes read as "/") is tried under root (the root or mount point of
//    the playlist's file system) first, then under the playlist file's folder.
QString ResolveEntryPath(const QString &entry, const QString &playlistPath, const QString &root);

// The form an entry takes in a playlist at playlistPath when absolute paths are off: the part
// after the playlist's folder when the entry lies under it, otherwise the full path.
QString RelativeEntryPath(const QString &entry, const QString &playlistPath);
// The same with the playlist's folder given (ending in "/"), for writing many entries.
QString RelativeEntryPathUnder(const QString &entry, const QString &folder);
// The folder of a playlist file, ending in "/".
QString PlaylistFolder(const QString &playlistPath);

// The mount point that holds path ("/" when unknown), with a trailing "/".
QString RootOfPath(const QString &path);

} // namespace orva3
