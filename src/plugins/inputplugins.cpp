/*
 * Loads classic input modules and lets the audio engine play files through them. Each module holds
 * one output slot, whose ORVA3_OutModule functions are fixed per slot, so the module's decoding
 * thread writes through them into the slot's current Session. There, Write turns PCM into stereo
 * floats in a one-second ring and blocks while the ring is full. A PluginSource reads the ring for
 * the engine, and seek, stop and end travel as Session flags under its mutex and condition
 * variable. InputPlugins keeps the list, picks a module per file, and StreamCreate starts Play and
 * awaits Open.
 */
#include "inputplugins.h"

#include "audio/engine.h"
#include "base/logging.h"
#include "base/textcodec.h"
#include "plugins/pluginfolders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace orva3::plugins {

// ---------------------------------------------------------------------------------------------
// The session of one file a module plays: the ring its decoding thread writes to and the
// channel's source reads from. Guarded by m.
namespace {

struct Session {
    std::mutex m;
    std::condition_variable cv; // format known, room freed, data written, end, closing
    bool opened = false;
    bool openFailed = false;
    int rate = 0, channels = 0, bits = 0;
    std::vector<float> ring; // stereo frames
    size_t capacity = 0;     // frames
    // readPos is the oldest unread frame; fill frames follow it, wrapping at capacity.
    size_t readPos = 0, fill = 0;
    bool closing = false;       // Stop is on its way: writes return at once
    bool ended = false;         // the module announced the end
    bool awaitingFlush = false; // a seek was asked: drop writes until the module's Flush
    bool paused = false;
    int64_t written = 0, consumed = 0; // frames since the last flush
    // Where the last flush put the clock, in ms; both times add the frames counted since then.
    int32_t timeBaseMs = 0;
    // -1 while the length is unknown.
    int32_t lengthMs = -1;

