#include "edgeresize.h"

#include <algorithm>

namespace orva3::shell {

QRect ResizedByEdge(const QRect &start, ResizeEdge edge, const QPoint &moved, const QSize &minimum)
{
    QRect r = start;
    switch (edge) {
    case ResizeEdge::Right:
        r.setWidth(std::max(minimum.width(), start.width() + moved.x()));
        break;
    case ResizeEdge::Left: {
        const int width = std::max(minimum.width(), start.width() - moved.x());
        r.setLeft(start.right() + 1 - width);
        r.setWidth(width);
        break;
    }
    case ResizeEdge::Bottom:
        r.setHeight(std::max(minimum.height(), start.height() + moved.y()));
        break;
    }
    return r;
}

} // namespace orva3::shell
