/*
 * Builds the small frameless, always-on-top tool window that shows the visualisation, transport
 * buttons and a position bar, plus the two geometry helpers it uses. The constructor reads the
 * saved bounds from section MICRO, fits them to the size limits and moves them onto a screen with
 * boundsOnScreen. A 100 ms timer polls the MicroPort's length and position to move the bar. An
 * event filter on the title, picture and bar handles dragging with magnet snapping, clicks on the
 * picture, and seeking on release through the command table. Closing calls the port's closing
 * hook, stops the timer and emits the final geometry.
 */
#include "microform.h"

#include "base/inidocument.h"
#include "base/language.h"
#include "shell/desktop/transporticons.h"
#include "skins/engine/skinpalette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace orva3::shell {

// Each axis is handled on its own: every candidate edge is tried, and the one nearest rect's
// current coordinate wins if it lies within distance. For example, with rect.x() 108, work area
// left 100 and distance 15, the gap of 8 is below 16, so x becomes 100.
QPoint magnetPosition(const QRect &rect, const QRect &workArea, const QList<QRect> &others, int distance)
{
    int x = rect.x(), y = rect.y();
    // Starting at distance + 1 accepts a candidate only within distance, inclusive. A later
    // candidate replaces an earlier one only when strictly closer, so ties keep the first one
    // tried.
    int bestX = distance + 1, bestY = distance + 1;
    const auto tryX = [&](int target) {
        if (std::abs(target - rect.x()) < bestX) {
            bestX = std::abs(target - rect.x());
            x = target;
        }
    };
    const auto tryY = [&](int target) {
        if (std::abs(target - rect.y()) < bestY) {
            bestY = std::abs(target - rect.y());
            y = target;
        }
    };
    // Inside the work area: edge to edge.
    tryX(workArea.left());
    // Puts rect's right edge on the work area's right edge: for a work area at x 0 with width 1920
    // and a rect 200 wide, the target is 1720.
    tryX(workArea.x() + workArea.width() - rect.width());
    tryY(workArea.top());
    tryY(workArea.y() + workArea.height() - rect.height());
    // Beside another window: our edge to its opposite edge, when the two overlap the other way.
    for (const QRect &o : others) {
        // The other window offers side snaps only when the two vertical extents overlap or come
        // within distance of each other, so a window far above or below is ignored.
        const bool overlapY =
            rect.y() < o.y() + o.height() + distance && o.y() < rect.y() + rect.height() + distance;
        const bool overlapX =
            rect.x() < o.x() + o.width() + distance && o.x() < rect.x() + rect.width() + distance;
        if (overlapY) {
            // Our left edge against its right edge; the next line puts our right edge against its
            // left edge.
            tryX(o.x() + o.width());
            tryX(o.x() - rect.width());
        }
        if (overlapX) {
            // Our top against its bottom; the next line puts our bottom against its top.
            tryY(o.y() + o.height());
            tryY(o.y() - rect.height());
        }
    }
    return {x, y};
}

// Bounds that touch any screen, or a list with no screens, come back unchanged. Otherwise the rect
// is shrunk to the nearest screen and clamped inside it.
QRect boundsOnScreen(const QRect &bounds, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return bounds;
    for (const QRect &s : screens)
        if (s.intersects(bounds))
            return bounds;
    // The nearest screen by centre distance.
    const QRect *best = &screens.first();
    // -1 means no screen has been measured yet. The squared centre distance is computed in 64 bits
    // so the products of large coordinates cannot overflow int.
    qint64 bestDistance = -1;
    for (const QRect &s : screens) {
        const QPoint d = s.center() - bounds.center();
        const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (bestDistance < 0 || dist < bestDistance) {
            bestDistance = dist;
            best = &s;
        }
    }
    // The size is bounded first so the clamp ranges below never have max below min. Example: with
    // a screen at 0,0 of 1920×1080 and bounds at 3000,100 sized 200×170, x clamps to 1720 and y
    // stays 100.
    QRect r(bounds.topLeft(), bounds.size().boundedTo(best->size()));
    r.moveLeft(std::clamp(r.x(), best->x(), best->x() + best->width() - r.width()));
    r.moveTop(std::clamp(r.y(), best->y(), best->y() + best->height() - r.height()));
    return r;
}

} // namespace orva3::shell

namespace orva3::forms {
using shell::boundsOnScreen;
using shell::magnetPosition;
namespace {
// The design-time bounds.
constexpr QRect kDesignBounds{600, 400, 200, 170};

// A missing key becomes an empty string, which fails toInt and yields def. Surrounding spaces are
// trimmed before parsing.
int readInt(const IniDocument &doc, const char *key, int def)
{
    bool ok = false;
    const int v =
        doc.value(QStringLiteral("MICRO"), QString::fromLatin1(key)).value_or(QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

// availableGeometry leaves out the space reserved by panels and docks, so restored bounds avoid
// them.
QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens())
        rects << s->availableGeometry();
    return rects;
}
} // namespace

// Each pair is a button's object name and the command it runs. The static array keeps the returned
// span valid for the whole program.
std::span<const skins::ButtonCommand> TORVA3MicroForm::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"PrevBtn", "PrevClick"},   {"NextBtn", "NextClick"}, {"StopBtn", "StopClick"},
        {"PauseBtn", "PauseClick"}, {"PlayBtn", "PlayClick"}, {"NextVisBtn", "NextVis"},
        {"PrevVisBtn", "BackVis"},
    };
    return rows;
}

