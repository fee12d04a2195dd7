#pragma once
// Hotkey values: one 32-bit integer per key combination, the encoding the settings file keeps
// (virtual-key code in bits 0–7, Shift 0x2000, Ctrl 0x4000, Alt 0x8000, Win 0x10000), their
// names as the user sees and types them ("Ctrl+Alt+C"), and the X keysym of each key.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace orva3::platform {

inline constexpr uint32_t kHotkeyShift = 0x2000;
inline constexpr uint32_t kHotkeyCtrl = 0x4000;
inline constexpr uint32_t kHotkeyAlt = 0x8000;
inline constexpr uint32_t kHotkeyWin = 0x10000;
inline constexpr uint32_t kHotkeyModifiers = kHotkeyShift | kHotkeyCtrl | kHotkeyAlt | kHotkeyWin;

inline constexpr uint8_t hotkeyKey(uint32_t value)
{
    return uint8_t(value & 0xFF);
}

// The name of a virtual key ("" for a key without one).
QString virtualKeyName(uint8_t vk);
// The X keysym of a virtual key (0 for none).
uint32_t virtualKeyToKeysym(uint8_t vk);
// "Ctrl+Alt+C"; "" for a value whose key has no name.
QString hotkeyToText(uint32_t value);
// The value of a text such as "ctrl+alt+c" or "Shift+F5" (names compared case-blind); 0 when
// the text names no key or has anything else in it.
uint32_t textToHotkey(const QString &text);
// The key names the hotkey dialog offers: keys 8–9, 13, 20–145 and 186–255 that have a name.
QStringList hotkeyKeyNames();

} // namespace orva3::platform
