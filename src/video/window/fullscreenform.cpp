/*
 * Runs the full-screen video window: the constructor builds the black frameless window with its
 * top band, framed video panel, playlist and bottom transport bar, then lays them out, shows the
 * bars and starts the timers. layoutParts places every part from the window size and the two shown
 * flags. ShowControls, HideControls, the 2-second auto-hide tick and mouseMovedTo switch the bars
 * by comparing cursor samples kept in m_lastPoint. The 100 ms tick pulls position and length
 * through the hooks, and a release on the position bar seeks through them. An inhibit cookie from
 * the session bus, or failing that a one-pixel cursor nudge each second, keeps the screen awake,
 * and only closeFromVideo lets the window close.
 */
#include "video/window/fullscreenform.h"

#include "base/language.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace orva3::forms {

namespace {
constexpr int kBottomHeight = 46;
constexpr int kTopHeight = 60;
constexpr int kPlaylistWidth = 184;
constexpr int kMoveThreshold = 3;

// Drops the milliseconds below a second: 3723500 ms gives 3723 s, shown as 01:02:03. Hours are not
// wrapped, so 100 hours or more take three digits.
QString hms(uint32_t ms)
{
    const uint32_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The service name also serves as the interface name in the Inhibit and UnInhibit calls below.
const QString kServiceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kServicePath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

TForm1::TForm1(Hooks hooks, const QStringList &entries, int current, bool playlistShown, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_hooks(std::move(hooks)), m_playlistShown(playlistShown)
{
    setObjectName(QStringLiteral("Form1"));
    // Closing does not free the window; its owner deletes it, and the destructor then drops the
    // inhibit.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("TopPanel"));
    auto *picture = new QLabel(m_top);
    picture->setObjectName(QStringLiteral("TopImage"));
    picture->setText(QStringLiteral("O.R.V.A. 3"));
    picture->setStyleSheet(QStringLiteral("color: #8090a0; font-size: 24px; font-weight: bold;"));
    picture->move(16, 14);
    picture->adjustSize();

    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("VideoFrame"));
    m_frame->setStyleSheet(QStringLiteral("#VideoFrame { border: 1px solid #404850; }"));
    m_video = new QWidget(this);
    m_video->setObjectName(QStringLiteral("VideoPanel"));
    m_video->setMouseTracking(true);
    m_video->installEventFilter(this);
    m_video->setAutoFillBackground(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("PlayList"));
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: black; color: white; border: none; }"));
    m_list->setFocusPolicy(Qt::NoFocus);
    // The row passed is the item's index, which follows the order of the entries given to
    // setEntries.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (m_hooks.playEntry)
            m_hooks.playEntry(m_list->row(item));
    });

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("BottomPanel"));
    m_bottom->setAutoFillBackground(true);
    QPalette bar = m_bottom->palette();
    bar.setColor(QPalette::Window, QColor(24, 28, 32));
    m_bottom->setPalette(bar);
    addButton("PlayBtn", QStringLiteral("▶"), QStringLiteral("Старт"));
    addButton("PauseBtn", QStringLiteral("❚❚"), QStringLiteral("Пауза"));
    addButton("StopBtn", QStringLiteral("■"), QStringLiteral("Стоп"));
    addButton("PrevBtn", QStringLiteral("◀◀"), QStringLiteral("Назад"));
    addButton("NextBtn", QStringLiteral("▶▶"), QStringLiteral("Вперёд"));
    addButton("ScreenshotBtn", QStringLiteral("◉"), QStringLiteral("Скриншот"));
    addButton("NormalBtn", QStringLiteral("▣"), QStringLiteral("Нормальный"));
    // Without a command table the bar's buttons stay unbound. The playlist toggle is made after
    // this binding and is handled by its own slot instead.
    if (m_hooks.commands)
        skins::bindButtons(this, *m_hooks.commands, buttonCommands());
    m_plsToggle = addButton("PlsBtn", QStringLiteral("☰"), QStringLiteral("Плэйлист"));
    connect(m_plsToggle, &QAbstractButton::clicked, this, [this] {
        // Reports the new flag so the owner can keep it, then lays out again so the playlist
        // appears or goes at once.
        m_playlistShown = !m_playlistShown;
        if (m_hooks.playlistShownChanged)
            m_hooks.playlistShownChanged(m_playlistShown);
        layoutParts();
    });

    m_position = new QSlider(Qt::Horizontal, m_bottom);
    m_position->setObjectName(QStringLiteral("PositionBar"));
    m_position->setRange(0, 100);
    m_position->setFocusPolicy(Qt::NoFocus);
    // Presses and releases on the bar are watched so that a drag is not overwritten by the timer
    // and a release seeks.
    m_position->installEventFilter(this);
    m_elapsed = new QLabel(QStringLiteral("00:00:00"), m_bottom);
    m_elapsed->setObjectName(QStringLiteral("ElapsedLabel"));
    m_elapsed->setToolTip(QStringLiteral("Прошло времени"));
    m_length = new QLabel(QStringLiteral("00:00:00"), m_bottom);
    m_length->setObjectName(QStringLiteral("LengthLabel"));
    m_length->setToolTip(QStringLiteral("Длительность клипа"));
    for (QLabel *l : {m_elapsed, m_length})
        l->setStyleSheet(QStringLiteral("color: white;"));

    m_fast = new QTimer(this);
    m_fast->setInterval(100);
    connect(m_fast, &QTimer::timeout, this, &TForm1::fastTick);
    m_autoHide = new QTimer(this);
    m_autoHide->setInterval(2000);
    connect(m_autoHide, &QTimer::timeout, this, &TForm1::autoHideTick);
    m_nudge = new QTimer(this);
    m_nudge->setInterval(1000);
    connect(m_nudge, &QTimer::timeout, this, &TForm1::nudgeTick);

    // Without a primary screen the window takes 1024 by 768 at the origin.
    const QScreen *screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    setEntries(entries, current);
    translateForm(this);
    // Does the first layout and starts the auto-hide countdown.
    ShowControls();
    m_fast->start();
    m_nudge->start();
    inhibitScreenSaver(true);
}

