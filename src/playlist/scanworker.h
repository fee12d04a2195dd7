#pragma once
// The background information scan of one playlist (TScanThread).
//
// Guard between the worker and edits: the worker never touches an entry or a row. It gets a
// snapshot of (weak entry reference, file name) pairs taken on the UI thread, reads file
// information for the names, and posts the results back to the model as queued calls. On the UI
// thread each result is applied to the entry it was read for through its weak reference: an
// entry that every list has released meanwhile is simply gone and the result is dropped, and a
// row is refreshed only when the row at the scanned index still holds that entry. Edits and
// results are therefore serialised by the UI thread's event queue; no lock is needed, and the
// entry's file name (its identity, which never changes) is the only thing the worker copies.

#include "playlist/entry.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orva3 {

class TPlaylistModel;

struct ScanResult {
    int index = 0; // row index at the time of the snapshot
    std::weak_ptr<TMaxInfo> entry;
    bool missing = false; // the file does not exist: disable the entry
    TEntryInfo info;
};

struct ScanBatch {
    std::vector<ScanResult> results;
    int done = 0;  // rows walked so far
    int total = 0; // rows in the snapshot
    bool progress = false;
};

class ScanWorker {
public:
    struct Item {
        std::weak_ptr<TMaxInfo> entry;
        QString fileName;
        bool infoRead = false;
    };

    ScanWorker(TPlaylistModel *model, PlaylistPlayer &player, std::weak_ptr<TPlaylist> playlist,
               std::vector<Item> items, std::shared_ptr<std::atomic<bool>> abort);
    ~ScanWorker(); // asks the thread to stop and waits for it

    void start();
    void terminate() { m_terminate = true; }
    bool terminated() const { return m_terminate.load(); }
    const std::weak_ptr<TPlaylist> &playlist() const { return m_playlist; }

    // UI thread: the batches finished so far and, read in the same step, whether the walk has
    // ended (and failed): taking both at once means no batch can slip in between.
    std::vector<std::shared_ptr<ScanBatch>> takeBatches(bool *ended, bool *failed);

    // UI thread only: batches taken but not yet applied (the model applies them a slice of time
    // per turn of the event loop, so a fast reader cannot stall the window), and the end once
    // it has been taken.
    std::deque<std::shared_ptr<ScanBatch>> backlog;
    bool endTaken = false;
    bool failedTaken = false;

private:
    void run();
    void post(std::shared_ptr<ScanBatch> batch);
    void postEnd(bool failed);
    void wake();

    TPlaylistModel *m_model;
    PlaylistPlayer &m_player;
    std::weak_ptr<TPlaylist> m_playlist;
    std::vector<Item> m_items;
    std::shared_ptr<std::atomic<bool>> m_abort;
    std::atomic<bool> m_terminate{false};
    std::thread m_thread;

    // One wake-up at a time: the worker posts again only after the UI thread took the batches.
    std::atomic<bool> m_wakePending{false};
    std::mutex m_mutex; // guards m_pending, m_ended, m_failed
    std::vector<std::shared_ptr<ScanBatch>> m_pending;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace orva3
