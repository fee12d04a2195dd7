/*
 * Renders the recorder's level history into a QImage the caller owns and keeps between calls.
 * drawLevelMeter allocates a new picture only when the size or format differ, plots the line,
 * recolours the lit pixels by row with meterRowColour, and then draws the threshold last, so the
 * recolouring never tints it.
 */
#include "converter/window/levelmeter.h"

#include <QPainter>

#include <algorithm>

namespace orva3::forms {

// Rows 0 to 20 run from dark to bright green, rows 21 to 40 add red towards yellow, and higher
// rows lose green: row 30 gives (108,255,0) and row 75 gives (255,0,0).
QRgb meterRowColour(int row)
{
    row = std::clamp(row, 0, kMeterHeight);
    if (row <= 20)
        return qRgb(0, 5 * row + 155, 0);
    if (row <= 40)
        return qRgb(12 * (row - 21), 255, 0);
    return qRgb(255, 7 * (75 - row), 0);
}

void drawLevelMeter(QImage &image, const QStringList &history, bool multiColor, int threshold)
{
    if (image.size() != QSize(kMeterWidth, kMeterHeight) || image.format() != QImage::Format_RGB32)
        image = QImage(kMeterWidth, kMeterHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int n = int(history.size());
    if (n > 0) {
        QPainter p(&image);
        p.setPen(QColor(0, 255, 0));
        // Two pixels per value, the newest on the last column.
        QPoint last;
        for (int a = 1; a <= n; ++a) {
            const int value = std::clamp(history[a - 1].toInt(), 0, kMeterHeight);
            // x = 2a − 2n + 314. With n = 3, the points land at x 310, 312 and 314. Histories
            // longer than 157 values start left of the picture and are clipped.
            const QPoint point(2 * a - 2 * n + kMeterWidth - 1, kMeterHeight - value);
            if (a == 1)
                p.drawPoint(point);
            else
                p.drawLine(last, point);
            last = point;
        }
    }
    if (multiColor) {
        // Every lit pixel takes the colour of its height.
        for (int y = 0; y < kMeterHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            const QRgb colour = meterRowColour(kMeterHeight - y);
            for (int x = 0; x < kMeterWidth; ++x)
                if ((line[x] & 0xffffff) != 0)
                    line[x] = colour;
        }
    }
    if (threshold > 0) {
        QPainter p(&image);
        p.setPen(QColor(255, 0, 0));
        const int y = kMeterHeight - std::clamp(threshold, 0, kMeterHeight);
        p.drawLine(0, y, kMeterWidth - 1, y);
    }
}

} // namespace orva3::forms