    // Example: stereo at 16 bits gives 2 × 2 = 4 bytes.
    int bytesPerFrame() const { return channels * (bits / 8); }
};

// Every module gets one output module whose functions know, by their slot, which session they
// write to (the classic layout gives them no context argument).
struct OutSlot {
    std::mutex m; // guards current (leaf lock)
    std::shared_ptr<Session> current;
    ORVA3_OutModule out{};
    bool used = false; // taken by a loaded module (under g_modulesMutex)
};
// Slot N is served by SlotFunctions<N>, so a module's output calls land on the slot it was given.
std::array<OutSlot, kMaxInputModules> g_slots;

// The shared_ptr is copied under the slot lock, so the session stays alive for the caller even if
// StreamCreate or stopSession replaces it meanwhile.
std::shared_ptr<Session> sessionOf(OutSlot &slot)
{
    std::lock_guard lock(slot.m);
    return slot.current;
}

// Little-endian PCM to floats around -1..1. 8-bit is unsigned around 128 (0 → -1.0); 16- and
// 24-bit are signed. The 24-bit bytes go to the top of a 32-bit word and shift back down, carrying
// the sign. Only 32-bit reaches the default, because outOpen allows no other width.
float sampleAt(const unsigned char *p, int bits)
{
    switch (bits) {
    case 8:
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0f;
    case 24: {
        int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(v) / 8388608.0f;
    }
    default: {
        const int32_t v =
            int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        return float(double(v) / 2147483648.0);
    }
    }
}

// Checks the format, sizes the ring to one second and wakes StreamCreate whether or not the format
// is good. Example: 44100 Hz gives 44100 frames, or 88200 floats. Answers 1000 on success and -1
// on a bad format or with no session; the last two arguments go unused.
int32_t outOpen(OutSlot &slot, int32_t rate, int32_t channels, int32_t bits, int32_t, int32_t)
{
    auto s = sessionOf(slot);
    if (!s)
        return -1;
    std::lock_guard lock(s->m);
    const bool good = rate >= 1000 && rate <= 768000 && channels >= 1 && channels <= 8 &&
                      (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!good) {
        s->openFailed = true;
        s->cv.notify_all();
        return -1;
    }
    s->rate = rate;
    s->channels = channels;
    s->bits = bits;
    s->capacity = size_t(rate); // one second
    s->ring.assign(s->capacity * 2, 0.0f);
    s->readPos = s->fill = 0;
    s->opened = true;
    s->cv.notify_all();
    return 1000;
}

// Nothing to do here: a session ends through stopSession.
void outClose(OutSlot &)
{}

// Answers 1 with no session or while closing, otherwise 0, even when the data is dropped for a
// pending seek. Only whole frames count: 10 bytes of 4-byte frames make 2 frames, and the last 2
// bytes are lost.
int32_t outWrite(OutSlot &slot, const char *buf, int32_t len)
{
    auto s = sessionOf(slot);
    if (!s || !buf || len < 0)
        return 1;
    std::unique_lock lock(s->m);
    if (!s->opened || s->closing)
        return 1;
    const int frameBytes = s->bytesPerFrame();
    const size_t frames = size_t(len) / size_t(frameBytes);
    const auto *p = reinterpret_cast<const unsigned char *>(buf);
    const int step = s->bits / 8;
    for (size_t done = 0; done < frames;) {
        // Blocks the module's thread until the reader frees room, a seek is asked or the session
        // closes.
        s->cv.wait(lock, [&] { return s->closing || s->awaitingFlush || s->fill < s->capacity; });
        if (s->closing)
            return 1;
        if (s->awaitingFlush)
            return 0; // written before the seek: dropped
        // Up to the ring's end in one run (no wrap inside), then the rest on the next turn.
        const size_t at = (s->readPos + s->fill) % s->capacity;
        // Example: with capacity 100, readPos 90 and fill 5, writing starts at 95 and takes at
        // most 5 frames; the next turn starts at 0.
        const size_t take = std::min({frames - done, s->capacity - s->fill, s->capacity - at});
        float *out = s->ring.data() + 2 * at;
        const unsigned char *frame = p + done * size_t(frameBytes);
        // 16-bit stereo is converted sample by sample in one run; every other layout goes frame by
        // frame.
        if (s->bits == 16 && s->channels == 2) {
            for (size_t i = 0; i < 2 * take; ++i)
                out[i] = float(int16_t(uint16_t(frame[2 * i] | (frame[2 * i + 1] << 8)))) / 32768.0f;
        } else {
            for (size_t i = 0; i < take; ++i, frame += frameBytes) {
                out[2 * i] = sampleAt(frame, s->bits);
                // Mono is copied to both sides; with more than two channels only the first two are
                // kept.
                out[2 * i + 1] = s->channels > 1 ? sampleAt(frame + step, s->bits) : out[2 * i];
            }
        }
        s->fill += take;
        done += take;
        s->written += int64_t(take);
        s->cv.notify_all();
    }
    return 0;
}

int32_t outCanWrite(OutSlot &slot)
{
    auto s = sessionOf(slot);
    if (!s)
        return 0;
    std::lock_guard lock(s->m);
    if (!s->opened || s->closing)
        return 0;
    // While a seek waits for its flush, the whole ring is reported free because writes are dropped
    // anyway; the 1 << 30 cap keeps the int32 in range.
    const size_t frames = s->awaitingFlush ? s->capacity : s->capacity - s->fill;
    return int32_t(std::min<size_t>(frames * size_t(s->bytesPerFrame()), 1u << 30));
}

int32_t outIsPlaying(OutSlot &slot)
{
    auto s = sessionOf(slot);
    if (!s)
        return 0;
    std::lock_guard lock(s->m);
    return !s->closing && s->fill > 0 ? 1 : 0;
}

int32_t outPause(OutSlot &slot, int32_t pause)
{
    auto s = sessionOf(slot);
    if (!s)
        return 0;
    std::lock_guard lock(s->m);
    // Stores the new flag and answers the previous one.
    return std::exchange(s->paused, pause != 0) ? 1 : 0;
}

// The module's reply to a seek: empties the ring, restarts both counters from time t (negative
// values become 0) and lets writes through again.
void outFlush(OutSlot &slot, int32_t t)
{
    auto s = sessionOf(slot);
    if (!s)
        return;
    std::lock_guard lock(s->m);
    s->readPos = s->fill = 0;
    s->written = s->consumed = 0;
    s->timeBaseMs = std::max(t, 0);
    s->awaitingFlush = false;
    s->ended = false;
    s->cv.notify_all();
}

int32_t msOf(const Session &s, int64_t frames)
{
    // Example: a time base of 5000 ms plus 22050 frames at 44100 Hz gives 5500 ms; before Open
    // sets a rate it gives 0.
    return s.rate > 0 ? int32_t(std::min<int64_t>(s.timeBaseMs + frames * 1000 / s.rate, INT32_MAX)) : 0;
}

int32_t outOutputTime(OutSlot &slot)
{
    auto s = sessionOf(slot);
    if (!s)
        return 0;
    std::lock_guard lock(s->m);
    // Output time counts frames the engine has read; written time counts frames the module has
    // written.
    return msOf(*s, s->consumed);
}

int32_t outWrittenTime(OutSlot &slot)
{
    auto s = sessionOf(slot);
    if (!s)
        return 0;
    std::lock_guard lock(s->m);
    return msOf(*s, s->written);
}

void endOfStream(void *context)
{
    // The context is the slot that loadModule stored as the module's HostContext.
    auto *slot = static_cast<OutSlot *>(context);
    if (!slot)
        return;
    auto s = sessionOf(*slot);
    if (!s)
        return;
    std::lock_guard lock(s->m);
    s->ended = true;
    s->cv.notify_all();
}

void noConfig(void *)
{}
void noCall()
{}
void noVolume(int32_t)
{}

// The output functions carry no context argument, so each slot gets its own set of static
// functions bound to g_slots[N] at compile time.
template <size_t N> struct SlotFunctions {
    static int32_t open(int32_t r, int32_t c, int32_t b, int32_t l, int32_t p)
    {
        return outOpen(g_slots[N], r, c, b, l, p);
    }
    static void close() { outClose(g_slots[N]); }
    static int32_t write(const char *buf, int32_t len) { return outWrite(g_slots[N], buf, len); }
    static int32_t canWrite() { return outCanWrite(g_slots[N]); }
    static int32_t isPlaying() { return outIsPlaying(g_slots[N]); }
    static int32_t pause(int32_t p) { return outPause(g_slots[N], p); }
    static void flush(int32_t t) { outFlush(g_slots[N], t); }
    static int32_t outputTime() { return outOutputTime(g_slots[N]); }
    static int32_t writtenTime() { return outWrittenTime(g_slots[N]); }

    static void install()
    {
        ORVA3_OutModule &o = g_slots[N].out;
        o.version = ORVA3_OUT_VERSION;
        o.description = "O.R.V.A. 3 engine output";
        o.id = intptr_t(N);
        o.Config = noConfig;
        o.About = noConfig;
        o.Init = noCall;
        o.Quit = noCall;
        o.Open = open;
        o.Close = close;
        o.Write = write;
        o.CanWrite = canWrite;
        o.IsPlaying = isPlaying;
        o.Pause = pause;
        o.SetVolume = noVolume;
        o.SetPan = noVolume;
        o.Flush = flush;
        o.GetOutputTime = outputTime;
        o.GetWrittenTime = writtenTime;
    }
};

// Runs install for slots 0 to N-1 in turn.
template <size_t... I> void installSlots(std::index_sequence<I...>)
{
    (SlotFunctions<I>::install(), ...);
}

// The module's visualisation and DSP hooks: the host has none.
void saInit(int32_t, int32_t)
{}
void saAddPcm(void *, int32_t, int32_t, int32_t)
{}
int32_t saGetMode()
{
    return 0;
}
int32_t saAdd(void *, int32_t, int32_t)
{
    return 0;
}
int32_t vsaAdd(void *, int32_t)
{
    return 0;
}
int32_t vsaGetMode(int32_t *spec, int32_t *wave)
{
    if (spec)
        *spec = 0;
    if (wave)
        *wave = 0;
    return 0;
}
void vsaSetInfo(int32_t, int32_t)
{}
int32_t dspIsActive()
{
    return 0;
}
int32_t dspDoSamples(int16_t *, int32_t numsamples, int32_t, int32_t, int32_t)
{
    // The count comes back unchanged and the samples are left as they are.
    return numsamples;
}
void setInfo(int32_t, int32_t, int32_t, int32_t)
{}

std::mutex g_modulesMutex; // guards g_modules and the slots' used flags
std::vector<std::unique_ptr<LoadedModule>> g_modules;

// Case-insensitive match where ? is one character and * any run; after a mismatch it retries with
// the last * taking one more character. Example: for "*.mp3" against "a.MP3", the * first takes
// nothing and fails at 'a', then takes "a", and the rest matches.
bool wildcardMatch(QStringView pattern, QStringView text)
{
    qsizetype p = 0, t = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == QLatin1Char('?') || pattern[p].toLower() == text[t].toLower())) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // A trailing * may match nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QString textFromPlugin(const char *text, size_t limit)
{
    if (!text)
        return {};
    // At most limit bytes are read, then decoded with the legacy text codec.
    return decodeLegacyText(QByteArray(text, qsizetype(strnlen(text, limit))));
}

} // namespace

