#pragma once
// Finds covers on a worker thread for a window: the user-interface thread asks, goes on, and
// hears the answer later by a signal. A new request supersedes the one before (its answer is
// dropped), so a quick run through a playlist shows the cover of where it stops.

#include "player/covers/covercache.h"
#include "player/covers/coverfinder.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

namespace orva3::covers {

struct CoverAnswer {
    QString fileName; // as asked
    Cover cover;
    QImage image;      // decoded to fit the lookup's bound, when one is set
    QString cachePath; // the cache's copy, when the lookup has a cache
};

class CoverLookup : public QObject {
    Q_OBJECT
public:
    explicit CoverLookup(QObject *parent = nullptr);
    ~CoverLookup() override;

    // Also decodes the picture to fit within bound (on the worker).
    void setImageBound(QSize bound) { m_bound = bound; }
    // Also stores the picture in a cache (on the worker).
    void setCache(const CoverCache &cache) { m_cache = cache; }

    void request(const QString &fileName);
    // Drops the answer of any request under way.
    void cancel();
    bool busy() const { return m_watcher.isRunning(); }

Q_SIGNALS:
    void answered(const orva3::covers::CoverAnswer &answer);

private:
    QFutureWatcher<CoverAnswer> m_watcher;
    QSize m_bound;
    std::optional<CoverCache> m_cache;
    quint64 m_generation = 0;
    quint64 m_runningGeneration = 0;
    // A request made while one runs; started when it ends.
    std::optional<QString> m_pending;
    void start(const QString &fileName);
};

} // namespace orva3::covers
