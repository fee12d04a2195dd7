#include "playlist/scanworker.h"

#include "base/logging.h"
#include "playlist/playlistmodel.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace orva3 {

namespace {
// Rows between progress reports (and result batches).
constexpr int kProgressStep = 5;
} // namespace

ScanWorker::ScanWorker(TPlaylistModel *model, PlaylistPlayer &player, std::weak_ptr<TPlaylist> playlist,
                       std::vector<Item> items, std::shared_ptr<std::atomic<bool>> abort)
    : m_model(model), m_player(player), m_playlist(std::move(playlist)), m_items(std::move(items)),
      m_abort(std::move(abort))
{}

ScanWorker::~ScanWorker()
{
    m_terminate = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ScanWorker::start()
{
    m_thread = std::thread([this] { run(); });
}

void ScanWorker::wake()
{
    if (m_wakePending.exchange(true))
        return; // the UI thread has not taken the last batches yet; it will find these too
    TPlaylistModel *model = m_model;
    ScanWorker *self = this;
    // Queued to the model's (UI) thread; Qt drops the call if the model is gone by then.
    QMetaObject::invokeMethod(
        model, [model, self] { model->drainScan(self); }, Qt::QueuedConnection);
}

void ScanWorker::post(std::shared_ptr<ScanBatch> batch)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(batch));
    }
    wake();
}

void ScanWorker::postEnd(bool failed)
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_failed = failed;
    }
    wake();
}

std::vector<std::shared_ptr<ScanBatch>> ScanWorker::takeBatches(bool *ended, bool *failed)
{
    std::lock_guard lock(m_mutex);
    m_wakePending = false;
    *ended = m_ended;
    *failed = m_failed;
    return std::exchange(m_pending, {});
}

void ScanWorker::run()
{
    const int total = int(m_items.size());
    auto batch = std::make_shared<ScanBatch>();
    bool failed = false;
    int i = 0;
    try {
        for (; i < total && !m_abort->load() && !m_terminate.load(); ++i) {
            const Item &item = m_items[size_t(i)];
            if (!item.infoRead) {
                ScanResult r;
                r.index = i;
                r.entry = item.entry;
                if (!IsInternetAddress(item.fileName) && !EntryFileExists(item.fileName)) {
                    r.missing = true;
                } else {
                    r.info.FileName = item.fileName;
                    r.info.VideoCodec = r.info.AudioCodec = QStringLiteral("None");
                    m_player.GetFileInfo(item.fileName, r.info);
                }
                batch->results.push_back(std::move(r));
            }
            if ((i + 1) % kProgressStep == 0) {
                batch->done = i + 1;
                batch->total = total;
                batch->progress = true;
                post(std::move(batch));
                batch = std::make_shared<ScanBatch>();
            }
        }
    } catch (const std::exception &e) {
        // A reader that throws ends the scan without the end steps; what was read still lands.
        qCWarning(lcPlaylist, "scan stopped at entry %d of %d: %s", i + 1, total, e.what());
        failed = true;
    } catch (...) {
        // Nothing may leave the worker's thread.
        qCWarning(lcPlaylist, "scan stopped at entry %d of %d: an exception of unknown type", i + 1, total);
        failed = true;
    }
    if (!batch->results.empty()) {
        batch->done = i;
        batch->total = total;
        post(std::move(batch));
    }
    postEnd(failed);
}

} // namespace orva3
