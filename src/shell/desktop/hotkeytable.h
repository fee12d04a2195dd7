#pragma once
// The table of system-wide hotkeys: 33 command slots, each with at most one key, registered
// through a platform backend; kept in section HOTKEY of the settings file. A key the system
// refuses at load (another program holds it, or the desktop offers no hotkeys) stays in its
// slot as wanted but unavailable, is saved again and is registered as soon as that succeeds
// (a resume); one key belongs to one slot.
//
// A desktop that answers later (the portal: the user may be asked) leaves a request pending: a
// key asked for at load or at a resume is wanted (listed and saved) until the answer makes it
// active or leaves it unavailable; a key asked for by Assign replaces the slot's key only when
// granted, and resolved() tells the dialog waiting for it.
//
// Lives on the user-interface thread with its backend.

#include "platform/hotkeybackend.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

namespace orva3 {
class IniDocument;
}

namespace orva3::shell {

inline constexpr int kHotkeySlots = 33;

// What a slot runs: a command of the main window's table by name, with its argument (may be
// null). Slots 26–31 open and close the trays of the first three drives.
struct HotkeySlotCommand {
    const char *command = nullptr;
    const char *argument = nullptr;
};
// The command of slot n; an empty one for slots without a command (32, 33, out of range).
HotkeySlotCommand hotkeySlotCommand(int n);

class HotkeyTable : public QObject {
    Q_OBJECT
public:
    struct Slot {
        int identifier = 0;       // the backend's id while registered (the slot number)
        uint32_t hotkey = 0;      // the hotkey value (0: none)
        bool saved = false;       // active when the hotkeys were suspended
        bool active = false;      // registered now
        bool unavailable = false; // wanted, but the system refused it (or has not answered yet)
        uint32_t pending = 0;     // asked of the desktop, answer still to come
    };
    using Grant = platform::HotkeyBackend::Grant;

    // The backend is not owned and must outlive the table; command runs a slot's command.
    HotkeyTable(platform::HotkeyBackend &backend, std::function<void(int slot)> command,
                QObject *parent = nullptr);
    ~HotkeyTable() override;

    const Slot &slot(int n) const { return m_slots[size_t(n - 1)]; }
    // The slot holding value (active, suspended or unavailable), 0 for none.
    int slotOfKey(uint32_t value) const;

    // True when value could be registered for slot now: the system accepts it and no other
    // slot holds it.
    bool IsAvailable(uint32_t value, int slot = 0);
    // Registers value for slot; the slot's previous key is released only when the new one is
    // granted. False (nothing changed) when it is unavailable; true when granted or, with a
    // deferred backend, asked and pending.
    bool Assign(uint32_t value, int slot);
    // Assign with the desktop's answer: Pending ends with resolved(slot, value, granted).
    Grant Request(uint32_t value, int slot);
    // Withdraws a pending request of slot; the slot keeps what it holds.
    void CancelRequest(int slot);
    // True when the backend's answers come later (the hotkey dialog then waits for them).
    bool deferred() const { return m_backend.deferred(); }
    // The key's name as the lists show it, with the desktop's own description of its trigger
    // when it differs ("Ctrl+Alt+C (Super+K)").
    QString keyText(int slot) const;
    // Releases the slot's key and forgets it.
    void Remove(int slot);
    // On: every registered or wanted key is released and remembered; off: they come back.
    void Suspend(bool on);
    bool suspended() const { return m_suspended; }

    // Section HOTKEY: Count, KEYn, COMn.
    void LoadHotkeys(const IniDocument &doc);
    void SaveHotkeys(IniDocument &doc) const;
    void clear();

    // A press reported by the backend: runs the slot's command unless suspended.
    void Pressed(int identifier);

Q_SIGNALS:
    // The desktop's answer to a pending request for slot.
    void resolved(int slot, uint32_t value, bool granted);
    // A slot's state or the desktop's trigger of a key changed outside a call of ours.
    void changed();

private:
    void backendResolved(int id, uint32_t value, bool granted);
    // Load and resume with a deferred backend: the key is wanted until the answer comes.
    void askWanted(int slot, uint32_t value);
    QString describe(int slot) const;

    platform::HotkeyBackend &m_backend;
    std::function<void(int)> m_command;
    std::array<Slot, kHotkeySlots> m_slots{};
    bool m_suspended = false;
};

} // namespace orva3::shell
