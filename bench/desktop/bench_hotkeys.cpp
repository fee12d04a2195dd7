// Hotkey press to command (run by hand; not part of ctest):
//   xvfb-run -a bench_hotkeys
// X11: Ctrl+Alt+C held through XTest on a second connection; each iteration presses C and times
// until the slot's command has run on this thread, then releases it. Besides the latency
// (median and p95 of the iterations) it counts, on the backend's own connection, the requests
// written, the replies waited for and the bytes read between the press and the command: the
// dispatch should cost no request and no reply, only the one event the server sends.
// Portal: a mock portal (tests/shell/desktop/portalmock.py) on a private bus emits Activated for
// a bound shortcut; the time until the command has run (informative: the bus daemon and Python
// are in the path).
#include "platform/hotkeybackend.h"
#include "platform/hotkeykeys.h"
#include "shell/desktop/hotkeytable.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace orva3;

// The backend's xcb calls are counted by standing in for libxcb's entry points (this program
// defines them, so the static platform library binds to these; they pass on to libxcb).
namespace {
std::atomic<xcb_connection_t *> g_watched{nullptr}; // the backend's connection
std::atomic<bool> g_counting{false};
std::atomic<long> g_replies{0}; // replies waited for on the watched connection while counting

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
void *xcb_wait_for_reply(xcb_connection_t *c, unsigned int request, xcb_generic_error_t **e)
{
    static auto next =
        real<void *(*)(xcb_connection_t *, unsigned int, xcb_generic_error_t **)>("xcb_wait_for_reply");
    if (g_counting && c == g_watched)
        ++g_replies;
    return next(c, request, e);
}
void *xcb_wait_for_reply64(xcb_connection_t *c, uint64_t request, xcb_generic_error_t **e)
{
    static auto next =
        real<void *(*)(xcb_connection_t *, uint64_t, xcb_generic_error_t **)>("xcb_wait_for_reply64");
    if (g_counting && c == g_watched)
        ++g_replies;
    return next(c, request, e);
}
xcb_generic_error_t *xcb_request_check(xcb_connection_t *c, xcb_void_cookie_t cookie)
{
    static auto next =
        real<xcb_generic_error_t *(*)(xcb_connection_t *, xcb_void_cookie_t)>("xcb_request_check");
    if (g_counting && c == g_watched)
        ++g_replies;
    return next(c, cookie);
}
xcb_connection_t *xcb_connect(const char *display, int *screen)
{
    static auto next = real<xcb_connection_t *(*)(const char *, int *)>("xcb_connect");
    xcb_connection_t *c = next(display, screen);
    xcb_connection_t *none = nullptr;
    g_watched.compare_exchange_strong(none, c); // the first one made is the backend's
    return c;
}
}

namespace {

constexpr uint32_t kCtrlAltC = platform::kHotkeyCtrl | platform::kHotkeyAlt | 'C';
constexpr int kSlot = 10;

struct Percentiles {
    double median = 0, p95 = 0;
};

Percentiles percentiles(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))]};
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// XTest presses on a connection of the benchmark's own.
class FakeKeyboard {
public:
    FakeKeyboard()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        m_symbols = xcb_key_symbols_alloc(m_conn);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    }
    ~FakeKeyboard()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_conn);
    }
    xcb_keycode_t code(uint32_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t c = codes ? codes[0] : 0;
        std::free(codes);
        return c;
    }
    void send(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_conn, type, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_conn);
    }
    // Returns once the server has handled everything sent before.
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

private:
    xcb_connection_t *m_conn = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_window_t m_root = 0;
};

