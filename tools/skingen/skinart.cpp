/*
 * Renders a skin's pictures with QPainter from a Style and from hints read out of the skin INI
 * text. Callers work in logical window pixels: canvas multiplies the image size by scale, and
 * prepare scales the painter so every later coordinate stays logical. drawWindow, drawRollUp and
 * drawMask give the window, roll-up strip and 1-bit masks. drawParts gathers the INI elements on
 * one picture index, asks stateRects where each state of each element lies, and paints each state
 * into that cell. palette and quantise supply the 8-bit form, and drawPreview puts a scale-1
 * window and parts picture together by replaying the ChangeProperty calls of a script.
 */
#include "skinart.h"

#include "glyphs.h"

#include "base/stringsinifile.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

using orva3::skins::parseSkinElement;
using orva3::skins::SkinElement;
using orva3::skins::SkinIni;

namespace skingen {

// "caption", "well" and "face" pick those colours; any other text, including an empty one or
// "body", gives the body colour.
QColor Style::background(const QString &on) const
{
    if (on == u"caption")
        return caption;
    if (on == u"well")
        return well;
    if (on == u"face")
        return face;
    return body;
}

namespace {

// Empty parts are skipped but non-numeric parts become 0 rather than being dropped: "1,,2" gives
// {1,2}, while "3,x,5" gives {3,0,5} and so keeps its count.
QList<int> ints(const QString &text)
{
    QList<int> out;
    for (const QString &p : text.split(u',', Qt::SkipEmptyParts))
        out.append(p.trimmed().toInt());
    return out;
}

// The pixel size is the logical size times scale, so 200x100 at scale 2 gives 400x200. RGB32 has
// no alpha, so the fill is the colour every smoothed edge blends into.
QImage canvas(const QSize &logical, int scale, const QColor &fill)
{
    QImage image(logical * scale, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Must run before any drawing; after p.scale every coordinate and pen width is in logical pixels.
void prepare(QPainter &p, int scale)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
}

// Linear blend per channel with full opacity. t=0 gives a, t=1 gives b, and t=0.5 between black
// and white gives mid grey.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Moving the edges in by half a pixel puts the 1-pixel pen on pixel centres. An unpressed face
// runs from 8% lighter at the top down to the face colour. A pressed face reverses this, ending 4%
// lighter at the bottom, and gets a darker border.
void drawFace(QPainter &p, const Style &st, const QRectF &r, const QColor &face, bool pressed)
{
    p.save();
    const QRectF f = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(f.topLeft(), f.bottomLeft());
    g.setColorAt(0, pressed ? face : face.lighter(108));
    g.setColorAt(1, pressed ? face.lighter(104) : face);
    p.setBrush(g);
    p.setPen(QPen(pressed ? st.border.darker(120) : st.border, 1));
    p.drawRoundedRect(f, 4, 4);
    if (!pressed) {
        // A faint top highlight gives the face a little depth.
        p.setPen(QPen(QColor(255, 255, 255, 18), 1));
        p.drawLine(QPointF(f.left() + 3, f.top() + 1), QPointF(f.right() - 3, f.top() + 1));
    }
    p.restore();
}

void drawWell(QPainter &p, const Style &st, const QRectF &r, qreal radius, const QColor &border)
{
    p.save();
    p.setBrush(st.well);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// The groove is a bar 4 pixels thick, centred across the rect and inset 1 pixel at both ends. Its
// radius is half the thickness, so the ends are fully round: a horizontal rect (0,0,100,12) gives
// the bar (1,4,98,4).
void drawGroove(QPainter &p, const Style &st, const QRectF &r, bool vertical, const QColor &colour,
                bool withBorder)
{
    const qreal thick = 4;
    const QRectF g = vertical ? QRectF(r.center().x() - thick / 2, r.top() + 1, thick, r.height() - 2)
                              : QRectF(r.left() + 1, r.center().y() - thick / 2, r.width() - 2, thick);
    p.save();
    p.setBrush(colour);
    p.setPen(withBorder ? QPen(st.wellBorder, 0.6) : Qt::NoPen);
    p.drawRoundedRect(g, thick / 2, thick / 2);
    p.restore();
}

void drawThumb(QPainter &p, const Style &st, const QRectF &r, int state)
{
    // state: 0 normal, 1 hover, 2 down, 3 disabled
    const qreal d = std::min(r.width(), r.height()) - 2;
    // d is the shorter side less 2, so a 14x14 thumb is 12 across. The shadow disc sits 0.6 lower
    // and the face is 0.4 smaller in radius, so the shadow shows as a rim underneath. The disabled
    // check runs after the ternary and overrides its colour.
    const QPointF c = r.center();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c + QPointF(0, 0.6), d / 2, d / 2);
    QColor face = state == 2 ? st.accent : (state == 1 ? QColor(Qt::white) : st.text);
    if (state == 3)
        face = st.dim.darker(130);
    p.setBrush(face);
    p.drawEllipse(c, d / 2 - 0.4, d / 2 - 0.4);
    if (state == 1) {
        p.setBrush(st.accent);
        p.drawEllipse(c, d / 5, d / 5);
    }
    p.restore();
}

// In stateRects, a field starting with '#' names a rect field of its own. An empty field means the
// base rect, and any other field is a point where a rect of the base size is placed.
struct StateSpec {
    QString field; // the point field ("" = the element's base rect)
    int state;     // meaning per kind
};

// Antialiasing is off so the rect covers whole pixels with no blended edge, which fully clears the
// state cell.
void fill(QPainter &p, const QRect &r, const QColor &c)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(r);
    p.restore();
}

// Each state cell is first cleared to a background. That is the element's "over" field, or, when
// the field is absent, the caption colour for the four caption-button kinds and the body colour
// for the rest. Kinds not handled below get only this fill.
void drawElementState(QPainter &p, const Style &st, const SkinElement &e, const QRect &r, int state)
{
    const QString kind = e.kind;
    const QColor bg =
        st.background(e.text(QStringLiteral("over"), kind == u"close" || kind == u"rollup" ||
                                                             kind == u"minimize" || kind == u"sysmenu"
                                                         ? QStringLiteral("caption")
                                                         : QStringLiteral("body")));
    fill(p, r, bg);
    // With no glyph field the kind name is the glyph, so a close element draws the "close" glyph;
    // names drawGlyph doesn't know draw nothing.
    const QString glyph = e.text(QStringLiteral("glyph"), kind);
    const QRectF rf(r);
    if (kind == u"close" || kind == u"rollup" || kind == u"minimize" || kind == u"sysmenu") {
        // 0 normal, 1 hover, 2 down
        QColor g = st.dim;
        // Hover and down draw a rounded backing: a fixed red for close and faceHover for the
        // others, 25% darker when down. The glyph then turns white for close and text colour for
        // the rest.
        if (state > 0) {
            const QColor hoverBg = kind == u"close" ? QColor(0xc4, 0x4f, 0x5a) : st.faceHover;
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(state == 2 ? hoverBg.darker(125) : hoverBg);
            p.drawRoundedRect(rf.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            p.restore();
            g = kind == u"close" ? QColor(Qt::white) : st.text;
        }
        drawGlyph(p, glyph, rf.adjusted(2, 2, -2, -2), g);
    } else if (kind == u"button") {
        // 0 normal, 1 hover, 2 down, 3 disabled, 4 checked, 5 checked hover
        if (e.integer(QStringLiteral("flat"), 0) != 0) {
            // A flat button has no face; it paints a backing only in the hover, down and
            // checked-hover states.
            if (state == 1 || state == 2 || state == 5) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(state == 2 ? st.faceDown : st.faceHover);
                p.drawRoundedRect(rf.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                p.restore();
            }
        } else {
            drawFace(p, st, rf,
                     state == 2 ? st.faceDown : (state == 1 || state == 5 ? st.faceHover : st.face),
                     state == 2);
        }
        // The colour steps run in order and later ones win: checked states end as accent even when
        // hovered, and disabled mixes face and dim half-way.
        const bool primary = e.integer(QStringLiteral("primary"), 0) != 0;
        QColor g = primary ? st.accent : st.text;
        if (state == 1 && !primary)
            g = QColor(Qt::white);
        if (state == 1 && primary)
            g = st.accent.lighter(120);
        if (state == 3)
            g = mix(st.face, st.dim, 0.5);
        if (state == 4 || state == 5)
            g = st.accent;
        // The glyph box is inset by 18% of the shorter side (about 4 pixels on a 22x22 button),
        // and when down it moves half a pixel lower so the press looks sunk.
        const qreal inset = std::min(rf.width(), rf.height()) * 0.18;
        const QRectF gr = rf.adjusted(inset, inset, -inset, -inset).translated(0, state == 2 ? 0.5 : 0);
        drawGlyph(p, glyph, gr, g);
        // Checked states add an 8x1.6 accent bar centred 3.5 pixels above the bottom edge.
        if (state == 4 || state == 5) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(st.accent);
            p.drawRoundedRect(QRectF(rf.center().x() - 4, rf.bottom() - 3.5, 8, 1.6), 0.8, 0.8);
            p.restore();
        }
    } else if (kind == u"checkbox") {
        // 0 off, 1 on, 2 off hover, 3 on hover
        const bool on = state == 1 || state == 3;
        // States 2 and 3 are the hover states, so on covers 1 and 3 and hover covers 2 and 3.
        const bool hover = state >= 2;
        // The "box" or "checkbox" glyph draws a square of at most 12 pixels, 1 pixel in from the
        // left and centred vertically, with a check in the well colour when on. Any other glyph is
        // a toggle icon drawn in the cell with a dot under it when on.
        if (glyph == u"box" || glyph == u"checkbox") {
            const qreal side = std::min(rf.height(), 12.0);
            const QRectF box(rf.left() + 1, rf.center().y() - side / 2, side, side);
            p.save();
            p.setBrush(on ? st.accent : st.well);
            p.setPen(QPen(on ? st.accent : (hover ? st.dim : st.wellBorder.lighter(130)), 1));
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
            p.restore();
            if (on)
                drawGlyph(p, QStringLiteral("check"), box.adjusted(1, 1, -1, -1), st.well);
        } else {
            if (hover) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(st.faceHover);
                p.drawRoundedRect(rf.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                p.restore();
            }
            const QColor g = on ? (hover ? st.accent.lighter(115) : st.accent) : (hover ? st.text : st.dim);
            const qreal inset = std::min(rf.width(), rf.height()) * 0.15;
            drawGlyph(p, glyph, rf.adjusted(inset, inset - 1, -inset, -inset - 1), g);
            if (on) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(st.accent);
                p.drawEllipse(QPointF(rf.center().x(), rf.bottom() - 2), 1.2, 1.2);
                p.restore();
            }
        }
    } else if (kind == u"trackbar" || kind == u"vtrackbar" || kind == u"gauge") {
        // 0 track, 1 fill, 2..5 thumb normal, hover, down, disabled
        const bool vertical = kind == u"vtrackbar";
        // Track and fill both use the groove, with the track bordered and the fill plain accent;
        // thumb states 2..5 go to drawThumb as 0..3.
        if (state == 0)
            drawGroove(p, st, rf, vertical, st.well.darker(115), true);
        else if (state == 1)
            drawGroove(p, st, rf, vertical, st.accent, false);
        else
            drawThumb(p, st, rf, state - 2);
    } else if (kind == u"label" || kind == u"panel") {
        // Labels and panels take their corner radius from the element's radius field, 5 when
        // absent.
        drawWell(p, st, rf, e.integer(QStringLiteral("radius"), 5), st.wellBorder);
    } else if (kind == u"combobox") {
        drawWell(p, st, rf, 4, state == 1 ? st.dim.darker(130) : st.wellBorder.lighter(120));
    }
}

// The states of an element kind: (rect field or point field, state number).
QList<StateSpec> statesOf(const SkinElement &e)
{
    // The caption buttons use the "src" point even for their normal state, because baseRect
    // already places them there; unknown kinds give no states and so neither draw nor enlarge the
    // picture.
    const QString k = e.kind;
    if (k == u"close" || k == u"rollup" || k == u"minimize" || k == u"sysmenu")
        return {{QStringLiteral("src"), 0}, {QStringLiteral("hover"), 1}, {QStringLiteral("down"), 2}};
    if (k == u"button")
        return {{QString(), 0},
                {QStringLiteral("hover"), 1},
                {QStringLiteral("down"), 2},
                {QStringLiteral("disabled"), 3},
                {QStringLiteral("checked"), 4},
                {QStringLiteral("checkedhover"), 5}};
    if (k == u"checkbox")
        return {{QString(), 0},
                {QStringLiteral("on"), 1},
                {QStringLiteral("offhover"), 2},
                {QStringLiteral("onhover"), 3}};
    if (k == u"trackbar" || k == u"vtrackbar" || k == u"gauge")
        return {{QStringLiteral("#track"), 0},    {QStringLiteral("#fill"), 1},
                {QStringLiteral("#thumb"), 2},    {QStringLiteral("thumbhover"), 3},
                {QStringLiteral("thumbdown"), 4}, {QStringLiteral("thumbdisabled"), 5}};
    if (k == u"label" || k == u"panel")
        return {{QString(), 0}};
    if (k == u"combobox")
        return {{QString(), 0}, {QStringLiteral("hover"), 1}};
    return {};
}

// The base rect of an element: the size every point-state shares.
std::optional<QRect> baseRect(const SkinElement &e)
{
    // Caption buttons need both fields: the size comes from "rect" and the position from "src".
    // Checkboxes use "off", trackbars and gauges "thumb", and the rest use "normal". Point states
    // reuse this size, so thumbhover gets the thumb's size.
    const QString k = e.kind;
    if (k == u"close" || k == u"rollup" || k == u"minimize" || k == u"sysmenu") {
        const auto r = e.rect(QStringLiteral("rect"));
        const auto src = e.point(QStringLiteral("src"));
        if (!r || !src)
            return std::nullopt;
        return QRect(*src, r->size());
    }
    if (k == u"checkbox")
        return e.rect(QStringLiteral("off"));
    if (k == u"trackbar" || k == u"vtrackbar" || k == u"gauge")
        return e.rect(QStringLiteral("thumb"));
    return e.rect(QStringLiteral("normal"));
}

// [skinobjects] is read before [skincontrols]. Lines with no name or no '=' are skipped. An
// element with no pic field reads as -1, so it never matches a non-negative index.
QList<SkinElement> elementsOf(const QString &iniText, int index)
{
    orva3::TscStringsIniFile ini;
    ini.LoadFromText(iniText);
    QList<SkinElement> out;
    for (const char *section : {"skinobjects", "skincontrols"}) {
        QStringList lines;
        ini.ReadSectionValues(QString::fromLatin1(section), lines);
        for (const QString &line : std::as_const(lines)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            SkinElement e = parseSkinElement(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            if (e.integer(QStringLiteral("pic"), -1) == index)
                out.append(e);
        }
    }
    return out;
}

// Every rect an element's states occupy in its picture.
QList<QPair<QRect, int>> stateRects(const SkinElement &e)
{
    // States whose field is absent, or that need a base rect the element lacks, are skipped
    // without error.
    QList<QPair<QRect, int>> out;
    const auto base = baseRect(e);
    for (const StateSpec &s : statesOf(e)) {
        if (s.field.startsWith(u'#')) {
            if (const auto r = e.rect(s.field.mid(1)))
                out.append({*r, s.state});
        } else if (s.field.isEmpty()) {
            if (base)
                out.append({*base, s.state});
        } else if (const auto pt = e.point(s.field); pt && base) {
            out.append({QRect(*pt, base->size()), s.state});
        }
    }
    return out;
}

} // namespace

// Every hint comes from [GENERATOR]. A size that isn't exactly two numbers is not set. Wells are
// '|'-separated x,y,w,h groups, as in "8,30,184,40|8,76,90,20", and groups without four numbers
// are dropped. The caption defaults to 22 and the roll-up height to 0. The dot stays text until
// drawWindow parses it.
WindowHints readHints(const QString &iniText)
{
    orva3::TscStringsIniFile ini;
    ini.LoadFromText(iniText);
    WindowHints h;
    const QList<int> size =
        ints(ini.ReadString(QStringLiteral("generator"), QStringLiteral("size"), QString()));
    if (size.size() == 2)
        h.size = QSize(size[0], size[1]);
    h.rollUpHeight =
        ini.ReadString(QStringLiteral("generator"), QStringLiteral("rollup"), QStringLiteral("0")).toInt();
    h.captionHeight =
        ini.ReadString(QStringLiteral("generator"), QStringLiteral("caption"), QStringLiteral("22")).toInt();
    for (const QString &w : ini.ReadString(QStringLiteral("generator"), QStringLiteral("wells"), QString())
                                .split(u'|', Qt::SkipEmptyParts)) {
        const QList<int> n = ints(w);
        if (n.size() == 4)
            h.wells.append(QRect(n[0], n[1], n[2], n[3]));
    }
    h.accentDot = ini.ReadString(QStringLiteral("generator"), QStringLiteral("dot"), QString());
    return h;
}

// The black canvas stays black outside the rounded shape. The body fills the path first. The
// caption band and the separator at captionHeight-1 are clipped to the shape, so the top corners
// stay round. The border is stroked last so it lies over the caption. Inactive windows get a
// body-coloured caption, a darker border and a dim dot.
QImage drawWindow(const Style &st, const WindowHints &h, int scale, bool inactive)
{
    QImage image = canvas(h.size, scale, Qt::black);
    QPainter p(&image);
    prepare(p, scale);
    const QRectF all(0, 0, h.size.width(), h.size.height());
    QPainterPath shape;
    shape.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), st.radius, st.radius);
    p.setPen(Qt::NoPen);
    p.setBrush(st.body);
    p.drawPath(shape);
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, all.width(), h.captionHeight), inactive ? st.body : st.caption);
    p.fillRect(QRectF(0, h.captionHeight - 1, all.width(), 1), st.border.darker(125));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(inactive ? st.border.darker(115) : st.border, 1));
    p.drawPath(shape);
    for (const QRect &w : h.wells)
        drawWell(p, st, QRectF(w), 6, st.wellBorder);
    const QList<int> dot = ints(h.accentDot);
    if (dot.size() == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(inactive ? st.dim.darker(140) : st.accent);
        p.drawEllipse(QPointF(dot[0], dot[1]), 3.2, 3.2);
    }
    return image;
}

