#pragma once
// What the playlist needs of the player, and nothing more. The real player is adapted to this
// interface by the shell; tests drive the playlist through a double of it. Keeping the playlist
// on this narrow port means the model never includes the player's headers.

#include <QString>
#include <QtGlobal>

namespace orva3 {

// The fields of a medium's file information that the playlist keeps per entry.
struct TEntryInfo {
    quint16 Channels = 0;
    QString FileName;
    qint64 FileSize = 0;
    qint32 SampleRate = 0;
    qint32 BitRate = 0;
    quint32 Duration = 0; // ms
    QString Title, Artist, Album, Year, Genre, Comment;
    QString VideoCodec, AudioCodec;
};

class PlaylistPlayer {
public:
    virtual ~PlaylistPlayer() = default;

    // UI thread only.
    virtual bool Open(const QString &fileName) = 0;
    virtual void Play() = 0;
    virtual void Close() = 0;
    virtual QString FormatTitle(const QString &tmpl, const TEntryInfo &info) = 0;
    // Playable patterns, each "*." + extension + ";".
    virtual QString GetAudioExts() = 0;
    virtual QString GetVideoExts() = 0;

    // Called from the scan thread: implementations must not touch UI-thread state and must be
    // safe to run beside the UI thread's use of the player.
    virtual bool GetFileInfo(const QString &fileName, TEntryInfo &info) = 0;

    // A byte count as text: "n b", "x.x Kb", "x.x Mb", "x.x Gb".
    virtual QString FormatFileSize(quint32 bytes);
};

} // namespace orva3
