/*
 * Turns optical drives and disc images into CD-page rows, and tracks whether a disc is present in
 * the chosen drive. The constructor fills the std::function seams with the platform and CD-layer
 * calls, and these can be replaced before use; refreshDrives, readTracks and discChanged work only
 * through them. readTracks and discChanged do nothing until ready() has found a working CD layer.
 */
#include "playlist/medialib/cdpage.h"

#include "audio/cdsource.h"
#include "audio/media_backend.h"
#include "platform/disctray.h"
#include "platform/opticaldrives.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace orva3::medialib {

int StubSeconds(const QByteArray &stub)
{
    // The stub must be at least 44 bytes, start with "RIFF" and carry "CDDAfmt " at offset 8;
    // anything else gives -1.
    if (stub.size() < 44 || !stub.startsWith("RIFF") || stub.mid(8, 8) != "CDDAfmt ")
        return -1;
    const quint32 sectors = qFromLittleEndian<quint32>(stub.constData() + 32);
    // CD audio runs at 75 sectors a second, and the division truncates: 14400 sectors give 192 s.
    return int(sectors / 75);
}

CdPage::CdPage()
{
    listDrives = [] {
        QList<CdDrive> out;
        for (const platform::OpticalDrive &d : platform::listOpticalDrives())
            out << CdDrive{QStringLiteral("CD-ROM ") + d.name, d.device};
        return out;
    };
    discPresent = [](const QString &location) {
        // A disc image is there while its file is; a drive asks the kernel.
        if (location.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
            return QFileInfo(location).isFile();
        return platform::discInDrive(location);
    };
    cdLayerReady = [] { return audio::mediaBackend() != nullptr; };
    trackPaths = [](const QString &location) { return audio::cdTrackPaths(location); };
    trackSeconds = [](const QString &path) { return StubSeconds(audio::cdTrackStub(path)); };
}

void CdPage::refreshDrives()
{
    m_drives = listDrives ? listDrives() : QList<CdDrive>();
}

bool CdPage::ready()
{
    // The answer is cached in m_ready, so the CD layer is asked at most once; with no cdLayerReady
    // seam it is 0.
    if (m_ready < 0)
        m_ready = cdLayerReady && cdLayerReady() ? 1 : 0;
    return m_ready == 1;
}

QList<CdTrackRow> CdPage::readTracks(const QString &location)
{
    QList<CdTrackRow> rows;
    if (!ready() || location.isEmpty())
        return rows;
    const QStringList paths = trackPaths(location);
    int n = 0;
    for (const QString &path : paths) {
        ++n;
        // An unknown length (-1) or a missing trackSeconds seam shows as 00:00:00; a length of 192
        // s gives the row "[00:03:12] CD Track n".
        const int s = qMax(0, trackSeconds ? trackSeconds(path) : 0);
        const QString length = QStringLiteral("%1:%2:%3")
                                   .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                   .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(s % 60, 2, 10, QLatin1Char('0'));
        rows << CdTrackRow{u'[' + length + QStringLiteral("] CD Track ") + QString::number(n), path};
    }
    return rows;
}

bool CdPage::discChanged(const QString &location)
{
    if (location.isEmpty() || !ready())
        return false;
    const bool present = discPresent && discPresent(location);
    // Example: polling "/dev/sr0" with no disc gives true once, then false on every poll until a
    // disc arrives, then true once more; switching to another location gives true.
    if (m_lastKnown && location == m_lastDrive && present == m_lastPresent)
        return false;
    const bool changed = !m_lastKnown || location != m_lastDrive || present != m_lastPresent;
    m_lastDrive = location;
    m_lastPresent = present;
    m_lastKnown = true;
    return changed;
}

QStringList DriveTrackPaths(const QString &location)
{
    // A mounted disc lists its track files; an audio disc, which has no file system to mount,
    // is read from the device.
    if (!QFileInfo(location).isDir())
        return audio::cdTrackPaths(location);
    QStringList tracks;
    const QDir root(location);
    // Names are sorted by name; hidden files are listed too, so the dot test below is what drops
    // the dot-names.
    for (const QString &name :
         root.entryList({QStringLiteral("*.cda")}, QDir::Files | QDir::Hidden, QDir::Name))
        if (!name.startsWith(QLatin1Char('.')))
            tracks << root.filePath(name);
    return tracks;
}

} // namespace orva3::medialib
