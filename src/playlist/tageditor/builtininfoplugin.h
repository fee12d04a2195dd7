#pragma once
// The program's own tag plugin, "O.R.V.A. 3 Standart": ID3v1 + ID3v2 of MPEG audio, Vorbis
// comments of Ogg Vorbis and the ASF descriptions of Windows Media, through the tag readers
// and writers of player/tags; three rename templates. Plain C++ (no Qt), so the benchmark and
// the tool can run it as it is. It has the same C interface as an external plugin.

#include "orva3/info_plugin.h"

#include <cstddef>
#include <string>

namespace orva3::tageditor {

inline constexpr const char *kBuiltinInfoName = "O.R.V.A. 3 Standart";

// The header block of the built-in plugin (all ten slots).
const TInfoHeader &BuiltinInfoHeader();

// The new file name (without folder or extension) that template number makes of a file's tags:
// 0 Title, 1 Artist - Title, 2 Artist - Album - Title; each of "*/:<>?\| and the double quote
// becomes "_". Empty for an unknown number and when every tag it uses is empty.
std::string TemplateName(int number, const TORVA3Info &info);

// stem + extension cut to at most limit bytes, the cut made in the stem on a UTF-8 character
// boundary (the extension is kept whole when it fits).
std::string FitName(const std::string &stem, const std::string &extension, size_t limit);

enum class RenameResult { Renamed, Unchanged, Skipped, Exists, Failed };

// Renames a file inside its own folder to newName + its extension. Never replaces an existing
// file (renameat2 RENAME_NOREPLACE, else link + unlink); an empty name, "." and ".." are
// skipped; the name is cut to the folder's file-name limit.
RenameResult RenameInFolder(const std::string &path, const std::string &newStem);

} // namespace orva3::tageditor
