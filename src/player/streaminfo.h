#pragma once
// The file-information record of a medium and the player's shared enumerations (the stream
// kinds come from the format table's folder).

#include "formats/streamkind.h"

#include <QFlags>
#include <QString>

#include <cstdint>

namespace orva3 {

enum TPlayerMode { plmStandby, plmReady, plmStopped, plmPlaying, plmPaused };

enum TSoundEffect { Flanger = 0x1, Equalizer = 0x2, Echo = 0x4, Reverb = 0x8 };
Q_DECLARE_FLAGS(TSoundEffects, TSoundEffect)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSoundEffects)

struct TStreamInfo {
    uint16_t Channels = 0;
    QString FileName;
    int64_t FileSize = 0;
    int32_t SampleRate = 0;
    int32_t BitRate = 0;   // kbit/s (WAV: bits per sample)
    uint32_t Duration = 0; // ms
    QString Title, Artist, Album, Year, Genre, Comment;
    QString VideoCodec; // "None" when there is none
    QString AudioCodec; // "None" when no reader named it

    bool operator==(const TStreamInfo &) const = default;
};

// Expands the place-holders %T %t %A %a %N %E %G %H %B %C %S of a title template (the first
// occurrence of each, in that order).
QString FormatTitle(const QString &Template, const TStreamInfo &Info);
// "1024 b", "1.0 Kb", "5.0 Mb", "1.5 Gb".
QString FormatFileSize(uint32_t Bytes);

} // namespace orva3
