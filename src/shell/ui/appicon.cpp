#include "appicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orva3::shell {
namespace {
QPixmap drawIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A dark rounded square with a ring and a play triangle in the accent colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x22, 0x2b));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    const QColor accent(0x3d, 0xd6, 0xc6);
    p.setPen(QPen(accent, s * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64));
    QPainterPath play;
    play.moveTo(s * 0.43, s * 0.36);
    play.lineTo(s * 0.66, s * 0.5);
    play.lineTo(s * 0.43, s * 0.64);
    play.closeSubpath();
    p.fillPath(play, accent);
    return pm;
}
} // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64}) // what panels and title bars ask for
            i.addPixmap(drawIcon(size));
        return i;
    }();
    return icon;
}

} // namespace orva3::shell
