/*
 * Draws the start-up splash and fades it in. The constructor fixes its size, shape, label and
 * centred position. fadeIn shows it and ramps the window opacity while it keeps the event loop
 * turning. paintEvent draws the gradient, the icon and the title on each repaint. current() is a
 * process-wide QPointer slot, which becomes null once the widget deletes itself on close.
 */
#include "splash.h"

#include "shell/ui/appicon.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace orva3::shell {

QPointer<TLogon> &TLogon::current()
{
    // Function-local static QPointer: it is null until set, and it becomes null again when the
    // splash is deleted.
    static QPointer<TLogon> splash;
    return splash;
}

TLogon::TLogon(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Logon"));
    // This is what makes the splash free itself when it is closed and clears current().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(200, 200);
    // Rounded corners of 40 × 40 pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 200, 200), 20, 20);
    // The mask is a polygon region, so the rounded edge is hard, not antialiased.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    auto *beta = new QLabel(QStringLiteral("BETA"), this);
    beta->setObjectName(QStringLiteral("Beta"));
    beta->setStyleSheet(QStringLiteral("color: #3dd6c6; font-weight: bold; background: transparent;"));
    beta->adjustSize();
    // The label's bottom-right corner sits 24 px from the right edge and 18 px from the bottom.
    beta->move(200 - beta->width() - 24, 200 - beta->height() - 18);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TLogon::fadeIn()
{
    // Set before show(), so the window never appears at full opacity first; repaint() then paints
    // it at once, before the ramp starts.
    setWindowOpacity(1.0 / 255);
    show();
    repaint();
    // 255 steps with no pause, so the fade's length depends only on how long each processEvents
    // call takes.
    for (int alpha = 1; alpha <= 255; ++alpha) {
        setWindowOpacity(alpha / 255.0);
        QCoreApplication::processEvents();
    }
}

void TLogon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0x26, 0x2c, 0x37));
    bg.setColorAt(1, QColor(0x14, 0x18, 0x1f));
    p.fillRect(rect(), bg);
    // The icon is centred horizontally (50 + 100 + 50 = 200) and ends at y = 136, just above the
    // title's 140.
    programIcon().paint(&p, QRect(50, 36, 100, 100));
    p.setPen(QColor(0xe6, 0xe9, 0xee));
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    p.setFont(f);
    p.drawText(QRect(0, 140, width(), 24), Qt::AlignHCenter, QStringLiteral("O.R.V.A. 3"));
}

} // namespace orva3::shell
