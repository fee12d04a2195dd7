/*
 * Finds plugin libraries on disk. PluginFolders gives the search order, IsPlainPluginName screens
 * the names that settings and the plugins window supply, and ResolvePluginFile maps a plain name
 * to the first folder holding it. PluginFiles lists every candidate across all folders, keeping
 * only the first file seen under each name.
 */
#include "pluginfolders.h"

#include "base/apppaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace orva3::plugins {

QStringList PluginFolders()
{
    // Both paths go through cleanPath so that contains() compares normalised text; when the two
    // locations are the same folder, it is listed once.
    QStringList folders{QDir::cleanPath(paths::pluginsFolder())};
    const QString exe = paths::executableFolder();
    // With an empty executable folder the joined path would clean to "/lib/orva3/Plugins" at the
    // filesystem root, so that case adds nothing.
    if (!exe.isEmpty()) {
        const QString installed = QDir::cleanPath(exe + QStringLiteral("/../lib/orva3/Plugins"));
        if (!folders.contains(installed))
            folders << installed;
    }
    return folders;
}

bool IsPlainPluginName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
        return false;
    // Rejecting both separator kinds keeps a name such as "../x.so" or "a\\b.so" from reaching
    // outside the plugin folders; control characters and DEL are refused as well.
    for (const QChar c : fileName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString ResolvePluginFile(const QString &fileName)
{
    if (!IsPlainPluginName(fileName))
        return {};
    for (const QString &folder : PluginFolders()) {
        const QFileInfo info(folder + QLatin1Char('/') + fileName);
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

QStringList PluginFilesIn(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    // The masks are scanned one after the other, so every "*.so" file comes before any "*.svp"
    // file whatever their names.
    for (const char *mask : {"*.so", "*.svp"}) {
        const QFileInfoList found =
            dir.entryInfoList({QString::fromLatin1(mask)}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : found)
            if (!info.fileName().startsWith(QLatin1Char('.')) && info.isFile())
                files << info.absoluteFilePath();
    }
    return files;
}

QStringList PluginFiles()
{
    QStringList files;
    QSet<QString> names;
    for (const QString &folder : PluginFolders())
        for (const QString &path : PluginFilesIn(folder)) {
            const QString name = QFileInfo(path).fileName();
            // Names are compared as bare, case-sensitive file names; since folders come in
            // PluginFolders order, the earlier folder's copy is the one kept.
            if (!names.contains(name)) {
                names.insert(name);
                files << path;
            }
        }
    return files;
}

} // namespace orva3::plugins
