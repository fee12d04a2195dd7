#pragma once
// The player the playlist benchmarks run against: every file opens, information comes from the
// name at once, so the figures measure the playlist and its window alone.

#include "playlist/playlistplayer.h"

namespace orva3::bench {

class BenchPlayer : public PlaylistPlayer {
public:
    bool Open(const QString &) override { return true; }
    void Play() override {}
    void Close() override {}
    QString FormatTitle(const QString &, const TEntryInfo &info) override
    {
        return QStringLiteral("[00:%1] ").arg(info.Duration / 1000 % 60, 2, 10, QLatin1Char('0')) +
               info.Title + u' ';
    }
    QString GetAudioExts() override { return QStringLiteral("*.mp3;*.ogg;*.wav;"); }
    QString GetVideoExts() override { return QStringLiteral("*.avi;"); }
    bool GetFileInfo(const QString &fileName, TEntryInfo &info) override
    {
        info.Title = fileName.mid(fileName.lastIndexOf(u'/') + 1);
        info.Duration = 180000;
        info.FileSize = 4000000;
        info.Artist = QStringLiteral("Artist");
        info.Album = QStringLiteral("Album");
        return true;
    }
};

} // namespace orva3::bench