// A module loaded in the process (never freed).
struct LoadedModule {
    QString path;
    void *library = nullptr;
    ORVA3_InModule *mod = nullptr;
    OutSlot *slot = nullptr;
    std::mutex call;                  // one lock around every call into the module
    std::shared_ptr<Session> session; // the file it plays (under call)
    QString name;
    // Extension patterns and descriptions alternating, as ExtensionRun gives them.
    QStringList run;
};

namespace {

// Ends the module's current file (under m->call).
void stopSession(LoadedModule &m)
{
    if (!m.session)
        return;
    {
        // closing is set and waiters woken before Stop, so a decoding thread blocked in Write
        // returns at once instead of waiting for room while Stop runs.
        std::lock_guard lock(m.session->m);
        m.session->closing = true;
        m.session->cv.notify_all();
    }
    if (m.mod->Stop)
        m.mod->Stop();
    {
        // The slot is cleared only while it still serves this session.
        std::lock_guard lock(m.slot->m);
        if (m.slot->current == m.session)
            m.slot->current.reset();
    }
    m.session.reset();
}

class PluginSource final : public audio::Source {
public:
    PluginSource(LoadedModule &module, std::shared_ptr<Session> session)
        : m_module(module), m_session(std::move(session)), m_rate(m_session->rate)
    {}
    ~PluginSource() override
    {
        // Stops the module only if it still plays this session, since a later StreamCreate may
        // have moved it on. The call lock comes before the session lock here, as in StreamCreate
        // and seek.
        std::lock_guard call(m_module.call);
        if (m_module.session == m_session)
            stopSession(m_module);
    }

