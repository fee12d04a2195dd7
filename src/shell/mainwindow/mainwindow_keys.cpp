// The main window's key table; what it does not take goes to the playlist window.
#include "mainwindow.h"

#include "player/player.h"
#include "playlist/window/playlistform.h"
#include "shell/mainwindow/timedisplay.h"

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
} // namespace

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
