#pragma once
// Where a window comes back: its saved place, on the screen.
// - A saved place is where the window's frame was (its title bar included), taken while the
//   window showed; the client area alone would put the title bar a frame's height higher at
//   every reopen.
// - Before the window manager has framed a new window, a move may place its client area rather
//   than its frame: once the frame is known the place is corrected once.
// User-interface thread only.

#include <QPoint>
#include <QRect>

class QWidget;

namespace orva3::ui {

// The skinned windows' rule: a top more than 10 pixels below the area's bottom puts the
// window's bottom on the area's bottom, a left beyond the area's right puts its right edge
// there. A window that would still show less than its top strip (above the area, or its right
// edge left of it) comes back to the area's edge, so its title can be taken with the mouse.
QRect broughtOnScreen(const QRect &window, const QRect &area);

// The area windows live in: every screen's available part together.
QRect desktopArea();

// Puts window's frame at its saved place, brought on screen (the size as the window has it now),
// and follows the frame from then on.
void placeWindow(QWidget *window, QPoint framePlace);
// Where window's frame is: as followed since placeWindow (taken while it showed), else pos().
QPoint framePlace(const QWidget *window);

} // namespace orva3::ui
