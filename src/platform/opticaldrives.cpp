#include "opticaldrives.h"

#include <QFile>
#include <QRegularExpression>

namespace orva3::platform {

QStringList opticalDrivesFromInfo(const QByteArray &info)
{
    // "drive name:\tsr1\tsr0" lists the drives newest first.
    for (const QByteArray &line : info.split('\n')) {
        if (!line.startsWith("drive name:"))
            continue;
        const QString names = QString::fromLatin1(line.mid(11)).trimmed();
        QStringList drives;
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_-]+$"));
        for (const QString &name :
             names.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (kName.match(name).hasMatch())
                drives.prepend(QStringLiteral("/dev/") + name);
        return drives;
    }
    return {};
}

QStringList opticalDrives()
{
    QFile f(QStringLiteral("/proc/sys/dev/cdrom/info"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return opticalDrivesFromInfo(f.read(64 * 1024));
}

} // namespace orva3::platform
