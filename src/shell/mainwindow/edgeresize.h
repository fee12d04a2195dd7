#pragma once
// Resizing the main window by its invisible edge labels: Label1 (tag 0) the right edge, Label3
// (tag 1) the left edge, Label2 (tag 2) the bottom edge. Neither side goes below the skin's
// main picture; dragging the left edge keeps the right edge in place.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orva3::shell {

enum class ResizeEdge { Right = 0, Left = 1, Bottom = 2 };

QRect ResizedByEdge(const QRect &start, ResizeEdge edge, const QPoint &moved, const QSize &minimum);

} // namespace orva3::shell
