#pragma once
// The player as the playlist sees it: the playlist model talks to a narrow port
// (playlist/playlistplayer.h) so it never includes the player; this adapter is that port over the
// real TPlayer.

#include "player/fileinfo.h"
#include "playlist/playlistplayer.h"

namespace orva3 {
class TPlayer;
struct TStreamInfo;
} // namespace orva3

namespace orva3::shell {

TEntryInfo toEntryInfo(const TStreamInfo &info);
TStreamInfo toStreamInfo(const TEntryInfo &info);

class TPlayerPort final : public PlaylistPlayer {
public:
    // Takes the player's file-information context now, on the UI thread, so the scan thread
    // never reads the player; call refreshContext() after plugins change.
    explicit TPlayerPort(TPlayer &player);
    void refreshContext();

    bool Open(const QString &fileName) override;
    void Play() override;
    void Close() override;
    QString FormatTitle(const QString &tmpl, const TEntryInfo &info) override;
    QString GetAudioExts() override;
    QString GetVideoExts() override;
    bool GetFileInfo(const QString &fileName, TEntryInfo &info) override; // any thread
    QString FormatFileSize(quint32 bytes) override;

private:
    TPlayer &m_player;
    FileInfoContext m_context; // written on the UI thread before a scan starts
};

} // namespace orva3::shell
