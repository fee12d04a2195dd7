/*
 * Runs station scans over the genre table for the two directory providers. The base class owns the
 * HTTP pool, the generation counter and the running and reached flags. Each provider walks the
 * genre rows one page request at a time, emitting station() for each station read and progress()
 * with a percent tied to the row index. Every callback first checks current(gen), so answers
 * arriving after stop() or a new scan() are dropped. The community provider first resolves its
 * server through an SRV lookup when none is configured. The genre page provider also fetches one
 * playlist per link and ends only once the rows are done and the pool is idle.
 */
#include "playlist/radio/stationprovider.h"

#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"

#include <QDnsLookup>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace orva3::radio {

namespace {
// Sent with genre pages and JSON lists; kStationAgent goes with the small station playlists.
const QByteArray kPageAgent = QByteArrayLiteral("O.R.V.A. 3");
const QByteArray kStationAgent = QByteArrayLiteral("O.R.V.A. HTTP");
// Settings section holding Provider, Server, GenreHost and Limit; the time-out is read from SYSTEM
// instead.
const QString kSection = QStringLiteral("RADIODIR");
} // namespace

QString ScanInitText()
{
    return Msg(500, QStringLiteral("Инитиализация"));
}
QString ScanBytesText(qint64 n)
{
    // %1 takes the byte count received so far for the current row, starting at 0 when a row's
    // request is sent.
    return Msg(501, QStringLiteral("Поиск [%1 байт]")).arg(n);
}
QString ScanErrorText()
{
    return Msg(502, QStringLiteral("Ошибка получения данных"));
}
QString ScanDoneText()
{
    return Msg(503, QStringLiteral("Поиск завершен!"));
}
QString ScanUnreachableText()
{
    return Msg(504, QStringLiteral("Каталог станций недоступен"));
}

// Any Provider value other than "genrepages" (in any case) keeps Community. Limit is clamped to
// 1..kMaxStationsPerPage, so 0 gives 1 and 50000 gives 20000. The time-out falls back to
// options().timeout and is clamped to 100..600000 ms.
DirectorySettings DirectorySettings::read(const IniFile &settings)
{
    DirectorySettings s;
    const QString provider =
        settings.readString(kSection, QStringLiteral("Provider"), QStringLiteral("community"));
    if (provider.compare(QLatin1String("genrepages"), Qt::CaseInsensitive) == 0)
        s.provider = Provider::GenrePages;
    // An empty Server after trimming makes the community scan look up the SRV record.
    s.server = settings.readString(kSection, QStringLiteral("Server")).trimmed();
    s.genreHost = settings.readString(kSection, QStringLiteral("GenreHost")).trimmed();
    s.limit =
        std::clamp(settings.readInteger(kSection, QStringLiteral("Limit"), s.limit), 1, kMaxStationsPerPage);
    s.timeoutMs = std::clamp(
        settings.readInteger(QStringLiteral("SYSTEM"), QStringLiteral("TIMEOUT"), options().timeout), 100,
        600000);
    return s;
}

