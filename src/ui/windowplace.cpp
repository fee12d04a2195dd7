#include "windowplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace orva3::ui {
namespace {
constexpr int kBelowAllowance = 10;
constexpr int kGrip = 24;                 // what must stay on the area to take the window back
constexpr int kCorrectionWindowMs = 2000; // after the show, how long a misplaced frame is corrected
const char *const kFollowerName = "orva3WindowPlace";

// Follows a window's frame from the moment it is placed (a child of the window).
class WindowPlace : public QObject {
public:
    WindowPlace(QWidget *window, QPoint place);
    QPoint place() const { return m_place; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPoint m_place;
    bool m_correcting = true; // until the frame is known to be where it was put
};
} // namespace

QRect broughtOnScreen(const QRect &window, const QRect &area)
{
    QRect r = window;
    if (area.isEmpty())
        return r;
    if (r.top() > area.bottom() + 1 + kBelowAllowance)
        r.moveBottom(area.bottom());
    if (r.left() > area.right())
        r.moveRight(area.right());
    if (r.top() < area.top())
        r.moveTop(area.top());
    if (r.top() > area.bottom() - kGrip)
        r.moveTop(std::max(area.top(), area.bottom() - kGrip));
    if (r.right() < area.left() + kGrip)
        r.moveLeft(area.left());
    if (r.left() > area.right() - kGrip)
        r.moveRight(area.right());
    return r;
}

QRect desktopArea()
{
    QRect area;
    for (const QScreen *screen : QGuiApplication::screens())
        area |= screen->availableGeometry();
    return area;
}

WindowPlace::WindowPlace(QWidget *window, QPoint place) : QObject(window), m_window(window), m_place(place)
{
    setObjectName(QLatin1String(kFollowerName));
    window->move(m_place);
    window->installEventFilter(this);
}

bool WindowPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && m_correcting)
        QTimer::singleShot(kCorrectionWindowMs, this, [this] { m_correcting = false; });
    if (!m_window->isVisible())
        return false;
    const QRect frame = m_window->frameGeometry();
    if (m_correcting) {
        // The frame is known once it differs from the client area (it may become known without
        // a move); a window without a frame is placed as asked.
        if (frame != m_window->geometry()) {
            m_correcting = false;
            if (frame.topLeft() != m_place)
                QTimer::singleShot(0, m_window,
                                   [window = m_window, place = m_place] { window->move(place); });
        }
        return false;
    }
    if (type == QEvent::Move || type == QEvent::Resize)
        m_place = frame.topLeft();
    return false;
}

void placeWindow(QWidget *window, QPoint framePlace)
{
    delete window->findChild<QObject *>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly);
    new WindowPlace(
        window, broughtOnScreen(QRect(framePlace, window->frameGeometry().size()), desktopArea()).topLeft());
}

QPoint framePlace(const QWidget *window)
{
    if (const QObject *follower =
            window->findChild<QObject *>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly))
        return static_cast<const WindowPlace *>(follower)->place();
    return window->pos();
}

} // namespace orva3::ui
