/*
 * Paints labels and panels from their skin element. Unless Transparent is set, both draw through
 * drawElementBackground. A label then draws its own picture, scaled to fit and centred, and then
 * its text. shownFont shrinks the font so the text fits, and shownText elides what still doesn't;
 * both measure against textRect.
 */
#include "skins/engine/controls/skinlabel.h"

#include "skins/engine/skinpaint.h"

#include <QFontMetrics>
#include <QPainter>

namespace orva3::skins {

void drawElementBackground(QPainter &p, const QRect &r, const SkinControl &control)
{
    const SkinElement *e = control.element();
    if (!e)
        return;
    const QPixmap pic = control.elementPicture();
    // A picture with a "normal" source rect wins over a "bg" colour; with neither, nothing is
    // drawn.
    if (const auto src = e->rect(QStringLiteral("normal")); src && !pic.isNull()) {
        paint::drawNine(p, r, pic, *src, e->margins(QStringLiteral("margins")));
        return;
    }
    if (const auto bg = e->colour(QStringLiteral("bg"))) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(control.colour(QStringLiteral("bg"), *bg));
        const int radius = e->integer(QStringLiteral("radius"), 0);
        if (const auto border = e->colour(QStringLiteral("border")))
            p.setPen(QPen(control.colour(QStringLiteral("border"), *border), 1));
        // The half-pixel inset keeps the 1-pixel border inside r instead of half of it cut off at
        // the edge.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.restore();
    }
}

TspSkinLabel::TspSkinLabel(QWidget *parent) : QLabel(parent), SkinControl(this, QStringLiteral("label"))
{}

void TspSkinLabel::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void TspSkinLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const SkinElement *e = element();
    if (!m_transparent)
        drawElementBackground(p, rect(), *this);
    if (!pixmap().isNull()) {
        const QPixmap picture = paint::fitPixmap(pixmap(), size());
        const QSizeF s = picture.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), picture);
    }
    if (text().isEmpty())
        return;
    p.setFont(shownFont());
    QColor c = colour(QStringLiteral("textcolor"), paint::fallbackText());
    if (!isEnabled())
        c.setAlphaF(0.45f);
    p.setPen(c);
    Qt::Alignment align = alignment();
    // The element's "align" overrides the QLabel alignment and always centres vertically; any
    // other value keeps the label's own alignment.
    if (e) {
        const QString a = e->text(QStringLiteral("align")).toLower();
        const Qt::Alignment v = Qt::AlignVCenter;
        if (a == u"center")
            align = Qt::AlignHCenter | v;
        else if (a == u"right")
            align = Qt::AlignRight | v;
        else if (a == u"left")
            align = Qt::AlignLeft | v;
    }
    p.drawText(textRect(), int(align) | (wordWrap() ? Qt::TextWordWrap : 0), shownText());
}

QRect TspSkinLabel::textRect() const
{
    const SkinElement *e = element();
    const int pad = e ? e->integer(QStringLiteral("padding"), 0) : 0;
    return rect().adjusted(pad, 0, -pad, 0);
}

QFont TspSkinLabel::shownFont() const
{
    QFont f = skinFont(11);
    if (m_minimumFitSize <= 0 || wordWrap() || text().isEmpty())
        return f;
    const int room = textRect().width();
    // Shrinks one pixel at a time. For example, with a skin size of 14 and a minimum of 10, it
    // tries 13, 12, 11 and 10, then stops at 10 even if the text is still wider than room.
    while (f.pixelSize() > m_minimumFitSize && QFontMetrics(f).horizontalAdvance(text()) > room)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

QString TspSkinLabel::shownText() const
{
    if (wordWrap() || !m_elided)
        return text();
    // Elides with the same shrunk font that paintEvent draws with, so the cut matches the drawn
    // width.
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, textRect().width());
}

TspSkinPanel::TspSkinPanel(QWidget *parent) : QWidget(parent), SkinControl(this, QStringLiteral("panel"))
{}

void TspSkinPanel::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void TspSkinPanel::paintEvent(QPaintEvent *)
{
    // A transparent panel paints nothing, so its parent shows through.
    if (m_transparent)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawElementBackground(p, rect(), *this);
}

} // namespace orva3::skins
