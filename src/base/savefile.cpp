#include "base/savefile.h"

#include "base/language.h"
#include "base/logging.h"
#include "base/tempbeside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3 {

namespace {

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t currentUmask()
{
    static const mode_t mask = [] {
        mode_t found = 022;
        if (FILE *f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    found = mode_t(value);
                    break;
                }
            }
            std::fclose(f);
        }
        return found;
    }();
    return mask;
}

bool writeAll(int fd, const char *data, size_t n, int &code)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            code = done < 0 ? errno : ENOSPC;
            return false;
        }
        data += done;
        n -= size_t(done);
    }
    return true;
}

} // namespace

bool isDiskFullError(int code)
{
    return code == ENOSPC || code == EFBIG || code == EDQUOT;
}

QString saveErrorText(const QString &path, int code)
{
    if (isDiskFullError(code))
        return Msg(740,
                   QStringLiteral("Недостаточно места на диске: %1 не сохранён, прежний файл не изменён"))
            .arg(path);
    return Msg(741, QStringLiteral("Не удаётся сохранить %1: %2"))
        .arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    std::string target = QFile::encodeName(path).toStdString();
    // A link is followed, so the link stays and the file it names gets the bytes.
    if (char *resolved = ::realpath(target.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    tempbeside::removeStaleTemporaries(target);
    int code = 0;
    std::string temp;
    const int fd = tempbeside::createBeside(target, false, temp);
    bool ok = fd >= 0;
    if (!ok)
        code = errno;
    ok = ok && writeAll(fd, bytes.constData(), size_t(bytes.size()), code);
    if (ok && ::fchmod(fd, mode) != 0)
        code = errno, ok = false;
    if (ok && ::fsync(fd) != 0 && errno != EINVAL)
        code = errno, ok = false;
    // Renamed while the descriptor (and with it the lock) is still held: no cleaner can take the
    // finished file for a stale one in between.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
        code = errno, ok = false;
    if (!ok && fd >= 0)
        ::unlink(temp.c_str());
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        const QString text = saveErrorText(path, code);
        qCWarning(lcBase).noquote() << text;
        if (error)
            *error = text;
    }
    return ok;
}

int removeStaleSaveFiles(const QString &folder)
{
    // Beyond the pattern, the file it was to become must be one of ours: one that is there, or a
    // kind the program saves in its folders (a first save leaves no file of that name yet).
    static const QStringList kinds{QStringLiteral("ini"), QStringLiteral("pla"),  QStringLiteral("pls"),
                                   QStringLiteral("m3u"), QStringLiteral("m3u8"), QStringLiteral("~s~"),
                                   QStringLiteral("eq3"), QStringLiteral("eqf"),  QStringLiteral("lng")};
    const QDir dir(folder);
    return tempbeside::removeStaleTemporariesIn(
        QFile::encodeName(folder).toStdString(), [&](const std::string &target) {
            const QString name = QFile::decodeName(QByteArray::fromStdString(target));
            return QFileInfo::exists(dir.filePath(name)) ||
                   kinds.contains(QFileInfo(name).suffix().toLower());
        });
}

} // namespace orva3
