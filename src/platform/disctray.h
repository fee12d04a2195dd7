#pragma once
// Opening and closing the tray of an optical drive through the kernel's CD-ROM ioctls. Used when
// no burning job holds the drive; a held drive is ejected by the disc library when it is
// released.

#include <QString>

namespace orva3::platform {

// Unlocks the door and ejects the medium of a device ("/dev/sr0"); false for anything that is no
// CD-ROM device (a "stdio:" image, a missing device) or when the drive refuses.
bool ejectDisc(const QString &device, QString *error = nullptr);
// True when the drive reports a readable disc (the kernel's drive status says "disc OK"); false
// for an empty or open drive and for anything that is no CD-ROM device.
bool discInDrive(const QString &device);
// Closes the tray.
bool closeDiscTray(const QString &device, QString *error = nullptr);

} // namespace orva3::platform
