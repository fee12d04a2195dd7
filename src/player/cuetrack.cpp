/*
 * Resolves a "<sheet>#<n>" entry into a CueTrackPlay, then applies it in two places:
 * ApplyCueTrackInfo rewrites the audio file's stream information, and SetChannelToCueTrack puts an
 * engine channel on the track's span. LoadCueTrack must run first, since both others take its
 * result. Times stay in CD frames until they are needed, then become milliseconds for the
 * information and bytes for the channel.
 */
#include "player/cuetrack.h"

#include "audio/engine.h"
#include "player/tags/cuesheet.h"

#include <QFile>

#include <algorithm>

namespace orva3 {

std::optional<CueTrackPlay> LoadCueTrack(const QString &fileName)
{
    // A cheap test that skips splitRef for the common entry that has no '#' at all.
    if (!fileName.contains(u'#'))
        return std::nullopt;
    // The path goes to splitRef in the local 8-bit file-name encoding; a name it cannot split is
    // not a reference.
    const auto ref = cue::splitRef(QFile::encodeName(fileName).toStdString());
    if (!ref)
        return std::nullopt;
    CueTrackPlay track;
    track.ref = fileName;
    track.number = ref->number;
    const cue::Result r = cue::loadSheet(ref->sheetPath);
    // A sheet that fails to load, has image set or lacks the numbered track gives -1, and the
    // caller gets the track with an empty audioFile.
    const int i = r.ok() && !r.sheet.image ? cue::findTrack(r.sheet, ref->number) : -1;
    if (i < 0)
        return track;
    const cue::Track &t = r.sheet.tracks[size_t(i)];
    const cue::Range range = cue::trackRange(r.sheet, size_t(i));
    track.audioFile = QFile::decodeName(QByteArray::fromStdString(r.sheet.files[size_t(t.file)].path));
    track.startFrames = range.start;
    track.endFrames = range.end;
    track.title = QString::fromStdString(t.title);
    // A track without its own performer takes the sheet's.
    track.performer = QString::fromStdString(t.performer.empty() ? r.sheet.performer : t.performer);
    track.album = QString::fromStdString(r.sheet.title);
    track.year = QString::fromStdString(r.sheet.date);
    track.genre = QString::fromStdString(r.sheet.genre);
    return track;
}

bool ApplyCueTrackInfo(const CueTrackPlay &track, TStreamInfo &info)
{
    const int64_t startMs = cue::framesToMs(track.startFrames);
    const int64_t fileMs = info.Duration;
    info.FileName = track.ref;
    if (!track.title.isEmpty())
        info.Title = track.title;
    if (!track.performer.isEmpty())
        info.Artist = track.performer;
    if (!track.album.isEmpty())
        info.Album = track.album;
    if (!track.year.isEmpty())
        info.Year = track.year;
    if (!track.genre.isEmpty())
        info.Genre = track.genre;
    // The texts above are already written into info when this returns false.
    if (fileMs > 0 && startMs >= fileMs)
        return false;
    // Frames are 1/75 s: startFrames 2250 is 30000 ms, so with endFrames -1 and fileMs 200000 the
    // Duration becomes 170000.
    int64_t endMs = track.endFrames >= 0 ? cue::framesToMs(track.endFrames) : fileMs;
    if (fileMs > 0)
        endMs = std::min(endMs, fileMs);
    // Floored at 0 so an end before the start cannot wrap around in the unsigned field.
    info.Duration = uint32_t(std::max<int64_t>(endMs - startMs, 0));
    return true;
}

int64_t CueFramesToBytes(int64_t frames, int sampleRate)
{
    // Four bytes per sample frame, two 16-bit channels: 75 frames at 44100 Hz are 44100 samples,
    // so 176400 bytes.
    return cue::framesToSamples(frames, sampleRate) * 4;
}

bool SetChannelToCueTrack(uint32_t channel, const CueTrackPlay &track, int64_t *rangeStart)
{
    audio::Engine &engine = audio::Engine::instance();
    audio::ChannelInfo info;
    // The rate converts frames to bytes; without a positive one no position can be computed.
    if (!engine.channelGetInfo(channel, &info) || info.freq <= 0)
        return false;
    if (track.endFrames >= 0 &&
        !engine.channelSetEndPosition(channel, CueFramesToBytes(track.endFrames, info.freq)))
        return false;
    const int64_t start = CueFramesToBytes(track.startFrames, info.freq);
    const int64_t length = engine.streamGetLength(channel);
    // A track at or past the file's end has nothing to play.
    if ((length >= 0 && start >= length) || !engine.channelSetPosition(channel, start))
        return false;
    if (rangeStart)
        *rangeStart = start;
    return true;
}

} // namespace orva3
