/*
 * Cuts the applied package's "StatusIcons.bmp" into six equal-width cells and brings each to a 16
 * x 16 RGB32 image.
 */
#include "skins/engine/statusimages.h"

#include "skins/engine/format/dib.h"
#include "skins/engine/skinmanager.h"

namespace orva3::skins {

QList<QImage> statusImages()
{
    const QImage strip = dib::decode(TSkinManager::instance().FindEntry("StatusIcons.bmp"));
    // A null image has width 0, so cell is 0 too. A 100-pixel strip gives cells of 16 and drops
    // its last 4 columns.
    const int cell = strip.width() / kStatusImageCount;
    if (strip.isNull() || cell <= 0 || strip.height() <= 0)
        return {};
    QList<QImage> out;
    for (int i = 0; i < kStatusImageCount; ++i) {
        QImage image = strip.copy(i * cell, 0, cell, strip.height());
        if (image.size() != QSize(kStatusImageSize, kStatusImageSize))
            image = image.scaled(kStatusImageSize, kStatusImageSize, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        out.append(image.convertToFormat(QImage::Format_RGB32));
    }
    return out;
}

} // namespace orva3::skins
