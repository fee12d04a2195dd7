#pragma once
// Drawing helpers shared by the frame and the controls.

#include "skins/engine/format/skinini.h"
#include "skins/engine/skindata.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace orva3::skins::paint {

// Draws source (window pixels of a picture whose device pixel ratio is its scale) into target,
// keeping the margins unstretched and stretching the middle.
void drawNine(QPainter &p, const QRect &target, const QPixmap &picture, const QRect &source,
              const QMargins &margins);

// A rect of an element resolved against the size of its container: negative x or y count from
// the right or bottom edge; a width or height of 0 or less reaches to that far from the edge.
QRect resolveRect(const QRect &r, const QSize &container);

// The font an element asks for ("font", "fontsize" in pixels, "bold"), else the form's.
QFont elementFont(const SkinIni &ini, const SkinElement *element, int defaultPixelSize = 11);
// A colour field of the element, else the same field of [FORMINFO], else def; shaded.
QColor elementColour(const TspSkinData *data, const SkinElement *element, const QString &field,
                     const QColor &def);

// A picture drawn into a box it does not fit is drawn at 1/n of its size for the smallest whole n
// that makes it fit: skins give HiDPI glyphs at twice the size of their button.
QPixmap fitPixmap(const QPixmap &picture, const QSize &box);
// A glyph bitmap's transparent colour is the colour of its bottom-left pixel.
QPixmap glyphWithTransparency(const QPixmap &glyph);

// The focus ring every control draws while it has the keyboard focus.
void drawFocusRing(QPainter &p, const QRect &r, const TspSkinData *data);

// Colours of the built-in fallback look (used when no skin data or element is there).
inline QColor fallbackFace()
{
    return QColor(0x26, 0x2a, 0x33);
}
inline QColor fallbackText()
{
    return QColor(0xd8, 0xdd, 0xe6);
}
inline QColor fallbackAccent()
{
    return QColor(0x4f, 0xb3, 0xd9);
}

} // namespace orva3::skins::paint
