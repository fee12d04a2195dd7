// The playlist window's key tables: the letters (with Ctrl, Alt or Shift), which the whole window
// and the main window use, and the menu shortcuts that are not letters, which act while the list
// has the focus. The menus show their keys from these rows.
#include "playlist/window/playlistform.h"

#include <QKeyEvent>

namespace orva3::forms {

namespace {
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAny = kCtrl | kAlt | kShift;

// The letters: each needs Ctrl, Alt or Shift (a bare letter is the list's own search), tried in
// each letter's order.
const skins::KeyRow kLetterKeys[] = {
    {Qt::Key_A, kCtrl, kNone, "N1Click", "N1"},
    {Qt::Key_B, kCtrl, kNone, "N65Click", "N65"},
    {Qt::Key_B, kAlt, kNone, "c1Click", "c1"},
    {Qt::Key_C, kCtrl, kNone, "N7Click", "N7 N49"},
    {Qt::Key_C, kAlt, kNone, "N7Click", "N34"},
    {Qt::Key_D, kCtrl, kNone, "N8Click", "N8 N48"},
    {Qt::Key_E, kCtrl, kNone, "N64Click", "N64"},
    {Qt::Key_E, kShift, kNone, "N10Click", "N10"},
    {Qt::Key_E, kAlt, kNone, "toggleEqualizerRequested"},
    {Qt::Key_F, kCtrl, kShift, "N2Click", "N2"},
    {Qt::Key_F, kShift, kCtrl, "N43Click", "N43"},
    {Qt::Key_F, kCtrl | kShift, kNone, "FindThis", "FindThis"},
    {Qt::Key_I, kCtrl, kNone, "Inet1Click", "Inet1"},
    {Qt::Key_I, kAlt, kNone, "N24Click", "N24"},
    {Qt::Key_K, kAlt, kNone, "N32Click", "N32"},
    {Qt::Key_M, kAlt, kNone, "toggleMediaLibraryRequested"},
    {Qt::Key_N, kCtrl, kNone, "N29Click", "N29"},
    {Qt::Key_O, kShift, kNone, "N12Click", "N12"},
    {Qt::Key_O, kCtrl, kNone, "N3Click", "N30"},
    {Qt::Key_P, kCtrl, kNone, "N3Click", "N3"},
    {Qt::Key_P, kAlt, kNone, "togglePlaylistRequested"},
    {Qt::Key_R, kShift, kNone, "N60Click", "N60"},
    {Qt::Key_R, kAlt, kNone, "N33Click", "N33"},
    {Qt::Key_S, kCtrl, kNone, "N31Click", "N31"},
    {Qt::Key_T, kCtrl, kNone, "N45Click", "N45"},
    {Qt::Key_U, kCtrl, kNone, "N26Click", "N26"},
    {Qt::Key_U, kAlt, kNone, "openUrlRequested"},
};

// The menu shortcuts that are not letters; they act while the list has the focus.
const skins::KeyRow kListKeys[] = {
    {Qt::Key_Delete, kNone, kAny, "N6Click", "N6 N47"},
    {Qt::Key_Return, kNone, kAny, "PlayListDblClick", "N35"},
    {Qt::Key_Enter, kNone, kAny, "PlayListDblClick"},
    {Qt::Key_F1, kNone, kAny, "N111Click", "N111"},
    {Qt::Key_F1, kCtrl, kAlt | kShift, "N102Click", "N102"},
    {Qt::Key_F2, kNone, kAny, "N110Click", "N110"},
    {Qt::Key_F2, kCtrl, kAlt | kShift, "N101Click", "N101"},
    {Qt::Key_F4, kNone, kAny, "N13Click", "N13 N40"},
};
} // namespace

std::span<const skins::KeyRow> TPLSForm::letterKeys()
{
    return kLetterKeys;
}

std::span<const skins::KeyRow> TPLSForm::listKeys()
{
    return kListKeys;
}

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
    return skins::findKeyRow(kLetterKeys, key, mods) || skins::findKeyRow(kListKeys, key, mods);
}

bool TPLSForm::handleKey(int key, Qt::KeyboardModifiers mods)
{
    const skins::KeyRow *row = skins::findKeyRow(kLetterKeys, key, mods);
    if (!row)
        return false;
    m_commands.run(QString::fromLatin1(row->command));
    return true;
}

bool TPLSForm::handleListKey(int key, Qt::KeyboardModifiers mods)
{
    if (const skins::KeyRow *row = skins::findKeyRow(kListKeys, key, mods)) {
        m_commands.run(QString::fromLatin1(row->command));
        return true;
    }
    return handleKey(key, mods);
}

} // namespace orva3::forms
