#pragma once
// Glued windows: which of the program's windows touch the main window, directly or through
// another touching window, so that dragging the main window drags them along.

#include <QList>
#include <QRect>

namespace orva3::shell {

// True when w lies against one edge of r (within 3 pixels, overlapping along that edge).
bool Touches(const QRect &w, const QRect &r);

// Indices into candidates of the rectangles connected to main (depth-first, each visited once).
QList<int> ConnectedTo(const QRect &main, const QList<QRect> &candidates);

} // namespace orva3::shell
