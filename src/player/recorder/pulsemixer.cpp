/*
 * Reads and changes the sound server's recording sources by loading libpulse at run time and
 * calling it through a table of function pointers. api() fills that table once per process. Each
 * public call then builds a Connection, which owns a private main loop and context and turns that
 * loop itself until the context is ready or an operation ends, giving up after kWaitMs. Results
 * come back through callbacks that write into the calling function's locals (the source list, a
 * success flag) while finish() runs the loop.
 */
#include "pulsemixer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <dlfcn.h>

#include <QElapsedTimer>

#include <algorithm>

#include <mutex>

namespace orva3::recorder {

namespace {

// The entry points used, looked up once (types from the headers, code from the library).
struct PulseApi {
    // Each member has the exact type of the libpulse function it stands for, so calls are checked
    // against the headers while the code itself comes from dlsym.
    decltype(&pa_mainloop_new) mainloopNew;
    decltype(&pa_mainloop_get_api) mainloopApi;
    decltype(&pa_mainloop_prepare) prepare;
    decltype(&pa_mainloop_poll) poll;
    decltype(&pa_mainloop_dispatch) dispatch;
    decltype(&pa_mainloop_free) mainloopFree;
    decltype(&pa_context_new) contextNew;
    decltype(&pa_context_connect) connect;
    decltype(&pa_context_get_state) contextState;
    decltype(&pa_context_disconnect) disconnect;
    decltype(&pa_context_unref) contextUnref;
    decltype(&pa_context_get_source_info_list) sourceList;
    decltype(&pa_context_set_source_volume_by_name) setSourceVolume;
    decltype(&pa_context_set_source_port_by_name) setSourcePort;
    decltype(&pa_operation_get_state) operationState;
    decltype(&pa_operation_unref) operationUnref;
};

// call_once makes a failed load final too: when the library or any symbol is missing, g_api stays
// null and later calls do not retry.
std::once_flag g_loadOnce;
const PulseApi *g_api = nullptr; // written once under g_loadOnce

// Returns false for a missing symbol, so the && chain in api() stops at the first one not found.
template <class F> bool resolve(void *lib, const char *name, F &f)
{
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

const PulseApi *api()
{
    std::call_once(g_loadOnce, [] {
        // RTLD_NOW binds the library's symbols at load rather than at a later call; RTLD_LOCAL
        // keeps them out of the global symbol namespace.
        void *lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        // Static so the table outlives the lambda; g_api points at it only when every lookup
        // succeeded, so a half-filled table is never published.
        static PulseApi a{};
        const bool ok =
            resolve(lib, "pa_mainloop_new", a.mainloopNew) &&
            resolve(lib, "pa_mainloop_get_api", a.mainloopApi) &&
            resolve(lib, "pa_mainloop_prepare", a.prepare) && resolve(lib, "pa_mainloop_poll", a.poll) &&
            resolve(lib, "pa_mainloop_dispatch", a.dispatch) &&
            resolve(lib, "pa_mainloop_free", a.mainloopFree) &&
            resolve(lib, "pa_context_new", a.contextNew) && resolve(lib, "pa_context_connect", a.connect) &&
            resolve(lib, "pa_context_get_state", a.contextState) &&
            resolve(lib, "pa_context_disconnect", a.disconnect) &&
            resolve(lib, "pa_context_unref", a.contextUnref) &&
            resolve(lib, "pa_context_get_source_info_list", a.sourceList) &&
            resolve(lib, "pa_context_set_source_volume_by_name", a.setSourceVolume) &&
            resolve(lib, "pa_context_set_source_port_by_name", a.setSourcePort) &&
            resolve(lib, "pa_operation_get_state", a.operationState) &&
            resolve(lib, "pa_operation_unref", a.operationUnref);
        if (ok)
            g_api = &a; // the library stays loaded for the process
    });
    return g_api;
}

// Limit in milliseconds for each runUntil wait: a Connection may wait this long to connect and
// again for each operation.
constexpr int kWaitMs = 2000;

// One connection to the server for the length of a call.
class Connection {
public:
    // Any failing step leaves m_ready false; the destructor still frees whatever was created.
    explicit Connection(const PulseApi &a) : m_a(a)
    {
        m_loop = a.mainloopNew();
        if (!m_loop)
            return;
        m_context = a.contextNew(a.mainloopApi(m_loop), "orva3");
        // PA_CONTEXT_NOAUTOSPAWN starts no server when none runs; a negative return means the
        // connect request itself failed.
        if (!m_context || a.connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // The loop ends on READY or on a state that is no longer good; the second test tells the
        // two apart, and a timeout also gives false.
        m_ready = runUntil([this] {
                      const pa_context_state_t s = m_a.contextState(m_context);
                      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                  }) &&
                  m_a.contextState(m_context) == PA_CONTEXT_READY;
    }
    // The context is disconnected and released before its loop is freed, since the context runs on
    // that loop.
    ~Connection()
    {
        if (m_context) {
            m_a.disconnect(m_context);
            m_a.contextUnref(m_context);
        }
        if (m_loop)
            m_a.mainloopFree(m_loop);
    }
    bool ready() const { return m_ready; }
    pa_context *context() const { return m_context; }

    // Waits for an operation; false when it failed, was cancelled or took too long.
    bool finish(pa_operation *op, const bool *success = nullptr)
    {
        if (!op)
            return false;
        const bool done = runUntil([&] { return m_a.operationState(op) != PA_OPERATION_RUNNING; });
        const bool ok = done && m_a.operationState(op) == PA_OPERATION_DONE;
        // The reference is released whenever op is non-null, a timeout included.
        m_a.operationUnref(op);
        return ok && (!success || *success);
    }

private:
    // done() is checked before each iteration, so a condition already true returns at once.
    // Prepare's 50000 µs timeout ends each poll within 50 ms so the clock is checked; any negative
    // step aborts with false.
    template <class Done> bool runUntil(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kWaitMs || m_a.prepare(m_loop, 50000) < 0 || m_a.poll(m_loop) < 0 ||
                m_a.dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    const PulseApi &m_a;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
};

// Shared completion callback of the volume and port requests; flag points to a bool in the calling
// function.
void onSuccess(pa_context *, int success, void *flag)
{
    *static_cast<bool *>(flag) = success != 0;
}

} // namespace

std::optional<QList<PulseSource>> PulseMixer::sources()
{
    const PulseApi *a = api();
    if (!a)
        return std::nullopt;
    Connection c(*a);
    if (!c.ready())
        return std::nullopt;
    QList<PulseSource> list;
    // Captureless, so it converts to the C callback pointer. It runs once per source and a last
    // time with eol set, which adds nothing.
    auto add = [](pa_context *, const pa_source_info *info, int eol, void *user) {
        if (eol || !info)
            return;
        PulseSource s;
        s.name = QString::fromUtf8(info->name);
        s.description = QString::fromUtf8(info->description ? info->description : info->name);
        for (uint32_t i = 0; i < info->n_ports && info->ports; ++i) {
            s.ports << QString::fromUtf8(info->ports[i]->name);
            s.portDescriptions << QString::fromUtf8(info->ports[i]->description);
        }
        if (info->active_port)
            s.activePort = QString::fromUtf8(info->active_port->name);
        uint64_t sum = 0;
        // Clamped to PA_CHANNELS_MAX so values[] is never read past its end.
        const uint8_t channels = std::min<uint8_t>(info->volume.channels, PA_CHANNELS_MAX);
        for (uint8_t ch = 0; ch < channels; ++ch)
            sum += info->volume.values[ch];
        // Rounded average: two channels at PA_VOLUME_NORM and PA_VOLUME_NORM/2 average 0.75 of
        // normal, giving (75·NORM + NORM/2)/NORM = 75; no channels counts as 100.
        const uint64_t avg = channels ? sum / channels : PA_VOLUME_NORM;
        s.volumePercent = int((avg * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
        // A source that monitors an output has a valid monitor_of_sink index.
        s.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        // Falls back to the volume's channel count when the map reports none.
        s.channels = info->channel_map.channels ? info->channel_map.channels : channels;
        static_cast<QList<PulseSource> *>(user)->append(s);
    };
    // A failed or timed-out listing gives nothing rather than a partial list.
    if (!c.finish(a->sourceList(c.context(), add, &list)))
        return std::nullopt;
    return list;
}

bool PulseMixer::setVolume(const PulseSource &source, int percent)
{
    const PulseApi *a = api();
    if (!a)
        return false;
    Connection c(*a);
    if (!c.ready())
        return false;
    pa_cvolume v{};
    // The count comes from the source as read, clamped so a zero or oversized value still makes a
    // valid cvolume; every channel gets the same level.
    v.channels = uint8_t(std::clamp(source.channels, 1, int(PA_CHANNELS_MAX)));
    // 50 gives PA_VOLUME_NORM/2; percent is clamped to 0…100, so nothing above the server's normal
    // volume is set.
    const pa_volume_t value = pa_volume_t(uint64_t(std::clamp(percent, 0, 100)) * PA_VOLUME_NORM / 100);
    for (uint8_t ch = 0; ch < v.channels; ++ch)
        v.values[ch] = value;
    bool success = false;
    // Kept in a local so constData() stays valid while the request runs.
    const QByteArray name = source.name.toUtf8();
    return c.finish(a->setSourceVolume(c.context(), name.constData(), &v, onSuccess, &success), &success);
}

bool PulseMixer::setPort(const QString &source, const QString &port)
{
    const PulseApi *a = api();
    if (!a)
        return false;
    Connection c(*a);
    if (!c.ready())
        return false;
    // Stays false unless onSuccess runs with a nonzero result.
    bool success = false;
    const QByteArray name = source.toUtf8(), portName = port.toUtf8();
    return c.finish(
        a->setSourcePort(c.context(), name.constData(), portName.constData(), onSuccess, &success), &success);
}

} // namespace orva3::recorder
