#pragma once
// The status pictures the visualisation shows in its corner (playing, paused, stopped, then the
// same three once the change is old): the applied package's "StatusIcons.bmp", a row of six
// square cells, each given as a 16 x 16 picture.

#include <QImage>
#include <QList>

namespace orva3::skins {

inline constexpr int kStatusImageCount = 6;
inline constexpr int kStatusImageSize = 16;

// The six pictures of the applied package; empty when it has none (nothing is drawn then).
QList<QImage> statusImages();

} // namespace orva3::skins
