/*
 * Rewrites the volume identifier of an ISO 9660 image in place. PrimaryVolumeId maps a title to
 * d-characters, and SetPrimaryVolumeId checks the primary descriptor's signature at block 16
 * before it overwrites the 32-byte identifier field.
 */
#include "burner/isovolumeid.h"

#include <QFile>

namespace orva3::burner {
namespace {

// Sixteen 2048-byte blocks come before the primary volume descriptor, so it starts at byte 32768.
constexpr qint64 kDescriptorOffset = 16 * 2048;
constexpr int kVolumeIdOffset = 40;
constexpr int kVolumeIdBytes = 32;

} // namespace

QByteArray PrimaryVolumeId(const QString &title)
{
    QByteArray id;
    for (const QChar ch : title) {
        if (id.size() == kVolumeIdBytes)
            break;
        const char16_t u = ch.unicode();
        // The high surrogate has already produced one "_", so an emoji yields a single "_", not
        // two.
        if (ch.isLowSurrogate())
            continue; // the pair is one character
        // Example: "Мой Disc 1" gives "____DISC_1". Each Cyrillic letter and each space becomes
        // "_", "isc" is upper-cased and "1" is kept.
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            id += char(u);
        else if (u >= 'a' && u <= 'z')
            id += char(u - 'a' + 'A');
        else
            id += '_';
    }
    return id;
}

bool SetPrimaryVolumeId(const QString &imageFile, const QString &title, QString *error)
{
    QFile file(imageFile);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = imageFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The descriptor must start with type byte 1 followed by "CD001". Any other descriptor type,
    // or a file that is not ISO 9660, is refused before anything is written.
    if (!file.seek(kDescriptorOffset) || file.read(6) != QByteArray("\x01"
                                                                    "CD001",
                                                                    6)) {
        *error = imageFile + QStringLiteral(": no primary volume descriptor");
        return false;
    }
    // PrimaryVolumeId stops at 32 bytes, so leftJustified only pads with spaces and never cuts.
    const QByteArray id = PrimaryVolumeId(title).leftJustified(kVolumeIdBytes, ' ');
    if (!file.seek(kDescriptorOffset + kVolumeIdOffset) || file.write(id) != kVolumeIdBytes ||
        !file.flush()) {
        *error = imageFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace orva3::burner
