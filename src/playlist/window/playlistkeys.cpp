// The playlist window's keyboard: the letter table (with Ctrl, Alt or Shift), which the whole
// window and the main window use, and the menu shortcuts that are not letters, which act while
// the list has the focus.
#include "playlist/window/playlistform.h"

#include <QKeyEvent>

namespace orva3::forms {

namespace {
// The name of a command of the window's table.
using Command = const char *;

// The command a key runs, or nullptr. Ctrl and Alt are tested in the order of each letter's
// row; a letter with no modifier does nothing (it is the list's own search).
Command commandFor(int key, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_A:
        return ctrl ? "N1Click" : nullptr;
    case Qt::Key_B:
        return ctrl ? "N65Click" : alt ? "c1Click" : nullptr;
    case Qt::Key_C:
        return ctrl || alt ? "N7Click" : nullptr;
    case Qt::Key_D:
        return ctrl ? "N8Click" : nullptr;
    case Qt::Key_E:
        return ctrl ? "N64Click" : shift ? "N10Click" : alt ? "toggleEqualizerRequested" : nullptr;
    case Qt::Key_F:
        return ctrl && !shift   ? "N2Click"
               : shift && !ctrl ? "N43Click"
               : ctrl && shift  ? "FindThis"
                                : nullptr;
    case Qt::Key_I:
        return ctrl ? "Inet1Click" : alt ? "N24Click" : nullptr;
    case Qt::Key_K:
        return alt ? "N32Click" : nullptr;
    case Qt::Key_M:
        return alt ? "toggleMediaLibraryRequested" : nullptr;
    case Qt::Key_N:
        return ctrl ? "N29Click" : nullptr;
    case Qt::Key_O:
        return shift ? "N12Click" : ctrl ? "N3Click" : nullptr;
    case Qt::Key_P:
        return ctrl ? "N3Click" : alt ? "togglePlaylistRequested" : nullptr;
    case Qt::Key_R:
        return shift ? "N60Click" : alt ? "N33Click" : nullptr;
    case Qt::Key_S:
        return ctrl ? "N31Click" : nullptr;
    case Qt::Key_T:
        return ctrl ? "N45Click" : nullptr;
    case Qt::Key_U:
        return ctrl ? "N26Click" : alt ? "openUrlRequested" : nullptr;
    default:
        return nullptr;
    }
}

// The menu shortcuts that are not letters; they act while the list has the focus.
Command shortcutFor(int key, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool plain = !(ctrl || alt || shift);
    switch (key) {
    case Qt::Key_Delete:
        return plain ? "N6Click" : nullptr;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? "PlayListDblClick" : nullptr;
    case Qt::Key_F1:
        return plain ? "N111Click" : ctrl && !alt && !shift ? "N102Click" : nullptr;
    case Qt::Key_F2:
        return plain ? "N110Click" : ctrl && !alt && !shift ? "N101Click" : nullptr;
    case Qt::Key_F4:
        return plain ? "N13Click" : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

int TPLSForm::letterKey(const QKeyEvent &event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || key > 0xffff || !QChar(char16_t(key)).isLetter())
        return key;
    // A letter of another alphabet (a Cyrillic layout): the Latin letter on the same key, by its
    // position on the keyboard (XKB key codes, the same under X11 and Wayland).
    static const struct {
        quint32 code;
        int key;
    } positions[] = {{24, Qt::Key_Q}, {25, Qt::Key_W}, {26, Qt::Key_E}, {27, Qt::Key_R}, {28, Qt::Key_T},
                     {29, Qt::Key_Y}, {30, Qt::Key_U}, {31, Qt::Key_I}, {32, Qt::Key_O}, {33, Qt::Key_P},
                     {38, Qt::Key_A}, {39, Qt::Key_S}, {40, Qt::Key_D}, {41, Qt::Key_F}, {42, Qt::Key_G},
                     {43, Qt::Key_H}, {44, Qt::Key_J}, {45, Qt::Key_K}, {46, Qt::Key_L}, {52, Qt::Key_Z},
                     {53, Qt::Key_X}, {54, Qt::Key_C}, {55, Qt::Key_V}, {56, Qt::Key_B}, {57, Qt::Key_N},
                     {58, Qt::Key_M}};
    for (const auto &p : positions)
        if (p.code == event.nativeScanCode())
            return p.key;
    return key;
}

bool TPLSForm::wouldHandleKey(int key, Qt::KeyboardModifiers mods) const
{
    return commandFor(key, mods) || shortcutFor(key, mods);
}

bool TPLSForm::handleKey(int key, Qt::KeyboardModifiers mods)
{
    const Command command = commandFor(key, mods);
    if (!command)
        return false;
    m_commands.run(QString::fromLatin1(command));
    return true;
}

bool TPLSForm::handleListKey(int key, Qt::KeyboardModifiers mods)
{
    if (const Command command = shortcutFor(key, mods)) {
        m_commands.run(QString::fromLatin1(command));
        return true;
    }
    return handleKey(key, mods);
}

} // namespace orva3::forms
