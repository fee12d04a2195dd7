#pragma once
// Where plugin libraries are looked up: the base folder's Plugins/ first, then the install
// prefix's lib/orva3/Plugins (next to the executable: <prefix>/bin/../lib/orva3/Plugins; the
// build tree puts the example plugins at the same place relative to its executables). A name
// found in both is the base folder's.

#include <QString>
#include <QStringList>

namespace orva3::plugins {

QStringList PluginFolders();

// A file name as the settings and the plugins window give it: a plain name, with no folder part,
// not "." or "..", no control characters. Anything else names no plugin.
bool IsPlainPluginName(const QString &fileName);
// The full path of a plain name in the first folder that holds it; "" when none does or the
// name is not plain.
QString ResolvePluginFile(const QString &fileName);

// The candidate files of one folder in scan order: "*.so" then "*.svp", each by name; names
// beginning with "." are skipped, and so is anything that is not a regular file.
QStringList PluginFilesIn(const QString &folder);
// The same over every plugin folder, each file name once (the base folder's wins).
QStringList PluginFiles();

} // namespace orva3::plugins
