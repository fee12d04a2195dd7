#pragma once
// Small skins made in memory: packages of named entries and skin-data entries with plain
// pictures, so each test states exactly what its skin holds.

#include "skins/engine/format/dib.h"
#include "skins/engine/format/skindataentry.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QtEndian>

namespace orva3::skins::testing {

inline QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// An "O3SN" package of the entries in order.
inline QByteArray storedPackage(const QList<QPair<QByteArray, QByteArray>> &entries,
                                const char *magic = "O3SN")
{
    QByteArray out(magic, 4);
    out += le32(qint32(entries.size()));
    for (const auto &[name, data] : entries) {
        QByteArray field = name.left(32);
        field.append(QByteArray(32 - field.size(), '\0'));
        out += field + le32(qint32(data.size())) + le32(qint32(data.size())) + data;
    }
    return out;
}

inline QImage solid(int w, int h, const QColor &c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// An 8-bit picture whose pixels are index i % 4 and whose palette is grey.
inline QImage indexed(int w, int h)
{
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i / 2, i / 2, i / 2));
    image.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, uint((x + y) % 4));
    return image;
}

// A skin-data entry (version 2) with a window picture of w x h, a roll-up picture of w x 20
// and the given further pictures and INI text.
inline QByteArray skinDataEntry(int w, int h, const QByteArray &ini, const QList<QImage> &pictures = {},
                                const QColor &colour = QColor(40, 50, 60))
{
    SkinDataEntry e;
    e.picture = dib::encode(solid(w, h, colour));
    e.rollUpPicture = dib::encode(solid(w, 20, colour));
    for (const QImage &p : pictures)
        e.pictures.append(dib::encode(p));
    e.iniText = ini;
    return writeSkinDataEntry(e);
}

// The length-prefixed INI text of processor and colour tables.
inline QByteArray table(const QByteArray &text)
{
    return le32(qint32(text.size())) + text;
}

} // namespace orva3::skins::testing
