/*
 * Draws the transport buttons' glyphs as filled vector shapes on a 16 by 16 grid, in one colour,
 * and packs them into a QIcon. `transportIcon` renders the glyph once at ratio 1 and once at ratio
 * 2. Qt can then pick the sharper pixmap on high-density screens.
 */
#include "transporticons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orva3::shell {
namespace {

// The logical edge of every glyph. Each shape coordinate below lies on this 16 by 16 grid,
// whatever the pixel ratio.
constexpr int kSize = 16;

// The triangle points right: its apex sits at the vertical middle of the right edge. For example,
// `triangle(4.5, 12.5, 3, 13)` has its apex at (12.5, 8).
QPainterPath triangle(qreal left, qreal right, qreal top, qreal bottom)
{
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(right, (top + bottom) / 2);
    path.lineTo(left, bottom);
    path.closeSubpath();
    return path;
}

QPixmap draw(TransportGlyph glyph, const QColor &colour, qreal ratio)
{
    // The physical size is 16 times the ratio, so ratio 2 gives 32 by 32 pixels. Setting the
    // device pixel ratio lets the painter keep drawing in 16-unit coordinates.
    QPixmap pixmap(QSize(kSize, kSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (glyph) {
    case TransportGlyph::Play:
        p.drawPath(triangle(4.5, 12.5, 3, 13));
        break;
    case TransportGlyph::Pause:
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    case TransportGlyph::Stop:
        p.drawRect(QRectF(4, 4, 8, 8));
        break;
    case TransportGlyph::Next:
        p.drawPath(triangle(3, 10.5, 3.5, 12.5));
        p.drawRect(QRectF(10.5, 3.5, 2, 9));
        break;
    case TransportGlyph::Previous:
        // Mirrors x to 16 minus x, so Previous reuses the Next shapes. The bar at 10.5 to 12.5
        // lands at 3.5 to 5.5, and the triangle points left.
        p.translate(kSize, 0);
        p.scale(-1, 1);
        p.drawPath(triangle(3, 10.5, 3.5, 12.5));
        p.drawRect(QRectF(10.5, 3.5, 2, 9));
        break;
    case TransportGlyph::NextVisualisation:
    case TransportGlyph::PreviousVisualisation: {
        // A chevron pointing the way the list of visualisations is walked.
        if (glyph == TransportGlyph::PreviousVisualisation) {
            p.translate(kSize, 0);
            p.scale(-1, 1);
        }
        // The chevron is stroked rather than filled, so the pen replaces the NoPen set above and
        // the brush is cleared.
        QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)}));
        break;
    }
    }
    return pixmap;
}

} // namespace

QIcon transportIcon(TransportGlyph glyph, const QColor &colour)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(draw(glyph, colour, ratio));
    return icon;
}

} // namespace orva3::shell
