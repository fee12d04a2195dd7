#pragma once
// The recorder's level meter: the level history as a line on a 315 × 75 black picture, newest
// value at the right edge, two pixels per value, optionally coloured by height (green, through
// yellow, to red), with the gate's threshold as a red line.

#include <QImage>
#include <QStringList>

namespace orva3::forms {

inline constexpr int kMeterWidth = 315;
inline constexpr int kMeterHeight = 75;

// threshold in meter units (0 … 75); 0 draws no line.
void drawLevelMeter(QImage &image, const QStringList &history, bool multiColor, int threshold);
// The colour of a row of the multicolour meter (row 0 = silence, 75 = full scale).
QRgb meterRowColour(int row);

} // namespace orva3::forms
