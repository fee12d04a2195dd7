#pragma once
// Skin package bytes made by hand, so tests can state every header field exactly.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <zlib.h>

namespace orva3::skins::testing {

struct RawEntry {
    QByteArray nameField; // padded with NUL to 32 bytes; 32 bytes leave no NUL
    QByteArray data;
    qint64 storedLength = -1; // -1: the data's size
};

inline QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray packageBytes(const char *magic, qint32 count, const QList<RawEntry> &entries)
{
    QByteArray out(magic, 4);
    out += le32(quint32(count));
    for (const RawEntry &e : entries) {
        QByteArray name = e.nameField.left(32);
        name.resize(32, '\0');
        out += name;
        const quint32 stored = e.storedLength < 0 ? quint32(e.data.size()) : quint32(e.storedLength);
        out += le32(stored);
        out += le32(stored);
        out += e.data;
    }
    return out;
}

inline QByteArray packageBytes(const char *magic, const QList<RawEntry> &entries)
{
    return packageBytes(magic, qint32(entries.size()), entries);
}

inline QByteArray zlibCompress(const QByteArray &in, int level = Z_BEST_COMPRESSION)
{
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(in.constData()),
              uLong(in.size()), level);
    out.resize(qsizetype(size));
    return out;
}

} // namespace orva3::skins::testing
