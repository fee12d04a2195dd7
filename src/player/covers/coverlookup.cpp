// Cover lookups on the global thread pool, answered through a future watcher (which delivers
// nothing once the lookup object is gone).
#include "player/covers/coverlookup.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace orva3::covers {

CoverLookup::CoverLookup(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        const quint64 generation = m_runningGeneration;
        const QFuture<CoverAnswer> future = m_watcher.future();
        // One lookup at a time: the latest request waiting starts now, and only the answer to
        // the latest request is told.
        if (m_pending) {
            const QString next = *m_pending;
            m_pending.reset();
            start(next);
        }
        if (generation == m_generation && future.resultCount() > 0)
            Q_EMIT answered(future.result());
    });
}

CoverLookup::~CoverLookup()
{
    m_watcher.disconnect(this);
}

void CoverLookup::request(const QString &fileName)
{
    ++m_generation;
    if (m_watcher.isRunning()) {
        m_pending = fileName;
        return;
    }
    start(fileName);
}

void CoverLookup::cancel()
{
    ++m_generation;
    m_pending.reset();
}

void CoverLookup::start(const QString &fileName)
{
    m_runningGeneration = m_generation;
    auto promise = std::make_shared<QPromise<CoverAnswer>>();
    m_watcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, fileName, bound = m_bound, cache = m_cache] {
        CoverAnswer answer;
        answer.fileName = fileName;
        answer.cover = findCover(fileName);
        if (answer.cover.found()) {
            if (bound.isValid())
                answer.image = decodeCover(answer.cover, bound);
            if (cache)
                answer.cachePath = CoverCache(*cache).store(answer.cover);
        }
        promise->addResult(std::move(answer));
        promise->finish();
    });
}

} // namespace orva3::covers