TForm1::~TForm1()
{
    inhibitScreenSaver(false);
}

std::span<const skins::ButtonCommand> TForm1::buttonCommands()
{
    // Static, so the returned span stays valid for the program's life.
    static const skins::ButtonCommand rows[] = {
        {"PlayBtn", "PlayClick"},     {"PauseBtn", "PauseClick"}, {"StopBtn", "StopClick"},
        {"PrevBtn", "PrevClick"},     {"NextBtn", "NextClick"},   {"ScreenshotBtn", "N25Click"},
        {"NormalBtn", kLeaveCommand},
    };
    return rows;
}

void TForm1::leave()
{
    // Without a command table, leaving does nothing.
    if (m_hooks.commands)
        m_hooks.commands->run(QString::fromLatin1(kLeaveCommand));
}

QAbstractButton *TForm1::addButton(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, m_bottom);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(36, 28);
    return b;
}

void TForm1::setEntries(const QStringList &entries, int current)
{
    m_list->clear();
    m_list->addItems(entries);
    selectEntry(current);
}

void TForm1::selectEntry(int row)
{
    // Rows outside the list, such as -1, leave the selection as it was.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
}

void TForm1::layoutParts()
{
    // With controls and playlist shown on 1920 by 1080, the top band is 1920x60, the bottom bar is
    // 1920x46 at y 1034, and the playlist is 184 wide at x 1736 from y 60 to 1034. The video is
    // then 1736x1034 from the origin. With the controls hidden, all three are zero-sized and
    // hidden, and the video fills the window.
    const int w = width(), h = height();
    const int bottom = m_controls ? kBottomHeight : 0;
    const int top = m_controls ? kTopHeight : 0;
    const int pls = m_controls && m_playlistShown ? kPlaylistWidth : 0;
    m_top->setGeometry(0, 0, w, top);
    m_bottom->setGeometry(0, h - bottom, w, bottom);
    m_list->setGeometry(w - pls, top, pls, h - top - bottom);
    m_top->setVisible(top > 0);
    m_bottom->setVisible(bottom > 0);
    m_list->setVisible(pls > 0);
    // The video takes the window less the playlist and the bottom bar; the top band lies over it.
    m_video->setGeometry(0, 0, w - pls, h - bottom);
    // One pixel larger on each side, so the border is drawn just around the video; it shows only
    // with the controls.
    m_frame->setGeometry(m_video->geometry().adjusted(-1, -1, 1, 1));
    m_frame->setVisible(m_controls);
    // Raising in this order puts the video over its frame, and the bars and playlist over the
    // video.
    m_video->raise();
    m_top->raise();
    m_list->raise();
    m_bottom->raise();

    // The bar's parts: buttons from the left, the toggle 10 pixels from the right, the position
    // bar up to 10 pixels before it, the times under the bar.
    int x = 6;
    // Every button is 36 pixels wide with 4 between. The seven before the toggle end at x 286, so
    // the bar starts at 294.
    const QList<QAbstractButton *> buttons = m_bottom->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b == m_plsToggle)
            continue;
        b->move(x, 9);
        x += b->width() + 4;
    }
    m_plsToggle->move(w - 10 - m_plsToggle->width(), 9);
    const int barLeft = x + 8;
    const int barRight = m_plsToggle->x() - 10;
    // On a 1920-wide window the toggle sits at 1874 and the bar ends at 1864, making it 1570
    // pixels wide. A narrow window still gets a 10-pixel bar.
    m_position->setGeometry(barLeft, 4, std::max(10, barRight - barLeft), 20);
    m_elapsed->setGeometry(barLeft, 26, 80, 16);
    // The length label ends at the bar's right end but never starts left of the bar.
    m_length->setGeometry(std::max(barLeft, barRight - 80), 26, 80, 16);
    m_length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TForm1::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void TForm1::ShowControls()
{
    m_controls = true;
    layoutParts();
    m_autoHide->start();
    // With the sample forgotten, the first auto-hide tick only records the cursor. The bars
    // therefore stay for at least two ticks, about four seconds.
    m_hasLastPoint = false;
}

