#pragma once
// The table of system-wide hotkeys: 33 command slots, each with at most one key, registered
// through a platform backend; kept in section HOTKEY of the settings file. A key the system
// refuses at load (another program holds it, or the desktop offers no hotkeys) stays in its
// slot as wanted but unavailable, is saved again and is registered as soon as that succeeds
// (a resume); one key belongs to one slot.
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

class HotkeyTable : public QObject {
    Q_OBJECT
public:
    struct Slot {
        int identifier = 0;       // the backend's id while registered (the slot number)
        uint32_t hotkey = 0;      // the hotkey value (0: none)
        bool saved = false;       // active when the hotkeys were suspended
        bool active = false;      // registered now
        bool unavailable = false; // wanted, but the system refused it
    };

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
    // granted. False (nothing changed) when it is unavailable.
    bool Assign(uint32_t value, int slot);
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

private:
    platform::HotkeyBackend &m_backend;
    std::function<void(int)> m_command;
    std::array<Slot, kHotkeySlots> m_slots{};
    bool m_suspended = false;
};

} // namespace orva3::shell
