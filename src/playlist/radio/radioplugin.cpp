/*
 * Implements both plugin kinds. The built-in one forwards the signals of a fresh StationProvider
 * for each scan. The external one calls the library's Scan on a std::thread with two static
 * callbacks. Because those callbacks carry no context, the scanning plugin and a global scan
 * counter are published under g_mutex. Each report is queued to the UI thread tagged with that
 * counter and dropped there unless it matches the plugin's m_generation. joinWorker must run
 * before a new worker is assigned and on destruction.
 */
#include "playlist/radio/radioplugin.h"

#include <cstring>
#include <mutex>

namespace orva3::radio {

QString PluginText(const char *text)
{
    if (!text)
        return {};
    // strnlen bounds the read at 64 KiB, so a text with no terminator in that range is cut there.
    return DecodeServerText(QByteArray(text, qsizetype(strnlen(text, 64 * 1024))));
}

// ------------------------------------------------------------------ built-in

BuiltinRadioPlugin::BuiltinRadioPlugin(QString fileName, std::function<DirectorySettings()> settings,
                                       QObject *parent)
    : RadioPlugin(parent), m_fileName(std::move(fileName)), m_settings(std::move(settings))
{}

BuiltinRadioPlugin::~BuiltinRadioPlugin() = default;

QString BuiltinRadioPlugin::GetAuthor() const
{
    return QStringLiteral("ORVA3 developers");
}
QString BuiltinRadioPlugin::GetName() const
{
    return QStringLiteral("shoutcast radio scaner");
}
QString BuiltinRadioPlugin::GetDescription() const
{
    return QStringLiteral("O.R.V.A. v2.3 Plugin");
}

void BuiltinRadioPlugin::Scan()
{
    if (m_provider) {
        // The previous provider is cut off and stopped; deleteLater keeps it alive until control
        // returns to the event loop.
        m_provider->disconnect(this);
        m_provider->stop();
        m_provider.release()->deleteLater();
    }
    // Settings are read here, so a changed provider applies from this scan on.
    m_provider = MakeStationProvider(m_settings ? m_settings() : DirectorySettings{});
    connect(m_provider.get(), &StationProvider::progress, this, &RadioPlugin::progress);
    connect(m_provider.get(), &StationProvider::station, this, &RadioPlugin::station);
    connect(m_provider.get(), &StationProvider::finished, this, &RadioPlugin::finished);
    m_provider->scan();
}

void BuiltinRadioPlugin::Stop()
{
    if (m_provider)
        m_provider->stop();
}

// ------------------------------------------------------------------ external

namespace {
// The callbacks of the plugin ABI carry no context: the one external scan running at a time is
// here. g_mutex guards g_scanning and g_generation; the worker's callbacks read them, the
// UI thread sets and clears them.
std::mutex g_mutex;
ExternalRadioPlugin *g_scanning = nullptr; // guarded by g_mutex; alive until its worker is joined
int g_generation = 0;                      // guarded by g_mutex
} // namespace

ExternalRadioPlugin::ExternalRadioPlugin(QString fileName, const ORVA3_RadioHeader &header, QObject *parent)
    : RadioPlugin(parent), m_fileName(std::move(fileName)), m_header(header)
{}

ExternalRadioPlugin::~ExternalRadioPlugin()
{
    // Stop asks the library to end its scan, so the join does not wait for a whole scan.
    Stop();
    joinWorker();
}

QString ExternalRadioPlugin::GetAuthor() const
{
    return m_header.GetAuthor ? PluginText(m_header.GetAuthor()) : QString();
}
QString ExternalRadioPlugin::GetName() const
{
    return m_header.GetName ? PluginText(m_header.GetName()) : QString();
}
QString ExternalRadioPlugin::GetDescription() const
{
    return m_header.GetDescription ? PluginText(m_header.GetDescription()) : QString();
}

void ExternalRadioPlugin::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
    // Cleared only while it still names this plugin; another plugin's scan keeps it.
    std::lock_guard lock(g_mutex);
    if (g_scanning == this)
        g_scanning = nullptr;
}

void ExternalRadioPlugin::Scan()
{
    // m_scanning still true means the last finished has not been delivered yet.
    if (m_scanning) {
        // The last scan was stopped but has not returned yet: it gets a last word, then ends.
        Stop();
        m_scanning = false;
    }
    // join blocks the UI thread until the previous library Scan returns.
    joinWorker();
    int generation = 0;
    {
        std::lock_guard lock(g_mutex);
        if (m_header.Scan)
            g_scanning = this;
        // Every Scan raises the global counter, even without a Scan function, so reports queued
        // for any earlier scan stop matching.
        generation = ++g_generation;
    }
    m_generation = generation;
    if (!m_header.Scan) {
        // Without a Scan function, finished is still emitted, queued so it arrives after the
        // caller has returned.
        QMetaObject::invokeMethod(this, &RadioPlugin::finished, Qt::QueuedConnection);
        return;
    }
    m_scanning = true;
    const auto scan = m_header.Scan;
    m_worker = std::thread([this, scan, generation] {
        scan(&ExternalRadioPlugin::onProgress, &ExternalRadioPlugin::onStation);
        std::lock_guard lock(g_mutex);
        // Cleared only if no newer scan has taken over the global.
        if (g_generation == generation)
            g_scanning = nullptr;
        // Queued behind every station of this scan.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A later Scan has changed m_generation, so this stale finished is dropped.
                if (generation != m_generation)
                    return;
                m_scanning = false;
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void ExternalRadioPlugin::Stop()
{
    if (m_header.Stop)
        m_header.Stop();
}

void ExternalRadioPlugin::onProgress(int32_t percent, const char *text)
{
    const QString copy = PluginText(text);
    const int value = qBound(0, int(percent), 100);
    std::lock_guard lock(g_mutex);
    // The text is decoded outside the lock; the lock covers only reading g_scanning and
    // g_generation, whose values are captured for the check on the UI thread.
    if (ExternalRadioPlugin *p = g_scanning)
        QMetaObject::invokeMethod(
            p,
            [p, value, copy, gen = g_generation] {
                if (gen == p->m_generation)
                    Q_EMIT p->progress(value, copy);
            },
            Qt::QueuedConnection);
}

void ExternalRadioPlugin::onStation(const ORVA3_RadioInfo *info)
{
    // A null record is ignored.
    if (!info)
        return;
    RadioStation s;
    s.Genre = CleanStationName(PluginText(info->Genre));
    s.Name = CleanStationName(PluginText(info->Name));
    s.Address = PluginText(info->Address).trimmed();
    s.Extra = PluginText(info->Extra).left(kMaxNameChars);
    // A station whose address fails IsStreamAddress is dropped before anything is queued.
    if (!IsStreamAddress(s.Address))
        return;
    std::lock_guard lock(g_mutex);
    if (ExternalRadioPlugin *p = g_scanning)
        QMetaObject::invokeMethod(
            p,
            [p, s, gen = g_generation] {
                if (gen == p->m_generation)
                    Q_EMIT p->station(s);
            },
            Qt::QueuedConnection);
}

} // namespace orva3::radio
