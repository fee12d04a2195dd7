#pragma once
// The volume identifier of an image's primary volume descriptor. ISO 9660 allows only
// d-characters there (A-Z, 0-9, "_"); libisoburn copies the title as it is, so a Cyrillic or
// lower-case title left raw UTF-8 in it. The Joliet descriptor keeps the title itself.

#include <QByteArray>
#include <QString>

namespace orva3::burner {

// The title in d-characters: Latin letters upper-cased, digits kept, every other character one
// "_"; at most 32 characters.
QByteArray PrimaryVolumeId(const QString &title);

// Writes PrimaryVolumeId(title), padded with spaces, into the primary volume descriptor of the
// image file (block 16). False, with the reason in *error, when the file holds no such descriptor
// or cannot be written.
bool SetPrimaryVolumeId(const QString &imageFile, const QString &title, QString *error);

} // namespace orva3::burner
