#pragma once
// The cover of an audio file: the picture embedded in its tags (the front cover, else the first
// one), else an image named cover, folder or front (.jpg, .jpeg, .png, any letter case) beside
// the file. A picture that is too large, does not decode or has too many pixels is passed over,
// as if it were not there.
//
// Finding reads the file and may load the tag layer's module: it blocks, so callers on the
// user-interface thread run it on a worker (CoverLookup). Every function here may run on any
// thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace orva3::covers {

struct CoverLimits {
    qint64 maxBytes = 16 << 20;  // the image file's bytes
    int maxSide = 6000;          // pixels of either side
    qint64 maxPixels = 16 << 20; // width × height (a decoded picture of 64 MB at most)
};

struct Cover {
    enum class Source { None, Embedded, Folder };
    Source source = Source::None;
    // Embedded: the tag element it came from ("APIC", "PICTURE", "METADATA_BLOCK_PICTURE",
    // "covr", "WM/Picture", "APEv2"); folder: the image file's path.
    QString origin;
    int pictureType = -1; // the ID3v2 picture type of an embedded picture (3: front cover)
    QString mimeType;     // of the decoded format: "image/jpeg", "image/png", …
    QByteArray format;    // QImageReader's name of it: "jpeg", "png", …
    QSize size;           // pixels
    QByteArray data;      // the image file's bytes

    bool found() const { return source != Source::None; }
};

// The cover of a local file; a Cover with Source::None when it has none (or for an address).
Cover findCover(const QString &audioFile, const CoverLimits &limits = {});

// The picture of a folder image alone (no embedded pictures are read).
Cover findFolderCover(const QString &audioFile, const CoverLimits &limits = {});

// Checks that bytes are an image within the limits that decodes; fills format, mimeType and
// size of cover. False for anything else.
bool inspectImage(const QByteArray &data, const CoverLimits &limits, Cover &cover);

// The cover's image decoded and scaled to fit within bound (keeping its aspect); a null image
// when it does not decode.
QImage decodeCover(const Cover &cover, QSize bound);

// One line describing it: "embedded APIC type 3 image/jpeg 640x640 41234 bytes",
// "folder /music/a/Folder.jpg image/png 300x300 912 bytes" or "none".
QString describeCover(const Cover &cover);

} // namespace orva3::covers
