#pragma once
// The drawing of generated skins: window pictures, roll-up pictures and masks from a skin INI's
// [GENERATOR] hints, and the parts picture from the rects its elements name (so the INI text is
// the one source of every coordinate).

#include "skins/engine/format/skinini.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace skingen {

struct Style {
    QColor caption{0x20, 0x24, 0x2b};
    QColor body{0x1b, 0x1e, 0x24};
    QColor border{0x33, 0x38, 0x42};
    QColor well{0x11, 0x13, 0x18};
    QColor wellBorder{0x27, 0x2b, 0x33};
    QColor text{0xd8, 0xdd, 0xe6};
    QColor dim{0x8b, 0x93, 0xa1};
    QColor accent{0x4f, 0xb3, 0xd9};
    QColor face{0x28, 0x2c, 0x35};
    QColor faceHover{0x32, 0x37, 0x42};
    QColor faceDown{0x1c, 0x1f, 0x25};
    int radius = 8;
    int depth = 24; // 8: pictures are quantised to palette()
    QColor background(const QString &on) const;
};

// Hints of [GENERATOR] in a skin INI text.
struct WindowHints {
    QSize size;
    int rollUpHeight = 0;
    int captionHeight = 22;
    QList<QRect> wells;
    QString accentDot; // "x,y" of the little accent mark beside the title, empty = none
};

WindowHints readHints(const QString &iniText);

// Pictures at scale (1 or 2). inactive: the picture of an inactive window.
QImage drawWindow(const Style &style, const WindowHints &hints, int scale, bool inactive);
QImage drawRollUp(const Style &style, const WindowHints &hints, int scale);
QImage drawMask(const QSize &logical, int radius, int scale);

// The picture numbered index: every element of [SKINOBJECTS] and [SKINCONTROLS] with pic:index
// drawn in each of its states at the rects it names.
QImage drawParts(const Style &style, const QString &iniText, int index, int scale);

// A bitmap showing one glyph on a background colour (glyph bitmaps that scripts load).
// over: the background it is drawn on (its colour becomes transparent when loaded).
QImage drawGlyphBitmap(const Style &style, const QString &glyph, const QSize &logical, int scale,
                       const QString &over);
// The status pictures laid over the visualisation: one size x size cell per glyph, on black (they
// are OR-ed onto the picture, so black leaves it as it is). A name "dim:GLYPH" draws it dimmed.
QImage drawStatusStrip(const Style &style, const QStringList &glyphs, int size);
// The logo shown in the main window's video area while nothing plays.
QImage drawLogo(const Style &style, const QSize &logical, int scale);

// The palette of 8-bit pictures: a ramp of the style's neutral colours and a ramp of accent.
QList<QRgb> palette(const Style &style, const QColor &accent);
QImage quantise(const QImage &image, const QList<QRgb> &colours);

// A preview of the main window: the window picture with the parts of the components the INIT
// script places (ChangeProperty of SkinDataName, Left, Top, Width, Height).
QImage drawPreview(const Style &style, const QString &iniText, const QString &initScript,
                   const QString &formName);

} // namespace skingen