void BM_X11PressToCommand(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run -a)");
        return;
    }
    g_watched = nullptr; // the next connection made is this run's backend's
    auto backend = platform::createX11HotkeyBackend();
    if (!backend) {
        state.SkipWithError("the display does not open");
        return;
    }
    int ran = 0;
    shell::HotkeyTable table(*backend, [&](int slot) { ran += slot == kSlot; });
    if (!table.Assign(kCtrlAltC, kSlot)) {
        state.SkipWithError("Ctrl+Alt+C is held by another client");
        return;
    }
    xcb_connection_t *watched = g_watched;
    FakeKeyboard keys;
    const xcb_keycode_t ctrl = keys.code(0xffe3), alt = keys.code(0xffe9), c = keys.code(0x63);
    keys.send(XCB_KEY_PRESS, ctrl);
    keys.send(XCB_KEY_PRESS, alt);
    keys.sync();
    // The first fake key of a device makes the server announce a keyboard mapping (the XTest
    // device's), which the backend answers by grabbing its keys anew: once, and not timed.
    keys.send(XCB_KEY_PRESS, c);
    keys.send(XCB_KEY_RELEASE, c);
    keys.sync();
    if (!spinUntil([&] { return ran > 0; }, 5000)) {
        state.SkipWithError("the press did not arrive");
        return;
    }
    spinUntil([] { return false; }, 200);
    ran = 0;
    std::vector<double> samples;
    long replies = 0;
    uint64_t written = 0, read = 0;
    for (auto _ : state) {
        const int before = ran;
        const uint64_t w0 = xcb_total_written(watched), r0 = xcb_total_read(watched);
        g_replies = 0;
        g_counting = true;
        const auto t0 = std::chrono::steady_clock::now();
        keys.send(XCB_KEY_PRESS, c);
        if (!spinUntil([&] { return ran > before; }, 2000)) {
            g_counting = false;
            state.SkipWithError("the press did not arrive");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_counting = false;
        replies += g_replies;
        written += xcb_total_written(watched) - w0;
        read += xcb_total_read(watched) - r0;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
        // The release is ours too (the grab's): let it arrive before the next press.
        keys.send(XCB_KEY_RELEASE, c);
        keys.sync();
        QCoreApplication::processEvents();
    }
    keys.send(XCB_KEY_RELEASE, alt);
    keys.send(XCB_KEY_RELEASE, ctrl);
    keys.sync();
    const Percentiles p = percentiles(samples);
    const double n = double(std::max<size_t>(1, samples.size()));
    state.counters["median_us"] = p.median;
    state.counters["p95_us"] = p.p95;
    state.counters["replies_per_press"] = double(replies) / n;
    state.counters["bytes_written_per_press"] = double(written) / n;
    state.counters["bytes_read_per_press"] = double(read) / n;
}
BENCHMARK(BM_X11PressToCommand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A private session bus and the mock portal on it, for the process's lifetime.
class PrivatePortal {
public:
    bool start()
    {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        QByteArray address;
        if (!spinUntil(
                [&] {
                    address += m_daemon.readAllStandardOutput();
                    return address.contains('\n');
                },
                5000))
            return false;
        // Before Qt connects to the session bus: never the user's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.setStandardErrorFile(QProcess::nullDevice());
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral(ORVA3_PORTAL_MOCK)});
        return m_mock.waitForStarted(5000) &&
               spinUntil(
                   [] {
                       return QDBusConnection::sessionBus()
                           .interface()
                           ->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"))
                           .value();
                   },
                   10000);
    }
    ~PrivatePortal()
    {
        for (QProcess *p : {&m_mock, &m_daemon}) {
            p->terminate();
            p->waitForFinished(3000);
        }
    }

private:
    QProcess m_daemon, m_mock;
};

PrivatePortal *g_portal = nullptr; // made by main, before the bus is first used

void BM_PortalActivatedToCommand(benchmark::State &state)
{
    if (!g_portal) {
        state.SkipWithError("no private bus or mock portal (dbus-daemon, python3-dbusmock)");
        return;
    }
    auto backend = platform::createPortalHotkeyBackend();
    if (!backend) {
        state.SkipWithError("the mock portal does not answer");
        return;
    }
    int ran = 0;
    shell::HotkeyTable table(*backend, [&](int slot) { ran += slot == kSlot; });
    table.Assign(kCtrlAltC, kSlot);
    if (!spinUntil([&] { return table.slot(kSlot).active; }, 5000)) {
        state.SkipWithError("the bind was not granted");
        return;
    }
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.orva3.test.PortalMock"), QStringLiteral("Activate"));
    activate.setArguments({QStringLiteral("hotkey-%1").arg(kCtrlAltC)});
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = ran;
        const auto t0 = std::chrono::steady_clock::now();
        QDBusConnection::sessionBus().asyncCall(activate);
        if (!spinUntil([&] { return ran > before; }, 5000)) {
            state.SkipWithError("Activated did not arrive");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    const Percentiles p = percentiles(samples);
    state.counters["median_us"] = p.median;
    state.counters["p95_us"] = p.p95;
}
BENCHMARK(BM_PortalActivatedToCommand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrivatePortal portal;
    if (portal.start())
        g_portal = &portal;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
