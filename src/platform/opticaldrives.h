#pragma once
// The optical drives the system lists (the kernel's CD-ROM table), as device paths such as
// "/dev/sr0", in the kernel's order.

#include <QStringList>

namespace orva3::platform {

QStringList opticalDrives();
// The same from the text of the kernel's table (for tests).
QStringList opticalDrivesFromInfo(const QByteArray &info);

} // namespace orva3::platform
