#pragma once
// The optical drives of this machine, for the CD-ROM menus: the kernel's CD-ROM
// list (/proc/sys/dev/cdrom/info), else the sr block devices, each with the folder it is mounted
// on when it is.

#include <QList>
#include <QString>

namespace orva3::platform {

struct OpticalDrive {
    QString name;       // "sr0"
    QString device;     // "/dev/sr0"
    QString mountPoint; // "/media/cdrom/" (with its slash), "" when not mounted
    // What the drive's files are listed from: the mount point, else the device.
    QString location() const { return mountPoint.isEmpty() ? device : mountPoint; }
};

// The drives in the kernel's order. procRoot and sysRoot are "/proc" and "/sys" except in tests;
// mounts is the mount table to read (defaults to procRoot + "/self/mounts").
QList<OpticalDrive> listOpticalDrives(const QString &procRoot = QStringLiteral("/proc"),
                                      const QString &sysRoot = QStringLiteral("/sys"),
                                      const QString &mounts = {});

} // namespace orva3::platform