QImage drawRollUp(const Style &st, const WindowHints &h, int scale)
{
    // Only the size, caption height and wells change. Any accent dot is kept, and the strip is
    // always drawn active.
    WindowHints rolled = h;
    rolled.size = QSize(h.size.width(), h.rollUpHeight);
    // A caption height one more than the strip puts the separator at y=rollUpHeight, just below
    // the last row: with rollup 24 the image has rows 0..23 and the line at 24 falls outside.
    rolled.captionHeight = h.rollUpHeight + 1; // the whole strip is caption, no separator inside
    rolled.wells.clear();
    return drawWindow(st, rolled, scale, false);
}

// Antialiasing stays off so the corners are hard, and the threshold conversion to Format_Mono
// leaves each pixel fully in (white) or out (black).
QImage drawMask(const QSize &logical, int radius, int scale)
{
    QImage m(logical * scale, QImage::Format_RGB32);
    m.fill(Qt::black);
    QPainter p(&m);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, logical.width(), logical.height()), radius, radius);
    p.end();
    return m.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// bounds starts as (0,0,1,1), so a picture with no elements is a 1x1 body-coloured image. The size
// right+1 by bottom+1 covers every state rect from the origin. stateRects is called twice, once
// for sizing and once for painting.
QImage drawParts(const Style &st, const QString &iniText, int index, int scale)
{
    const QList<SkinElement> elements = elementsOf(iniText, index);
    QRect bounds(0, 0, 1, 1);
    for (const SkinElement &e : elements)
        for (const auto &[r, state] : stateRects(e))
            bounds = bounds.united(r);
    QImage image = canvas(QSize(bounds.right() + 1, bounds.bottom() + 1), scale, st.body);
    QPainter p(&image);
    prepare(p, scale);
    for (const SkinElement &e : elements)
        for (const auto &[r, state] : stateRects(e))
            drawElementState(p, st, e, r, state);
    return image;
}

