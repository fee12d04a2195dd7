#pragma once
// Writes skin packages: "O3SP" (each entry one zlib stream, the inflated length in the second
// length field) or "O3SN" (entries stored, both lengths equal).

#include <QByteArray>
#include <QList>
#include <QString>

namespace orva3::o3sp {

struct PackEntry {
    QByteArray name; // at most 32 bytes
    QByteArray content;
};

// The package bytes; false with why for a name longer than 32 bytes or an entry over 4 GiB.
bool writePackage(const QList<PackEntry> &entries, bool compressed, QByteArray &out, QString *why);

// The entries of a folder: the files listed in its ".order" file in that order when there is
// one (unlisted files are left out), otherwise every regular file not starting with "." in
// sorted order.
bool readFolder(const QString &dir, QList<PackEntry> &entries, QString *why);

} // namespace orva3::o3sp
