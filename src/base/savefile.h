#pragma once
// Writing a whole file safely: the new bytes go to a temporary file beside it ("name~XXXXXX",
// base/tempbeside.h), flushed and renamed over the file only when every byte was written. A
// process killed at any point leaves the old file or the new one, whole; what it left beside
// the file is removed by the next save of that file or at the next start of the player.

#include <QByteArray>
#include <QString>

namespace orva3 {

// False (the old file untouched, the reason in *error when given, and a warning logged) when
// the bytes could not all be written, e.g. on a full disk: a short write is an error, never a
// shorter file. A link is followed: the file it points to is replaced. An existing file keeps
// its permission bits; a new one gets 0666 less the umask.
bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The text for a save of `path` that failed with errno `code`: a full disk (or a file size
// limit, or a quota) says so plainly.
QString saveErrorText(const QString &path, int code);
bool isDiskFullError(int code);

// Removes the temporary files killed saves left in folder (see base/tempbeside.h for which ones
// count as left: never one a live process is writing), when the file each was to become is
// there or of a kind the program saves (settings, playlists, presets). Returns how many.
int removeStaleSaveFiles(const QString &folder);

} // namespace orva3
