#pragma once
// The hand-over queue between starts of the program: a command line is stored in the per-user
// store under a number of the hand-over key, then message 1025 is posted to the running instance,
// which drains the queue in number order.

#include <QString>

#include <functional>

namespace orva3::platform {
class RegistryStore;
}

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

// The receiver's drain: while the queue holds a line, take the lowest-numbered one (read and
// delete under the store's lock, so a drain nested in a dialog of a running line never runs a
// line twice) and execute it. Returns how many lines were executed.
int DrainCommandQueue(const platform::RegistryStore &store,
                      const std::function<void(const QString &)> &execute);

// The process's arguments 1..N joined with single spaces (the empty string when there are none).
QString JoinArguments(const QStringList &arguments);

} // namespace orva3::shell
