#pragma once
// A player double for the playlist model: records what the playlist asks of it and answers
// file information from the file name, so tests can check every navigation rule.

#include "formats/mediakinds.h"
#include "playlist/playlistplayer.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace orva3::test {

class FakePlayer : public PlaylistPlayer {
public:
    QStringList opened; // every Open, in order
    int plays = 0;
    int closes = 0;
    QSet<QString> refuse; // files Open fails for
    std::atomic<int> infoReads{0};
    // Runs on the scan thread before each information read (to race edits against the scan).
    std::function<void(const QString &)> onInfo;
    std::function<bool()> throwWhen; // the reader throws when this says so

    bool Open(const QString &fileName) override
    {
        opened << fileName;
        return !refuse.contains(fileName);
    }
    void Play() override { ++plays; }
    void Close() override { ++closes; }
    QString lastOpened() const { return opened.isEmpty() ? QString() : opened.last(); }

    // "%T%N" with a duration in [mm:ss] and the title (or the file name).
    QString FormatTitle(const QString &tmpl, const TEntryInfo &info) override
    {
        QString out = tmpl;
        const quint32 s = info.Duration / 1000;
        out.replace(QStringLiteral("%T"), QStringLiteral("[%1:%2] ")
                                              .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                              .arg(s % 60, 2, 10, QLatin1Char('0')));
        out.replace(QStringLiteral("%N"),
                    (info.Title.isEmpty() ? QFileInfo(info.FileName).fileName() : info.Title) + u' ');
        return out;
    }
    // The player's own lists, as a player without Windows Media and CD decoding or plugins has.
    QString GetAudioExts() override { return AudioPatterns(MediaReady{false, false}, QString()); }
    QString GetVideoExts() override { return VideoPatterns(); }

    // Title "T-<base name>", duration 1 s per character of the base name, size 1000 × that.
    bool GetFileInfo(const QString &fileName, TEntryInfo &info) override
    {
        if (onInfo)
            onInfo(fileName);
        if (throwWhen && throwWhen())
            throw std::runtime_error("reader failed");
        ++infoReads;
        const QString base = QFileInfo(fileName).completeBaseName();
        info.FileName = fileName;
        info.Title = QStringLiteral("T-") + base;
        info.Duration = quint32(base.size()) * 1000;
        info.FileSize = qint64(base.size()) * 1000;
        return true;
    }
};

} // namespace orva3::test
