#pragma once
// The audio-CD page's model: the optical drives, the tracks of the disc in the chosen one, and
// the poll that notices a disc arriving or leaving. A drive is a device ("/dev/sr0") or, for
// tests and disc images, a .cue file; its tracks are the CD layer's track paths
// ("<drive>/TrackNN.cda").
//
// User-interface thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orva3::medialib {

struct CdDrive {
    QString text;     // "CD-ROM sr0"
    QString location; // "/dev/sr0" or "/x/disc.cue"
};

struct CdTrackRow {
    QString text; // "[00:03:12] CD Track 1"
    QString path; // the track path
};

class CdPage {
public:
    CdPage();

    // Seams: the drive list, whether a drive holds a readable disc, whether the CD layer works,
    // and the tracks of a drive (track paths in disc order).
    std::function<QList<CdDrive>()> listDrives;
    std::function<bool(const QString &location)> discPresent;
    std::function<bool()> cdLayerReady;
    std::function<QStringList(const QString &location)> trackPaths;
    // The length of a track in seconds (from its stub); -1 when unknown.
    std::function<int(const QString &trackPath)> trackSeconds;

    const QList<CdDrive> &drives() const { return m_drives; }
    // Reads the drive list (creation).
    void refreshDrives();
    // Whether the CD layer is usable (asked once, on first need).
    bool ready();

    // The rows of a drive's disc: "[hh:mm:ss] CD Track n", n from 1 in disc order.
    QList<CdTrackRow> readTracks(const QString &location);

    // The 500 ms poll for the chosen drive: true when its disc state differs from the last one
    // seen for that drive (so the list must be read again).
    bool discChanged(const QString &location);

private:
    QList<CdDrive> m_drives;
    QString m_lastDrive;
    bool m_lastPresent = false;
    bool m_lastKnown = false;
    int m_ready = -1; // -1 not asked yet
};

// The audio tracks of a drive for a playlist: the "*.cda" names of a mounted disc (none starting
// with "."), else the CD layer's track paths of the device or .cue image.
QStringList DriveTrackPaths(const QString &location);

// The track length from a 44-byte CD track stub (its sector count / 75); -1 when it is none.
int StubSeconds(const QByteArray &stub);

} // namespace orva3::medialib
