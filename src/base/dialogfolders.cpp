/*
 * Keeps the last folder chosen for each dialog purpose, for this run only, in a function-local
 * static hash. dialogStartFolder picks from the caller's request, then that memory, then the music
 * or home folder.
 */
#include "dialogfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace orva3 {

namespace {

QHash<QString, QString> &remembered()
{
    static QHash<QString, QString> folders;
    return folders;
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString firstFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return isFolder(music) ? music : QDir::homePath();
}

} // namespace

QString dialogStartFolder(const QString &purpose, const QString &requested)
{
    // A requested folder that is the current working folder is ignored, and so is one that no
    // longer exists.
    if (isFolder(requested) && QFileInfo(requested) != QFileInfo(QDir::currentPath()))
        return requested;
    const QString last = remembered().value(purpose);
    if (isFolder(last))
        return last;
    return firstFolder();
}

void rememberDialogFolder(const QString &purpose, const QString &chosen, bool isFolder)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // A file stores its containing folder and a folder stores itself; a later choice for the same
    // purpose replaces the earlier one.
    remembered().insert(purpose, isFolder ? info.absoluteFilePath() : info.absolutePath());
}

void forgetDialogFolders()
{
    remembered().clear();
}

} // namespace orva3
