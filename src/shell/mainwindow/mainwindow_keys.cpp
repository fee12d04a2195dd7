// The main window's keys reach its key table (mainwindow_commandtable.cpp) before a focused control.
#include "mainwindow.h"

#include "player/player.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/timedisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace orva3::shell {
namespace {
// The window's key table comes before a control of the window that has the focus (a skin
// script may give a button the focus, a click gives it to a track bar): otherwise Space would
// press the button and the arrows would move the slider instead of seeking. Fields that take
// text keep their keys.
class ControlKeys : public QObject {
public:
    ControlKeys(MainWindow &owner, QWidget *form) : QObject(&owner), m_owner(owner), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_form)
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // The window itself gets its keys through the main window's own filter.
        if (w == m_form || w->window() != m_form || w->testAttribute(Qt::WA_InputMethodEnabled))
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        if (!m_owner.handleKey(k->key(), k->modifiers()))
            return false;
        k->accept();
        return true;
    }

private:
    MainWindow &m_owner;
    QPointer<QWidget> m_form;
};
} // namespace

void MainWindow::interceptControlKeys()
{
    // On the application, because the keys go to whichever widget has the focus and skin
    // scripts may create controls at any time.
    qApp->installEventFilter(new ControlKeys(*this, m_form));
}

} // namespace orva3::shell
