/*
 * Builds playlist entries, picks the text shown for them, and tests whether their files exist.
 * NewEntry wraps a path or stored short information in a shared entry. FileNamePart and
 * DisplayText choose a row's text. RegularFileExists stats one path, and FileProbe does the same
 * for a run of paths by keeping the last folder open and looking names up inside it.
 */
#include "playlist/entry.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3 {

EntryPtr NewEntry(const QString &fileName)
{
    auto e = std::make_shared<TMaxInfo>();
    e->Micro.FileName = fileName;
    return e;
}

EntryPtr NewEntry(const TMicroInfo &micro)
{
    auto e = std::make_shared<TMaxInfo>();
    e->Micro = micro;
    return e;
}

QString FileNamePart(const QString &path)
{
    qsizetype slash = path.lastIndexOf(u'/');
    // Files read from elsewhere may carry backslash or drive forms.
    slash = std::max(slash, path.lastIndexOf(u'\\'));
    // A drive form with no separator, such as "C:a.mp3", is cut after the colon, giving "a.mp3".
    if (slash < 0 && path.size() >= 2 && path[1] == u':')
        slash = 1;
    return path.mid(slash + 1);
}

// Stored playlist information comes first, then tags read from the file, then the bare file name.
QString DisplayText(const TMaxInfo &entry)
{
    if (entry.Micro.HasInfo)
        return entry.Micro.Title;
    if (entry.InfoRead)
        return entry.Info.Title;
    return FileNamePart(entry.Micro.FileName);
}

bool IsInternetAddress(QStringView name)
{
    static const char *const schemes[] = {"http://", "https://", "mms://", "mmsh://", "ftp://", "rtsp://"};
    for (const char *s : schemes)
        if (name.startsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

bool RegularFileExists(const QString &path, qint64 *size)
{
    // An embedded NUL would cut the native path short, so such names count as missing.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // stat follows links, so a link to a regular file counts and a link to a folder does not.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

FileProbe::~FileProbe()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileProbe::exists(const QString &path, qint64 *size)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    // A path with no slash, or with its only slash at the start or at the end, goes to the plain
    // test.
    if (slash <= 0 || slash + 1 >= native.size())
        return RegularFileExists(path, size);
    // Compared in place: the entries of a list mostly share their folder with the one before.
    if (slash != m_folder.size() ||
        std::memcmp(native.constData(), m_folder.constData(), size_t(slash)) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_folder = native.left(slash);
        // O_PATH opens the folder for lookups only. If the open fails, m_fd stays -1 while
        // m_folder is set, so later paths in that folder go straight to the plain test without
        // retrying the open.
        m_fd = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_fd < 0)
        return RegularFileExists(path, size);
    struct stat st;
    // Flag 0 makes fstatat follow a final link, as stat does.
    if (::fstatat(m_fd, native.constData() + slash + 1, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

} // namespace orva3
