/*
 * Finds the machine's optical drives and, for each, the folder it is mounted on. Drive names come
 * from the kernel's CD-ROM info table, or, when that gives none, from the sr* entries of the block
 * directory sorted by name. Each name must pass plainDeviceName before it becomes a /dev path.
 * That path is then matched against every source field of the mount table, both as written and
 * after resolving links, and the first match supplies the mount point.
 */
#include "platform/opticaldrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orva3::platform {

namespace {
// The kernel's tables are small; anything larger is not one of them.
constexpr qint64 kMaxTableBytes = 1 << 20;

// Yields an empty string when the file cannot be opened, so callers see a missing table as one
// with no lines.
QString readTable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(kMaxTableBytes));
}

// A block device name as the kernel gives it: letters and digits only, so that a name can never
// lead out of /dev.
bool plainDeviceName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9]{0,31}$"));
    return plain.match(name).hasMatch();
}

// The mount table escapes blanks, tabs, new lines and backslashes as octal "\ooo".
QString unescapeMountField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 3 < field.size() && field[i + 1].isDigit() && field[i + 2].isDigit() &&
            field[i + 3].isDigit()) {
            // The three digits are read in base 8, so "\040" becomes a space and the index skips
            // past the digits.
            out += QChar(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

QString canonicalOr(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

// Only the first "drive name:" line counts; its prefix is 11 characters long, so "drive
// name:\tsr1\tsr0" yields sr0 then sr1.
QStringList namesFromCdromInfo(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(QLatin1String("drive name:")))
            continue;
        QStringList names =
            line.mid(11).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The kernel lists the newest drive first.
        std::reverse(names.begin(), names.end());
        return names;
    }
    return {};
}
} // namespace

QList<OpticalDrive> listOpticalDrives(const QString &procRoot, const QString &sysRoot, const QString &mounts)
{
    QStringList names = namesFromCdromInfo(readTable(procRoot + QStringLiteral("/sys/dev/cdrom/info")));
    // Falls back to the block directory when the proc table is missing or has no drive line.
    if (names.isEmpty()) {
        QDir block(sysRoot + QStringLiteral("/block"));
        block.setNameFilters({QStringLiteral("sr*")});
        block.setFilter(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        block.setSorting(QDir::Name);
        names = block.entryList();
    }
    const QString mountTable =
        readTable(mounts.isEmpty() ? procRoot + QStringLiteral("/self/mounts") : mounts);
    QList<OpticalDrive> drives;
    for (const QString &name : names) {
        if (!plainDeviceName(name))
            continue;
        OpticalDrive d;
        d.name = name;
        d.device = QStringLiteral("/dev/") + name;
        // Comparing canonical paths lets a mount source given through a link, or under another
        // name of the same node, still match the drive.
        const QString device = canonicalOr(d.device);
        for (const QString &line : mountTable.split(u'\n')) {
            const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
            if (fields.size() < 2)
                continue;
            const QString source = unescapeMountField(fields[0]);
            if (source != d.device && canonicalOr(source) != device)
                continue;
            d.mountPoint = unescapeMountField(fields[1]);
            // The header promises a mount point with a trailing slash, so "/media/cdrom" becomes
            // "/media/cdrom/".
            if (!d.mountPoint.endsWith(u'/'))
                d.mountPoint += u'/';
            break;
        }
        drives.append(d);
    }
    return drives;
}

} // namespace orva3::platform
