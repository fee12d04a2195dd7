// Gapless playback: the next file opened shortly before the end of the playing one and queued
// on the engine behind it, and the Open after the end taking the channel that already followed.
#include "player/player.h"

#include "base/options.h"
#include "formats/mediakinds.h"
#include "player/cuetrack.h"
#include "player/openmedium.h"

#include <QCoreApplication>

namespace orva3 {

using namespace audio;

namespace {

// How often the end is looked for while a file plays.
constexpr int kQueueCheckMs = 250;

class JoinedEvent final : public QEvent {
public:
    explicit JoinedEvent(Handle channel) : QEvent(type()), channel(channel) {}
    static QEvent::Type type()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    const Handle channel;
};

} // namespace

bool TPlayer::gaplessKind() const
{
    return m_streamKind == skFile || m_streamKind == skWindowsMedia;
}

void TPlayer::DropQueued()
{
    if (!m_queued.channel)
        return;
    Engine &engine = Engine::instance();
    const Handle open = openChannelHandle();
    if (open && engine.channelGetNext(open) == m_queued.channel)
        engine.channelSetNext(open, 0);
    // Removed first: when this returns no procedure of the channel runs any more.
    if (m_queued.endSync)
        engine.channelRemoveSync(m_queued.channel, m_queued.endSync);
    engine.streamFree(m_queued.channel);
    m_queued = Queued{};
}

void TPlayer::checkQueue(bool starting)
{
    if (!starting && m_gaplessTimer == 0)
        return;
    if (!NextFile || !gaplessKind() || (m_mode != plmPlaying && m_mode != plmPaused)) {
        if (m_gaplessTimer) {
            killTimer(m_gaplessTimer);
            m_gaplessTimer = 0;
        }
        return;
    }
    if (m_mode == plmPaused)
        return; // the queue waits with the file
    if (m_gaplessTimer == 0)
        m_gaplessTimer = startTimer(kQueueCheckMs);
    if (hasJoined())
        return; // it took over already: the end's Open takes it
    const uint32_t length = GetLength();
    if (length == 0)
        return;
    if (m_gaplessLead > 0 && uint64_t(Position()) + uint64_t(m_gaplessLead) < length)
        return;
    const QString next = NextFile();
    if ((m_queued.channel && m_queued.file == next) || next == m_queueFailed)
        return;   // still the next one, or one that does not open (the end reports it)
    DropQueued(); // the next entry changed (order, playlist, repeat)
    if (!next.isEmpty())
        queueNext(next);
}

Handle TPlayer::createQueuedChannel(const QString &file)
{
    // Files of the engine's own file road only; plugins, modules, CD tracks, video and network
    // addresses open after the end as before.
    if (file.contains(QLatin1String("://")))
        return 0;
    TStreamInfo pluginInfo;
    if (options().pluginFirst && GetFileInfo(file, pluginInfo, true))
        return 0;
    const FormatRow *row = ProbeMedia(file, RoadKey(file), fileInfoContext().ready(), "queue");
    if (!row)
        return 0;
    const OpenRoad road = KindInfo(row->kind).road;
    if (road != OpenRoad::File && road != OpenRoad::WindowsMedia)
        return 0;
    return Engine::instance().streamCreateFile(file, 0);
}

void TPlayer::applyOwnEffects(Queued &q)
{
    // SetSoundEffects works on the open channel: it is pointed at the queued one for the call.
    uint32_t &g_channelHandle = openChannelHandle();
    const Handle open = g_channelHandle;
    const auto bands = m_bandFx;
    const Handle echo = m_echoFx, reverb = m_reverbFx;
    g_channelHandle = q.channel;
    forgetEffects();
    SetSoundEffects(m_soundEffects);
    q.bands = m_bandFx;
    q.echo = m_echoFx;
    q.reverb = m_reverbFx;
    g_channelHandle = open;
    m_bandFx = bands;
    m_echoFx = echo;
    m_reverbFx = reverb;
}

void TPlayer::queueNext(const QString &file)
{
    Engine &engine = Engine::instance();
    const Handle open = openChannelHandle();
    Queued q;
    q.file = file;
    // A CUE track is its sheet's audio file put on the track's range.
    const std::optional<CueTrackPlay> track = LoadCueTrack(file);
    q.media = track ? track->audioFile : file;
    q.channel = q.media.isEmpty() ? 0 : createQueuedChannel(q.media);
    if (q.channel && track && !SetChannelToCueTrack(q.channel, *track, &q.rangeStart)) {
        engine.streamFree(q.channel);
        q.channel = 0;
    }
    if (!q.channel) {
        m_queueFailed = file; // the end opens it the usual way (and reports what fails)
        return;
    }
    m_queueFailed.clear();
    ChannelInfo next, openInfo;
    if (!engine.channelGetInfo(q.channel, &next) || (next.flags & kChannelInfo8Bits) ||
        !engine.channelGetInfo(open, &openInfo)) {
        engine.streamFree(q.channel);
        return;
    }
    // Speed, balance and volume as the open channel has them (speed in percent of the rate).
    int freq = 0, volume = 100, pan = 0;
    engine.channelGetAttributes(open, &freq, &volume, &pan);
    const int speed = m_speedBase > 0 ? freq / m_speedBase : 100;
    engine.channelSetAttributes(q.channel, speed * (next.freq / 100), volume, pan);
    applyOwnEffects(q);
    ApplyReplayGain(q.channel, q.media);
    q.endSync = engine.channelSetSync(q.channel, kSyncEnd, 0, endProcedure());
    QPointer<TPlayer> self(this);
    engine.channelSetSync(q.channel, kSyncJoined, 0, [self](Handle, Handle channel) {
        if (self)
            QCoreApplication::postEvent(self.data(), new JoinedEvent(channel));
    });
    if (!engine.channelSetNext(open, q.channel)) {
        engine.streamFree(q.channel);
        return;
    }
    m_queued = std::move(q);
}

bool TPlayer::hasJoined() const
{
    // Asked of the engine, not of the joined announcement: the end's event may be handled before
    // the mixer thread announced the join. Taken over, the queue is empty and the queued channel
    // plays or played.
    Engine &engine = Engine::instance();
    return m_queued.channel && engine.channelGetNext(openChannelHandle()) == 0 &&
           (engine.channelIsActive(m_queued.channel) != kStopped ||
            engine.channelGetPositionBytes(m_queued.channel) > 0);
}

bool TPlayer::takeJoined(const QString &FileName, bool fullScreenWas)
{
    if (!m_queued.channel || m_queued.file != FileName || !hasJoined())
        return false;
    Queued q = std::move(m_queued);
    m_queued = Queued{};
    freeMedium(); // the channel that ended
    openChannelHandle() = q.channel;
    m_rangeStart = q.rangeStart;
    m_replayGainFile = q.media;
    m_replayGainInfo.reset();
    m_streamKind = skFile;
    m_joined = true;
    m_joinedStarted = true;
    TStreamInfo &info = openStreamInfo();
    GetFileInfo(FileName, info, false);
    m_speedBase = info.SampleRate / 100;
    if (OnSpeedChange)
        OnSpeedChange(this, -1);
    if (OncompliteOPen)
        OncompliteOPen(this);
    if (OnFileInfoChange)
        OnFileInfoChange(this, info);
    m_syncHandle = q.endSync;
    // Its effects were set when it was queued: the set is sent again, as changed since.
    m_bandFx = q.bands;
    m_echoFx = q.echo;
    m_reverbFx = q.reverb;
    SetSoundEffects(m_soundEffects);
    m_mode = plmReady;
    if (fullScreenWas && FullScreenCommand)
        FullScreenCommand();
    return true;
}

bool TPlayer::gaplessEvent(QEvent *e)
{
    if (e->type() != JoinedEvent::type())
        return false;
    // Announced after the end of the channel before it, whose Open took it. Still queued means
    // nobody took it (no next entry after all): it must not play on unseen.
    if (static_cast<JoinedEvent *>(e)->channel == m_queued.channel && m_queued.channel != 0) {
        Engine::instance().channelStop(m_queued.channel);
        DropQueued();
    }
    return true;
}

} // namespace orva3
