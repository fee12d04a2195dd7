#pragma once
// What the media library shows: the texts of the file-information page, the tray balloon built
// from them, the split of the playing-time counters and byte counts as text.

#include "playlist/playlistplayer.h"

#include <QString>

namespace orva3::medialib {

// A byte count as text, "n b", "x.x Kb", "x.x Mb", "x.x Gb" (the same texts as the 32-bit form,
// right for sizes of 4 GiB and more).
QString FormatFileSize64(quint64 bytes);

// The value labels of the file-information page, in the page's order.
struct FileInfoTexts {
    QString FileName; // the file-name part of Info.FileName
    QString Title;
    QString Album;
    QString Author;
    QString Genre;
    QString Duration;   // "hh:mm:ss"
    QString Size;       // FormatFileSize64
    QString BitRate;    // "<n> kbps"
    QString SampleRate; // whole kilohertz as "00.0 KHz": 44100 Hz shows "44.0 KHz"
    QString AudDrv;
    QString VidDrv;
};
FileInfoTexts MakeFileInfoTexts(const TEntryInfo &info);

// The text of the tray balloon: the file name, then ten "caption    value" lines (language texts
// 77–86), separated by CR.
QString FileInfoBalloonText(const FileInfoTexts &texts);
inline const char *kBalloonTitle = "O.R.V.A. 3 PRO";

// "hh:mm:ss" of milliseconds (hours are not wrapped at a day).
QString ClockTextMs(quint64 ms);

// A seconds counter as years of 31536000 s, days, hours, minutes and seconds, each by
// truncating division of what is left.
struct PlayTimeSplit {
    quint32 years = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
    bool operator==(const PlayTimeSplit &) const = default;
};
PlayTimeSplit SplitPlayTime(quint32 seconds);

// The compression of an encoded file, 100 − size on disk × 100 / decoded size (truncated) + "%";
// empty when the decoded size is 0 (nothing to compare with).
QString CompressionText(quint64 decodedBytes, quint64 diskBytes);

} // namespace orva3::medialib
