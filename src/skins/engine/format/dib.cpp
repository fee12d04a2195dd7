/*
 * Reads and writes Windows bitmap files, taking every field as little-endian at a fixed offset.
 * parseHeader is the single gate: decode and colourTableSize call it first, and pixel and table
 * bytes are read only after it has shown that the table, every padded row and the file-size field
 * all lie within the given bytes. decode expands each row into a Format_RGB32 image and flips
 * bottom-up files. encode writes a 14-byte file header, a 40-byte information header, a colour
 * table for paletted depths and bottom-up padded rows.
 */
#include "skins/engine/format/dib.h"

#include <QtEndian>

#include <cstring>

namespace orva3::skins::dib {

namespace {

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

qint32 s32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.data() + at);
}

quint16 u16(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}

// Rows are padded to a multiple of four bytes: a 5-pixel 24-bit row needs 15 bytes and gets
// ((120+31)/32)*4 = 16, and a 3-pixel 1-bit row gets 4.
qint64 rowStride(qint64 width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

bool parseHeader(QByteArrayView bytes, DibInfo &info, QString *why)
{
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize)
        return fail(why, QStringLiteral("shorter than a bitmap header"));
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return fail(why, QStringLiteral("no BM signature"));
    info.fileSize = quint32(s32(bytes, 2));
    info.pixelOffset = quint32(s32(bytes, 10));
    info.headerSize = s32(bytes, 14);
    if (info.headerSize < kInfoHeaderSize || info.headerSize > 1024)
        return fail(why, QStringLiteral("unsupported information header"));
    info.width = s32(bytes, 18);
    info.height = s32(bytes, 22);
    info.bitCount = u16(bytes, 28);
    const qint32 compression = s32(bytes, 30);
    info.coloursUsed = s32(bytes, 46);
    // The file-size field may not exceed the bytes given, so every later check against fileSize
    // also bounds the reads.
    if (info.fileSize > bytes.size() || info.fileSize < kFileHeaderSize + info.headerSize)
        return fail(why, QStringLiteral("file size field outside the data"));
    // Only compression 0 passes, or 3 with 16 or 32 bits; the depth check below then limits
    // bitCount to 1, 4, 8, 24 or 32.
    if (compression != 0 && !(compression == 3 && (info.bitCount == 32 || info.bitCount == 16)))
        return fail(why, QStringLiteral("compressed bitmaps are not supported"));
    if (info.bitCount != 1 && info.bitCount != 4 && info.bitCount != 8 && info.bitCount != 24 &&
        info.bitCount != 32)
        return fail(why, QStringLiteral("unsupported bit count %1").arg(info.bitCount));
    const qint64 w = info.width;
    // The sign of the height only gives the row order, so its absolute value is checked; widening
    // to qint64 first keeps the negation of the smallest qint32 from overflowing.
    const qint64 h = info.height < 0 ? -qint64(info.height) : qint64(info.height);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        return fail(why, QStringLiteral("picture size %1 x %2 refused").arg(w).arg(h));
    int tableWanted = 0;
    if (info.bitCount <= 8) {
        // Paletted depths read coloursUsed entries, or the full 2^bitCount when it is zero or
        // negative: a 4-bit file with 0 gets 16 entries, or 64 bytes, so the table ends at
        // 14+40+64 = 118.
        tableWanted = info.coloursUsed > 0 ? info.coloursUsed : (1 << info.bitCount);
        if (tableWanted > (1 << info.bitCount))
            return fail(why, QStringLiteral("colour table too large"));
    } else if (info.coloursUsed < 0 || info.coloursUsed > 256) {
        return fail(why, QStringLiteral("colour count out of range"));
    }
    info.colourTableEntries = tableWanted;
    const qint64 tableEnd = kFileHeaderSize + info.headerSize + qint64(tableWanted) * 4;
    if (tableEnd > info.fileSize)
        return fail(why, QStringLiteral("colour table outside the file"));
    if (info.pixelOffset < kFileHeaderSize + info.headerSize)
        return fail(why, QStringLiteral("pixel offset inside the header"));
    const qint64 pixelBytes = rowStride(w, info.bitCount) * h;
    if (info.pixelOffset + pixelBytes > info.fileSize)
        return fail(why, QStringLiteral("pixel data outside the file"));
    return true;
}

