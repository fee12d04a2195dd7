#pragma once
// Writing a whole file safely: the new bytes go to a temporary file beside it, which replaces the
// file only when every byte was written.

#include <QByteArray>
#include <QString>

namespace orva3 {

// False (the old file untouched, the reason in *error when given) when the bytes could not all
// be written, e.g. on a full disk: a short write is an error, never a shorter file.
bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace orva3
