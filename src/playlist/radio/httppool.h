#pragma once
// The directory's HTTP client: GET requests through Qt Network with at most a few transfers at
// once (the rest wait in order), a time-out without data per request, a size cap per answer and
// redirects only within the same scheme, host and port. Abort drops every request, running or
// waiting; their callbacks are never called.
//
// Lives on the user-interface thread; Qt's HTTP backend transfers on its own threads and every
// callback arrives on the thread of the pool.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orva3::radio {

struct HttpResult {
    bool ok = false;
    int status = 0; // HTTP status, 0 when none arrived
    QByteArray body;
    QString error;
};

class HttpPool : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxConnections = 6;

    explicit HttpPool(QObject *parent = nullptr);
    ~HttpPool() override;

    void setMaxConnections(int n) { m_maxConnections = qMax(1, n); }
    int maxConnections() const { return m_maxConnections; }
    // Milliseconds without data after which a request fails (SYSTEM TIMEOUT).
    void setTimeout(int ms) { m_timeoutMs = qMax(1, ms); }

    using Done = std::function<void(const HttpResult &)>;
    using Progress = std::function<void(qint64 received)>;
    // Queues a GET; done is called once (unless the pool is aborted first), progress as data
    // arrives. An answer longer than cap bytes fails.
    void get(const QUrl &url, const QByteArray &userAgent, qint64 cap, Done done, Progress progress = {});
    // Drops every request.
    void abortAll();
    // Requests running or waiting.
    int pending() const { return int(m_running.size() + m_waiting.size()); }
    // Most transfers seen at once (tests).
    int peakRunning() const { return m_peak; }

private:
    struct Request {
        QUrl url;
        QByteArray userAgent;
        qint64 cap = 0;
        Done done;
        Progress progress;
    };
    void startWaiting();
    void start(Request request);

    QNetworkAccessManager *m_nam;
    std::deque<Request> m_waiting;
    QList<QPointer<QNetworkReply>> m_running;
    int m_maxConnections = kDefaultMaxConnections;
    int m_timeoutMs = 5000;
    int m_peak = 0;
};

} // namespace orva3::radio
