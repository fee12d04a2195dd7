#pragma once
// Resizing the main window by its invisible edge labels: Label1 (tag 0) the right edge, Label3
// (tag 1) the left edge, Label2 (tag 2) the bottom edge. Neither side goes below the skin's
// main picture; dragging the left edge keeps the right edge in place.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace orva3::shell {

enum class ResizeEdge { Right = 0, Left = 1, Bottom = 2 };

QRect ResizedByEdge(const QRect &start, ResizeEdge edge, const QPoint &moved, const QSize &minimum);

// Lets the strips (any may be null) resize window while the mouse drags them, never below
// minimum() (read at each press).
void AttachEdgeStrips(QWidget *window, QWidget *left, QWidget *right, QWidget *bottom,
                      std::function<QSize()> minimum);

} // namespace orva3::shell
