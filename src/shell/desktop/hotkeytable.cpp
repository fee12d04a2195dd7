#include "hotkeytable.h"

#include "base/inidocument.h"
#include "platform/hotkeykeys.h"
#include "shell/desktop/hkmform.h"

namespace orva3::shell {
namespace {
const QString kSection = QStringLiteral("HOTKEY");

// Slots 1–31 in their order in the dialog (the names are in hkmform.cpp).
const HotkeySlotCommand kSlotCommands[] = {
    {"N44Click"},             // previous playlist
    {"N45Click"},             // next playlist
    {"PlayLast"},             // the last entry
    {"PlayFirst"},            // the first entry
    {"JumpTen", "forward"},   // ten entries on
    {"JumpTen", "back"},      // ten entries back
    {"TogglePlaylistWindow"}, // the playlist window, remembered for the tray
    {"TrayIconClick"},        // to the tray and back
    {"OpenClick"},            // open files
    {"N35Click"},             // play / pause
    {"VolumeStep", "-10"},    // the sliders, by ten
    {"VolumeStep", "10"},
    {"SpeedStep", "-10"},
    {"SpeedStep", "10"},
    {"BalanceStep", "-10"},
    {"BalanceStep", "10"},
    {"SetRepeat", "1"}, // repeat on / off
    {"SetRepeat", "0"},
    {"SetShuffle", "1"}, // shuffle on / off
    {"SetShuffle", "0"},
    {"N17Click"}, // file information
    {"N25Click"}, // screenshot
    {"PrevClick"},
    {"NextClick"},
    {"Dsjl1Click"},     // exit
    {"EjectDisc", "0"}, // open and close the trays of drives 1–3
    {"CloseDiscTray", "0"},
    {"EjectDisc", "1"},
    {"CloseDiscTray", "1"},
    {"EjectDisc", "2"},
    {"CloseDiscTray", "2"},
};
} // namespace

HotkeySlotCommand hotkeySlotCommand(int n)
{
    return n >= 1 && n <= int(std::size(kSlotCommands)) ? kSlotCommands[n - 1] : HotkeySlotCommand();
}

HotkeyTable::HotkeyTable(platform::HotkeyBackend &backend, std::function<void(int)> command, QObject *parent)
    : QObject(parent), m_backend(backend), m_command(std::move(command))
{
    connect(&m_backend, &platform::HotkeyBackend::pressed, this, &HotkeyTable::Pressed);
    connect(&m_backend, &platform::HotkeyBackend::resolved, this, &HotkeyTable::backendResolved);
    connect(&m_backend, &platform::HotkeyBackend::triggersChanged, this, &HotkeyTable::changed);
}

HotkeyTable::~HotkeyTable()
{
    for (int n = 1; n <= kHotkeySlots; ++n)
        if (m_slots[size_t(n - 1)].active || m_slots[size_t(n - 1)].pending)
            m_backend.release(n);
}

QString HotkeyTable::describe(int n) const
{
    const QString name = hotkeyCommandName(n, {});
    return name.isEmpty() ? QStringLiteral("O.R.V.A. 3 #%1").arg(n) : name;
}

QString HotkeyTable::keyText(int n) const
{
    if (n < 1 || n > kHotkeySlots)
        return {};
    const Slot &s = slot(n);
    const QString name = platform::hotkeyToText(s.hotkey);
    if (!s.active)
        return name;
    const QString granted = m_backend.grantedDescription(n);
    const auto plain = [](QString t) {
        t.remove(QLatin1Char(' '));
        t.remove(QLatin1Char('_'));
        return t.toLower();
    };
    if (granted.isEmpty() || plain(granted) == plain(name))
        return name;
    return name + QStringLiteral(" (") + granted + QLatin1Char(')');
}

int HotkeyTable::slotOfKey(uint32_t value) const
{
    for (int n = 1; n <= kHotkeySlots; ++n) {
        const Slot &s = slot(n);
        if ((s.hotkey == value && (s.active || s.saved || s.unavailable)) || (value && s.pending == value))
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
    if (holder && holder == forSlot && slot(forSlot).active)
        return true;
    if (m_backend.deferred())
        return true; // the desktop answers the request itself
    // Test the registration under an id no slot uses.
    constexpr int kProbe = 0x7fff;
    const bool ok = m_backend.grab(kProbe, value);
    m_backend.release(kProbe);
    return ok;
}

bool HotkeyTable::Assign(uint32_t value, int n)
{
    return Request(value, n) != Grant::Refused;
}

HotkeyTable::Grant HotkeyTable::Request(uint32_t value, int n)
{
    if (n < 1 || n > kHotkeySlots || !platform::hotkeyKey(value))
        return Grant::Refused;
    const int holder = slotOfKey(value);
    if (holder && holder != n)
        return Grant::Refused;
    Slot &s = m_slots[size_t(n - 1)];
    if (s.active && s.hotkey == value) {
        if (s.pending) {
            // Back to the key the slot holds: what was asked since is not wanted any more.
            s.pending = 0;
            m_backend.request(n, value, describe(n));
        }
        return Grant::Granted;
    }
    if (m_backend.deferred()) {
        const Grant g = m_backend.request(n, value, describe(n));
        if (g == Grant::Granted) {
            s.identifier = n;
            s.hotkey = value;
            s.active = true;
            s.unavailable = false;
            s.saved = false;
            s.pending = 0;
        } else if (g == Grant::Pending) {
            s.pending = value;
        }
        return g;
    }
    // The new key goes under a spare id first, so the old one stays until the new is granted.
    constexpr int kPending = 0x7ffe;
    if (!m_backend.grab(kPending, value))
        return Grant::Refused;
    m_backend.release(kPending);
    if (s.active)
        m_backend.release(n);
    if (!m_backend.grab(n, value))
        return Grant::Refused; // lost between the two calls; the slot keeps nothing registered
    s.identifier = n;
    s.hotkey = value;
    s.active = true;
    s.unavailable = false;
    s.saved = false;
    return Grant::Granted;
}

void HotkeyTable::CancelRequest(int n)
{
    if (n < 1 || n > kHotkeySlots)
        return;
    Slot &s = m_slots[size_t(n - 1)];
    if (!s.pending)
        return;
    s.pending = 0;
    if (s.active)
        m_backend.request(n, s.hotkey, describe(n)); // bound already: back at once
    else
        m_backend.release(n);
}

void HotkeyTable::askWanted(int n, uint32_t value)
{
    Slot &s = m_slots[size_t(n - 1)];
    s.hotkey = value;
    switch (m_backend.request(n, value, describe(n))) {
    case Grant::Granted:
        s.identifier = n;
        s.active = true;
        s.unavailable = false;
        s.pending = 0;
        break;
    case Grant::Refused:
        s.unavailable = true;
        s.pending = 0;
        break;
    case Grant::Pending:
        s.unavailable = true; // wanted until the desktop answers
        s.pending = value;
        break;
    }
}

void HotkeyTable::backendResolved(int n, uint32_t value, bool granted)
{
    if (n < 1 || n > kHotkeySlots || !value)
        return;
    Slot &s = m_slots[size_t(n - 1)];
    if (s.pending == value) {
        s.pending = 0;
        if (granted) {
            s.identifier = n;
            s.hotkey = value;
            s.active = true;
            s.unavailable = false;
            s.saved = false;
        }
        // Refused: the slot stays as it was; a key wanted since the load stays wanted.
        Q_EMIT resolved(n, value, granted);
        Q_EMIT changed();
        return;
    }
    if (!granted && s.active && s.hotkey == value) {
        // The desktop took the key back: wanted, but unavailable now.
        s.active = false;
        s.unavailable = true;
        Q_EMIT changed();
        return;
    }
    if (granted) {
        // An answer nobody waits for any more: the id goes back to what the slot holds.
        if (s.active)
            m_backend.request(n, s.hotkey, describe(n));
        else
            m_backend.release(n);
    }
}

void HotkeyTable::Remove(int n)
{
    if (n < 1 || n > kHotkeySlots)
        return;
    Slot &s = m_slots[size_t(n - 1)];
    if (s.active || s.pending)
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
            if (s.pending) {
                m_backend.release(n); // the answer is not wanted now; the key asks again on resume
                s.pending = 0;
                if (!s.active && !s.unavailable) {
                    s = Slot{};
                    continue;
                }
            }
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
        if (m_backend.deferred()) {
            askWanted(n, value);
            continue;
        }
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
        if (m_backend.deferred()) {
            askWanted(n, value);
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
