/*
 * Resizes a window by dragging strip widgets along its edges. ResizedByEdge turns a start
 * rectangle and a drag offset into the new rectangle, and an event filter parented to the window
 * feeds it from the strips' mouse events. A press stores the press point, the window's geometry
 * and the minimum size, and each later move or release recomputes the geometry from those stored
 * values, so rounding never builds up during a drag.
 */
#include "edgeresize.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace orva3::shell {

// Right and bottom keep the top-left corner fixed and change only one side; no result is ever
// smaller than minimum on the changed axis.
QRect ResizedByEdge(const QRect &start, ResizeEdge edge, const QPoint &moved, const QSize &minimum)
{
    QRect r = start;
    switch (edge) {
    case ResizeEdge::Right:
        r.setWidth(std::max(minimum.width(), start.width() + moved.x()));
        break;
    case ResizeEdge::Left: {
        // Example: left 100, width 300 (right 399), minimum 200. A drag of +50 gives width 250 and
        // left 150. A drag of +280 is held at width 200, so left becomes 200 and the right edge
        // stays at 399.
        const int width = std::max(minimum.width(), start.width() - moved.x());
        r.setLeft(start.right() + 1 - width);
        // setLeft alone changes the width, so setting the width again keeps the right edge where
        // it was.
        r.setWidth(width);
        break;
    }
    case ResizeEdge::Bottom:
        r.setHeight(std::max(minimum.height(), start.height() + moved.y()));
        break;
    }
    return r;
}

namespace {
class EdgeStrips : public QObject {
public:
    EdgeStrips(QWidget *window, std::function<QSize()> minimum)
        : QObject(window), m_window(window), m_minimum(std::move(minimum))
    {}
    void add(QWidget *strip, ResizeEdge edge)
    {
        if (!strip)
            return;
        // The edge travels as a property of each strip, so one filter object serves all three
        // strips.
        strip->setProperty("orva3EdgeStrip", int(edge));
        strip->setCursor(edge == ResizeEdge::Bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        strip->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress) {
            if (mouse->button() != Qt::LeftButton)
                return false;
            m_dragging = true;
            m_press = at;
            m_start = m_window->geometry();
            // Without a minimum function a size of 1×1 applies, and the minimum is read only at
            // the press, not during the drag.
            m_startMinimum = m_minimum ? m_minimum() : QSize(1, 1);
            return true;
        }
        // Moves and releases without a left-button press first are passed on untouched.
        if (!m_dragging)
            return false;
        const auto edge = ResizeEdge(watched->property("orva3EdgeStrip").toInt());
        // The offset is taken from the press point to the current global position, not from the
        // last event.
        m_window->setGeometry(ResizedByEdge(m_start, edge, at - m_press, m_startMinimum));
        if (type == QEvent::MouseButtonRelease)
            m_dragging = false;
        return true;
    }

private:
    QWidget *m_window;
    std::function<QSize()> m_minimum;
    bool m_dragging = false;
    QPoint m_press;
    QRect m_start;
    QSize m_startMinimum;
};
} // namespace

void AttachEdgeStrips(QWidget *window, QWidget *left, QWidget *right, QWidget *bottom,
                      std::function<QSize()> minimum)
{
    // Owned by window through QObject parenting, so the filter goes when the window goes; nothing
    // else keeps it.
    auto *strips = new EdgeStrips(window, std::move(minimum));
    strips->add(left, ResizeEdge::Left);
    strips->add(right, ResizeEdge::Right);
    strips->add(bottom, ResizeEdge::Bottom);
}

} // namespace orva3::shell
