// The cover cache folder: content-named files, written whole, pruned oldest first.
#include "player/covers/covercache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace orva3::covers {

namespace {
// Guards the cache folders against two lookups of this process writing and pruning at once.
std::mutex g_folderMutex;

// Only these suffixes are listed for pruning. Other files in the folder neither count towards the
// cap nor get removed. fileNameFor writes "jpg" for "jpeg" so that such covers match a filter.
const QStringList &cacheNameFilters()
{
    static const QStringList filters{QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                     QStringLiteral("*.gif"), QStringLiteral("*.bmp"),
                                     QStringLiteral("*.webp")};
    return filters;
}
} // namespace

// Only stores its arguments. The folder is made by store, not here.
CoverCache::CoverCache(QString folder, qint64 capBytes) : m_folder(std::move(folder)), m_capBytes(capBytes)
{}

QString CoverCache::defaultFolder()
{
    // XDG_CACHE_HOME counts only when it is set and absolute; otherwise ~/.cache is used.
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/orva3/covers");
}

QString CoverCache::fileNameFor(const Cover &cover)
{
    // The name is 64 hex digits and an extension, so the same bytes always get the same name.
    const QByteArray hash = QCryptographicHash::hash(cover.data, QCryptographicHash::Sha256).toHex();
    const QByteArray ext = cover.format == "jpeg" ? QByteArray("jpg") : cover.format;
    return QString::fromLatin1(hash + '.' + ext);
}

QString CoverCache::store(const Cover &cover)
{
    if (!cover.found() || cover.data.isEmpty() || cover.format.isEmpty())
        return {};
    const std::lock_guard lock(g_folderMutex);
    if (!QDir().mkpath(m_folder))
        return {};
    const QString path = QDir(m_folder).filePath(fileNameFor(cover));
    QFile existing(path);
    // A missing file reports size 0, which never equals non-empty data, so it is written. An
    // existing file of the same size is taken as the same content because its name is the hash.
    // Its renewed time makes it the newest, so pruning reaches it last.
    if (existing.size() == cover.data.size() && existing.open(QIODevice::ReadOnly)) {
        existing.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    } else {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(cover.data) != cover.data.size() || !file.commit())
            return {};
    }
    existing.close();
    // The new path is kept, so a cover larger than the cap alone still survives.
    pruneUnlocked(path);
    return path;
}

void CoverCache::prune(const QString &keep) const
{
    const std::lock_guard lock(g_folderMutex);
    pruneUnlocked(keep);
}

void CoverCache::pruneUnlocked(const QString &keep) const
{
    // Oldest first: QDir::Time sorts newest first, reversed.
    const QFileInfoList files = QDir(m_folder).entryInfoList(
        cacheNameFilters(), QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    // Oldest first, stopping once the total fits. A failed removal leaves the total as it was, so
    // the loop goes on to the next file. With a 50 MiB cap and files of 30, 20 and 10 MiB, oldest
    // first, only the 30 MiB file goes.
    for (const QFileInfo &f : files) {
        if (total <= m_capBytes)
            break;
        if (f.absoluteFilePath() == kept)
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
}

} // namespace orva3::covers
