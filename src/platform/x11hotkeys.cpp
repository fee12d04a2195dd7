// Hotkeys on X11: passive key grabs on the root window of our own xcb connection. A grab is made
// once for every combination of the lock modifiers (Caps Lock, Num Lock), so the key works
// whatever the locks; another client's grab of the same combination answers BadAccess, which
// makes the key unavailable. A change of the keyboard mapping grabs every key anew.
#include "hotkeybackend.h"
#include "hotkeykeys.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSocketNotifier>
#include <QThread>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace orva3::platform {
namespace {

// Grabs nothing: every grab fails and release does nothing. createHotkeyBackend falls back to it
// last.
class NullHotkeyBackend : public HotkeyBackend {
public:
    Kind kind() const override { return Kind::None; }
    bool grab(int, uint32_t) override { return false; }
    void release(int) override {}
};

// Owns the connection it is given and disconnects it in its destructor. m_grabs maps each caller
// id to the keycodes and modifiers that id holds.
class X11HotkeyBackend : public HotkeyBackend {
public:
    explicit X11HotkeyBackend(xcb_connection_t *c) : m_conn(c)
    {
        // Uses the root window of the first screen in the connection setup.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_symbols = xcb_key_symbols_alloc(c);
        findNumLock();
        // Parented to the backend, so it is deleted with it; it calls drain whenever the
        // connection's socket becomes readable.
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11HotkeyBackend::drain);
        // Replies can pull events into xcb's queue without the socket becoming readable again.
        if (auto *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11HotkeyBackend::drain);
    }
    // Every held grab is ungrabbed and flushed before the connection closes.
    ~X11HotkeyBackend() override
    {
        for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
            ungrab(*it);
        xcb_flush(m_conn);
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_conn);
    }

    Kind kind() const override { return Kind::X11; }

    bool grab(int id, uint32_t value) override
    {
        // Releasing first means that registering an id again replaces its old combination; if the
        // new grab fails, the id is left with no grab at all.
        release(id);
        Grab g;
        g.value = value;
        if (!grabKeys(g))
            return false;
        m_grabs.insert(id, g);
        return true;
    }

    void release(int id) override
    {
        const auto it = m_grabs.find(id);
        if (it == m_grabs.end())
            return;
        ungrab(*it);
        m_grabs.erase(it);
        xcb_flush(m_conn);
    }

