#pragma once
// The hand-over queue between starts of the program: a command line is stored in the per-user
// store under a number of the hand-over key, then message 1025 is posted to the running instance,
// which drains the queue in number order.

#include "platform/registrystore.h"

#include <QString>
#include <QTimer>

#include <functional>

namespace orva3::shell {

inline constexpr int kMsgHandOver = 1025;
inline const QString kApplicationTitle = QStringLiteral("O.R.V.A. 3 PRO");
inline const QString kHandOverKey = QStringLiteral("SoftWare\\O.R.V.A. 3\\");

// Stores text under the number after the highest one queued (0 when the queue is empty; the
// choice and the write happen under the store's lock, so writers starting together never share
// a number, and a line never lands before one queued earlier, even while a drain is running)
// and posts 1025 with that number to the instance the probe finds now. Returns the number used,
// -1 on failure. A post that finds no instance leaves the value queued for the next start.
int PassCommandLine(const QString &text, const platform::RegistryStore &store,
                    const QString &title = kApplicationTitle);

// The receiver's drain: while the queue holds a line and busy (when given) says false, take the
// lowest-numbered one (read and delete under the store's lock, so a drain nested in a dialog of a
// running line never runs a line twice) and execute it. Returns how many lines were executed.
int DrainCommandQueue(const platform::RegistryStore &store,
                      const std::function<void(const QString &)> &execute,
                      const std::function<bool()> &busy = {});

// The running player's drain, on the UI thread. Lines run one at a time and in order: a request
// that comes while a line runs (from a nested event loop: a message box, a dialog) returns at
// once and the running drain takes the new lines after the current one; while busy() says a line
// is still working in the background (a folder walk), later lines stay queued and the drain
// tries again shortly.
class CommandQueueDrain {
public:
    CommandQueueDrain(const platform::RegistryStore &store, std::function<void(const QString &)> execute,
                      std::function<bool()> busy = {});
    void drain();

private:
    const platform::RegistryStore m_store;
    std::function<void(const QString &)> m_execute;
    std::function<bool()> m_busy;
    QTimer m_retry;
    bool m_running = false;
};

} // namespace orva3::shell
