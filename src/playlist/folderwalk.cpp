#include "playlist/folderwalk.h"

namespace orva3 {

FolderWalk::FolderWalk(QString folder, FolderScanOptions options, QObject *context,
                       std::function<void(const QStringList &)> done)
{
    options.stopRequested = [stop = m_stop] { return stop->load(); };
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
