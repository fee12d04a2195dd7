#pragma once
// Audio CD tracks read through libcdio (drives and .cue images); libcdio-paranoia corrects
// reads from real drives.

#include "audio/source.h"

#include <QStringList>

#include <memory>

namespace orva3::audio {

// nullptr (with lastError() set) when the drive or image holds no such audio track.
std::unique_ptr<Source> openCdioSource(const QString &deviceOrCue, int track);
QStringList cdioTrackPaths(const QString &deviceOrCue);
QByteArray cdioTrackStub(const QString &deviceOrCue, int track);

} // namespace orva3::audio