    int sampleRate() const override { return m_rate; }
    int mediumChannels() const override { return m_session->channels; }

    // Copies up to frames stereo frames and answers how many; answers 0 while a seek waits for its
    // flush.
    int read(float *out, int frames) override
    {
        Session &s = *m_session;
        std::lock_guard lock(s.m);
        if (s.awaitingFlush)
            return 0;
        const size_t take = std::min(size_t(std::max(frames, 0)), s.fill);
        // At most two runs: up to the ring's end, then from its start.
        const size_t first = std::min(take, s.capacity - s.readPos);
        std::copy_n(s.ring.data() + 2 * s.readPos, 2 * first, out);
        std::copy_n(s.ring.data(), 2 * (take - first), out + 2 * first);
        // max keeps the modulo off zero if the ring was never sized.
        s.readPos = (s.readPos + take) % std::max<size_t>(s.capacity, 1);
        s.fill -= take;
        s.consumed += int64_t(take);
        if (take)
            s.cv.notify_all();
        return int(take);
    }

    void waitForData(std::chrono::milliseconds limit) override
    {
        // The plugin's thread fills the ring: wake once a quarter of it is there (or the end),
        // rather than after a fixed sleep that would hold an unpaced output to one refill.
        Session &s = *m_session;
        std::unique_lock lock(s.m);
        s.cv.wait_for(lock, limit,
                      [&] { return s.fill >= s.capacity / 4 || s.ended || s.closing || s.awaitingFlush; });
    }

    bool atEnd() const override
    {
        std::lock_guard lock(m_session->m);
        // The end counts only once the ring is drained and no seek is pending.
        return (m_session->ended || m_session->closing) && m_session->fill == 0 && !m_session->awaitingFlush;
    }

