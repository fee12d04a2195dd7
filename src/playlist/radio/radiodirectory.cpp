/*
 * Runs a scan as a chain. Scan takes a snapshot of the plugin list into m_running, runPlugin
 * connects to one plugin and starts it, and that plugin's finished handler moves on to the next
 * index. When the indexes run out, finishScan publishes m_building as m_genres. Every handler
 * captures the generation current when it was connected and ignores reports once Stop or a later
 * scan has moved it on. The free functions turn stations into row texts, playlist entries and Find
 * results.
 */
#include "playlist/radio/radiodirectory.h"

#include "base/language.h"
#include "playlist/radio/radioplugin.h"
#include "playlist/wildcard.h"

#include <cmath>

namespace orva3::radio {

RadioDirectory::RadioDirectory(QObject *parent) : QObject(parent)
{}

RadioDirectory::~RadioDirectory()
{
    // Plugins can outlive the directory, so their connections to it are cut here.
    for (const QPointer<RadioPlugin> &p : std::as_const(m_running))
        if (p)
            p->disconnect(this);
}

QString RadioDirectory::AllGenresName()
{
    return Msg(505, QStringLiteral("Все жанры"));
}

QList<RadioPlugin *> RadioDirectory::plugins() const
{
    return m_plugins ? m_plugins() : QList<RadioPlugin *>();
}

void RadioDirectory::Scan()
{
    // A second Scan while one runs is ignored.
    if (m_scanning)
        return;
    for (const QPointer<RadioPlugin> &p : std::as_const(m_running))
        if (p)
            p->disconnect(this);
    ++m_generation;
    m_scanning = true;
    m_genres.clear();
    // Genre 0 is indexed under its lower-case name, so a plugin genre of that name in any case
    // lands in it instead of making a second entry.
    m_building = {RadioGenre{AllGenresName(), {}}};
    m_genreIndex.clear();
    m_genreIndex.insert(AllGenresName().toLower(), 0);
    m_running.clear();
    for (RadioPlugin *p : plugins())
        m_running << p;
    Q_EMIT scanStarted();
    // With no plugins runPlugin finishes at once, so scanFinished follows scanStarted within this
    // call.
    runPlugin(0);
}

void RadioDirectory::runPlugin(int index)
{
    // Plugins deleted since the snapshot are skipped.
    while (index < m_running.size() && !m_running[index])
        ++index;
    if (index >= m_running.size()) {
        finishScan();
        return;
    }
    m_current = index;
    RadioPlugin *p = m_running[index];
    const int gen = m_generation;
    connect(p, &RadioPlugin::progress, this, [this, gen](int percent, const QString &text) {
        if (gen == m_generation && m_scanning)
            Q_EMIT progress(percent, text);
    });
    connect(p, &RadioPlugin::station, this, [this, gen](const RadioStation &s) {
        if (gen == m_generation && m_scanning)
            addStation(s);
    });
    // Disconnecting first means reports a plugin sends after finished add nothing; advancing only
    // from here keeps plugins strictly one after another.
    connect(p, &RadioPlugin::finished, this, [this, gen, p, index] {
        p->disconnect(this);
        if (gen == m_generation && m_scanning)
            runPlugin(index + 1);
    });
    p->Scan();
}

void RadioDirectory::Stop()
{
    if (!m_scanning)
        return;
    // Every plugin is told (as the page's Stop always did); the scan ends now with what arrived.
    for (const QPointer<RadioPlugin> &p : std::as_const(m_running))
        if (p) {
            p->disconnect(this);
            p->Stop();
        }
    Q_EMIT progress(100, ScanDoneText());
    finishScan();
}

void RadioDirectory::finishScan()
{
    m_scanning = false;
    m_current = -1;
    ++m_generation; // late reports of this scan's plugins are dropped
    // std::exchange leaves m_building empty for the next scan; m_genres changes only here, so the
    // previous list stays readable while a scan runs.
    m_genres = std::exchange(m_building, {});
    m_genreIndex.clear();
    Q_EMIT scanFinished();
}

void RadioDirectory::addStation(const RadioStation &station)
{
    // Every station goes to genre 0; genre lookup ignores case and keeps the spelling of the first
    // station. Example: "Rock" then "ROCK" both go to one genre named "Rock".
    m_building[0].stations.append(station);
    const QString key = station.Genre.toLower();
    int index = m_genreIndex.value(key, -1);
    if (index < 0) {
        index = int(m_building.size());
        m_building.append(RadioGenre{station.Genre, {}});
        m_genreIndex.insert(key, index);
    }
    // Skips a second append when the station's genre is the all-genres name itself.
    if (index != 0)
        m_building[index].stations.append(station);
}

QStringList RadioDirectory::genreNames() const
{
    QStringList names;
    for (const RadioGenre &g : m_genres)
        names << g.name;
    return names;
}

QList<RadioStation> RadioDirectory::stations(int genre) const
{
    return genre >= 0 && genre < m_genres.size() ? m_genres[genre].stations : QList<RadioStation>();
}

int StationRowWidth(int listPixels, int scrollBarPixels, int xWidth)
{
    // Example: 500 list pixels, a 17-pixel scroll bar and a 9-pixel X give (500 − 17) / 7 = 69
    // characters; per is at least 1, so a tiny X cannot divide by zero.
    const int per = qMax(1, xWidth - 2);
    return qMax(1, (listPixels - scrollBarPixels) / per);
}

QString StationRowText(const RadioStation &station, int widthChars)
{
    const int width = qMax(0, widthChars);
    // Example: width 69 gives a name column of 41 (69 × 0.6 = 41.4) and a genre column of 28; a
    // 50-character name becomes its first 38 characters plus "...   ".
    const int nameColumn = int(std::lround(width * 0.6));
    const int genreColumn = width - nameColumn;
    QString text;
    if (station.Name.size() > nameColumn)
        text = station.Name.left(qMax(0, nameColumn - 3)) + QStringLiteral("...   ");
    else
        text = station.Name.leftJustified(nameColumn, u' ') + QStringLiteral("   ");
    if (station.Genre.size() > genreColumn)
        text += station.Genre.left(qMax(0, genreColumn - 3)) + QStringLiteral("...");
    else
        text += station.Genre.leftJustified(genreColumn, u' ');
    return text;
}

QList<TAddItem> StationEntries(const QList<RadioStation> &stations)
{
    QList<TAddItem> items;
    items.reserve(stations.size());
    for (const RadioStation &s : stations) {
        // Each entry is marked as already read (InfoRead, HasInfo), with fixed stereo 44100 Hz
        // values and the address as its file name.
        auto e = std::make_shared<TMaxInfo>();
        e->Info.Channels = 2;
        e->Info.FileName = s.Address;
        e->Info.SampleRate = 44100;
        e->Info.BitRate = 24;
        e->Info.Title = s.Name;
        e->Info.Genre = s.Genre;
        e->Info.AudioCodec = QStringLiteral("Inet Stream");
        e->Info.VideoCodec = QStringLiteral("None");
        e->InfoRead = true;
        e->Micro.FileName = s.Address;
        e->Micro.Title = s.Name;
        e->Micro.Active = true;
        e->Micro.HasInfo = true;
        items.append(TAddItem{s.Address, std::move(e)});
    }
    return items;
}

int FindStation(const QStringList &rowTexts, const QList<RadioStation> &stations, const QString &pattern,
                int start)
{
    // A negative start begins at 0; rowTexts sets the range, so stations beyond it are never
    // tried. Each row is tested by its text first, then by its station's address.
    for (int i = qMax(0, start); i < rowTexts.size(); ++i) {
        if (WildcardMatch(rowTexts[i], pattern))
            return i;
        if (i < stations.size() && WildcardMatch(stations[i].Address, pattern))
            return i;
    }
    return -1;
}

} // namespace orva3::radio
