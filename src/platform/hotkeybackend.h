#pragma once
// System-wide hotkeys: registering a key combination with the desktop so that its press
// reaches the program whatever window has the focus. X11 sessions grab keys on the root window
// through xcb; where the desktop offers no way, every registration is refused, so the keys stay
// wanted but unavailable.
//
// A backend lives on the user-interface thread; presses arrive as the pressed signal in its
// event loop.

#include <QObject>

#include <cstdint>
#include <memory>

namespace orva3::platform {

class HotkeyBackend : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, X11 };
    using QObject::QObject;
    virtual Kind kind() const = 0;
    // Registers the hotkey value (platform/hotkeykeys.h) under id (replacing what id held);
    // false when the system refuses it (another program holds it, no such key, no backend).
    virtual bool grab(int id, uint32_t value) = 0;
    virtual void release(int id) = 0;

Q_SIGNALS:
    void pressed(int id);
};

// The backend of this session: X11 when the display opens (and the session is not a Wayland
// one, where X grabs only see X windows), else one that refuses every key.
std::unique_ptr<HotkeyBackend> createHotkeyBackend();
// The backend that refuses every key.
std::unique_ptr<HotkeyBackend> createNullHotkeyBackend();
// The X11 backend on display (nullptr: $DISPLAY); nullptr when the display does not open.
std::unique_ptr<HotkeyBackend> createX11HotkeyBackend(const char *display = nullptr);

} // namespace orva3::platform
