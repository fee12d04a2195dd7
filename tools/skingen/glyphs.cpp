/*
 * Draws one of a fixed set of named single-colour icons centred in a box, returning false and
 * drawing nothing for an unknown name. Every shape is laid out in grid units through the pt
 * helper, so icons scale with the shorter side of the box and stay square. The default is a filled
 * shape without outline; branches that draw lines set a round-capped pen and often clear the brush
 * so open paths are not filled. The painter's state is saved at entry and restored before return,
 * so the caller's pen, brush and hints are untouched.
 */
#include "glyphs.h"

#include <QPainterPath>

namespace skingen {

namespace {

// Round caps and joins soften line ends and corners at every width.
QPen strokePen(const QColor &c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

bool drawGlyph(QPainter &p, const QString &name, const QRectF &box, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    // Glyphs are designed on a 12-unit grid centred on the box.
    const qreal u = s / 20.0;
    // u is one twentieth of the shorter side, so grid coordinates of ±10 reach the box edge on
    // that side; y grows downward, so negative y is up. For a 40×20 box at the origin, s = 20, u =
    // 1 and the centre is (20, 10), so pt(5.5, 0) is (25.5, 10).
    auto pt = [&](qreal x, qreal y) { return QPointF(c.x() + x * u, c.y() + y * u); };
    bool known = true;
    QPainterPath path;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    if (name == u"play") {
        path.moveTo(pt(-3.5, -5.5));
        path.lineTo(pt(5.5, 0));
        path.lineTo(pt(-3.5, 5.5));
        path.closeSubpath();
        // The triangle is filled by the brush and stroked in the same colour, so the stroke rounds
        // off its corners and adds half its width on every side.
        p.setPen(strokePen(colour, 1.2 * u));
        p.drawPath(path);
    } else if (name == u"pause") {
        p.drawRoundedRect(QRectF(pt(-4.5, -5), pt(-1.2, 5)), u, u);
        p.drawRoundedRect(QRectF(pt(1.2, -5), pt(4.5, 5)), u, u);
    } else if (name == u"stop") {
        p.drawRoundedRect(QRectF(pt(-4.5, -4.5), pt(4.5, 4.5)), 1.2 * u, 1.2 * u);
    } else if (name == u"next" || name == u"prev") {
        // d = -1 mirrors every x coordinate, turning the next icon into prev.
        const qreal d = name == u"next" ? 1 : -1;
        path.moveTo(pt(-5 * d, -5));
        path.lineTo(pt(2.5 * d, 0));
        path.lineTo(pt(-5 * d, 5));
        path.closeSubpath();
        p.setPen(strokePen(colour, u));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        // With d = -1 the corners come out with left greater than right, and normalized() swaps
        // them into a valid rectangle.
        p.drawRoundedRect(QRectF(pt(3 * d, -5), pt(5.2 * d, 5)).normalized(), 0.8 * u, 0.8 * u);
    } else if (name == u"open") {
        path.moveTo(pt(0, -5.5));
        path.lineTo(pt(5.5, 0.5));
        path.lineTo(pt(-5.5, 0.5));
        path.closeSubpath();
        p.setPen(strokePen(colour, u));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(pt(-5.5, 2.8), pt(5.5, 5.2)), 0.8 * u, 0.8 * u);
    } else if (name == u"close") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.drawLine(pt(-4, -4), pt(4, 4));
        p.drawLine(pt(4, -4), pt(-4, 4));
    } else if (name == u"minimize") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.drawLine(pt(-4.5, 3), pt(4.5, 3));
    } else if (name == u"rollup") {
        p.setPen(strokePen(colour, 1.6 * u));
        // Without clearing the brush the open chevron path would be filled as a closed triangle.
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-4.5, 2.5));
        path.lineTo(pt(0, -2));
        path.lineTo(pt(4.5, 2.5));
        p.drawPath(path);
    } else if (name == u"menu") {
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(pt(i * 4.5, 0), 1.4 * u, 1.4 * u);
    } else if (name == u"shuffle") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-6, -4));
        path.cubicTo(pt(-1, -4), pt(1, 4), pt(5, 4));
        path.moveTo(pt(-6, 4));
        path.cubicTo(pt(-1, 4), pt(1, -4), pt(5, -4));
        p.drawPath(path);
        QPainterPath heads;
        heads.moveTo(pt(3.5, -6.2));
        heads.lineTo(pt(6.2, -4));
        heads.lineTo(pt(3.5, -1.8));
        heads.moveTo(pt(3.5, 1.8));
        heads.lineTo(pt(6.2, 4));
        heads.lineTo(pt(3.5, 6.2));
        p.drawPath(heads);
    } else if (name == u"repeat") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-5.5, 1));
        path.lineTo(pt(-5.5, -3.5));
        path.lineTo(pt(4.5, -3.5));
        path.moveTo(pt(5.5, -1));
        path.lineTo(pt(5.5, 3.5));
        path.lineTo(pt(-4.5, 3.5));
        p.drawPath(path);
        QPainterPath heads;
        heads.moveTo(pt(2.5, -5.8));
        heads.lineTo(pt(5, -3.5));
        heads.lineTo(pt(2.5, -1.2));
        heads.moveTo(pt(-2.5, 1.2));
        heads.lineTo(pt(-5, 3.5));
        heads.lineTo(pt(-2.5, 5.8));
        p.drawPath(heads);
    } else if (name == u"eq") {
        p.setPen(strokePen(colour, 1.3 * u));
        // Vertical knob positions of the three sliders, one per track at x = -4.5, 0 and 4.5.
        const qreal knobs[3] = {-2, 2.5, -0.5};
        for (int i = 0; i < 3; ++i) {
            const qreal x = -4.5 + i * 4.5;
            p.drawLine(pt(x, -5), pt(x, 5));
        }
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(
                QRectF(pt(-4.5 + i * 4.5 - 1.8, knobs[i] - 1.1), pt(-4.5 + i * 4.5 + 1.8, knobs[i] + 1.1)),
                0.6 * u, 0.6 * u);
    } else if (name == u"playlist") {
        p.setPen(strokePen(colour, 1.4 * u));
        for (int i = 0; i < 3; ++i)
            p.drawLine(pt(-5.5, -4 + i * 4), pt(i == 2 ? 1 : 5.5, -4 + i * 4));
        p.setPen(Qt::NoPen);
        path.moveTo(pt(2.8, 1.8));
        path.lineTo(pt(6.5, 4.5));
        path.lineTo(pt(2.8, 7));
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == u"library") {
        p.setPen(strokePen(colour, 1.3 * u));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(pt(-5.5, -5), pt(-2.5, 5)), 0.6 * u, 0.6 * u);
        p.drawRoundedRect(QRectF(pt(-1, -5), pt(2, 5)), 0.6 * u, 0.6 * u);
        p.drawLine(pt(3.5, -4.5), pt(6, 5));
    } else if (name == u"vis") {
        // Bar heights; each bar stands on y = 5, so the fourth reaches y = -5, and bars are 1.8
        // units wide on a 3-unit pitch.
        const qreal h[4] = {4, 8, 6, 10};
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(pt(-5.5 + i * 3, 5 - h[i]), pt(-3.7 + i * 3, 5)), 0.6 * u, 0.6 * u);
    } else if (name == u"plus") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.drawLine(pt(-4.5, 0), pt(4.5, 0));
        p.drawLine(pt(0, -4.5), pt(0, 4.5));
    } else if (name == u"minus") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.drawLine(pt(-4.5, 0), pt(4.5, 0));
    } else if (name == u"sort") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.drawLine(pt(-5, -4), pt(5, -4));
        p.drawLine(pt(-5, 0), pt(2, 0));
        p.drawLine(pt(-5, 4), pt(-1, 4));
    } else if (name == u"search") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(pt(-1, -1), 3.8 * u, 3.8 * u);
        p.drawLine(pt(1.8, 1.8), pt(5.2, 5.2));
    } else if (name == u"left" || name == u"right") {
        const qreal d = name == u"right" ? 1 : -1;
        p.setPen(strokePen(colour, 1.6 * u));
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-2 * d, -4.5));
        path.lineTo(pt(2.5 * d, 0));
        path.lineTo(pt(-2 * d, 4.5));
        p.drawPath(path);
    } else if (name == u"down") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-4.5, -2));
        path.lineTo(pt(0, 2.5));
        path.lineTo(pt(4.5, -2));
        p.drawPath(path);
    } else if (name == u"check") {
        p.setPen(strokePen(colour, 1.6 * u));
        p.setBrush(Qt::NoBrush);
        path.moveTo(pt(-4.5, 0));
        path.lineTo(pt(-1.2, 3.5));
        path.lineTo(pt(4.5, -3.5));
        p.drawPath(path);
    } else if (name == u"reset") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: this
        // arc starts at 100° and runs 280°, leaving an 80° gap.
        p.drawArc(QRectF(pt(-4.8, -4.8), pt(4.8, 4.8)), 100 * 16, 280 * 16);
        path.moveTo(pt(-2.8, -7));
        path.lineTo(pt(0.3, -4.8));
        path.lineTo(pt(-2.6, -2.4));
        p.drawPath(path);
    } else if (name == u"power") {
        p.setPen(strokePen(colour, 1.4 * u));
        p.setBrush(Qt::NoBrush);
        // A negative span runs clockwise: 250° from the 125° start, leaving a 110° gap.
        p.drawArc(QRectF(pt(-5, -4.5), pt(5, 5.5)), 125 * 16, -250 * 16);
        p.drawLine(pt(0, -6), pt(0, -0.5));
    } else if (name == u"gear") {
        p.setPen(strokePen(colour, 1.3 * u));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(pt(0, 0), 3.2 * u, 3.2 * u);
        for (int i = 0; i < 8; ++i) {
            // Each tooth is a short radial line rotated about the centre in 45° steps; the
            // transform works in device coordinates, so lengths are multiplied by u directly
            // instead of going through pt.
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(i * 45);
            p.drawLine(t.map(QPointF(0, -4.6 * u)), t.map(QPointF(0, -6.2 * u)));
        }
    } else if (name == u"dot") {
        p.drawEllipse(pt(0, 0), 3 * u, 3 * u);
    } else {
        // An unknown name draws nothing; the painter is still restored below.
        known = false;
    }
    p.restore();
    return known;
}

} // namespace skingen
