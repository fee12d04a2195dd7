/*
 * Paints the skinned push button and check box from a skin picture through SkinControl, which
 * supplies the element, its picture, colours, font and skin data. Each control picks a state name
 * from its enabled, pressed, checked and hover flags. It then looks up that state's point in the
 * element and copies the normal or off rect from there, stretching it with the element's
 * nine-slice margins. Without an element, both controls draw plain faces instead. Hover is tracked
 * in the enter and leave events, and each change triggers a repaint.
 */
#include "skins/engine/controls/skinbutton.h"

#include "skins/engine/skinpaint.h"

#include <QPainter>

namespace orva3::skins {

namespace {

// The source rect of a state: the "normal" rect moved to the state's point, when it has one.
QRect stateSource(const SkinElement &e, const QString &normalField, const QString &state)
{
    // A state point keeps the normal rect's size: with normal at (0,0,24,20) and down at (24,0),
    // the down source is (24,0,24,20). An empty state, or one without a point, gives the normal
    // rect.
    const QRect normal = e.rect(normalField).value_or(QRect());
    if (state.isEmpty())
        return normal;
    if (const auto at = e.point(state))
        return QRect(*at, normal.size());
    return normal;
}

void drawGlyph(QPainter &p, const QRect &r, const QPixmap &glyph, bool enabled)
{
    if (glyph.isNull())
        return;
    // The glyph is fitted to the button, then centred by its device-independent size so that
    // high-density pixmaps land in the middle.
    const QPixmap fitted = paint::fitPixmap(glyph, r.size());
    const QSizeF size = fitted.deviceIndependentSize();
    const QPointF at(r.left() + (r.width() - size.width()) / 2.0,
                     r.top() + (r.height() - size.height()) / 2.0);
    // save and restore keep the reduced opacity from reaching the text drawn afterwards.
    p.save();
    if (!enabled)
        p.setOpacity(0.4);
    p.drawPixmap(at, fitted);
    p.restore();
}

} // namespace

TspSkinButton::TspSkinButton(QWidget *parent)
    : QAbstractButton(parent), SkinControl(this, QStringLiteral("button"))
{
    // A skinned window is worked by the mouse and its own key table: a button that took the
    // focus when its window is activated would swallow Space and the arrow keys.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TspSkinButton::setGlyph(const QPixmap &glyph)
{
    // The glyph is converted once when set, not on every paint.
    m_glyph = paint::glyphWithTransparency(glyph);
    update();
}

void TspSkinButton::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

QSize TspSkinButton::sizeHint() const
{
    if (const SkinElement *e = element())
        if (const auto r = e->rect(QStringLiteral("normal")))
            return r->size();
    // 24 by 20 is used when there is no element, or when it has no normal rect.
    return QSize(24, 20);
}

void TspSkinButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TspSkinButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TspSkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const SkinElement *e = element();
    const QPixmap pic = elementPicture();
    QString state;
    // States rank disabled, down, checked, then hover. checked and checkedhover are used only when
    // the element defines checked; otherwise a checked button falls through to hover or normal and
    // looks unchecked. An empty state means the normal rect.
    if (!isEnabled())
        state = QStringLiteral("disabled");
    else if (isDown())
        state = QStringLiteral("down");
    else if (isChecked() && e && e->has(QStringLiteral("checked")))
        state = m_hover && e->has(QStringLiteral("checkedhover")) ? QStringLiteral("checkedhover")
                                                                  : QStringLiteral("checked");
    else if (m_hover)
        state = QStringLiteral("hover");
    // A transparent button draws no face, only glyph and text. An element whose picture is null
    // also draws no face.
    if (!m_transparent) {
        if (e && !pic.isNull()) {
            paint::drawNine(p, rect(), pic, stateSource(*e, QStringLiteral("normal"), state),
                            e->margins(QStringLiteral("margins")));
        } else if (!e) {
            // No element of this name: a plain face that still shows its state.
            p.setRenderHint(QPainter::Antialiasing);
            // lighter(90) darkens a pressed face, while hover lightens the face most.
            QColor face = paint::fallbackFace().lighter(isDown() ? 90 : (m_hover ? 140 : 120));
            p.setBrush(face);
            p.setPen(Qt::NoPen);
            // The half-pixel inset keeps the antialiased edge inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    }
    drawGlyph(p, rect(), m_glyph, isEnabled());
    if (!text().isEmpty()) {
        p.setFont(skinFont(11));
        QColor c = colour(QStringLiteral("textcolor"), paint::fallbackText());
        if (!isEnabled())
            c.setAlphaF(0.45f);
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // The ring appears only when focus is given in code, since the focus policy refuses keyboard
    // and mouse focus.
    if (hasFocus())
        paint::drawFocusRing(p, rect(), skinData());
}

TspSkinCheckBox::TspSkinCheckBox(QWidget *parent)
    : QAbstractButton(parent), SkinControl(this, QStringLiteral("checkbox"))
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus); // as the button
    setAttribute(Qt::WA_Hover);
}

void TspSkinCheckBox::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

QSize TspSkinCheckBox::sizeHint() const
{
    // Width is the box plus the text and a 6-pixel gap, and height is the box alone: a 14-pixel
    // box with 50 pixels of text asks for 70 by 14.
    QSize box(14, 14);
    if (const SkinElement *e = element())
        if (const auto r = e->rect(QStringLiteral("off")))
            box = r->size();
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 6;
    return QSize(box.width() + textWidth, box.height());
}

void TspSkinCheckBox::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TspSkinCheckBox::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TspSkinCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const SkinElement *e = element();
    const QPixmap pic = elementPicture();
    // Without an off rect the box is square and at most 14 pixels, or the control's height if that
    // is smaller.
    QRect box(0, 0, std::min(height(), 14), std::min(height(), 14));
    if (e) {
        if (const auto r = e->rect(QStringLiteral("off")))
            box = QRect(QPoint(0, 0), r->size());
    }
    // With no caption the box fills the control (an icon-like toggle); otherwise it sits left.
    const bool iconOnly = text().isEmpty();
    const QRect target =
        iconOnly ? rect() : QRect(0, (height() - box.height()) / 2, box.width(), box.height());
    if (e && !pic.isNull()) {
        // Unchecked with no hover leaves the state empty, which means the off rect itself.
        QString state = isChecked() ? QStringLiteral("on") : QString();
        if (m_hover && isEnabled())
            state = isChecked() ? QStringLiteral("onhover") : QStringLiteral("offhover");
        // A hover state the element lacks falls back to on or off, so a skin without hover images
        // still shows the check.
        if (!state.isEmpty() && !e->has(state))
            state = isChecked() ? QStringLiteral("on") : QString();
        QRect source = e->rect(QStringLiteral("off")).value_or(QRect());
        // A state without a point keeps the off rect's position.
        if (!state.isEmpty())
            source = QRect(e->point(state).value_or(source.topLeft()), source.size());
        p.save();
        if (!isEnabled())
            p.setOpacity(0.45);
        paint::drawNine(p, target, pic, source, e->margins(QStringLiteral("margins")));
        p.restore();
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(paint::fallbackText(), 1));
        p.setBrush(isChecked() ? paint::fallbackAccent() : Qt::NoBrush);
        p.drawRoundedRect(QRectF(target).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
    if (!iconOnly) {
        p.setFont(skinFont(11));
        QColor c = colour(QStringLiteral("textcolor"), paint::fallbackText());
        if (!isEnabled())
            c.setAlphaF(0.45f);
        p.setPen(c);
        // The caption starts 4 pixels to the right of the box, centred vertically.
        p.drawText(rect().adjusted(target.width() + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (hasFocus())
        paint::drawFocusRing(p, rect(), skinData());
}

} // namespace orva3::skins