// The glyph keeps a 2-pixel logical margin on each side and is drawn in the text colour.
QImage drawGlyphBitmap(const Style &st, const QString &glyph, const QSize &logical, int scale,
                       const QString &over)
{
    // The bottom-left pixel is the transparent colour of a glyph bitmap; drawing on the colour the
    // glyph will sit on keeps its smoothed edges right.
    QImage image = canvas(logical, scale, st.background(over));
    // In the skin's glyph bitmaps the bottom-left pixel marks the transparent colour.
    QPainter p(&image);
    prepare(p, scale);
    drawGlyph(p, glyph, QRectF(QPointF(0, 0), QSizeF(logical)).adjusted(2, 2, -2, -2), st.text);
    return image;
}

// Drawn at scale 1, since SIZE is already in pixels; cells lie side by side on black, so size 16
// with three glyphs gives 48x16.
QImage drawStatusStrip(const Style &st, const QStringList &glyphs, int size)
{
    QImage image = canvas(QSize(size * int(glyphs.size()), size), 1, Qt::black);
    QPainter p(&image);
    prepare(p, 1);
    for (int i = 0; i < glyphs.size(); ++i) {
        // A "dim:" prefix (four characters) is stripped and the glyph drawn in a darkened dim
        // colour instead of the accent.
        const bool dim = glyphs[i].startsWith(QLatin1String("dim:"));
        const QString glyph = dim ? glyphs[i].mid(4) : glyphs[i];
        const QRectF cell(i * size, 0, size, size);
        drawGlyph(p, glyph, cell.adjusted(2, 2, -2, -2), dim ? st.dim.darker(160) : st.accent);
    }
    return image;
}