private:
    struct Grab {
        uint32_t value = 0;
        QList<xcb_keycode_t> codes;
        uint16_t mods = 0;
    };

    // Alt becomes Mod1 and Win becomes Mod4; bits of value other than these four are ignored here.
    static uint16_t modsOf(uint32_t value)
    {
        uint16_t m = 0;
        if (value & kHotkeyShift)
            m |= XCB_MOD_MASK_SHIFT;
        if (value & kHotkeyCtrl)
            m |= XCB_MOD_MASK_CONTROL;
        if (value & kHotkeyAlt)
            m |= XCB_MOD_MASK_1;
        if (value & kHotkeyWin)
            m |= XCB_MOD_MASK_4;
        return m;
    }

    QList<uint16_t> lockCombinations() const
    {
        // There are four lock combinations: none, Caps Lock, Num Lock and both. Every grab and
        // ungrab covers all four, so each keycode costs 4 requests.
        return {0, XCB_MOD_MASK_LOCK, m_numLock, uint16_t(XCB_MOD_MASK_LOCK | m_numLock)};
    }

    bool grabKeys(Grab &g)
    {
        g.codes.clear();
        g.mods = modsOf(g.value);
        const uint32_t keysym = virtualKeyToKeysym(hotkeyKey(g.value));
        if (!keysym)
            return false;
        // A keysym may sit on several keycodes. Each distinct one is grabbed, so two keycodes give
        // 8 grab requests.
        if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym)) {
            for (xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c)
                if (!g.codes.contains(*c))
                    g.codes << *c;
            std::free(codes);
        }
        if (g.codes.isEmpty())
            return false; // the keyboard has no such key
        QList<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : std::as_const(g.codes))
            for (uint16_t lock : lockCombinations())
                cookies << xcb_grab_key_checked(m_conn, 1, m_root, uint16_t(g.mods | lock), code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // All requests go out before the first check, so the checks wait on replies already under
        // way instead of one round trip per request.
        bool refused = false;
        for (const xcb_void_cookie_t &cookie : std::as_const(cookies))
            if (xcb_generic_error_t *error = xcb_request_check(m_conn, cookie)) {
                refused = true; // BadAccess: another client holds it
                std::free(error);
            }
        if (refused) {
            // Only what we hold goes: ungrabbing a combination another client holds does nothing.
            ungrab(g);
            xcb_flush(m_conn);
            return false;
        }
        return true;
    }

    void ungrab(const Grab &g)
    {
        for (xcb_keycode_t code : g.codes)
            for (uint16_t lock : lockCombinations())
                xcb_ungrab_key(m_conn, code, m_root, uint16_t(g.mods | lock));
    }

    void findNumLock()
    {
        m_numLock = XCB_MOD_MASK_2; // the usual place
        // Finds the keycodes of this keysym; when the keyboard has none, the default mask stays.
        xcb_keycode_t *numCodes = xcb_key_symbols_get_keycode(m_symbols, 0xff7f);
        if (!numCodes)
            return;
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(m_conn, xcb_get_modifier_mapping(m_conn), nullptr);
        if (reply) {
            const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
            const int perMod = reply->keycodes_per_modifier;
            // Scans the 8 modifier rows of the server's map, with keycodes_per_modifier entries
            // each. A row holding one of those keycodes sets the mask 1 << row, e.g. row 4 gives
            // 16, which is Mod2. The last match wins, and 0 entries are unused slots.
            for (int mod = 0; mod < 8; ++mod)
                for (int k = 0; k < perMod; ++k)
                    for (xcb_keycode_t *n = numCodes; *n != XCB_NO_SYMBOL; ++n)
                        if (map[mod * perMod + k] == *n && *n != 0)
                            m_numLock = uint16_t(1 << mod);
            std::free(reply);
        }
        std::free(numCodes);
    }

    void regrabAll()
    {
        // Ungrabs with the old lock mask before it is looked up again, because an ungrab must name
        // the same modifiers its grab used.
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it)
            ungrab(*it);
        findNumLock();
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it)
            grabKeys(*it); // a key the new mapping lacks stays registered but cannot arrive
        xcb_flush(m_conn);
    }

    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
            // The top bit of response_type marks events that another client sent; masking it
            // handles those like server events.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
                // Lock modifiers are masked out, so a press matches whatever the Caps Lock and Num
                // Lock states are; the four registered modifiers must match exactly.
                const uint16_t relevant =
                    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
                const uint16_t mods = press->state & relevant;
                int hit = 0;
                // The first grab with equal modifiers whose keycodes include the pressed one
                // decides the id.
                for (auto it = m_grabs.cbegin(); it != m_grabs.cend() && !hit; ++it)
                    if (it->mods == mods && it->codes.contains(press->detail))
                        hit = it.key();
                std::free(event);
                if (hit)
                    Q_EMIT pressed(hit);
                continue;
            }
            if (type == XCB_MAPPING_NOTIFY) {
                auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
                // The keysym table is refreshed before regrabbing, so grabKeys resolves keysyms
                // against the new mapping.
                xcb_refresh_keyboard_mapping(m_symbols, mapping);
                std::free(event);
                regrabAll();
                continue;
            }
            std::free(event);
        }
        // Once the connection has failed, the notifier is disabled so the dead socket stops
        // triggering drain.
        if (xcb_connection_has_error(m_conn))
            m_notifier->setEnabled(false);
    }

    xcb_connection_t *m_conn;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    // The modifier mask found by findNumLock, used in every lock combination.
    uint16_t m_numLock = 0;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, Grab> m_grabs;
};

} // namespace

std::unique_ptr<HotkeyBackend> createNullHotkeyBackend()
{
    return std::make_unique<NullHotkeyBackend>();
}

std::unique_ptr<HotkeyBackend> createX11HotkeyBackend(const char *display)
{
    // xcb_connect reports failure through an error connection, which must still be disconnected,
    // so has_error is checked as well as null.
    xcb_connection_t *c = xcb_connect(display, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11HotkeyBackend>(c);
}

std::unique_ptr<HotkeyBackend> createHotkeyBackend()
{
    // In a Wayland session the X11 backend is not tried, even when DISPLAY is set. The order is
    // X11, then the portal, then the null backend, so a backend is always returned.
    const bool wayland =
        qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        if (auto x11 = createX11HotkeyBackend())
            return x11;
    if (auto portal = createPortalHotkeyBackend())
        return portal;
    return createNullHotkeyBackend();
}

} // namespace orva3::platform
