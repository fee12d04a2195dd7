#pragma once
// Vector glyphs of the generated skins (transport, window and tool symbols), drawn centred in a box.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace skingen {

// Draws the named glyph; unknown names draw nothing and answer false.
bool drawGlyph(QPainter &p, const QString &name, const QRectF &box, const QColor &colour);

} // namespace skingen