// The pool is a Qt child of the provider and is deleted with it; the time-out is set once, here.
StationProvider::StationProvider(const DirectorySettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_pool(new HttpPool(this))
{
    m_pool->setTimeout(settings.timeoutMs);
}

StationProvider::~StationProvider() = default;

// Returns the generation that this scan's callbacks capture. m_reached starts false, so finish()
// reports the unreachable text unless some answer arrives.
int StationProvider::beginScan()
{
    m_pool->abortAll();
    m_running = true;
    m_reached = false;
    return ++m_generation;
}

// Does nothing when no scan runs. Bumping the generation makes every callback still queued fail
// current().
void StationProvider::stop()
{
    if (!m_running)
        return;
    ++m_generation;
    m_pool->abortAll();
    m_reached = true; // the user ended it: whatever arrived is the answer
    finish();
}

// Clearing m_running makes current() false for every generation, so nothing after this emits for
// the ended scan.
void StationProvider::finish()
{
    m_running = false;
    // An empty list after no answer at all would read as "no stations exist".
    Q_EMIT progress(100, m_reached ? ScanDoneText() : ScanUnreachableText());
    Q_EMIT finished();
}

// Rounded share of rows done, e.g. index 0 gives lround(100/77) = 1, index 38 gives lround(50.65)
// = 51, and index 76 gives 100.
int StationProvider::percentFor(int genreIndex)
{
    return int(std::lround((genreIndex + 1) * 100.0 / kGenreCount));
}

// ------------------------------------------------------------------ community directory

void CommunityDirectoryProvider::scan()
{
    const int gen = beginScan();
    Q_EMIT progress(0, ScanInitText());
    // A configured server is used as given; otherwise the scan waits for the DNS answer.
    if (!m_settings.server.isEmpty()) {
        m_server = QUrl(m_settings.server);
        requestGenre(gen, 0);
        return;
    }
    lookUpServer(gen);
}

void CommunityDirectoryProvider::lookUpServer(int gen)
{
    // Deleting an earlier lookup drops its connection, so only the newest lookup can start genre
    // requests.
    delete m_lookup;
    m_lookup = new QDnsLookup(QDnsLookup::SRV, m_settings.srvName, this);
    // The lookup is captured by value so the lambda releases its own object even after m_lookup
    // was replaced. m_lookup is cleared only while it still points to this one.
    connect(m_lookup, &QDnsLookup::finished, this, [this, gen, lookup = m_lookup] {
        lookup->deleteLater();
        if (m_lookup == lookup)
            m_lookup = nullptr;
        if (!current(gen))
            return;
        QList<QDnsServiceRecord> records = lookup->serviceRecords();
        // An error or an empty answer ends the scan with m_reached false, so the final text is the
        // unreachable one.
        if (lookup->error() != QDnsLookup::NoError || records.isEmpty()) {
            Q_EMIT progress(0, ScanErrorText());
            finish();
            return;
        }
        // Lowest priority first, then the heaviest weight.
        std::sort(records.begin(), records.end(), [](const QDnsServiceRecord &a, const QDnsServiceRecord &b) {
            return a.priority() != b.priority() ? a.priority() < b.priority() : a.weight() > b.weight();
        });
        const QDnsServiceRecord &r = records.first();
        QUrl server;
        server.setScheme(r.port() == 80 ? QStringLiteral("http") : QStringLiteral("https"));
        server.setHost(r.target().endsWith(u'.') ? r.target().chopped(1) : r.target());
        if (r.port() != 80 && r.port() != 443)
            server.setPort(r.port());
        m_server = server;
        requestGenre(gen, 0);
    });
    m_lookup->lookup();
}

void CommunityDirectoryProvider::requestGenre(int gen, int index)
{
    if (!current(gen))
        return;
    // Rows that repeat an earlier row's tag and name would only repeat its stations.
    while (index < kGenreCount) {
        // A row is skipped only when an earlier row has both the same tag and the same display
        // name; equal tags with different names are still asked.
        bool seen = false;
        for (int i = 0; i < index && !seen; ++i)
            seen = qstrcmp(GenreTable()[i].tag, GenreTable()[index].tag) == 0 &&
                   qstrcmp(GenreTable()[i].display, GenreTable()[index].display) == 0;
        if (!seen)
            break;
        ++index;
    }
    if (index >= kGenreCount) {
        finish();
        return;
    }
    const GenreRow &row = GenreTable()[index];
    const int percent = percentFor(index);
    const QString genre = QString::fromUtf8(row.display);
    Q_EMIT progress(percent, ScanBytesText(0));

    QUrl url = m_server;
    QUrlQuery query;
    const QString base = url.path().endsWith(u'/') ? url.path().chopped(1) : url.path();
    // An empty tag asks for the top 25 by clicks without order or limit. A tag asks by clickcount,
    // descending, capped at the configured limit. hidebroken goes on both.
    if (*row.tag == 0) {
        url.setPath(base + QStringLiteral("/json/stations/topclick/25"));
    } else {
        url.setPath(base + QStringLiteral("/json/stations/bytag/") + QString::fromUtf8(row.tag));
        query.addQueryItem(QStringLiteral("order"), QStringLiteral("clickcount"));
        query.addQueryItem(QStringLiteral("reverse"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("limit"), QString::number(m_settings.limit));
    }
    query.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    url.setQuery(query);

    m_pool->get(
        url, kPageAgent, m_settings.pageCap,
        [this, gen, index, percent, genre](const HttpResult &r) {
            if (!current(gen))
                return;
            // A failed transfer and a body that is no JSON array both show the error text. Any
            // parsed array, even an empty one, marks the directory as reached.
            bool ok = r.ok;
            QList<RadioStation> stations;
            if (ok)
                stations = ReadJsonStations(r.body, genre, m_settings.limit, &ok);
            m_reached = m_reached || ok;
            if (!ok)
                Q_EMIT progress(percent, ScanErrorText());
            // A slot receiving station() may call stop() or scan(), so the generation is checked
            // after each emit and the walk ends as soon as it changes.
            for (const RadioStation &s : std::as_const(stations)) {
                Q_EMIT station(s);
                if (!current(gen))
                    return;
            }
            // The next row is asked only after this answer, so at most one genre request is
            // outstanding.
            requestGenre(gen, index + 1);
        },
        [this, gen, percent](qint64 received) {
            if (current(gen))
                Q_EMIT progress(percent, ScanBytesText(received));
        });
}

// ------------------------------------------------------------------ genre pages

void GenrePageProvider::scan()
{
    const int gen = beginScan();
    m_genresDone = false;
    Q_EMIT progress(0, ScanInitText());
    m_host = QUrl(m_settings.genreHost);
    // The host must be a valid http or https URL with a host; otherwise the scan ends before any
    // request, with the unreachable text.
    if (!m_host.isValid() || m_host.host().isEmpty() ||
        (m_host.scheme() != QLatin1String("http") && m_host.scheme() != QLatin1String("https"))) {
        Q_EMIT progress(0, ScanErrorText());
        finish();
        return;
    }
    requestGenre(gen, 0);
}

void GenrePageProvider::requestGenre(int gen, int index)
{
    if (!current(gen))
        return;
    // Station playlist requests may still be pending, so the scan ends through finishWhenIdle
    // rather than directly.
    if (index >= kGenreCount) {
        m_genresDone = true;
        finishWhenIdle(gen);
        return;
    }
    const GenreRow &row = GenreTable()[index];
    const int percent = percentFor(index);
    const QString genre = QString::fromUtf8(row.display);
    Q_EMIT progress(percent, ScanBytesText(0));
    QUrl url = m_host;
    // The configured host's own path and query are replaced by the genre page path and the row's
    // query value.
    url.setPath(QStringLiteral("/index.phtml"));
    url.setQuery(QStringLiteral("sgenre=") + QString::fromLatin1(row.query), QUrl::StrictMode);
    m_pool->get(
        url, kPageAgent, m_settings.pageCap,
        [this, gen, index, percent, genre](const HttpResult &r) {
            if (!current(gen))
                return;
            m_reached = m_reached || r.ok;
            if (!r.ok) {
                Q_EMIT progress(percent, ScanErrorText());
            } else {
                for (const QString &link : ExtractGenrePageLinks(r.body)) {
                    // Every link is a path on the directory host itself.
                    const QUrl relative(link, QUrl::StrictMode);
                    // Only relative links starting with '/' are kept, and their path and query go
                    // onto m_host, so no link can lead to another host.
                    if (!relative.isValid() || !relative.isRelative() || !link.startsWith(u'/'))
                        continue;
                    QUrl station = m_host;
                    station.setPath(relative.path());
                    station.setQuery(relative.query());
                    requestStation(gen, station, genre);
                }
            }
            // The next genre page is asked right after this page's links are queued, so playlist
            // requests run alongside it in the pool.
            requestGenre(gen, index + 1);
        },
        [this, gen, percent](qint64 received) {
            if (current(gen))
                Q_EMIT progress(percent, ScanBytesText(received));
        });
}

void GenrePageProvider::requestStation(int gen, const QUrl &url, const QString &genre)
{
    // Playlist answers never set m_reached, since only the genre pages count as the directory
    // answering.
    m_pool->get(url, kStationAgent, m_settings.plsCap, [this, gen, genre](const HttpResult &r) {
        if (!current(gen))
            return;
        if (r.ok)
            if (const std::optional<RadioStation> s = ReadStationPls(r.body, genre))
                Q_EMIT station(*s);
        finishWhenIdle(gen);
    });
}

void GenrePageProvider::finishWhenIdle(int gen)
{
    // Called after the last row and after every playlist answer. It ends the scan only when all
    // rows were asked and the pool reports nothing pending.
    if (current(gen) && m_genresDone && m_pool->pending() == 0)
        finish();
}

std::unique_ptr<StationProvider> MakeStationProvider(const DirectorySettings &settings, QObject *parent)
{
    // Every provider value other than GenrePages gets the community provider.
    if (settings.provider == DirectorySettings::Provider::GenrePages)
        return std::make_unique<GenrePageProvider>(settings, parent);
    return std::make_unique<CommunityDirectoryProvider>(settings, parent);
}

} // namespace orva3::radio
