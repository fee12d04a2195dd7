// The MPRIS2 object: two adaptors over the source and the command table, and the change
// announcements.
#include "mprisservice.h"

#include "formats/formattable.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orva3::shell {
namespace {
// Interface name for the changed-properties map and for the Seeked signal.
constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";

QString loopText(bool repeatTrack)
{
    return repeatTrack ? QStringLiteral("Track") : QStringLiteral("None");
}
} // namespace

// Exports the root interface's fixed properties. Raise and Quit run the main window's commands
// through the service.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // The adaptor is a child of the service, which registerObject exports through ExportAdaptors.
    MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // No TrackList interface is offered.
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("O.R.V.A. 3 PRO"); }
    QString desktopEntry() const { return QStringLiteral("orva3"); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    // What OpenUri plays: the media and playlist types of the format table.
    QStringList supportedMimeTypes() const
    {
        // Gathers the player and playlist types, split on ';', dropping empty parts and
        // duplicates. For example, "audio/mpeg;audio/ogg;" and "audio/ogg;audio/x-mpegurl" give
        // three types.
        QStringList types;
        for (Launcher launcher : {Launcher::Player, Launcher::Playlist})
            for (const QString &type : QString::fromStdString(LauncherMimeTypes(launcher)).split(u';'))
                if (!type.isEmpty() && !types.contains(type))
                    types << type;
        return types;
    }

public Q_SLOTS:
    void Raise() { m_service->run(MprisService::kRaise); }
    void Quit() { m_service->run(MprisService::kQuit); }

private:
    MprisService *m_service;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

    // Every getter asks the source for a fresh state instead of using the service's last announced
    // one.
    QString playbackStatus() const { return MprisService::statusText(state().status); }
    QString loopStatus() const { return loopText(state().repeatTrack); }
    // The program repeats one track or nothing: "Playlist" is as near to "Track" as to "None",
    // and a repeat that covers the track the user hears is the one that keeps it playing.
    void setLoopStatus(const QString &v)
    {
        m_service->run(MprisService::kSetRepeat, flag(v != QLatin1String("None")));
        m_service->refresh();
    }
    // The rate is fixed at 1.0 and writes are ignored; MinimumRate and MaximumRate read the same
    // value.
    double rate() const { return 1.0; }
    void setRate(double) {}
    bool shuffle() const { return state().shuffle; }
    void setShuffle(bool on)
    {
        m_service->run(MprisService::kSetShuffle, flag(on));
        m_service->refresh();
    }
    QVariantMap metadata() const { return MprisService::metadata(state()); }
    double volume() const { return state().volume; }
    void setVolume(double v)
    {
        // Volume 0…1 becomes a whole percent: 0.456 gives 46, and 1.3 is clamped to 1.0 and gives
        // 100.
        m_service->run(MprisService::kSetVolume, QString::number(std::lround(std::clamp(v, 0.0, 1.0) * 100)));
        m_service->refresh();
    }
    // Read live in microseconds. Refresh never announces it; jumps are told through Seeked
    // instead.
    qlonglong position() const { return source().positionUs(); }
    bool canControl() const { return true; }
    // Seeking needs a track with a known length.
    bool canSeek() const { return state().hasTrack && state().lengthUs > 0; }

public Q_SLOTS:
    void Next() { act(MprisService::kNext); }
    void Previous() { act(MprisService::kPrevious); }
    void Pause() { act(MprisService::kPause); }
    void PlayPause() { act(MprisService::kPlayPause); }
    void Stop() { act(MprisService::kStop); }
    void Play() { act(MprisService::kPlay); }
    // The offset is in microseconds, relative to the current position.
    void Seek(qlonglong offset)
    {
        const MprisState s = state();
        if (!s.hasTrack)
            return;
        // Example: at 10,000,000 µs with an offset of -15,000,000, the target is -5,000,000, which
        // max lifts to 0.
        qint64 target = source().positionUs() + offset;
        // Past the end counts as the next track, as the interface says.
        if (s.lengthUs > 0 && target > s.lengthUs) {
            Next();
            return;
        }
        seekTo(std::max<qint64>(0, target));
        // announceSeek reads the position again after the command, so it reports where the player
        // actually is.
        m_service->announceSeek();
    }
    // Other schemes are not supported: the interface says to do nothing.
    void OpenUri(const QString &uri)
    {
        const QUrl url(uri);
        // Only file: URLs with a non-empty path are handed over.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            act(MprisService::kOpenFile, url.toLocalFile());
    }
    void SetPosition(const QDBusObjectPath &track, qlonglong position)
    {
        const MprisState s = state();
        // The expected id is rebuilt from the current state, so a client holding an id from an
        // earlier track no longer matches.
        const QVariant id = MprisService::metadata(s).value(QStringLiteral("mpris:trackid"));
        // A stale track id or a position outside the track is ignored.
        if (!s.hasTrack || id.value<QDBusObjectPath>() != track || position < 0 || position > s.lengthUs)
            return;
        seekTo(position);
        m_service->announceSeek();
    }

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MprisSource &source() const { return m_service->source(); }
    MprisState state() const { return source().state(); }
    static QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
    // Every transport action is followed by refresh so PropertiesChanged reports its effect.
    void act(const char *command, const QString &argument = {})
    {
        m_service->run(command, argument);
        m_service->refresh();
    }
    void seekTo(qint64 us)
    {
        // Microseconds become whole milliseconds clamped to the uint32 range: 1,234,567 µs gives
        // 1234 ms.
        m_service->run(MprisService::kSetPosition,
                       QString::number(std::clamp<qint64>(us / 1000, 0, UINT32_MAX)));
    }

    MprisService *m_service;
};

