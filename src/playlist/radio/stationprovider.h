#pragma once
// Where the built-in directory plugin finds stations. Two providers, chosen in the settings
// (section RADIODIR, key Provider):
//
// - "community" (the default): the JSON API of the open community station directory. Its server
//   is found through the DNS SRV record _api._tcp.radio-browser.info (or RADIODIR Server names
//   one, as "https://host" or "http://host:port"); every genre row asks for the stations of its
//   tag, most clicked first (RADIODIR Limit per genre, default 500).
// - "genrepages": the directory of genre pages at RADIODIR GenreHost ("http://host[:port]"):
//   one page per genre row, one small station playlist per link on it.
//
// A scan is asynchronous: it reports progress and stations as signals and ends with finished().
// Each scan has a generation number; answers of an earlier scan are dropped. Stop aborts every
// request still outstanding and ends the scan at once. One request per time-out without data
// (SYSTEM TIMEOUT), answers capped in size, at most six transfers at once.
//
// User-interface thread only.

#include "playlist/radio/httppool.h"
#include "playlist/radio/radiostation.h"

#include <QObject>
#include <QUrl>

#include <memory>

class QDnsLookup;

namespace orva3 {
class IniFile;
}

namespace orva3::radio {

struct DirectorySettings {
    enum class Provider { Community, GenrePages };
    Provider provider = Provider::Community;
    QString server; // community: "" = look up the SRV record
    QString srvName = QStringLiteral("_api._tcp.radio-browser.info"); // community
    QString genreHost;                                                // genre pages: "http://host[:port]"
    int limit = 500;                                                  // community: stations per genre
    int timeoutMs = 5000;
    qint64 pageCap = 16 * 1024 * 1024; // a genre page or a JSON list
    qint64 plsCap = 64 * 1024;         // a station playlist

    // RADIODIR Provider, Server, GenreHost, Limit and SYSTEM TIMEOUT.
    static DirectorySettings read(const IniFile &settings);
};

// The status texts of a scan (language messages 500-504).
QString ScanInitText();          // "Инитиализация"
QString ScanBytesText(qint64 n); // "Поиск [n байт]"
QString ScanErrorText();         // "Ошибка получения данных"
QString ScanDoneText();          // "Поиск завершен!"
QString ScanUnreachableText();   // the end of a scan that no server answered

class StationProvider : public QObject {
    Q_OBJECT
public:
    explicit StationProvider(const DirectorySettings &settings, QObject *parent = nullptr);
    ~StationProvider() override;

    // Starts a scan (a running one is dropped first).
    virtual void scan() = 0;
    // Ends the running scan: outstanding requests are aborted, finished() follows at once.
    void stop();
    bool running() const { return m_running; }
    HttpPool &pool() { return *m_pool; }
    // Every URL requested, with the user agent sent (tests and tracing).
    int generation() const { return m_generation; }

Q_SIGNALS:
    void progress(int percent, const QString &text);
    void station(const orva3::radio::RadioStation &station);
    void finished();

protected:
    // A new generation: earlier answers are dropped from here on.
    int beginScan();
    bool current(int generation) const { return m_running && generation == m_generation; }
    void finish();
    static int percentFor(int genreIndex);

    DirectorySettings m_settings;
    HttpPool *m_pool;
    int m_generation = 0;
    bool m_running = false;
    bool m_reached = false; // a directory server answered during this scan
};

// The community directory's JSON API.
class CommunityDirectoryProvider : public StationProvider {
    Q_OBJECT
public:
    using StationProvider::StationProvider;
    void scan() override;
    // The server the last scan used ("" before one was found).
    QUrl server() const { return m_server; }

private:
    void lookUpServer(int generation);
    void requestGenre(int generation, int index);

    QUrl m_server;
    QDnsLookup *m_lookup = nullptr;
};

// The genre pages of a configured host.
class GenrePageProvider : public StationProvider {
    Q_OBJECT
public:
    using StationProvider::StationProvider;
    void scan() override;

private:
    void requestGenre(int generation, int index);
    void requestStation(int generation, const QUrl &url, const QString &genre);
    void finishWhenIdle(int generation);

    QUrl m_host;
    bool m_genresDone = false;
};

std::unique_ptr<StationProvider> MakeStationProvider(const DirectorySettings &settings,
                                                     QObject *parent = nullptr);

} // namespace orva3::radio
