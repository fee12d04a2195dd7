/*
 * Runs GET requests with a limit on how many transfer at once. get appends to m_waiting, and
 * startWaiting passes requests to start while fewer than m_maxConnections replies are live. Each
 * reply's finished handler removes the reply, fills the free slots and then calls done.
 * Per-request callbacks and the cap live in a shared Request held by the reply's three handlers,
 * and a shared flag records when the size cap caused an abort. abortAll marks running replies as
 * dropped, so their finished handlers return without calling done.
 */
#include "playlist/radio/httppool.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace orva3::radio {

HttpPool::HttpPool(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    // Station lists are read once: no cookies, no cache, and never through a proxy set up for
    // other programs' traffic unless the environment says so (Qt's default reads it).
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpPool::~HttpPool()
{
    abortAll();
}

void HttpPool::get(const QUrl &url, const QByteArray &userAgent, qint64 cap, Done done, Progress progress)
{
    m_waiting.push_back(Request{url, userAgent, cap, std::move(done), std::move(progress)});
    // The request starts at once if a slot is free; otherwise it waits until a finished handler
    // calls startWaiting.
    startWaiting();
}

void HttpPool::startWaiting()
{
    // Replies already deleted leave null QPointers; pruning them first frees their slots. Example:
    // with 6 slots and 6 entries, 2 of them null, two waiting requests start.
    m_running.removeIf([](const QPointer<QNetworkReply> &r) { return r.isNull(); });
    while (!m_waiting.empty() && m_running.size() < m_maxConnections) {
        Request r = std::move(m_waiting.front());
        m_waiting.pop_front();
        start(std::move(r));
    }
}

void HttpPool::start(Request request)
{
    QNetworkRequest req(request.url);
    req.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    req.setRawHeader("Accept", "*/*");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(m_timeoutMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Checked before any network call, so such a request never takes a slot; done is queued rather
    // than called, so the caller never sees it inside get.
    if (request.url.scheme() != QLatin1String("http") && request.url.scheme() != QLatin1String("https")) {
        // Only HTTP reaches the directory; anything else fails without a request.
        const Done done = std::move(request.done);
        QMetaObject::invokeMethod(
            this,
            [done] {
                done(HttpResult{false, 0, {}, QStringLiteral("not an HTTP address")});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = m_nam->get(req);
    m_running.append(reply);
    m_peak = qMax(m_peak, int(m_running.size()));
    const qint64 cap = request.cap;
    // The Request moves into shared state so its callbacks outlive this call; cap is copied out
    // first because request is moved here.
    auto state = std::make_shared<Request>(std::move(request));
    auto tooLarge = std::make_shared<bool>(false);
    // A declared Content-Length above cap aborts before any body arrives; finished then reports it
    // through tooLarge.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, cap, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [reply, cap, state, tooLarge](qint64 received, qint64) {
                // Covers answers without a Content-Length or longer than declared. Example: cap
                // 1000 and a chunk bringing received to 1200 aborts the transfer and skips
                // progress.
                if (received > cap) {
                    *tooLarge = true;
                    reply->abort();
                    return;
                }
                if (state->progress)
                    state->progress(received);
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, tooLarge] {
        // deleteLater because the reply is still emitting; removeAll drops it now so startWaiting
        // sees the free slot.
        reply->deleteLater();
        m_running.removeAll(reply);
        // Set by abortAll before it aborts, so dropped requests end silently.
        if (reply->property("orva3.dropped").toBool())
            return;
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A cap abort also sets a reply error, so tooLarge is tested first to report size rather
        // than the generic abort error.
        if (*tooLarge) {
            result.error = QStringLiteral("answer too large");
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else if (result.status != 200) {
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
        } else {
            result.body = reply->readAll();
            // Checks the whole body against cap again; on failure the body is cleared so a failed
            // result carries no data.
            result.ok = result.body.size() <= state->cap;
            if (!result.ok) {
                result.body.clear();
                result.error = QStringLiteral("answer too large");
            }
        }
        // done is copied and the next waiting request started before calling it, so a done that
        // calls get or abortAll sees the pool already updated for this reply.
        const Done done = state->done;
        startWaiting();
        if (done)
            done(result);
    });
}

void HttpPool::abortAll()
{
    m_waiting.clear();
    // m_running is emptied before aborting, because abort can emit finished at once; that handler
    // then finds the dropped property and returns.
    const QList<QPointer<QNetworkReply>> running = std::exchange(m_running, {});
    for (const QPointer<QNetworkReply> &r : running) {
        if (!r)
            continue;
        r->setProperty("orva3.dropped", true);
        r->abort();
    }
}

} // namespace orva3::radio
