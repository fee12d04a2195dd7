#include "hotkeytable.h"

#include "base/inidocument.h"
#include "platform/hotkeykeys.h"

namespace orva3::shell {
namespace {
const QString kSection = QStringLiteral("HOTKEY");
} // namespace

HotkeyTable::HotkeyTable(platform::HotkeyBackend &backend, std::function<void(int)> command, QObject *parent)
    : QObject(parent), m_backend(backend), m_command(std::move(command))
{
    connect(&m_backend, &platform::HotkeyBackend::pressed, this, &HotkeyTable::Pressed);
}

HotkeyTable::~HotkeyTable()
{
    for (int n = 1; n <= kHotkeySlots; ++n)
        if (m_slots[size_t(n - 1)].active)
            m_backend.release(n);
}

int HotkeyTable::slotOfKey(uint32_t value) const
{
    for (int n = 1; n <= kHotkeySlots; ++n) {
        const Slot &s = slot(n);
        if (s.hotkey == value && (s.active || s.saved || s.unavailable))
            return n;
    }
    return 0;
}

bool HotkeyTable::IsAvailable(uint32_t value, int forSlot)
{
    if (!platform::hotkeyKey(value))
        return false;
    const int holder = slotOfKey(value);
    if (holder && holder != forSlot)
        return false;
    if (holder == forSlot && slot(forSlot).active)
        return true;
    // Test the registration under an id no slot uses.
    constexpr int kProbe = 0x7fff;
    const bool ok = m_backend.grab(kProbe, value);
    m_backend.release(kProbe);
    return ok;
}

bool HotkeyTable::Assign(uint32_t value, int n)
{
    if (n < 1 || n > kHotkeySlots || !platform::hotkeyKey(value))
        return false;
    const int holder = slotOfKey(value);
    if (holder && holder != n)
        return false;
    Slot &s = m_slots[size_t(n - 1)];
    if (s.active && s.hotkey == value)
        return true;
    // The new key goes under a spare id first, so the old one stays until the new is granted.
    constexpr int kPending = 0x7ffe;
    if (!m_backend.grab(kPending, value))
        return false;
    m_backend.release(kPending);
    if (s.active)
        m_backend.release(n);
    if (!m_backend.grab(n, value))
        return false; // lost between the two calls; the slot keeps nothing registered
    s.identifier = n;
    s.hotkey = value;
    s.active = true;
    s.unavailable = false;
    s.saved = false;
    return true;
}

void HotkeyTable::Remove(int n)
{
    if (n < 1 || n > kHotkeySlots)
        return;
    Slot &s = m_slots[size_t(n - 1)];
    if (s.active)
        m_backend.release(n);
    s = Slot{};
}

void HotkeyTable::Suspend(bool on)
{
    if (on == m_suspended)
        return;
    m_suspended = on;
    for (int n = 1; n <= kHotkeySlots; ++n) {
        Slot &s = m_slots[size_t(n - 1)];
        if (on) {
            if (!s.active && !s.unavailable)
                continue;
            if (s.active)
                m_backend.release(n);
            s.saved = true;
            s.active = false;
            s.unavailable = false;
            continue;
        }
        if (!s.saved)
            continue;
        s.saved = false;
        const uint32_t value = s.hotkey;
        if (m_backend.grab(n, value)) {
            s.identifier = n;
            s.active = true;
        } else {
            s.unavailable = true;
        }
    }
}

void HotkeyTable::clear()
{
    for (int n = 1; n <= kHotkeySlots; ++n)
        Remove(n);
}

void HotkeyTable::LoadHotkeys(const IniDocument &doc)
{
    const auto readInt = [&doc](const QString &key) {
        bool ok = false;
        const int v = doc.value(kSection, key).value_or(QString()).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    const int count = readInt(QStringLiteral("Count"));
    for (int i = 1; i <= count; ++i) {
        const int n = readInt(QStringLiteral("COM%1").arg(i));
        const uint32_t value = uint32_t(readInt(QStringLiteral("KEY%1").arg(i)));
        if (n < 1 || n > kHotkeySlots || !platform::hotkeyKey(value) || slotOfKey(value))
            continue;
        Slot &s = m_slots[size_t(n - 1)];
        if (s.active || s.unavailable || s.saved)
            continue; // a slot holds one key: the first pair wins
        if (m_suspended) {
            s.hotkey = value;
            s.saved = true;
            continue;
        }
        if (!Assign(value, n)) {
            // Held by another program, or no hotkeys on this desktop: kept as wanted.
            s.hotkey = value;
            s.unavailable = true;
        }
    }
}

void HotkeyTable::SaveHotkeys(IniDocument &doc) const
{
    doc.removeSection(kSection);
    int count = 0;
    for (int n = 1; n <= kHotkeySlots; ++n) {
        const Slot &s = slot(n);
        if (!s.active && !s.saved && !s.unavailable)
            continue;
        ++count;
        doc.setValue(kSection, QStringLiteral("KEY%1").arg(count), QString::number(s.hotkey));
        doc.setValue(kSection, QStringLiteral("COM%1").arg(count), QString::number(n));
    }
    doc.setValue(kSection, QStringLiteral("Count"), QString::number(count));
}

void HotkeyTable::Pressed(int identifier)
{
    if (m_suspended)
        return;
    for (int n = 1; n <= kHotkeySlots; ++n)
        if (slot(n).active && slot(n).identifier == identifier) {
            if (m_command)
                m_command(n);
            return;
        }
}

} // namespace orva3::shell