QImage drawLogo(const Style &st, const QSize &logical, int scale)
{
    QImage image = canvas(logical, scale, st.well);
    QPainter p(&image);
    prepare(p, scale);
    const QRectF r(QPointF(0, 0), QSizeF(logical));
    // Equaliser-like bars fading into the accent.
    const int bars = 9;
    // The bars share the width less 8 pixels at each side, with a 1-pixel gap on each side of each
    // bar. Heights are fractions of the height less 14 and rise from a baseline 7 above the
    // bottom. At 200x60 each slot is about 20.4 wide, and the fifth bar is 46*0.95, about 43.7,
    // tall.
    const qreal bw = (r.width() - 16) / bars;
    const qreal heights[bars] = {0.35, 0.55, 0.8, 0.6, 0.95, 0.7, 0.5, 0.65, 0.4};
    for (int i = 0; i < bars; ++i) {
        const qreal bh = (r.height() - 14) * heights[i];
        QLinearGradient g(0, r.bottom() - 7 - bh, 0, r.bottom() - 7);
        g.setColorAt(0, st.accent);
        g.setColorAt(1, mix(st.well, st.accent, 0.25));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(r.left() + 8 + i * bw + 1, r.bottom() - 7 - bh, bw - 2, bh), 1, 1);
    }
    return image;
}

