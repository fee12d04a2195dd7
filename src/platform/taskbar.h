#pragma once
// The task-bar button of a top-level window: asks the window manager to leave the window out of
// the task bar (and the pager) or to show it again (_NET_WM_STATE_SKIP_TASKBAR). Without a window
// manager, or before it has taken the window, the window's own state property is written, which
// the manager reads when it takes the window.

#include <cstdint>

namespace orva3::platform {

// window: the X11 window id (QWidget::winId()). False when there is no X display.
bool setSkipTaskbar(uint32_t window, bool skip);
// Whether the window's state property lists it as left out of the task bar.
bool skipsTaskbar(uint32_t window);

} // namespace orva3::platform