    bool seek(int64_t frame) override
    {
        {
            std::lock_guard lock(m_session->m);
            // A seek to the start before anything was played, flushed or sought needs no call into
            // the module.
            if (frame == 0 && m_session->consumed == 0 && m_session->timeBaseMs == 0 &&
                !m_session->awaitingFlush)
                return true; // nothing played yet
        }
        // The session lock was released above, so the call lock is still taken first.
        std::lock_guard call(m_module.call);
        if (m_module.session != m_session || !m_module.mod->is_seekable || !m_module.mod->SetOutputTime)
            return false;
        {
            std::lock_guard lock(m_session->m);
            m_session->readPos = m_session->fill = 0;
            // Frames already in the ring are dropped, and so is whatever the module writes before
            // its Flush.
            m_session->awaitingFlush = true;
            m_session->ended = false;
            m_session->cv.notify_all();
        }
        // Example: frame 88200 at 44100 Hz asks for 2000 ms.
        m_module.mod->SetOutputTime(int32_t(std::min<int64_t>(frame * 1000 / m_rate, INT32_MAX)));
        return true;
    }

    int64_t lengthFrames() const override
    {
        const int32_t ms = m_session->lengthMs;
        // Example: 3000 ms at 44100 Hz gives 132300 frames; an unknown length gives -1.
        return ms >= 0 ? int64_t(ms) * m_rate / 1000 : -1;
    }

private:
    LoadedModule &m_module;
    std::shared_ptr<Session> m_session;
    int m_rate;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QStringList ExtensionRun(const char *fileExtensions, size_t limit)
{
    // Reads the module's run of terminated texts, where even entries are extension lists and odd
    // entries descriptions. Example: "mp3;.ogg" then "Audio" gives "*.mp3;*.ogg" then "Audio".
    // Stops at an empty text, at a text not terminated within limit, or after kMaxRunTexts
    // entries.
    QStringList run;
    if (!fileExtensions)
        return run;
    size_t pos = 0;
    for (int index = 0; pos < limit && run.size() < kMaxRunTexts; ++index) {
        const char *text = fileExtensions + pos;
        const size_t length = strnlen(text, limit - pos);
        if (length == limit - pos || length == 0)
            break; // cut at the limit, or the empty text that ends the run
        pos += length + 1;
        const QString value = decodeLegacyText(QByteArray(text, qsizetype(length)));
        if (index % 2 == 1) {
            run << value; // a description
            continue;
        }
        QStringList patterns;
        for (const QString &part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString ext = part.trimmed();
            if (ext.isEmpty())
                continue;
            patterns << (ext.startsWith(QLatin1Char('*'))   ? ext
                         : ext.startsWith(QLatin1Char('.')) ? QLatin1Char('*') + ext
                                                            : QStringLiteral("*.") + ext);
        }
        run << patterns.join(QLatin1Char(';'));
    }
    return run;
}

QString PatternsFromRun(const QStringList &run)
{
    // Joins the entries that start with * and ends each with ;. Example: ["*.mp3;*.ogg", "Audio"]
    // gives "*.mp3;*.ogg;".
    QString exts;
    for (const QString &text : run) {
        if (!text.startsWith(QLatin1Char('*')))
            continue;
        exts += text;
        if (!exts.endsWith(QLatin1Char(';')))
            exts += QLatin1Char(';');
    }
    if (!exts.isEmpty() && !exts.endsWith(QLatin1Char(';')))
        exts += QLatin1Char(';');
    return exts;
}

InputPlugins::InputPlugins() : RegistryBase(kKindInput)
{
    static std::once_flag once;
    // call_once fills the slot tables once, however many lists are built.
    std::call_once(once, [] { installSlots(std::make_index_sequence<kMaxInputModules>()); });
}

InputPlugins::~InputPlugins() = default;

InputPlugins &inputPlugins()
{
    static InputPlugins list;
    return list;
}

int InputPlugins::count() const
{
    QReadLocker lock(&m_listMutex);
    return int(m_items.size());
}

QString InputPlugins::fileNameAt(int index) const
{
    return item(index).FileName;
}

TPlugIn InputPlugins::item(int index) const
{
    QReadLocker lock(&m_listMutex);
    // An index out of range gives an empty TPlugIn.
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)] : TPlugIn();
}