int colourTableSize(QByteArrayView bitmapFile)
{
    DibInfo info;
    if (!parseHeader(bitmapFile, info))
        return 0;
    if (info.coloursUsed > 0 && info.bitCount <= 8)
        return info.coloursUsed;
    switch (info.bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

QImage decode(QByteArrayView bytes, QString *why)
{
    DibInfo info;
    if (!parseHeader(bytes, info, why))
        return {};
    const int w = info.width;
    const bool topDown = info.height < 0;
    const int h = topDown ? -info.height : info.height;
    QList<QRgb> table;
    const qsizetype tableAt = kFileHeaderSize + info.headerSize;
    // Each entry is four bytes in blue, green, red, reserved order, and parseHeader has already
    // placed the whole table inside the file.
    for (int i = 0; i < info.colourTableEntries; ++i) {
        const auto *p = reinterpret_cast<const uchar *>(bytes.data() + tableAt + i * 4);
        table.append(qRgb(p[2], p[1], p[0]));
    }
    // 32-bit files land here too, so the fourth byte of each pixel is dropped and the image is
    // opaque.
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
        fail(why, QStringLiteral("out of memory"));
        return {};
    }
    const qint64 stride = rowStride(w, info.bitCount);
    // An index beyond the table reads as black instead of past the list.
    const auto colour = [&table](int index) { return index < table.size() ? table[index] : qRgb(0, 0, 0); };
    // One loop per depth: the depth is the same for every pixel, so it is not asked per pixel.
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last image row first, so image row 0 of a 10-row file comes
        // from file row 9.
        const int fileRow = topDown ? y : h - 1 - y;
        const auto *row = reinterpret_cast<const uchar *>(bytes.data() + info.pixelOffset + stride * fileRow);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        switch (info.bitCount) {
        case 1:
            for (int x = 0; x < w; ++x)
                out[x] = colour((row[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                out[x] = colour((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
            break;
        case 8:
            for (int x = 0; x < w; ++x)
                out[x] = colour(row[x]);
            break;
        case 24:
            for (int x = 0; x < w; ++x, row += 3)
                out[x] = qRgb(row[2], row[1], row[0]);
            break;
        case 32:
            for (int x = 0; x < w; ++x, row += 4)
                out[x] = qRgb(row[2], row[1], row[0]);
            break;
        default:
            break;
        }
    }
    return image;
}

QByteArray encode(const QImage &source)
{
    // Indexed8 keeps its bytes and table; both mono formats become Format_Mono, whose top bit is
    // the leftmost pixel as in bitmap files; anything else becomes RGB32 and is written as 24-bit.
    QImage image = source;
    int bitCount = 24;
    if (image.format() == QImage::Format_Indexed8) {
        bitCount = 8;
    } else if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        image = image.convertToFormat(QImage::Format_Mono);
        bitCount = 1;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    const int w = image.width();
    const int h = image.height();
    const int colours = bitCount <= 8 ? (1 << bitCount) : 0;
    const qint64 stride = rowStride(w, bitCount);
    // Paletted files always carry the full 2 or 256 table entries, and entries the image lacks are
    // written black.
    const quint32 offset = kFileHeaderSize + kInfoHeaderSize + colours * 4;
    const quint32 size = offset + quint32(stride * h);
    QByteArray out;
    out.reserve(size);
    out.append("BM", 2);
    put32(out, size);
    put32(out, 0);
    put32(out, offset);
    put32(out, kInfoHeaderSize);
    put32(out, quint32(w));
    // A positive height marks the rows as bottom-up, which matches the loop below that writes the
    // last scan line first.
    put32(out, quint32(h));
    put16(out, 1);
    put16(out, quint16(bitCount));
    put32(out, 0);
    put32(out, quint32(stride * h));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        out.append(entry, 4);
    }
    // One row buffer of the padded stride is reused, and refilling it with zeros keeps the padding
    // bytes zero.
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        row.fill('\0');
        const uchar *line = image.constScanLine(y);
        if (bitCount == 24) {
            const auto *px = reinterpret_cast<const QRgb *>(line);
            for (int x = 0; x < w; ++x) {
                row[x * 3] = char(qBlue(px[x]));
                row[x * 3 + 1] = char(qGreen(px[x]));
                row[x * 3 + 2] = char(qRed(px[x]));
            }
        } else if (bitCount == 8) {
            // Indexed8 scan lines already hold one index per byte and Mono lines hold (w+7)/8
            // bytes in file bit order, so both are copied straight.
            std::memcpy(row.data(), line, w);
        } else {
            std::memcpy(row.data(), line, (w + 7) / 8);
        }
        out.append(row);
    }
    return out;
}

} // namespace orva3::skins::dib
