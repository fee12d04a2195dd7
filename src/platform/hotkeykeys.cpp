/*
 * Maps hotkey values to the text the user reads and types, and to X keysyms, all through one
 * 256-entry table indexed by virtual-key code. hotkeyToText and textToHotkey use the same table
 * and the same modifier list, so a name added to the table is both printed and parsed. A code
 * without a name has a null name and keysym 0.
 */
#include "hotkeykeys.h"

#include <array>

namespace orva3::platform {
namespace {

struct KeyInfo {
    const char *name = nullptr;
    uint32_t keysym = 0;
};

// Virtual keys with a name, by code; the others stay empty.
const std::array<KeyInfo, 256> &keyTable()
{
    // Built once, by the lambda, on first use; a function-local static is initialised only once
    // even when several threads call in together.
    static const std::array<KeyInfo, 256> table = [] {
        std::array<KeyInfo, 256> t{};
        const auto set = [&t](int vk, const char *name, uint32_t keysym) { t[size_t(vk)] = {name, keysym}; };
        set(8, "BkSp", 0xff08);
        set(9, "Tab", 0xff09);
        set(13, "Enter", 0xff0d);
        set(19, "Pause", 0xff13);
        set(20, "Caps Lock", 0xffe5);
        set(27, "Esc", 0xff1b);
        set(32, "Space", 0x20);
        set(33, "PgUp", 0xff55);
        set(34, "PgDn", 0xff56);
        set(35, "End", 0xff57);
        set(36, "Home", 0xff50);
        set(37, "Left", 0xff51);
        set(38, "Up", 0xff52);
        set(39, "Right", 0xff53);
        set(40, "Down", 0xff54);
        set(44, "Print Screen", 0xff61);
        set(45, "Ins", 0xff63);
        set(46, "Del", 0xffff);
        static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 10; ++i)
            set(48 + i, digits[i], uint32_t(0x30 + i));
        static const char *const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // Letter i goes to code 65 + i with keysym 0x61 + i, so "C" lands at 67 with keysym 0x63.
        for (int i = 0; i < 26; ++i)
            set(65 + i, letters[i], uint32_t(0x61 + i));
        set(91, "Left Win", 0xffeb);
        set(92, "Right Win", 0xffec);
        set(93, "Menu", 0xff67);
        static const char *const pad[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                          "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
        for (int i = 0; i < 10; ++i)
            set(96 + i, pad[i], uint32_t(0xffb0 + i));
        set(106, "Num *", 0xffaa);
        set(107, "Num +", 0xffab);
        set(109, "Num -", 0xffad);
        set(110, "Num Del", 0xffae);
        set(111, "Num /", 0xffaf);
        static const char *const fkeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                            "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                            "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
        for (int i = 0; i < 24; ++i)
            set(112 + i, fkeys[i], uint32_t(0xffbe + i));
        set(144, "Num Lock", 0xff7f);
        set(145, "Scroll Lock", 0xff14);
        // Media keys (not offered in the dialog's list, but a stored value may use them).
        set(173, "Volume Mute", 0x1008ff12);
        set(174, "Volume Down", 0x1008ff11);
        set(175, "Volume Up", 0x1008ff13);
        set(176, "Media Next", 0x1008ff17);
        set(177, "Media Previous", 0x1008ff16);
        set(178, "Media Stop", 0x1008ff15);
        set(179, "Media Play", 0x1008ff14);
        set(186, ";", 0x3b);
        set(187, "=", 0x3d);
        set(188, ",", 0x2c);
        set(189, "-", 0x2d);
        set(190, ".", 0x2e);
        set(191, "/", 0x2f);
        set(192, "`", 0x60);
        set(219, "[", 0x5b);
        set(220, "\\", 0x5c);
        set(221, "]", 0x5d);
        set(222, "'", 0x27);
        return t;
    }();
    return table;
}

struct Modifier {
    uint32_t flag;
    const char *prefix;
};
// This order fixes the order of prefixes in hotkeyToText, whatever order the user typed them in.
constexpr Modifier kModifiers[] = {
    {kHotkeyShift, "Shift+"}, {kHotkeyCtrl, "Ctrl+"}, {kHotkeyAlt, "Alt+"}, {kHotkeyWin, "Win+"}};

} // namespace

QString virtualKeyName(uint8_t vk)
{
    // vk is a uint8_t, so the index cannot go past the 256 entries.
    const char *name = keyTable()[vk].name;
    return name ? QString::fromLatin1(name) : QString();
}

uint32_t virtualKeyToKeysym(uint8_t vk)
{
    return keyTable()[vk].keysym;
}

QString hotkeyToText(uint32_t value)
{
    // Only the low 8 bits pick the key. Example: 0xC043 is Ctrl (0x4000) and Alt (0x8000) with key
    // 67, giving "Ctrl+Alt+C". A key without a name gives empty text, even when modifiers are set.
    const QString key = virtualKeyName(hotkeyKey(value));
    if (key.isEmpty())
        return {};
    QString text;
    for (const Modifier &m : kModifiers)
        if (value & m.flag)
            text += QLatin1String(m.prefix);
    return text + key;
}

uint32_t textToHotkey(const QString &text)
{
    QString rest = text.trimmed();
    uint32_t flags = 0;
    // Modifiers first, in any order; a lone "+" (or "-", …) is a key name of its own.
    for (bool found = true; found;) {
        // The loop repeats until a full pass strips nothing, so modifiers may come in any order,
        // and a repeated one only sets its flag again.
        found = false;
        for (const Modifier &m : kModifiers) {
            const QLatin1String prefix(m.prefix);
            // A prefix is stripped only when something follows it, so "Shift+" alone stays whole,
            // matches no key and yields 0.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                flags |= m.flag;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    if (rest.isEmpty())
        return 0;
    // Case-blind search, first match wins. "ctrl+alt+c" leaves flags 0xC000 and rest "c", which
    // matches code 67 and gives 0xC043. Leftover text that is not exactly one key name gives 0.
    for (int vk = 1; vk < 256; ++vk) {
        const char *name = keyTable()[size_t(vk)].name;
        if (name && rest.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return flags | uint32_t(vk);
    }
    return 0;
}

QStringList hotkeyKeyNames()
{
    QStringList names;
    for (int vk = 8; vk < 256; ++vk) {
        // Pause (19) and the media keys (173–179) fall outside these ranges, so they parse and
        // print but are not offered in the list.
        const bool listed = vk == 8 || vk == 9 || vk == 13 || (vk >= 20 && vk <= 145) || vk >= 186;
        if (listed && keyTable()[size_t(vk)].name)
            names << QString::fromLatin1(keyTable()[size_t(vk)].name);
    }
    return names;
}

} // namespace orva3::platform