// The first 160 entries are a smooth ramp through the eleven chain colours, from black up to
// white. The other 96 run from well to accent over their first three quarters, then go from accent
// toward white, stopping 60% of the way. That makes 256 entries, a full Format_Indexed8 table.
QList<QRgb> palette(const Style &st, const QColor &accent)
{
    QList<QRgb> out;
    const QList<QColor> chain{Qt::black, st.well,      st.body,   st.caption,
                              st.face,   st.faceHover, st.border, st.wellBorder.lighter(130),
                              st.dim,    st.text,      Qt::white};
    const int neutral = 160;
    for (int i = 0; i < neutral; ++i) {
        // t runs from 0 to 10 across the entries. The min keeps a at 9 for the last entry, so t=10
        // gives chain[10], white, with no index past the end. Entry 16 gives t≈1.006, which mixes
        // well toward body by 0.006.
        const qreal t = qreal(i) / (neutral - 1) * (chain.size() - 1);
        const int a = std::min(int(t), int(chain.size()) - 2);
        out.append(mix(chain[a], chain[a + 1], t - a).rgb());
    }
    const int ramp = 256 - neutral;
    for (int i = 0; i < ramp; ++i) {
        const qreal t = qreal(i) / (ramp - 1);
        const QColor c =
            t < 0.75 ? mix(st.well, accent, t / 0.75) : mix(accent, Qt::white, (t - 0.75) / 0.25 * 0.6);
        out.append(c.rgb());
    }
    return out;
}

