#pragma once
// A folder scan on a thread of its own, so the window never waits for a disk and never pumps
// events in the middle of an operation.
//
// Threading: the worker only reads the folder and the options it was given (a copy). Its result
// reaches `done` through the event loop of `context`'s thread; stop() makes the walk end early
// and drops the result. The destructor stops and joins, so `done` never runs after it; context
// must outlive the walk (its owner holds the walk).

#include "playlist/entry.h"
#include "playlist/folderscan.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace orva3 {

class FolderWalk {
public:
    // progress, when given, hears the number of files found so far, a few times a second.
    FolderWalk(QString folder, FolderScanOptions options, QObject *context,
               std::function<void(const QStringList &)> done, std::function<void(int found)> progress = {});
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    void stop() { m_stop->store(true); }

private:
    // Shared with the worker: it may still be posting when the walk is being destroyed.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};

// What the playlist model keeps of a folder walk until its rows are added.
struct PendingFolderAdd {
    std::weak_ptr<TPlaylist> target;
    bool autoPlay = false;
    bool autoScan = false;
    bool finished = false;
    QStringList found;
    std::unique_ptr<FolderWalk> walk; // last: destroyed (joined) first
};

} // namespace orva3
