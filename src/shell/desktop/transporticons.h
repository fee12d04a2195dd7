#pragma once
// The small transport pictures of the micro window's buttons, drawn in a given colour (the
// skin's text colour), so that the buttons look like the player's and not like ASCII art.

#include <QColor>
#include <QIcon>

namespace orva3::shell {

enum class TransportGlyph { Previous, Next, Stop, Pause, Play, NextVisualisation, PreviousVisualisation };

QIcon transportIcon(TransportGlyph glyph, const QColor &colour);

} // namespace orva3::shell