void TForm1::HideControls()
{
    m_controls = false;
    m_autoHide->stop();
    layoutParts();
}

void TForm1::autoHideTick()
{
    const QPoint now = QCursor::pos();
    if (!m_hasLastPoint) {
        m_lastPoint = now;
        m_hasLastPoint = true;
        return;
    }
    // Hides only when the cursor moved less than 3 pixels on both axes since the previous tick.
    // m_lastPoint is updated only here and in the nudge.
    if (std::abs(now.x() - m_lastPoint.x()) < kMoveThreshold &&
        std::abs(now.y() - m_lastPoint.y()) < kMoveThreshold)
        HideControls();
    m_lastPoint = now;
}

void TForm1::mouseMovedTo(const QPoint &global)
{
    // Moves of less than the threshold from the last sample are ignored, so jitter and the nudge's
    // one-pixel steps do not bring the bars back. Without a sample, any move counts.
    if (m_hasLastPoint && std::abs(global.x() - m_lastPoint.x()) < kMoveThreshold &&
        std::abs(global.y() - m_lastPoint.y()) < kMoveThreshold)
        return;
    if (!m_controls)
        ShowControls();
}

void TForm1::fastTick()
{
    // Bars marked shown with a stopped auto-hide timer are shown again, which restarts the
    // countdown.
    if (m_controls && !m_autoHide->isActive())
        ShowControls();
    const uint32_t length = m_hooks.length ? m_hooks.length() : 0;
    const uint32_t position = m_hooks.position ? m_hooks.position() : 0;
    if (!m_positionDrag)
        m_position->setValue(length > 0 ? int(std::lround(double(position) * 100.0 / length)) : 0);
    m_elapsed->setText(hms(position));
    m_length->setText(hms(length));
}

void TForm1::nudgeTick()
{
    // The desktop's service holds the screen saver off; without one, a pixel's move does.
    if (m_inhibitCookie != 0 || !isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // Alternates one pixel right and one pixel left, so the cursor is back where it was every two
    // ticks.
    QCursor::setPos(QCursor::pos() + QPoint(m_nudgeSign, 0));
    m_nudgeSign = -m_nudgeSign;
    // On a move right the sign has just become -1, so m_lastPoint also moves +1 and follows the
    // cursor exactly.
    m_lastPoint += QPoint(m_nudgeSign == 1 ? -1 : 1, 0); // our own move is no user's move
}

void TForm1::inhibitScreenSaver(bool on)
{
    // Without a session bus nothing happens and the cookie stays 0, which leaves the work to the
    // nudge.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (on && m_inhibitCookie == 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kServicePath, kServiceName,
                                                           QStringLiteral("Inhibit"));
        call << QStringLiteral("orva3") << QStringLiteral("Video plays full screen");
        // Blocks for up to 1000 ms. An error reply or an empty one leaves the cookie at 0.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            m_inhibitCookie = reply.arguments().first().toUInt();
    } else if (!on && m_inhibitCookie != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kServicePath, kServiceName,
                                                           QStringLiteral("UnInhibit"));
        call << m_inhibitCookie;
        // Sent without waiting, and the cookie is cleared whatever the reply, so a later call with
        // on true inhibits again.
        bus.call(call, QDBus::NoBlock);
        m_inhibitCookie = 0;
    }
}

void TForm1::closeFromVideo()
{
    // m_closing lets closeEvent accept the close that follows.
    m_closing = true;
    // Its readings come from a main window that may go before this window is freed.
    m_fast->stop();
    m_autoHide->stop();
    m_nudge->stop();
    inhibitScreenSaver(false);
    close();
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Only leaving full screen closes this window; a window manager's close leaves full screen.
    if (!m_closing) {
        e->ignore();
        // Deferred to the event loop, so the leave command runs after this close event has been
        // refused and handled.
        QTimer::singleShot(0, this, [this] { leave(); });
        return;
    }
    e->accept();
}

void TForm1::keyPressEvent(QKeyEvent *e)
{
    // Keys the hook takes stop here; all others go to the base handler.
    if (m_hooks.key && m_hooks.key(e->key(), e->modifiers()))
        return;
    QWidget::keyPressEvent(e);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_video) {
        if (event->type() == QEvent::MouseMove)
            mouseMovedTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::MouseButtonDblClick)
            leave();
    } else if (watched == m_position) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_positionDrag = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_positionDrag = false;
            // Seeks in proportion to the release point: length 120000 ms on a 600-pixel bar with x
            // 150 gives 30000 ms. The 64-bit product avoids overflow, and the clamp keeps releases
            // outside the bar between 0 and the length.
            const int x = int(static_cast<QMouseEvent *>(event)->position().x());
            const uint32_t length = m_hooks.length ? m_hooks.length() : 0;
            // A clip without a length is not sought.
            if (length > 0 && m_position->width() > 0 && m_hooks.seek)
                m_hooks.seek(
                    uint32_t(std::clamp<int64_t>(int64_t(length) * x / m_position->width(), 0, length)));
        }
    }
    // Returns the base result, so the slider and the video panel still receive every event.
    return QWidget::eventFilter(watched, event);
}

} // namespace orva3::forms
