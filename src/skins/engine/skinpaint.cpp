/*
 * Painting helpers for skins. drawNine draws a picture region into a target as nine cells: fixed
 * corners and stretched bands. resolveRect turns skin rectangles, where negative or zero values
 * count from the container's far edges, into real ones. Font and colour lookup fall back from an
 * element to the form info and then to a default, and colours pass through the skin data's
 * shading. Smaller helpers shrink a pixmap to fit a box, key out a glyph's background and draw a
 * focus ring.
 */
#include "skins/engine/skinpaint.h"

namespace orva3::skins::paint {

void drawNine(QPainter &p, const QRect &target, const QPixmap &picture, const QRect &source,
              const QMargins &margins)
{
    // Nothing is drawn for a null picture or an empty target or source.
    if (picture.isNull() || target.isEmpty() || source.isEmpty())
        return;
    // Source coordinates are logical; multiplying by the device pixel ratio gives the pixmap's own
    // pixels.
    const qreal s = picture.devicePixelRatio();
    auto src = [s](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * s, y * s, w * s, h * s); };
    // Margins that fill the source width or height are dropped, so the source stretches as one
    // piece; for example, margins 10 and 10 on a 20-wide source drop all four.
    const QMargins m = (margins.left() + margins.right() >= source.width() ||
                        margins.top() + margins.bottom() >= source.height())
                           ? QMargins()
                           : margins;
    // Target margins are capped at half the target: a 12-wide target with left and right margins
    // of 10 keeps 6 each, so the corners do not overlap.
    const int tl = std::min(m.left(), target.width() / 2), tr = std::min(m.right(), target.width() / 2);
    const int tt = std::min(m.top(), target.height() / 2), tb = std::min(m.bottom(), target.height() / 2);
    const qreal sx[4] = {qreal(source.left()), qreal(source.left() + m.left()),
                         qreal(source.left() + source.width() - m.right()),
                         qreal(source.left() + source.width())};
    const qreal sy[4] = {qreal(source.top()), qreal(source.top() + m.top()),
                         qreal(source.top() + source.height() - m.bottom()),
                         qreal(source.top() + source.height())};
    const qreal dx[4] = {qreal(target.left()), qreal(target.left() + tl),
                         qreal(target.left() + target.width() - tr), qreal(target.left() + target.width())};
    const qreal dy[4] = {qreal(target.top()), qreal(target.top() + tt),
                         qreal(target.top() + target.height() - tb), qreal(target.top() + target.height())};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            const QRectF sr = src(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            // Empty cells, from zero margins or capped sizes, are skipped.
            if (d.width() > 0 && d.height() > 0 && sr.width() > 0 && sr.height() > 0)
                p.drawPixmap(d, picture, sr);
        }
}

QRect resolveRect(const QRect &r, const QSize &container)
{
    // Negative x or y count from the right or bottom, and a zero or negative size extends to that
    // edge less its amount: (-20,5,0,10) in 300x100 gives (280,5,20,10).
    const int x = r.x() < 0 ? container.width() + r.x() : r.x();
    const int y = r.y() < 0 ? container.height() + r.y() : r.y();
    const int w = r.width() <= 0 ? container.width() + r.width() - x : r.width();
    const int h = r.height() <= 0 ? container.height() + r.height() - y : r.height();
    // Negative results become 0.
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

QFont elementFont(const SkinIni &ini, const SkinElement *element, int defaultPixelSize)
{
    const SkinElement &form = ini.formInfo();
    QFont f;
    // Element values win over form info; the family falls back to DejaVu Sans.
    QString family = element ? element->text(QStringLiteral("font")) : QString();
    if (family.isEmpty())
        family = form.text(QStringLiteral("font"), QStringLiteral("DejaVu Sans"));
    f.setFamily(family);
    int size = element ? element->integer(QStringLiteral("fontsize"), 0) : 0;
    if (size <= 0)
        size = form.integer(QStringLiteral("fontsize"), defaultPixelSize);
    // The size is clamped to 6 to 72 pixels, so fontsize 100 gives 72.
    f.setPixelSize(std::clamp(size, 6, 72));
    if (element && element->integer(QStringLiteral("bold"), 0) != 0)
        f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor elementColour(const TspSkinData *data, const SkinElement *element, const QString &field,
                     const QColor &def)
{
    std::optional<QColor> c;
    if (element)
        c = element->colour(field);
    if (!c && data)
        c = data->ini().formInfo().colour(field);
    const QColor result = c.value_or(def);
    // The chosen colour, even the default, passes through the skin data's shading; without data it
    // is returned as is.
    return data ? data->shade(result) : result;
}

QPixmap fitPixmap(const QPixmap &picture, const QSize &box)
{
    if (picture.isNull() || box.isEmpty())
        return picture;
    const QSizeF logical = picture.deviceIndependentSize();
    // over is how many times the picture exceeds the box on its tighter side: 240x100 in 100x100
    // gives 2.4, the ratio is multiplied by 3, and it shows at 80x33 without resampling.
    const qreal over = std::max(logical.width() / box.width(), logical.height() / box.height());
    if (over <= 1.0)
        return picture;
    QPixmap fitted = picture;
    fitted.setDevicePixelRatio(picture.devicePixelRatio() * std::ceil(over));
    return fitted;
}

QPixmap glyphWithTransparency(const QPixmap &glyph)
{
    // Pictures with alpha are kept; others use their bottom-left pixel as the transparent colour.
    if (glyph.isNull() || glyph.hasAlphaChannel())
        return glyph;
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((px[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                px[x] = 0;
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    return out;
}

void drawFocusRing(QPainter &p, const QRect &r, const TspSkinData *data)
{
    // focuscolor falls back to accent, then to the built-in accent.
    const QColor accent =
        elementColour(data, nullptr, QStringLiteral("focuscolor"),
                      elementColour(data, nullptr, QStringLiteral("accent"), fallbackAccent()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(accent, 1.5));
    // The inset of half the 1.5 pen width keeps the antialiased stroke inside r.
    p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    p.restore();
}

} // namespace orva3::skins::paint