int InputPlugins::loadModule(const QString &fileName, LoadedModule **out)
{
    const QString path = ResolvePluginFile(fileName);
    {
        std::lock_guard lock(g_modulesMutex);
        // A library already loaded from the same resolved path is reused, so its Init is not run
        // twice; an empty path matches nothing.
        for (const auto &m : g_modules)
            if (!path.isEmpty() && m->path == path) {
                *out = m.get();
                return kLoadOk;
            }
    }
    OpenedPlugin opened;
    if (const int code = OpenPlugin(kind(), fileName, &opened); code != kLoadOk)
        return code;
    auto *entry = reinterpret_cast<ORVA3_InputGetModuleProc>(opened.entry);
    ORVA3_InModule *mod = entry();
    // Any other version is refused before any hook is written into the module.
    if (!mod || mod->version != ORVA3_IN_VERSION) {
        qCWarning(lcPlugins) << opened.path << "gives no input module of version" << ORVA3_IN_VERSION;
        return kLoadRefused;
    }
    std::lock_guard lock(g_modulesMutex);
    auto slot = std::find_if(g_slots.begin(), g_slots.end(), [](const OutSlot &s) { return !s.used; });
    if (slot == g_slots.end())
        return kLoadRefused;
    slot->used = true;
    auto module = std::make_unique<LoadedModule>();
    module->path = opened.path;
    module->library = opened.module;
    module->mod = mod;
    module->slot = &*slot;
    {
        // The hooks and output module are filled in before Init, under the call lock like every
        // later call.
        std::lock_guard call(module->call);
        mod->HostContext = module->slot;
        mod->hDllInstance = opened.module;
        mod->SAVSAInit = saInit;
        mod->SAVSADeInit = noCall;
        mod->SAAddPCMData = saAddPcm;
        mod->SAGetMode = saGetMode;
        mod->SAAdd = saAdd;
        mod->VSAAddPCMData = saAddPcm;
        mod->VSAGetMode = vsaGetMode;
        mod->VSAAdd = vsaAdd;
        mod->VSASetInfo = vsaSetInfo;
        mod->dsp_isactive = dspIsActive;
        mod->dsp_dosamples = dspDoSamples;
        mod->SetInfo = setInfo;
        mod->outMod = &slot->out;
        mod->EndOfStream = endOfStream;
        if (mod->Init)
            mod->Init();
        module->name = textFromPlugin(mod->description, 1024);
        module->run = ExtensionRun(mod->FileExtensions);
    }
    *out = module.get();
    g_modules.push_back(std::move(module));
    return kLoadOk;
}

int InputPlugins::Load(const QString &fileName)
{
    // Already listed: nothing to do.
    if (indexOf(fileName) >= 0)
        return kLoadOk;
    if (count() >= kMaxRegistryEntries)
        return kLoadRefused;
    LoadedModule *module = nullptr;
    if (const int code = loadModule(fileName, &module); code != kLoadOk)
        return code;
    TPlugIn entry;
    entry.FileName = fileName;
    entry.Name = module->name;
    entry.Exts = PatternsFromRun(module->run);
    QWriteLocker lock(&m_listMutex);
    entry.Handle = m_nextHandle++;
    m_items.push_back(entry);
    // m_modules stays index for index with m_items.
    m_modules.push_back(module);
    return kLoadOk;
}

bool InputPlugins::LoadInputPlugin(const QString &fileName)
{
    return Load(fileName) == kLoadOk;
}

bool InputPlugins::RemoveInputPlugin(int index)
{
    QWriteLocker lock(&m_listMutex);
    if (index < 0 || index >= int(m_items.size()))
        return false;
    // Only the list entry goes; the module stays loaded, and a later load of the same path reuses
    // it.
    m_items.erase(m_items.begin() + index);
    m_modules.erase(m_modules.begin() + index);
    return true;
}

bool InputPlugins::ConfigureInputPlugin(int index, void *parent)
{
    LoadedModule *module = nullptr;
    {
        QReadLocker lock(&m_listMutex);
        if (index < 0 || index >= int(m_modules.size()))
            return false;
        module = m_modules[size_t(index)];
    }
    // The pointer was taken under the list lock, so the call into the module runs without holding
    // that lock.
    std::lock_guard call(module->call);
    if (!module->mod->Config)
        return false;
    module->mod->Config(parent);
    return true;
}

QString InputPlugins::GetPluginExts() const
{
    QReadLocker lock(&m_listMutex);
    QString exts;
    for (const TPlugIn &p : m_items)
        exts += p.Exts;
    return exts;
}

QList<InputPluginHost::Plugin> InputPlugins::Plugins() const
{
    QReadLocker lock(&m_listMutex);
    QList<Plugin> out;
    for (const TPlugIn &p : m_items)
        out.append(Plugin{p.FileName, p.Exts});
    return out;
}

