#pragma once
// The bytes of one skin-data entry (everything little-endian signed 32-bit):
//   outer version (0..3), payload length, payload:
//     version (0..3); picture (flag byte, 0 = a bitmap file follows);
//     inactive picture (versions 2, 3); mask; roll-up picture and roll-up mask (versions 1, 2);
//     picture count n and n bitmap files back to back; the rest is the skin INI text.
// A bitmap file's length is its own file-size field.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace orva3::skins {

struct SkinDataEntry {
    qint32 outerVersion = 2;
    qint32 version = 2;
    QByteArray picture; // each picture a whole bitmap file, empty when absent
    QByteArray inactivePicture;
    QByteArray mask;
    QByteArray rollUpPicture;
    QByteArray rollUpMask;
    QList<QByteArray> pictures;
    QByteArray iniText;
    // Set by the in-place parse: the bytes the pictures point into, kept alive with them.
    QByteArray source;
};

enum class SkinDataParse {
    Ok,
    Empty,          // no bytes at all: the window gets empty skin data
    VersionTooHigh, // outer version or version above 3: the entry is ignored
    Malformed,      // a length or field points outside the entry: the entry is ignored
};

// At most this many further pictures are read; a count beyond it is malformed.
inline constexpr int kMaxSkinPictures = 256;

SkinDataParse parseSkinDataEntry(QByteArrayView bytes, SkinDataEntry &entry, QString *why = nullptr);
// The same without copying the pictures: they point into bytes, which entry.source holds. A
// picture must not be kept beyond every SkinDataEntry (or copy of source) that holds the bytes.
SkinDataParse parseSkinDataEntryInPlace(const QByteArray &bytes, SkinDataEntry &entry,
                                        QString *why = nullptr);

// The entry's bytes for the same structure (fields a version does not carry are left out).
QByteArray writeSkinDataEntry(const SkinDataEntry &entry);

} // namespace orva3::skins
