/*
 * Records each file's device and inode at construction and, when asked, finds the files again by
 * that identity: a file whose path still names the same inode keeps its path, otherwise its old
 * folder is searched for a name with that inode.
 */
#include "playlist/tageditor/renamefollower.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

namespace orva3::tageditor {
namespace {

bool identify(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat st {};
    // stat follows symbolic links, so the identity is that of the target; on failure device and
    // inode are left as they were and false is returned.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

QString inodeKey(dev_t device, ino_t inode)
{
    // Joins the two numbers as "device:inode", e.g. "2049:131075", as the key of a folder's table.
    return QString::number(quint64(device)) + QLatin1Char(':') + QString::number(quint64(inode));
}

} // namespace

RenameFollower::RenameFollower(const QStringList &files)
{
    m_files.reserve(size_t(files.size()));
    for (const QString &path : files) {
        Identity id;
        id.path = path;
        id.known = identify(path, id.device, id.inode);
        m_files.push_back(id);
    }
}

QStringList RenameFollower::currentPaths() const
{
    QStringList out;
    out.reserve(qsizetype(m_files.size()));
    // Each folder is listed once, and only when one of its files changed.
    QHash<QString, QHash<QString, QString>> folders; // folder -> identity -> path
    QSet<QString> taken;
    for (const Identity &id : m_files) {
        dev_t device = 0;
        ino_t inode = 0;
        const bool same = identify(id.path, device, inode) && device == id.device && inode == id.inode;
        // A file without a noted identity cannot be looked up, so it keeps its path.
        if (same || !id.known) {
            out << id.path;
            continue;
        }
        const QString folder = QFileInfo(id.path).path();
        auto it = folders.find(folder);
        if (it == folders.end()) {
            QHash<QString, QString> byIdentity;
            const QDir dir(folder);
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                const QString path = dir.filePath(name);
                dev_t d = 0;
                ino_t i = 0;
                // Of several names of one file (hard links) the first listed stands for it.
                if (identify(path, d, i) && !byIdentity.contains(inodeKey(d, i)))
                    byIdentity.insert(inodeKey(d, i), path);
            }
            it = folders.insert(folder, byIdentity);
        }
        const QString found = it->value(inodeKey(id.device, id.inode));
        // A name already handed to an earlier entry is not given twice: if two entries shared an
        // inode and one name now holds it, the first entry gets that name and the second keeps its
        // old path.
        out << (found.isEmpty() || taken.contains(found) ? id.path : found);
        if (!found.isEmpty())
            taken.insert(found);
    }
    return out;
}

} // namespace orva3::tageditor