LoadedModule *InputPlugins::moduleFor(const QString &fileName) const
{
    // The pairs are copied first so IsOurFile runs without the list lock held.
    std::vector<std::pair<LoadedModule *, QString>> entries;
    {
        QReadLocker lock(&m_listMutex);
        for (size_t i = 0; i < m_items.size(); ++i)
            entries.emplace_back(m_modules[i], m_items[i].Exts);
    }
    const QByteArray native = fileName.toUtf8();
    for (auto &[module, exts] : entries) {
        std::lock_guard call(module->call);
        if (module->mod->IsOurFile && module->mod->IsOurFile(native.constData()) != 0)
            return module;
    }
    // Each module's own test was asked first, in list order. Only then are the patterns tried on
    // the bare file name, e.g. "a.MP3" matches "*.mp3".
    const QString name = QFileInfo(fileName).fileName();
    for (auto &[module, exts] : entries)
        for (const QString &pattern : exts.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (wildcardMatch(pattern, name))
                return module;
    return nullptr;
}

bool InputPlugins::GetFileInfo(const QString &fileName, QString *title, int *lengthMs)
{
    LoadedModule *module = moduleFor(fileName);
    if (!module)
        return false;
    // A title buffer larger than any plugin writes, zeroed, of which 256 characters are used.
    auto buffer = std::make_unique<char[]>(ORVA3_IN_TITLE_BYTES);
    std::memset(buffer.get(), 0, ORVA3_IN_TITLE_BYTES);
    int32_t length = -1;
    {
        std::lock_guard call(module->call);
        if (!module->mod->GetFileInfo)
            return false;
        const QByteArray native = fileName.toUtf8();
        module->mod->GetFileInfo(native.constData(), buffer.get(), &length);
    }
    // The last byte is zeroed whatever the module wrote.
    buffer[ORVA3_IN_TITLE_BYTES - 1] = 0;
    if (title)
        *title = textFromPlugin(buffer.get(), ORVA3_IN_TITLE_BYTES).left(256);
    // A negative length becomes 0.
    if (lengthMs)
        *lengthMs = std::max<int32_t>(length, 0);
    return true;
}

audio::Handle InputPlugins::StreamCreate(const QString &fileName, uint32_t flags)
{
    LoadedModule *module = moduleFor(fileName);
    if (!module) {
        audio::setLastError(audio::kErrFileForm);
        return 0;
    }
    auto session = std::make_shared<Session>();
    {
        std::lock_guard call(module->call);
        stopSession(*module); // a module plays one file at a time
        if (!module->mod->Play) {
            audio::setLastError(audio::kErrFileForm);
            return 0;
        }
        {
            // The session is put in the slot before Play, so an Open arriving from the module's
            // thread finds it.
            std::lock_guard lock(module->slot->m);
            module->slot->current = session;
        }
        module->session = session;
        const QByteArray native = fileName.toUtf8();
        const int32_t played = module->mod->Play(native.constData());
        bool opened = false;
        // Open is awaited only when Play answers 0, for up to kOpenTimeoutMs, ending early on a
        // refused format or the end.
        if (played == 0) {
            std::unique_lock lock(session->m);
            session->cv.wait_for(lock, std::chrono::milliseconds(kOpenTimeoutMs),
                                 [&] { return session->opened || session->openFailed || session->ended; });
            opened = session->opened;
        }
        // Ending without an Open also fails. After a Play that answered 0 the session is stopped
        // through Stop; otherwise only the slot and session are cleared. A Play result of -1
        // reports an open error, and any other failure a format error.
        if (!opened) {
            if (played == 0)
                stopSession(*module);
            else {
                std::lock_guard lock(module->slot->m);
                module->slot->current.reset();
                module->session.reset();
            }
            audio::setLastError(played == -1 ? audio::kErrFileOpen : audio::kErrFileForm);
            return 0;
        }
        // The length is asked for only once the format is known.
        session->lengthMs = module->mod->GetLength ? module->mod->GetLength() : -1;
    }
    // Dropping the source (a failed creation, or the channel freed later) stops the module.
    return audio::Engine::instance().streamCreateFromSource(std::make_unique<PluginSource>(*module, session),
                                                            flags, audio::ChannelKind::Stream);
}

} // namespace orva3::plugins
