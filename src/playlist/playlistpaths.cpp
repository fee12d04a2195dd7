#include "playlist/playlistpaths.h"

#include "playlist/entry.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace orva3 {

bool IsAbsoluteEntryPath(QStringView path)
{
    return path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':');
}

namespace {
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

QString ResolveEntryPath(const QString &entry, const QString &playlistPath, const QString &root)
{
    if (entry.size() <= 1)
        return {};
    if (IsInternetAddress(entry) || IsAbsoluteEntryPath(entry))
        return entry;
    QString relative = entry;
    relative.replace(u'\\', u'/');
    const QString underRoot = withSlash(root) + relative;
    if (RegularFileExists(underRoot))
        return underRoot;
    return withSlash(QFileInfo(playlistPath).absolutePath()) + relative;
}

QString PlaylistFolder(const QString &playlistPath)
{
    return withSlash(QFileInfo(playlistPath).absolutePath());
}

QString RelativeEntryPath(const QString &entry, const QString &playlistPath)
{
    return RelativeEntryPathUnder(entry, PlaylistFolder(playlistPath));
}

QString RelativeEntryPathUnder(const QString &entry, const QString &folder)
{
    // Only a path that starts with the folder is below it; a folder name found further inside the
    // path (or differing in letter case, which is another folder here) keeps the full path.
    if (entry.startsWith(folder) && entry.size() > folder.size())
        return entry.mid(folder.size());
    return entry;
}

QString RootOfPath(const QString &path)
{
    const QStorageInfo info(QFileInfo(path).absolutePath());
    const QString root = info.isValid() ? info.rootPath() : QString();
    return withSlash(root.isEmpty() ? QStringLiteral("/") : root);
}

} // namespace orva3
