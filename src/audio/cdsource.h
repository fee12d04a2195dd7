#pragma once
// Audio CD tracks, read by the media backend through libcdio. A track is named
// "<device or .cue image>/TrackNN.cda", the Linux form of a track stub on a drive root. The
// parsing is here; opening, listing and stubs load the backend.

#include "audio/source.h"

#include <QStringList>

#include <memory>

namespace orva3::audio {

struct CdTrackPath {
    QString device; // "/dev/sr0" or "/x/disc.cue"
    int track = 0;  // 1-based
};
// Splits a track path; track 0 when the name is no track path.
CdTrackPath parseCdTrackPath(const QString &path);

std::unique_ptr<Source> openCdSource(const QString &path);

// The audio tracks of a drive or .cue image as track paths, in disc order; empty when no disc
// (or no audio) is there.
QStringList cdTrackPaths(const QString &deviceOrCue);

// The 44-byte "CDDA" stub a drive shows for the track (track number, start and length in
// sectors and as minutes:seconds:frames); empty when the path names no audio track.
QByteArray cdTrackStub(const QString &path);

} // namespace orva3::audio