// The bitmap is always kMaxSize; the picture label scales it to whatever size the window has.
TORVA3MicroForm::TORVA3MicroForm(MicroPort port, const CommandTable &commands, const IniDocument &settings,
                                 QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint), m_port(std::move(port)),
      m_commands(commands), m_bitmap(kMaxSize, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("ORVA3MicroForm"));
    setWindowTitle(QStringLiteral("O.R.V.A. 3 PRO"));
    // The skin's colours, as the player's windows have them.
    setPalette(skins::skinPalette(skins::skinDataNear(nullptr), QApplication::palette()));
    setAutoFillBackground(true);
    // A close deletes the widget once closeEvent accepts, which is why closedWithBounds carries
    // the geometry as a value.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinSize);
    setMaximumSize(kMaxSize);
    m_bitmap.fill(Qt::black);

    Label1 = new QLabel(QStringLiteral("O.R.V.A. 3"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setCursor(Qt::SizeAllCursor);
    // Mouse events on the title go to eventFilter, which turns them into window dragging.
    Label1->installEventFilter(this);

    PaintBox1 = new QLabel(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setMinimumSize(1, 1);
    PaintBox1->setScaledContents(true);
    // The Ignored policy keeps the 320×240 pixmap's size hint from enlarging the window, and
    // scaled contents stretch it to the space the layout gives.
    PaintBox1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    PaintBox1->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Taken after setPalette, so the icon glyphs use the skin's button-text colour.
    const QColor glyphColour = palette().color(QPalette::ButtonText);
    const auto button = [this, glyphColour](const char *name, shell::TransportGlyph glyph,
                                            const QString &text, const QString &hint) {
        auto *b = new QToolButton(Panel1);
        b->setObjectName(QLatin1String(name));
        b->setText(text); // read out by screen readers; the picture is what shows
        b->setIcon(shell::transportIcon(glyph, glyphColour));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    using shell::TransportGlyph;
    PrevBtn =
        button("PrevBtn", TransportGlyph::Previous, QStringLiteral("|<"), QStringLiteral("Предыдущий файл"));
    NextBtn = button("NextBtn", TransportGlyph::Next, QStringLiteral(">|"), QStringLiteral("Следующий файл"));
    StopBtn = button("StopBtn", TransportGlyph::Stop, QStringLiteral("[]"),
                     QStringLiteral("Остановить воспроизведение"));
    PauseBtn = button("PauseBtn", TransportGlyph::Pause, QStringLiteral("||"), QStringLiteral("Пауза"));
    PlayBtn = button("PlayBtn", TransportGlyph::Play, QStringLiteral(">"),
                     QStringLiteral("Начать воспроизведение"));
    NextVisBtn = button("NextVisBtn", TransportGlyph::NextVisualisation, QStringLiteral("+"),
                        QStringLiteral("Следующая визуализация"));
    PrevVisBtn = button("PrevVisBtn", TransportGlyph::PreviousVisualisation, QStringLiteral("-"),
                        QStringLiteral("Предыдущая визуализация"));
    // Binds by object name, so this must follow the creation of buttons named as in
    // buttonCommands.
    skins::bindButtons(this, m_commands, buttonCommands());
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The bar shows percent of the track length, not milliseconds.
    TrackBar1->setRange(0, 100);
    TrackBar1->setCursor(Qt::PointingHandCursor);
    // The filter swallows press and move on the bar and turns a release into a seek.
    TrackBar1->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    for (QToolButton *b : {PrevBtn, NextBtn, StopBtn, PauseBtn, PlayBtn})
        buttons->addWidget(b);
    // The stretch pushes the two visualisation buttons to the right end.
    buttons->addStretch();
    buttons->addWidget(NextVisBtn);
    buttons->addWidget(PrevVisBtn);
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(buttons);
    panel->addWidget(TrackBar1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(Label1);
    // Stretch factor 1 gives all spare height to the picture.
    layout->addWidget(PaintBox1, 1);
    layout->addWidget(Panel1);
    auto *grip = new QSizeGrip(this);
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);

    // Saved bounds within the size limits, and on a screen.
    QRect bounds(readInt(settings, "Left", kDesignBounds.x()), readInt(settings, "TOP", kDesignBounds.y()),
                 readInt(settings, "Width", kDesignBounds.width()),
                 readInt(settings, "Height", kDesignBounds.height()));
    // The size is fitted before screen placement: a saved 500×100 becomes 320×150.
    bounds.setSize(bounds.size().expandedTo(kMinSize).boundedTo(kMaxSize));
    bounds = boundsOnScreen(bounds, screenRects());
    setGeometry(bounds);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TORVA3MicroForm::TimerTick);
    Timer1->start();
    ShowBitmap(); // black until the visualisation draws
    translateForm(this);
}

// Writes the same keys that readInt reads in the constructor, including the upper-case "TOP", as
// decimal text.
void TORVA3MicroForm::SaveBounds(IniDocument &settings) const
{
    const QString section = QStringLiteral("MICRO");
    settings.setValue(section, QStringLiteral("Left"), QString::number(x()));
    settings.setValue(section, QStringLiteral("TOP"), QString::number(y()));
    settings.setValue(section, QStringLiteral("Width"), QString::number(width()));
    settings.setValue(section, QStringLiteral("Height"), QString::number(height()));
}

void TORVA3MicroForm::ShowBitmap()
{
    // Converts the whole bitmap on every call; call it after drawing into Bitmap().
    PaintBox1->setPixmap(QPixmap::fromImage(m_bitmap));
}

void TORVA3MicroForm::TimerTick()
{
    // An unset length function or a zero length leaves the bar alone. The bar is also left alone
    // while the user holds the handle. Example: position 90000 of length 180000 gives 50.
    const uint32_t length = m_port.length ? m_port.length() : 0;
    if (length != 0 && !TrackBar1->isSliderDown())
        TrackBar1->setValue(int(std::lround(double(m_port.position()) * 100.0 / length)));
}

void TORVA3MicroForm::PositionRelease(int x)
{
    // max keeps the divisor at least 1 for a bar with no width yet.
    const int width = std::max(1, TrackBar1->width());
    const uint32_t length = m_port.length ? m_port.length() : 0;
    // A release dragged past either end counts as that end.
    const qint64 clamped = std::clamp(x, 0, width);
    // The product is taken in 64 bits so a length near UINT32_MAX times the width cannot overflow.
    // Example: width 200, release at 50, length 180000 gives 45000 ms; a release at 260 clamps to
    // 200 and gives the full length.
    m_commands.run(QString::fromLatin1(kSetPositionCommand),
                   {QString::number(qint64(length) * clamped / width)});
    // Updates the bar from the player straight away instead of waiting up to 100 ms for the timer.
    TimerTick();
}

bool TORVA3MicroForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse events are handled here; any other event (polish, paint, show) passes through
    // before it could be taken for a mouse event.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    // The type check above is what allows treating the event as a QMouseEvent.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                // Offset from the window's top-left to the cursor in global coordinates; each move
                // subtracts it so the grabbed point stays under the cursor.
                m_press = mouse->globalPosition().toPoint() - pos();
                m_dragging = true;
            }
            return true;
        case QEvent::MouseMove:
            if (m_dragging) {
                QRect target(mouse->globalPosition().toPoint() - m_press, size());
                QList<QRect> others;
                // Snap targets are the other visible top-level windows except menus, with
                // frameGeometry including their frames.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w != this && w->isVisible() && !w->inherits("QMenu"))
                        others << w->frameGeometry();
                // The work area comes from the screen under the target's centre; with no screen
                // there, an empty rect is used.
                QScreen *screen = QGuiApplication::screenAt(target.center());
                const QRect work = screen ? screen->availableGeometry() : QRect();
                move(magnetPosition(target, work, others));
            }
            return true;
        case QEvent::MouseButtonRelease:
            // Any button's release ends the drag.
            m_dragging = false;
            return true;
        default:
            return false;
        }
    }
    if (watched == PaintBox1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (m_port.visClick)
                m_port.visClick(mouse->position().toPoint());
            // Returning false lets the picture label still receive the press after the port sees
            // it.
            return false;
        case QEvent::MouseButtonRelease:
            // Each release on the picture shows or hides the button panel.
            Panel1->setVisible(!Panel1->isVisible());
            return false;
        case QEvent::MouseButtonDblClick:
            m_commands.run(QString::fromLatin1(kFullScreenCommand));
            return true;
        default:
            return false;
        }
    }
    // The release x is in the bar's own coordinates, which is what PositionRelease expects.
    if (watched == TrackBar1 && event->type() == QEvent::MouseButtonRelease) {
        PositionRelease(mouse->position().toPoint().x());
        return true;
    }
    if (watched == TrackBar1 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove))
        return true; // the bar follows the player, not the mouse
    return false;
}

void TORVA3MicroForm::closeEvent(QCloseEvent *event)
{
    // Runs before the timer stops and the bounds are emitted.
    if (m_port.closing)
        m_port.closing();
    Timer1->stop();
    Q_EMIT closedWithBounds(geometry());
    event->accept();
}

} // namespace orva3::forms
