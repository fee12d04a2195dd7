/*
 * Draws a slider or gauge from a skin element and drives it with the mouse. thumbRect maps the
 * value onto the pixels the thumb can travel, and valueAt maps a pointer position back. Both use
 * thumbSize, and valueAt also uses m_grabOffset, which mousePressEvent sets before its first call.
 * Painting draws either a track picture with a fill clipped at the thumb's centre, or a drawn
 * groove and accent bar. On top of that comes a thumb picture in its current state, a drawn thumb,
 * or nothing for a gauge.
 */
#include "skins/engine/controls/skintrackbar.h"

#include "skins/engine/skinpaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace orva3::skins {

TspSkinTrackBar::TspSkinTrackBar(Qt::Orientation orientation, QWidget *parent)
    : QAbstractSlider(parent), SkinControl(this, orientation == Qt::Vertical ? QStringLiteral("vtrackbar")
                                                                             : QStringLiteral("trackbar"))
{
    setOrientation(orientation);
    // Only a click gives it the keys: activating its window must leave them to the window.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
}

void TspSkinTrackBar::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void TspSkinTrackBar::setVertical(bool vertical)
{
    setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    update();
}

QSize TspSkinTrackBar::thumbSize() const
{
    if (const SkinElement *e = element())
        if (const auto r = e->rect(QStringLiteral("thumb")))
            return r->size();
    // Without a "thumb" rect in the skin, the thumb is 8 px along the track and at most 14 px
    // across it.
    return isVertical() ? QSize(std::min(width(), 14), 8) : QSize(8, std::min(height(), 14));
}

QRect TspSkinTrackBar::thumbRect() const
{
    const QSize t = thumbSize();
    const int span = maximum() - minimum();
    // A zero range puts the thumb at the start. For example, with range 0..100, value 25, width
    // 108 and an 8 px thumb, travel is 100 and x is 25.
    const double f = span > 0 ? double(value() - minimum()) / span : 0.0;
    if (isVertical()) {
        const int travel = std::max(0, height() - t.height());
        // Vertical bars run bottom to top, with the minimum at the bottom, so f is inverted.
        const int y = int(std::lround((1.0 - f) * travel));
        return QRect((width() - t.width()) / 2, y, t.width(), t.height());
    }
    const int travel = std::max(0, width() - t.width());
    return QRect(int(std::lround(f * travel)), (height() - t.height()) / 2, t.width(), t.height());
}

int TspSkinTrackBar::valueAt(const QPoint &pos) const
{
    const QSize t = thumbSize();
    const int span = maximum() - minimum();
    double f = 0;
    if (isVertical()) {
        // Travel is at least 1, so a bar no longer than its thumb doesn't divide by zero.
        const int travel = std::max(1, height() - t.height());
        f = 1.0 - double(pos.y() - m_grabOffset) / travel;
    } else {
        const int travel = std::max(1, width() - t.width());
        f = double(pos.x() - m_grabOffset) / travel;
    }
    // Continuing the example with a grab offset of 4: a press at x 54 gives f = 0.5 and a value of
    // 50. Points past either end clamp to the minimum or the maximum.
    return minimum() + int(std::lround(std::clamp(f, 0.0, 1.0) * span));
}

void TspSkinTrackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const SkinElement *e = element();
    const QPixmap pic = elementPicture();
    const QRect thumb = thumbRect();
    if (!m_transparent) {
        if (e && !pic.isNull() && e->rect(QStringLiteral("track"))) {
            const QRect track = *e->rect(QStringLiteral("track"));
            const QMargins m = e->margins(QStringLiteral("margins"));
            QRect target = isVertical() ? QRect((width() - track.width()) / 2, 0, track.width(), height())
                                        : QRect(0, (height() - track.height()) / 2, width(), track.height());
            paint::drawNine(p, target, pic, track, m);
            if (const auto fill = e->rect(QStringLiteral("fill"))) {
                p.save();
                if (isVertical())
                    p.setClipRect(QRect(0, thumb.center().y(), width(), height()));
                else
                    p.setClipRect(QRect(0, 0, thumb.center().x(), height()));
                paint::drawNine(p, target, pic, *fill, m);
                p.restore();
            }
        } else {
            const QColor groove = colour(QStringLiteral("groove"), paint::fallbackFace().lighter(160));
            const QColor accent = colour(QStringLiteral("accent"), paint::fallbackAccent());
            p.setPen(Qt::NoPen);
            if (isVertical()) {
                const QRectF g(width() / 2.0 - 2, 0, 4, height());
                p.setBrush(groove);
                p.drawRoundedRect(g, 2, 2);
                p.setBrush(accent);
                p.drawRoundedRect(QRectF(g.left(), thumb.center().y(), 4, height() - thumb.center().y()), 2,
                                  2);
            } else {
                const QRectF g(0, height() / 2.0 - 2, width(), 4);
                p.setBrush(groove);
                p.drawRoundedRect(g, 2, 2);
                p.setBrush(accent);
                p.drawRoundedRect(QRectF(0, g.top(), thumb.center().x(), 4), 2, 2);
            }
        }
    }
    // A nonzero "nothumb" makes a gauge, where no thumb is drawn and the fill alone shows the
    // value.
    if (e && e->integer(QStringLiteral("nothumb"), 0) != 0) {
        // A gauge: the fill shows the value, there is no thumb.
    } else if (e && !pic.isNull() && e->rect(QStringLiteral("thumb"))) {
        const QRect src = *e->rect(QStringLiteral("thumb"));
        QPoint from = src.topLeft();
        // Disabled wins over pressed, and pressed over hover. Each state gives only a top-left
        // point and takes the size of "thumb"; if the state's point is absent, the "thumb" rect
        // itself is used.
        if (!isEnabled())
            from = e->point(QStringLiteral("thumbdisabled")).value_or(from);
        else if (m_dragging || isSliderDown())
            from = e->point(QStringLiteral("thumbdown")).value_or(from);
        else if (m_hover)
            from = e->point(QStringLiteral("thumbhover")).value_or(from);
        paint::drawNine(p, thumb, pic, QRect(from, src.size()), {});
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(m_hover || m_dragging ? paint::fallbackText() : paint::fallbackText().darker(115));
        p.drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    if (hasFocus())
        paint::drawFocusRing(p, isVertical() ? rect() : rect(), skinData());
}

void TspSkinTrackBar::mousePressEvent(QMouseEvent *event)
{
    // Left button only, and nothing on an empty range, where every position would give the same
    // value.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QRect thumb = thumbRect();
    if (thumb.contains(pos))
        m_grabOffset = isVertical() ? pos.y() - thumb.top() : pos.x() - thumb.left();
    else
        m_grabOffset = isVertical() ? thumb.height() / 2 : thumb.width() / 2;
    m_dragging = true;
    setSliderDown(true);
    // The slider is marked down before the position moves, so the change counts as a drag;
    // triggerAction(SliderMove) then reports it through actionTriggered.
    setSliderPosition(valueAt(pos));
    triggerAction(SliderMove);
    update();
    event->accept();
}

void TspSkinTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAt(event->position().toPoint()));
    triggerAction(SliderMove);
    event->accept();
}

void TspSkinTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Clearing sliderDown ends the drag; if the position still differs from the value,
    // QAbstractSlider commits it here.
    m_dragging = false;
    setSliderDown(false);
    update();
    event->accept();
}

void TspSkinTrackBar::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractSlider::enterEvent(event);
}

void TspSkinTrackBar::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractSlider::leaveEvent(event);
}

} // namespace orva3::skins