QImage quantise(const QImage &image, const QList<QRgb> &colours)
{
    // The colour table is used as given, so pixel indexes refer to the same entries that the
    // palette entry kind writes out.
    return image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither | Qt::AvoidDither);
}

// Everything is drawn at scale 1, so the parts picture's rects are in the same pixels as the
// control positions from the script.
QImage drawPreview(const Style &st, const QString &iniText, const QString &initScript,
                   const QString &formName)
{
    const WindowHints hints = readHints(iniText);
    QImage window = drawWindow(st, hints, 1, false);
    const QImage parts = drawParts(st, iniText, 0, 1);
    SkinIni ini;
    ini.load(iniText);
    struct Placed {
        QString name;
        QString skin;
        QRect rect;
        bool visible = true;
    };
    QMap<QString, Placed> placed;
    // Only calls with three double-quoted arguments, no quotes inside them and no spaces around
    // the commas match; the function name is matched in any case.
    static const QRegularExpression statement(
        QStringLiteral("ChangeProperty\\(\"([^\"]*)\",\"([^\"]*)\",\"([^\"]*)\"\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = statement.globalMatch(initScript); it.hasNext();) {
        const auto m = it.next();
        const QString path = m.captured(1);
        if (!path.startsWith(formName + u'.', Qt::CaseInsensitive))
            continue;
        // Controls are keyed by the lower-cased path after "Form.". Repeated statements for the
        // same control update one entry, so the last value of each property wins. A control whose
        // width or height is never set stays empty and is skipped below.
        Placed &pl = placed[path.mid(formName.size() + 1).toLower()];
        pl.name = path.mid(formName.size() + 1).toLower();
        const QString prop = m.captured(2).toLower();
        const QString v = m.captured(3);
        if (prop == u"skindataname")
            pl.skin = v;
        else if (prop == u"left")
            pl.rect.moveLeft(v.toInt());
        else if (prop == u"top")
            pl.rect.moveTop(v.toInt());
        else if (prop == u"width")
            pl.rect.setWidth(v.toInt());
        else if (prop == u"height")
            pl.rect.setHeight(v.toInt());
        else if (prop == u"visible")
            pl.visible = v.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    // Texts the preview shows in the main window's labels.
    const QMap<QString, QString> samples{{QStringLiteral("timelabel"), QStringLiteral("00:00:00")},
                                         {QStringLiteral("infolabel"), QStringLiteral("O.R.V.A. 3")},
                                         {QStringLiteral("filelabel"), QStringLiteral("Стерео")},
                                         {QStringLiteral("samplerate"), QStringLiteral("44.0 KHz")},
                                         {QStringLiteral("bitrate"), QStringLiteral("320 Kbps")}};
    QPainter p(&window);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // QMap iterates in key order, so overlapping controls are painted by alphabetical name;
    // controls whose skin name ini.control can't resolve, or that are hidden, are skipped.
    for (const Placed &pl : std::as_const(placed)) {
        const SkinElement *e = ini.control(pl.skin);
        if (!pl.visible || !e || pl.rect.isEmpty())
            continue;
        // The track keeps its own height, centred vertically, and is stretched to the control's
        // width. The thumb is drawn at its natural size a third of the way along.
        if (e->kind == u"trackbar" || e->kind == u"vtrackbar") {
            if (const auto track = e->rect(QStringLiteral("track")))
                p.drawImage(QRect(pl.rect.left(), pl.rect.center().y() - track->height() / 2, pl.rect.width(),
                                  track->height()),
                            parts, *track);
            if (const auto thumb = e->rect(QStringLiteral("thumb")))
                p.drawImage(QRect(pl.rect.left() + pl.rect.width() / 3,
                                  pl.rect.center().y() - thumb->height() / 2, thumb->width(),
                                  thumb->height()),
                            parts, *thumb);
            continue;
        }
        // Buttons and checkboxes stretch their normal or off source rect to fill the control;
        // other kinds draw no picture here.
        const auto src = e->rect(e->kind == u"checkbox" ? QStringLiteral("off") : QStringLiteral("normal"));
        if (src && (e->kind == u"button" || e->kind == u"checkbox"))
            p.drawImage(pl.rect, parts, *src);
        // Only labels whose name has a sample get text. The font size defaults to 11 and is
        // clamped to 6..72, and the text colour falls back to the style's text.
        if (e->kind == u"label" && samples.contains(pl.name)) {
            QFont font(e->text(QStringLiteral("font"), QStringLiteral("DejaVu Sans")));
            font.setPixelSize(std::clamp(e->integer(QStringLiteral("fontsize"), 11), 6, 72));
            font.setBold(e->integer(QStringLiteral("bold"), 0) != 0);
            p.setFont(font);
            p.setPen(e->colour(QStringLiteral("textcolor")).value_or(st.text));
            p.drawText(pl.rect, Qt::AlignVCenter | Qt::AlignLeft, samples.value(pl.name));
        }
    }
    return window;
}

} // namespace skingen
