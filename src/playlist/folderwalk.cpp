#include "playlist/folderwalk.h"

#include <chrono>

namespace orva3 {
namespace {
constexpr int kProgressMs = 200;
} // namespace

FolderWalk::FolderWalk(QString folder, FolderScanOptions options, QObject *context,
                       std::function<void(const QStringList &)> done, std::function<void(int found)> progress)
{
    options.stopRequested = [stop = m_stop] { return stop->load(); };
    if (progress) {
        // Runs on the worker: the first folder's report, then one at most every kProgressMs,
        // reaches context's thread.
        options.progress = [context, progress = std::move(progress), stop = m_stop,
                            last = std::chrono::steady_clock::time_point()](int found) mutable {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(kProgressMs))
                return;
            last = now;
            QMetaObject::invokeMethod(
                context,
                [progress, stop, found] {
                    if (!stop->load())
                        progress(found);
                },
                Qt::QueuedConnection);
        };
    }
    m_thread = std::thread([folder = std::move(folder), options = std::move(options), context,
                            done = std::move(done), stop = m_stop] {
        QStringList found = ScanFolder(folder, options);
        if (stop->load())
            return;
        // context outlives this thread (its owner destroys the walk first, which joins); a call
        // still queued when context goes is dropped by Qt.
        QMetaObject::invokeMethod(
            context,
            [done, stop, found = std::move(found)] {
                if (!stop->load())
                    done(found);
            },
            Qt::QueuedConnection);
    });
}

FolderWalk::~FolderWalk()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace orva3
