/*
 * Sets or reads the skip-taskbar and skip-pager state of an X11 window. Each call opens its own
 * short-lived Connection, which connects to the display named by DISPLAY, finds the root window of
 * its screen and disconnects when it goes out of scope, so calls share no state. setSkipTaskbar
 * sends a _NET_WM_STATE client message to the root window when the manager advertises
 * _NET_SUPPORTED and the window has WM_STATE; otherwise it rewrites the window's _NET_WM_STATE
 * property itself. skipsTaskbar only reads that property.
 */
#include "platform/taskbar.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace orva3::platform {

namespace {

// c stays nullptr when DISPLAY is unset or the connection fails, so every caller tests x.c before
// making any request; root is 0 when no screen matches the preferred number.
struct Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    Connection()
    {
        if (!std::getenv("DISPLAY"))
            return;
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // xcb_connect reports the preferred screen number in screen; the roots iterator is stepped
        // that many times to reach that screen's root window.
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data ? it.data->root : 0;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    xcb_atom_t atom(const char *name) const
    {
        // only_if_exists is 0, so a new name is created on the server; a failed reply yields
        // XCB_ATOM_NONE.
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    bool hasProperty(xcb_window_t w, xcb_atom_t property) const
    {
        // Asks for zero bytes of the value: the reply's type alone tells whether the property is
        // set, and NONE means it is absent.
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        const bool has = r && r->type != XCB_ATOM_NONE;
        std::free(r);
        return has;
    }
    std::vector<xcb_atom_t> atoms(xcb_window_t w, xcb_atom_t property) const
    {
        std::vector<xcb_atom_t> out;
        // Reads at most 64 32-bit units as type ATOM. The value length is in bytes, so dividing by
        // 4 gives the atom count, e.g. 12 bytes give 3 atoms. Any other format yields an empty
        // list.
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (r && r->format == 32) {
            const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
};

} // namespace

// Returns true once the request is flushed, without waiting for the manager to act on it; it
// returns false only when there is no display or the window id is 0.
bool setSkipTaskbar(uint32_t window, bool skip)
{
    const Connection x;
    if (!x.c || !window)
        return false;
    const xcb_atom_t state = x.atom("_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = x.atom("_NET_WM_STATE_SKIP_PAGER");
    // The window manager owns the state of a window it manages (it has set WM_STATE): ask it. A
    // window it has not taken yet (just shown, the map request still on its way) carries the
    // state in its property, which the manager reads when it takes the window; a message would
    // be dropped.
    const bool managed =
        !x.atoms(x.root, x.atom("_NET_SUPPORTED")).empty() && x.hasProperty(window, x.atom("WM_STATE"));
    if (managed) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = state;
        ev.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        ev.data.data32[1] = skipTaskbar;
        ev.data.data32[2] = skipPager;
        ev.data.data32[3] = 1; // from an application
        // Sent to the root window with the substructure masks, where a window manager takes such
        // requests; propagate is 0.
        xcb_send_event(x.c, 0, x.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
    } else {
        std::vector<xcb_atom_t> atoms = x.atoms(window, state);
        // Both atoms are dropped first, so neither is listed twice when skip is set and both go
        // when it is cleared; other states in the property are kept.
        std::erase_if(atoms, [&](xcb_atom_t a) { return a == skipTaskbar || a == skipPager; });
        if (skip) {
            atoms.push_back(skipTaskbar);
            atoms.push_back(skipPager);
        }
        // REPLACE writes the whole list. With skip false and no other states, an empty ATOM
        // property remains.
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    }
    xcb_flush(x.c);
    return true;
}

// Reads only the window's own property, not the manager's view; false without a display or for
// window 0.
bool skipsTaskbar(uint32_t window)
{
    const Connection x;
    if (!x.c || !window)
        return false;
    const xcb_atom_t skipTaskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
    for (xcb_atom_t a : x.atoms(window, x.atom("_NET_WM_STATE")))
        if (a == skipTaskbar)
            return true;
    return false;
}

} // namespace orva3::platform
