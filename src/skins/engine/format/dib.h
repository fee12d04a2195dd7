#pragma once
// Windows bitmap files (the pictures of skin-data entries and package bitmaps), read and written
// by our own small codec so that every size field is checked before it is trusted and so that
// colour themes can overwrite a picture's colour table byte for byte.
// Supported: uncompressed 1-, 4-, 8-, 24- and 32-bit pictures with a 40-byte (or larger)
// information header, bottom-up or top-down.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace orva3::skins::dib {

// Pictures larger than this in either direction, or with more pixels than kMaxPixels, are refused:
// a header can claim anything, and a skin never needs more.
inline constexpr int kMaxSide = 8192;
inline constexpr qint64 kMaxPixels = qint64(4096) * 4096;

inline constexpr int kFileHeaderSize = 14;
inline constexpr int kInfoHeaderSize = 40;

struct DibInfo {
    qint64 fileSize = 0; // the file-size field
    qint64 pixelOffset = 0;
    qint32 headerSize = 0;
    qint32 width = 0;
    qint32 height = 0; // negative = top-down
    int bitCount = 0;
    qint32 coloursUsed = 0;
    int colourTableEntries = 0; // entries actually present
};

// Checks the header of the bitmap file at the start of bytes (which may continue past it).
// True when the header is sane and the whole file (its file-size field) lies within bytes.
bool parseHeader(QByteArrayView bytes, DibInfo &info, QString *why = nullptr);

// The colour-table size a colour theme compares against: the colours-used count, or 2, 16 or 256
// for 1-, 4- and 8-bit pictures when it is 0; 0 for other depths or a bad header.
int colourTableSize(QByteArrayView bitmapFile);

// Decodes a whole bitmap file; a null image for anything malformed.
QImage decode(QByteArrayView bitmapFile, QString *why = nullptr);

// Encodes a picture: Format_Indexed8 and Format_Mono(LSB) keep their colour tables (8- and 1-bit
// files); anything else becomes a 24-bit file.
QByteArray encode(const QImage &image);

} // namespace orva3::skins::dib
