#pragma once
// System-wide hotkeys: registering a key combination with the desktop so that its press
// reaches the program whatever window has the focus. X11 sessions grab keys on the root window
// through xcb; Wayland desktops bind them through the desktop portal, which answers later (the
// user may be asked); where the desktop offers no way, every registration is refused, so the
// keys stay wanted but unavailable.
//
// A backend lives on the user-interface thread; presses and late answers arrive as signals in
// its event loop.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace orva3::platform {

class HotkeyBackend : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, X11, Portal };
    enum class Grant { Refused, Granted, Pending };
    using QObject::QObject;
    virtual Kind kind() const = 0;
    // Registers the hotkey value (platform/hotkeykeys.h) under id (replacing what id held);
    // false when the system refuses it (another program holds it, no such key, no backend).
    // A deferred backend answers true only for a key the desktop has bound already.
    virtual bool grab(int id, uint32_t value) = 0;
    // Forgets id (and any answer still to come for it).
    virtual void release(int id) = 0;

    // True when the desktop answers requests later, through resolved().
    virtual bool deferred() const { return false; }
    // Asks for value under id; description says what the key does, for the desktop's lists.
    // Pending: the answer comes as resolved(id, value, granted), and id keeps what it held
    // until then (and for good when refused).
    virtual Grant request(int id, uint32_t value, const QString &description)
    {
        Q_UNUSED(description);
        return grab(id, value) ? Grant::Granted : Grant::Refused;
    }
    // How the desktop says the key of id is triggered, when it chose or describes it ("" when
    // the key is what was asked, as on X11).
    virtual QString grantedDescription(int id) const
    {
        Q_UNUSED(id);
        return {};
    }

Q_SIGNALS:
    void pressed(int id);
    // The answer to a pending request; also (granted false) a key the desktop took back.
    void resolved(int id, uint32_t value, bool granted);
    // The desktop changed how keys are triggered (its own settings).
    void triggersChanged();
};

// The backend of this session: X11 when the display opens and the session is not a Wayland
// one (where X grabs only see X windows), else the desktop portal when the session bus has
// one that offers global shortcuts, else one that refuses every key.
std::unique_ptr<HotkeyBackend> createHotkeyBackend();
// The backend that refuses every key.
std::unique_ptr<HotkeyBackend> createNullHotkeyBackend();
// The X11 backend on display (nullptr: $DISPLAY); nullptr when the display does not open.
std::unique_ptr<HotkeyBackend> createX11HotkeyBackend(const char *display = nullptr);
// The portal backend on the session bus; nullptr when no portal there offers global shortcuts.
std::unique_ptr<HotkeyBackend> createPortalHotkeyBackend();

} // namespace orva3::platform
