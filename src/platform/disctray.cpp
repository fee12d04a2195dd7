/*
 * Controls an optical drive's tray and reads its status through Linux CD-ROM ioctls on the block
 * device. ejectDisc and closeDiscTray share trayCall, which checks that the path is a block
 * device, opens it without blocking, issues one request and writes any failure as "device: reason"
 * into the optional error string. discInDrive makes the same checks silently and asks the drive
 * for its status.
 */
#include "disctray.h"

#include <QFile>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orva3::platform {

namespace {

bool trayCall(const QString &device, unsigned long request, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = device + QStringLiteral(": ") + why;
        return false;
    };
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    // An empty name, a failed stat and a file that is no block device all report the same "not a
    // drive" text.
    if (device.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return fail(QStringLiteral("not a drive"));
    // O_NONBLOCK opens a drive without a medium, as ejecting one that is empty needs.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (request == CDROMEJECT)
        ::ioctl(fd, CDROM_LOCKDOOR, 0); // allow medium removal; a drive without a lock refuses, harmlessly
    const int r = ::ioctl(fd, request, 0);
    // errno is saved before close, which could overwrite it.
    const int saved = errno;
    ::close(fd);
    if (r != 0)
        return fail(QString::fromLocal8Bit(std::strerror(saved)));
    return true;
}

} // namespace

bool ejectDisc(const QString &device, QString *error)
{
    return trayCall(device, CDROMEJECT, error);
}

bool discInDrive(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (device.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // CDSL_CURRENT asks about the current slot. Any other answer, including -1 from a failed
    // ioctl, makes the result false.
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status == CDS_DISC_OK;
}

bool closeDiscTray(const QString &device, QString *error)
{
    return trayCall(device, CDROMCLOSETRAY, error);
}

} // namespace orva3::platform
