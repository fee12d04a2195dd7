#pragma once
// The internet radio page's model: the registered radio plugins, the genre list a scan fills,
// the two-column station rows, Find and the entries Add puts into a "Radio List" playlist.
//
// A scan runs the plugins one after the other (list order: the libraries of the settings, then
// the built-in one) and publishes the genre list when the last one has finished. Item 0 of the
// genre list is "Все жанры" with every station; the others follow in the order of their first
// station. Stop ends the whole scan. Every scan has a generation number: what a plugin reports
// for an earlier scan is dropped, so a second scan starts empty.
//
// User-interface thread only.

#include "playlist/playlistmodel.h"
#include "playlist/radio/radiostation.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

namespace orva3::radio {

class RadioPlugin;

struct RadioGenre {
    QString name;
    QList<RadioStation> stations;
};

class RadioDirectory : public QObject {
    Q_OBJECT
public:
    explicit RadioDirectory(QObject *parent = nullptr);
    ~RadioDirectory() override;

    // The registered plugins, asked at the start of each scan (not owned).
    using PluginList = std::function<QList<RadioPlugin *>()>;
    void setPlugins(PluginList plugins) { m_plugins = std::move(plugins); }
    QList<RadioPlugin *> plugins() const;

    void Scan();
    void Stop();
    bool scanning() const { return m_scanning; }
    int generation() const { return m_generation; }

    // The genre list of the last finished scan.
    const QList<RadioGenre> &genres() const { return m_genres; }
    QStringList genreNames() const;
    // The stations of genre index (empty for an index out of range).
    QList<RadioStation> stations(int genre) const;

    static QString AllGenresName(); // "Все жанры"

Q_SIGNALS:
    // Scan step 1: the page clears its lists.
    void scanStarted();
    void progress(int percent, const QString &text);
    // The genre list is ready (also after Stop).
    void scanFinished();

private:
    void runPlugin(int index);
    void addStation(const RadioStation &station);
    void finishScan();

    PluginList m_plugins;
    QList<QPointer<RadioPlugin>> m_running; // the plugins of the running scan
    int m_current = -1;
    int m_generation = 0;
    bool m_scanning = false;
    QList<RadioGenre> m_genres;
    QList<RadioGenre> m_building;
    QHash<QString, int> m_genreIndex; // lower-case name -> index in m_building
};

// The text of a station row in a list width characters wide: the name column round(width × 0.6)
// characters, the genre column the rest; a longer name is cut to its column − 3 characters and
// followed by "...   ", a shorter one padded and followed by three blanks; a longer genre is cut to
// its column − 3 characters and followed by "...", a shorter one padded.
QString StationRowText(const RadioStation &station, int widthChars);
// The row width in characters: the list's pixel width (less the scroll bar's when shown)
// divided by (the width of "X" − 2); at least 1.
int StationRowWidth(int listPixels, int scrollBarPixels, int xWidth);

// The ready entries of stations, as Add puts them into "Radio List".
QList<TAddItem> StationEntries(const QList<RadioStation> &stations);

// Find: the first row from start whose text or station address matches the wildcard pattern;
// -1 when none.
int FindStation(const QStringList &rowTexts, const QList<RadioStation> &stations, const QString &pattern,
                int start = 0);

} // namespace orva3::radio
