/*
 * Encodes skin packages and gathers their entries from a folder; o3sp pack calls readFolder and
 * then writePackage. A package is a 4-byte magic, a little-endian entry count, then for each entry
 * a 32-byte NUL-padded name, the stored data length, the original content length and the data
 * itself. The count is written before any entry is checked, so on failure out holds a partial
 * package that callers must discard.
 */
#include "packwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace orva3::o3sp {
namespace {

void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// compressBound gives the worst-case zlib size, and compress2 lowers size to the bytes it actually
// wrote, so the second resize trims the buffer to the real stream.
bool compress(const QByteArray &in, QByteArray &out)
{
    uLongf size = compressBound(uLong(in.size()));
    out.resize(qsizetype(size));
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(in.constData()), uLong(in.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    out.resize(qsizetype(size));
    return true;
}

} // namespace

bool writePackage(const QList<PackEntry> &entries, bool compressed, QByteArray &out, QString *why)
{
    out.clear();
    out.append(compressed ? "O3SP" : "O3SN", 4);
    appendLe32(out, quint32(entries.size()));
    for (const PackEntry &e : entries) {
        // NUL is barred because names are padded with NUL; for example "bg.png" is written as its
        // 6 bytes plus 26 NUL bytes.
        if (e.name.size() > 32 || e.name.isEmpty() || e.name.contains('\0')) {
            *why =
                QStringLiteral("entry name '%1' must be 1 to 32 bytes").arg(QString::fromLocal8Bit(e.name));
            return false;
        }
        QByteArray data = e.content;
        if (compressed && !compress(e.content, data)) {
            *why = QStringLiteral("zlib failed on '%1'").arg(QString::fromLocal8Bit(e.name));
            return false;
        }
        // Both lengths are 32-bit fields, so either one above 0xFFFFFFFF would not fit.
        if (quint64(data.size()) > 0xFFFFFFFFull || quint64(e.content.size()) > 0xFFFFFFFFull) {
            *why = QStringLiteral("entry '%1' is over 4 GiB").arg(QString::fromLocal8Bit(e.name));
            return false;
        }
        QByteArray name = e.name;
        name.resize(32, '\0');
        out.append(name);
        appendLe32(out, quint32(data.size()));
        appendLe32(out, quint32(e.content.size()));
        out.append(data);
    }
    return true;
}

bool readFolder(const QString &dirPath, QList<PackEntry> &entries, QString *why)
{
    entries.clear();
    const QDir dir(dirPath);
    if (!dir.exists()) {
        *why = QStringLiteral("no folder %1").arg(dirPath);
        return false;
    }
    QStringList names;
    QFile order(dir.filePath(QStringLiteral(".order")));
    if (order.exists()) {
        if (!order.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1").arg(order.fileName());
            return false;
        }
        // Lines of .order are trimmed; blank lines and lines beginning with # are skipped.
        for (const QByteArray &raw : order.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                names.append(line);
        }
    } else {
        names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    for (const QString &name : names) {
        const QFileInfo info(dir.filePath(name));
        // A listed name with a slash, or one that is not a regular file, fails the whole read.
        if (name.contains(u'/') || !info.isFile()) {
            *why = QStringLiteral("no file %1 in %2").arg(name, dirPath);
            return false;
        }
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1").arg(info.filePath());
            return false;
        }
        entries.append(PackEntry{QFile::encodeName(name), f.readAll()});
    }
    return true;
}

} // namespace orva3::o3sp