MprisService::MprisService(MprisSource &source, const CommandTable &commands, QObject *parent)
    : QObject(parent), m_source(source), m_commands(commands)
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The first snapshot means refresh reports only changes made after construction.
    m_last = m_source.state();
}

// The thirteen command names this service runs, in the order of the constants.
QStringList MprisService::commandNames()
{
    QStringList names;
    for (const char *name : {kPlay, kPause, kPlayPause, kStop, kNext, kPrevious, kSetPosition, kSetVolume,
                             kSetShuffle, kSetRepeat, kRaise, kQuit, kOpenFile})
        names << QString::fromLatin1(name);
    return names;
}

void MprisService::run(const char *command, const QString &argument)
{
    // A null argument, which is the default, gives no arguments; an empty but non-null string
    // passes one empty argument.
    m_commands.run(QString::fromLatin1(command), argument.isNull() ? QStringList() : QStringList{argument});
}

MprisService::~MprisService()
{
    // Bus cleanup happens only if registerOnSessionBus succeeded.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QLatin1String(kServiceName));
        bus.unregisterObject(QLatin1String(kObjectPath));
    }
}

bool MprisService::registerOnSessionBus()
{
    // A second call is a no-op that reports success.
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // If the name is taken, the object registered just before is removed, so a failure leaves
    // nothing on the bus.
    if (!bus.registerService(QLatin1String(kServiceName))) {
        bus.unregisterObject(QLatin1String(kObjectPath));
        return false;
    }
    m_registered = true;
    // Announcements start from the state at registration time, not from changes made before it.
    m_last = m_source.state();
    return true;
}

QString MprisService::statusText(MprisState::Status s)
{
    switch (s) {
    case MprisState::Status::Playing:
        return QStringLiteral("Playing");
    case MprisState::Status::Paused:
        return QStringLiteral("Paused");
    case MprisState::Status::Stopped:
        break;
    }
    // Stopped ends up here.
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata(const MprisState &s)
{
    QVariantMap m;
    // With no track, the metadata holds only the special NoTrack id.
    if (!s.hasTrack) {
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                      "/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return m;
    }
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/orva3/track/%1").arg(s.trackNumber))));
    if (s.lengthUs > 0)
        m.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(s.lengthUs)));
    // A leading '/' marks a local path, which becomes a file URL; anything else is parsed as an
    // address.
    const bool local = s.fileName.startsWith(QLatin1Char('/'));
    const QUrl url = local ? QUrl::fromLocalFile(s.fileName) : QUrl(s.fileName);
    m.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    if (!s.title.isEmpty())
        m.insert(QStringLiteral("xesam:title"), s.title);
    // The artist is sent as a one-item list.
    if (!s.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{s.artist});
    if (!s.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), s.album);
    if (!s.artUrl.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), s.artUrl);
    return m;
}

void MprisService::refresh()
{
    const MprisState now = m_source.state();
    // The defaulted == compares every field. A change only in canControl passes this test but adds
    // nothing to the map, so no signal is sent.
    if (now == m_last)
        return;
    QVariantMap player;
    if (now.status != m_last.status)
        player.insert(QStringLiteral("PlaybackStatus"), statusText(now.status));
    if (now.repeatTrack != m_last.repeatTrack)
        player.insert(QStringLiteral("LoopStatus"), loopText(now.repeatTrack));
    if (now.shuffle != m_last.shuffle)
        player.insert(QStringLiteral("Shuffle"), now.shuffle);
    if (now.volume != m_last.volume)
        player.insert(QStringLiteral("Volume"), now.volume);
    const QVariantMap meta = metadata(now);
    // Both maps are rebuilt so that any change to id, length, url, title, artist, album or art is
    // caught in one comparison.
    if (meta != metadata(m_last))
        player.insert(QStringLiteral("Metadata"), meta);
    if (now.hasTrack != m_last.hasTrack || now.lengthUs != m_last.lengthUs)
        player.insert(QStringLiteral("CanSeek"), now.hasTrack && now.lengthUs > 0);
    // The snapshot advances even when unregistered or when nothing announceable changed, so the
    // same change is never sent twice.
    m_last = now;
    if (!m_registered || player.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged takes the interface, the changed values, and an empty list of invalidated
    // names.
    signal << QLatin1String(kPlayerInterface) << player << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisService::announceSeek()
{
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QLatin1String(kPlayerInterface), QStringLiteral("Seeked"));
    // The new position in microseconds, read after the seek command ran.
    signal << qlonglong(m_source.positionUs());
    QDBusConnection::sessionBus().send(signal);
}

} // namespace orva3::shell

#include "mprisservice.moc"
