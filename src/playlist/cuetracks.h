#pragma once
// CUE sheets in playlists: a sheet opens as one entry per track, each named by the reference
// form "<sheet path>#<track number>" (player/tags/cuesheet.h). The sheet is a read-only playlist
// format of the registry, so every place that opens playlists (command line, dialogs, drops)
// opens sheets as their tracks.

#include "playlist/playlistio.h"

#include <QList>
#include <QString>

namespace orva3 {

// "" when fileName is not a track reference.
QString CueSheetOfRef(const QString &fileName);
QString CueTrackRef(const QString &sheetPath, int number);

struct CueSheetEntries {
    QList<TMicroInfo> entries;
    QString error; // the user's text when the sheet gives no tracks
    bool image = false;
};
// The tracks of a sheet as entries: title "performer - title" (the sheet's performer when the
// track has none), the length where the next track gives the end. Bad sheets give an error.
CueSheetEntries ReadCueSheetEntries(const QString &sheetPath);

// One track of a loaded sheet for a playlist file's reference (title and length from the sheet);
// the cache keeps each sheet parsed once per playlist.
class CueRefCache {
public:
    // False when the reference's sheet or track cannot be had.
    bool fill(TMicroInfo &micro);
    // The audio file a reference plays ("" when the sheet does not load).
    QString audioFile(const QString &ref);

private:
    const CueSheetEntries *sheet(const QString &path);
    struct Loaded {
        QString path;
        CueSheetEntries entries;
        QStringList audioFiles; // per entry
    };
    QList<Loaded> m_sheets;
};

// The registry's reader of ".cue" (it writes nothing). A bad sheet's error is shown in a message
// box unless a sink for it is set.
class CuePlaylistReader final : public PlaylistReaderWriter {
public:
    std::function<void(const QString &)> onError;

    QString moduleFileName() const override;
    QString GetFilter() const override { return QStringLiteral("*.cue;"); }
    QString GetAuthor() const override { return QStringLiteral("O.R.V.A. 3 CUE sheets (.cue)"); }
    bool CanWrite(const QString &) const override { return false; }
    bool CanRead(const QString &fileName) const override;
    bool Write(const QString &, const std::function<TMicroInfo(int)> &, int, bool) override { return false; }
    bool Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add) override;
};

} // namespace orva3
