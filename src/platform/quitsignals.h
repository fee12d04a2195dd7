#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread (a self-pipe read by a socket
// notifier), so the player can close and save its state like any other close.

#include <functional>

namespace orva3::platform {

// Installs the handlers once; onQuit runs on the thread that called this, from its event loop.
void installQuitSignals(std::function<void()> onQuit);

} // namespace orva3::platform
