#pragma once
// Playing one track of an album's CUE sheet: the entry "<sheet>#<n>" names the sheet and the
// track (player/tags/cuesheet.h); the player opens the sheet's audio file, starts at the track's
// INDEX 01 and ends where the next track of that file starts.

#include "player/streaminfo.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orva3 {

struct CueTrackPlay {
    QString ref;             // the entry's file name
    QString audioFile;       // "" when the sheet does not load or lacks the track
    int64_t startFrames = 0; // CD frames (1/75 s) into the audio file
    int64_t endFrames = -1;  // -1: to the file's end
    QString title, performer, album, year, genre;
    int number = 0;
};

// Nothing when fileName is not a track reference; a reference whose sheet is bad or lacks the
// track gives an empty audioFile.
std::optional<CueTrackPlay> LoadCueTrack(const QString &fileName);

// Turns the audio file's information into the track's: the entry's name, the sheet's texts and
// the track's length. False when the track starts at or past the file's known end.
bool ApplyCueTrackInfo(const CueTrackPlay &track, TStreamInfo &info);

// Bytes of decoded 16-bit stereo at a sample rate for a CD-frame time.
int64_t CueFramesToBytes(int64_t frames, int sampleRate);

// Puts a channel made on the track's audio file on the track: its end at the next track's start,
// its position at the track's start (rangeStart gets it in bytes; positions shown count from
// there). A queued next channel for a gapless join is set up the same way. False when the track
// starts at or past the file's end.
bool SetChannelToCueTrack(uint32_t channel, const CueTrackPlay &track, int64_t *rangeStart);

} // namespace orva3
