// The main window's key table; what it does not take goes to the playlist window.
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
// The C key also carries the Cyrillic letter ES on Russian layouts.
bool isCKey(int key)
{
    return key == Qt::Key_C || key == 0x0421 || key == 0x0441;
}

void notBuiltYet(const char *window)
{
    qInfo("orva3: the %s arrives with its own part of the program", window);
}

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

bool MainWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Escape:
        NormalScreen();
        return true;
    case Qt::Key_Space:
        PlayPauseToggle();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool forward = key == Qt::Key_Right;
        if (ctrl) {
            forward ? NextClick() : PrevClick();
        } else {
            m_player->SetPosition(StepPosition(m_player->Position(), m_player->GetLength(), forward));
            RefreshTimeDisplay();
        }
        return true;
    }
    case Qt::Key_F4:
        ShowFileInfo();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alt) {
            FullScreen();
            return true;
        }
        break;
    default:
        break;
    }
    if (ctrl && isCKey(key)) {
        Screenshot();
        return true;
    }
    if (ctrl && !alt) {
        switch (key) {
        case Qt::Key_O:
            notBuiltYet("options dialog");
            return true;
        case Qt::Key_P:
            notBuiltYet("plugins window");
            return true;
        case Qt::Key_S:
            ShowSkinChooser();
            return true;
        default:
            break;
        }
    }
    if (alt && !ctrl) {
        switch (key) {
        case Qt::Key_C:
            notBuiltYet("disc burner");
            return true;
        case Qt::Key_K:
            notBuiltYet("converter");
            return true;
        case Qt::Key_L:
            notBuiltYet("playlist editor");
            return true;
        case Qt::Key_Z:
            notBuiltYet("video utilities window");
            return true;
        case Qt::Key_U:
            OpenUrl();
            return true;
        default:
            break;
        }
    }
    return m_plsForm->handleKey(key, modifiers);
}

} // namespace orva3::shell
