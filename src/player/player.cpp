#include "player/player.h"

#include "base/dialogs.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "formats/mediakinds.h"
#include "player/cuetrack.h"
#include "player/errortext.h"
#include "player/openmedium.h"
#include "player/pairsplit.h"
#include "player/replaygainsettings.h"
#include "player/tags/richtags.h"
#include "player/vis/visualhost.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QVariant>

#include <cfenv>
#include <cmath>
#include <vector>

namespace orva3 {

using namespace audio;

namespace {

// The open medium is process-wide: one channel and one record, whatever player reads them.
// Owned by the user-interface thread.
uint32_t g_channelHandle = 0;
TStreamInfo g_streamInfo;

constexpr int kAttempts = 4;

class EndOfMediumEvent final : public QEvent {
public:
    explicit EndOfMediumEvent(Handle channel) : QEvent(endOfMediumEventType()), channel(channel) {}
    const Handle channel;
};

// Rounds to the nearest integer, ties to even.
int64_t roundEven(double v)
{
    return int64_t(std::nearbyint(v));
}

// How a stream kind's channel is freed and how its time is measured. Indexed by TStreamKind;
// GetLength, Position, SetPosition, freeMedium and restart read it instead of listing kinds.
enum class FreeBy { Nothing, Stream, Music };
enum class Clock {
    None,     // no time (nothing open, or the video layer keeps it)
    Bytes,    // decoded bytes: length, heard position and seeks
    Orders,   // a module: the position is its order, scaled to the length in bytes
    Download, // a network stream: only what has arrived, no length, no seeking
};
struct StreamKindOps {
    TStreamKind kind;
    FreeBy free;
    Clock clock;
    bool restarts; // Play after Stop starts it again from the beginning
};
constexpr StreamKindOps kStreamKinds[] = {
    {skNone, FreeBy::Nothing, Clock::None, false},
    {skFile, FreeBy::Stream, Clock::Bytes, true},
    {skWindowsMedia, FreeBy::Stream, Clock::Bytes, true},
    {skMusic, FreeBy::Music, Clock::Orders, true},
    // A stopped CD track restarts like a file (it would otherwise stay silent until reopened).
    {skCDAudio, FreeBy::Stream, Clock::Bytes, true},
    {skInternet, FreeBy::Stream, Clock::Download, false},
    {skVideo, FreeBy::Nothing, Clock::None, false},
};

constexpr bool streamKindsInOrder()
{
    for (size_t i = 0; i < std::size(kStreamKinds); ++i)
        if (size_t(kStreamKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(streamKindsInOrder(), "kStreamKinds is indexed by TStreamKind");

const StreamKindOps &ops(TStreamKind kind)
{
    return kStreamKinds[size_t(kind)];
}

} // namespace

uint32_t &openChannelHandle()
{
    return g_channelHandle;
}

TStreamInfo &openStreamInfo()
{
    return g_streamInfo;
}

QEvent::Type endOfMediumEventType()
{
    return QEvent::Type(QEvent::User + kMsgEndOfMedium);
}

bool StartAudioEngine(const IniFile &settings)
{
    const int device = settings.readInteger(QStringLiteral("System"), QStringLiteral("Device"), 1) & 0xff;
    return Engine::instance().init(device, 44100);
}

const std::array<TPlayer::Band, 10> TPlayer::EqualizerBands = {{{80, 4},
                                                                {170, 4},
                                                                {310, 4},
                                                                {600, 4},
                                                                {1000, 5},
                                                                {3000, 6},
                                                                {6000, 5},
                                                                {12000, 4},
                                                                {14000, 3},
                                                                {16000, 3}}};

namespace {
// The visualisation host's view of the player.
class PlayerVisSource final : public TVisSource {
public:
    explicit PlayerVisSource(TPlayer &player) : m_player(player) {}
    uint32_t VisChannel() const override { return m_player.ForSpFxPlug(); }
    TPlayerMode VisMode() const override { return m_player.Mode(); }
    std::optional<QSize> VisArea() const override
    {
        if (!m_player.VideoRender)
            return std::nullopt;
        return m_player.VideoRender->property("size").toSize();
    }
    void VisListChanged() override
    {
        if (m_player.OnPlugChange)
            m_player.OnPlugChange(&m_player);
    }

private:
    TPlayer &m_player;
};
} // namespace

TPlayer::TPlayer(QObject *parent)
    : QObject(parent), m_vis(std::make_unique<TVisualHost>(std::make_unique<PlayerVisSource>(*this)))
{
    m_speedBase = 441;
    m_playerReady = false;
    m_wmaReady = false;
    m_streamKind = skNone;
    m_soundEffects = {};
    m_mode = plmStandby;
    m_streamName.clear();
    g_streamInfo.FileName.clear();
    g_streamInfo.SampleRate = 0;
    RequestQuit = [] { QCoreApplication::quit(); };

    m_playerReady = true;
    // FFmpeg decodes Windows Media audio and libcdio reads CDs: both are part of the engine.
    m_wmaReady = true;
    m_cdReady = true;

    const uint32_t version = Engine::version();
    if (version < 2) {
        ReportBassError(QStringLiteral("Звуковая система имеет не поддерживаемую версию!"));
        // Nothing below was set up: the player cannot work.
        m_playerReady = false;
        return;
    }
    m_dx8EffectReady = Engine::instance().info().dsver >= 8;

    followReplayGainSettings();

    m_gains.fill(0.0f);
    m_echoLevel = 16;
    m_reverbLevel = 16;
    m_musicVolume = Engine::instance().getConfig(kConfigMusicVolume);
    m_streamVolume = Engine::instance().getConfig(kConfigStreamVolume);
    m_bassDllVer = QString::number(version & 0xffff) + QLatin1Char('.') + QString::number(version >> 16);
    SetSpeedAndBalance(100, -1);
}

TPlayer::~TPlayer()
{
    DropQueued();
    if (m_gaplessTimer)
        killTimer(m_gaplessTimer);
    if (m_mode == plmPlaying)
        Close();
    // The channel of a stopped or paused medium must not call a player that is gone.
    if (g_channelHandle && g_channelHandle != kVideoChannelMarker) {
        Engine &engine = Engine::instance();
        if (m_syncHandle)
            engine.channelRemoveSync(g_channelHandle, m_syncHandle);
        if (!engine.streamFree(g_channelHandle))
            engine.musicFree(g_channelHandle);
        g_channelHandle = 0;
    }
    // The engine stays up: start-up started it and frees it after the event loop.
    WriteShellInfo();
}

bool TPlayer::VisHostReady() const
{
    return m_vis->HostReady();
}

TStreamInfo TPlayer::StreamInfo() const
{
    return g_streamInfo;
}

void TPlayer::SetStreamInfo(const TStreamInfo &info)
{
    g_streamInfo = info;
}

float TPlayer::ClampGain(float gain)
{
    if (gain > 15.0f)
        return 15.0f;
    if (!(gain >= -15.0f)) // not a number too
        return -15.0f;
    return gain;
}

void TPlayer::forgetEffects()
{
    m_bandFx.fill(0);
    m_echoFx = 0;
    m_reverbFx = 0;
}

void TPlayer::removeEffect(Handle &fx)
{
    // A handle is dropped only when the engine took the effect away.
    if (fx && Engine::instance().channelRemoveFX(g_channelHandle, fx))
        fx = 0;
}

void TPlayer::sendBand(int band)
{
    const Band &b = EqualizerBands[size_t(band)];
    Engine::instance().fxSetParameters(m_bandFx[size_t(band)],
                                       {b.centre, b.bandwidth, m_gains[size_t(band)]});
}

void TPlayer::sendEcho()
{
    std::vector<float> params;
    if (!m_echoFx || !Engine::instance().fxGetParameters(m_echoFx, &params) || params.size() < 2)
        return;
    params[0] = float(m_echoLevel) * 1.2f; // wet/dry mix
    params[1] = 30.0f;                     // feedback
    Engine::instance().fxSetParameters(m_echoFx, params);
}

void TPlayer::sendReverb()
{
    std::vector<float> params;
    if (!m_reverbFx || !Engine::instance().fxGetParameters(m_reverbFx, &params))
        return;
    // Input gain, reverb mix (dB), reverb time (ms), high-frequency ratio.
    Engine::instance().fxSetParameters(m_reverbFx,
                                       {0.0f, float(m_reverbLevel) * 0.5f - 16.0f, 1000.0f, 0.1f});
}

void TPlayer::SetEqualizerGains(const std::array<float, 10> &gains)
{
    const std::array<float, 10> copy = gains;
    if (!m_dx8EffectReady)
        return;
    Engine &engine = Engine::instance();
    for (size_t i = 0; i < copy.size(); ++i) {
        m_gains[i] = ClampGain(copy[i]);
        if (!m_soundEffects.testFlag(Equalizer) || !m_bandFx[i])
            continue;
        std::vector<float> current;
        if (engine.fxGetParameters(m_bandFx[i], &current) && current.size() >= 3 &&
            std::fabs(current[2] - m_gains[i]) < 0.001f)
            continue;
        sendBand(int(i));
    }
}

void TPlayer::SetSoundEffects(TSoundEffects effects)
{
    m_soundEffects = effects;
    if (m_streamKind == skNone || !m_dx8EffectReady)
        return;
    Engine &engine = Engine::instance();
    const Handle channel = g_channelHandle;
    for (size_t i = 0; i < m_bandFx.size(); ++i) {
        if (effects.testFlag(Equalizer)) {
            if (!m_bandFx[i])
                m_bandFx[i] = engine.channelSetFX(channel, kFxParamEq, 0);
            // Sent even when the effect could not be made: it then fails quietly.
            sendBand(int(i));
        } else {
            removeEffect(m_bandFx[i]);
        }
    }
    if (effects.testFlag(Echo)) {
        if (!m_echoFx)
            m_echoFx = engine.channelSetFX(channel, kFxEcho, 0);
        sendEcho();
    } else {
        removeEffect(m_echoFx);
    }
    if (effects.testFlag(Reverb)) {
        if (!m_reverbFx)
            m_reverbFx = engine.channelSetFX(channel, kFxReverb, 0);
        sendReverb();
    } else {
        removeEffect(m_reverbFx);
    }
}

void TPlayer::SetEchoLevel(uint16_t level)
{
    if (level > 32)
        return;
    m_echoLevel = level;
    if (m_soundEffects.testFlag(Echo))
        sendEcho();
}

void TPlayer::SetReverbLevel(uint16_t level)
{
    if (level > 32)
        return;
    m_reverbLevel = level;
    if (m_soundEffects.testFlag(Reverb))
        sendReverb();
}

uint32_t TPlayer::ForSpFxPlug() const
{
    return g_channelHandle;
}

uint32_t TPlayer::ChannelHandle() const
{
    return g_channelHandle;
}

void TPlayer::setInputPluginHost(InputPluginHost *host)
{
    m_plugins = host;
}

FileInfoContext TPlayer::fileInfoContext() const
{
    FileInfoContext ctx;
    ctx.pluginFirst = options().pluginFirst;
    ctx.wmaReady = m_wmaReady;
    ctx.cdReady = m_cdReady;
    ctx.plugins = m_plugins ? m_plugins : const_cast<NoInputPlugins *>(&m_noPlugins);
    return ctx;
}

bool TPlayer::GetFileInfo(const QString &FileName, TStreamInfo &Info, bool PluginOnly)
{
    return orva3::GetFileInfo(FileName, Info, PluginOnly, fileInfoContext());
}

QString TPlayer::GetAudioExts() const
{
    return orva3::GetAudioExts(fileInfoContext());
}
QString TPlayer::GetVideoExts() const
{
    return orva3::GetVideoExts();
}
QString TPlayer::GetPluginExts() const
{
    return orva3::GetPluginExts(fileInfoContext());
}
QString TPlayer::PlayAbleFileExts() const
{
    return orva3::PlayAbleFileExts(fileInfoContext());
}
void TPlayer::WriteShellInfo() const
{
    orva3::WriteShellInfo(fileInfoContext(), ShellExtras ? ShellExtras() : ShellInfoExtras{});
}

Handle TPlayer::createWithRetries(const std::function<Handle()> &create)
{
    Handle h = 0;
    for (int attempt = 0; attempt < kAttempts && h == 0; ++attempt)
        h = create();
    return h;
}

void TPlayer::freeMedium()
{
    DropQueued();
    m_joined = false;
    m_joinedStarted = false;
    CloseVideo();
    Engine &engine = Engine::instance();
    if (g_channelHandle == 0 || g_channelHandle == kVideoChannelMarker) {
        // Nothing to free; no engine call, so the last error stays what the caller saw.
        g_channelHandle = 0;
        return;
    }
    switch (ops(m_streamKind).free) {
    case FreeBy::Stream:
        engine.streamFree(g_channelHandle);
        break;
    case FreeBy::Music:
        engine.musicFree(g_channelHandle);
        break;
    case FreeBy::Nothing:
        break;
    }
    g_channelHandle = 0;
    // The channel took its effects with it.
    forgetEffects();
}

bool TPlayer::openVideoRoad(const QString &FileName, bool fullScreenWas, int &error)
{
    TStreamInfo info;
    GetFileInfo(FileName, info, false);
    g_streamInfo = info;
    g_channelHandle = 0;
    if (!m_graph)
        m_graph = createVideoGraph();
    if (!m_graph) {
        error = kErrNotAvailable;
        return false;
    }
    m_graph->onComplete = [this] {
        if (m_streamKind == skVideo && g_channelHandle == kVideoChannelMarker)
            VideoComplete();
    };
    m_graph->setView(m_videoView ? m_videoView.data() : VideoRender.data());
    m_graph->setKeepAspect(m_keepAspect);
    // An address the internet road gave up on gets the user's network time-out, not more.
    const bool address = FileName.contains(QLatin1String("://"));
    if (!m_graph->open(FileName, address ? std::max(options().timeout, 1000) : 10000)) {
        error = kErrFileForm;
        return false;
    }
    g_channelHandle = kVideoChannelMarker;
    m_streamKind = skVideo;
    m_mode = plmReady;
    if (OncompliteOPen)
        OncompliteOPen(this);
    if (OnFileInfoChange)
        OnFileInfoChange(this, g_streamInfo);
    if (fullScreenWas && FullScreenCommand)
        FullScreenCommand();
    return true;
}

void TPlayer::CloseVideo()
{
    if (!m_graph || !m_graph->isOpen())
        return;
    if (IsFullScreen && IsFullScreen() && NormalSizeCommand)
        NormalSizeCommand();
    m_graph->close();
}

void TPlayer::SetVideoView(QObject *host)
{
    m_videoView = host;
    if (m_graph)
        m_graph->setView(host ? host : VideoRender.data());
}

void TPlayer::SetKeepAspect(bool keep)
{
    m_keepAspect = keep;
    if (m_graph)
        m_graph->setKeepAspect(keep);
}

QImage TPlayer::VideoFrame()
{
    if (m_streamKind != skVideo || !m_graph || !m_graph->isOpen())
        return {};
    return m_graph->screenshot();
}

namespace {
// The stream's header pairs, then its current metadata pairs, as the file information reads them.
TagPairs internetTags(Handle h, QByteArray *meta = nullptr)
{
    Engine &engine = Engine::instance();
    TagPairs pairs;
    const QString headers = JoinTagList(engine.streamGetTags(h, kTagsIcy));
    if (!headers.isEmpty())
        SplitPairs(headers, QLatin1Char(':'), pairs);
    const QByteArray text = engine.streamGetTags(h, kTagsMeta);
    if (!text.isEmpty())
        SplitPairs(QString::fromUtf8(text) + QLatin1Char(';'), QLatin1Char('='), pairs);
    if (meta)
        *meta = text;
    return pairs;
}

QString pairsComment(const TagPairs &pairs)
{
    QString comment;
    for (const auto &[key, value] : pairs)
        comment += key + QStringLiteral(" = ") + value + QLatin1Char('\r');
    return comment;
}

QString streamTitle(const TagPairs &pairs, const QString &address)
{
    const QString title = PairValue(pairs, QStringLiteral("StreamTitle"));
    return title.isEmpty() ? address : title;
}

// How often an open internet stream's metadata is looked at: a new title shows within this.
constexpr int kMetaPollMs = 500;
} // namespace

int TPlayer::openInternetRoad(const QString &address)
{
    Engine &engine = Engine::instance();
    const Options &opts = options();
    const Handle h = engine.streamCreateURL(address, kStreamFlagNetTags, opts.timeout, opts.netBuffer);
    const int createError = h ? 0 : lastError();
    QByteArray meta;
    const TagPairs pairs = h ? internetTags(h, &meta) : TagPairs();
    if (h) {
        // A new stream starts from a clean record rather than the previous medium's values.
        g_streamInfo = TStreamInfo();
        g_streamInfo.FileName = address;
        g_streamInfo.VideoCodec = QStringLiteral("None");
        g_streamInfo.AudioCodec = QStringLiteral("None");
        g_streamInfo.Artist = PairValue(pairs, QStringLiteral("icy-name"));
        g_streamInfo.Genre = PairValue(pairs, QStringLiteral("icy-genre"));
        g_streamInfo.Title = streamTitle(pairs, address);
        g_streamInfo.BitRate = 0;
        const QString br = PairValue(pairs, QStringLiteral("icy-br")).trimmed();
        int digits = 0;
        while (digits < br.size() && br[digits].isDigit())
            ++digits;
        g_streamInfo.BitRate = br.left(digits).toInt();
        g_streamInfo.SampleRate = 44100;
        const int64_t length = engine.streamGetLength(h);
        g_streamInfo.FileSize = std::max<int64_t>(length, 0);
        g_streamInfo.Duration =
            uint32_t(std::llround(1000 * engine.channelBytes2Seconds(h, g_streamInfo.FileSize)));
        g_channelHandle = h;
        m_streamKind = skInternet;
        m_internetAddress = address;
        m_internetMeta = meta;
        // The station changes its title while it plays: the metadata is looked at until it closes.
        if (m_metaTimer == 0)
            m_metaTimer = startTimer(kMetaPollMs);
    }
    g_streamInfo.Comment = pairsComment(pairs);
    return createError;
}

bool TPlayer::takeInternetTitle()
{
    if (m_streamKind != skInternet || g_channelHandle == 0)
        return false;
    QByteArray meta;
    const TagPairs pairs = internetTags(g_channelHandle, &meta);
    if (meta == m_internetMeta)
        return false;
    m_internetMeta = meta;
    g_streamInfo.Title = streamTitle(pairs, m_internetAddress);
    g_streamInfo.Comment = pairsComment(pairs);
    return true;
}

bool TPlayer::reopenInternet()
{
    const QString address = m_internetAddress;
    if (address.isEmpty() || !Open(address))
        return false;
    startChannel();
    return m_mode == plmPlaying;
}

void TPlayer::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_gaplessTimer && m_gaplessTimer != 0) {
        checkQueue(false);
        return;
    }
    if (e->timerId() != m_metaTimer)
        return QObject::timerEvent(e);
    if (m_streamKind != skInternet || g_channelHandle == 0) {
        killTimer(m_metaTimer);
        m_metaTimer = 0;
        return;
    }
    if (takeInternetTitle() && OnFileInfoChange)
        OnFileInfoChange(this, g_streamInfo);
}

TPlayer::RoadResult TPlayer::openRoad(const MediaKindInfo &kind, const QString &FileName, bool fullScreenWas)
{
    Engine &engine = Engine::instance();
    RoadResult result;
    switch (kind.road) {
    case OpenRoad::None: // FindMediaRow never serves such a row
        break;
    case OpenRoad::File:
    case OpenRoad::WindowsMedia:
        g_channelHandle = createWithRetries([&] { return engine.streamCreateFile(FileName, 0); });
        break;
    case OpenRoad::Music:
        g_channelHandle = createWithRetries([&] { return engine.musicLoad(FileName, kMusicFlagMeasurable); });
        break;
    case OpenRoad::CDAudio:
        g_channelHandle =
            createWithRetries([&] { return engine.cdStreamCreateFile(FileName, kCdFlagSeekable); });
        break;
    case OpenRoad::Internet: {
        const int networkError = openInternetRoad(FileName);
        if (g_channelHandle)
            return result; // the road set the stream kind
        int videoError = 0;
        result.finished = openVideoRoad(FileName, fullScreenWas, videoError);
        result.error = networkError; // the user learns why the stream failed
        return result;
    }
    case OpenRoad::Video:
        result.finished = openVideoRoad(FileName, fullScreenWas, result.error);
        return result;
    }
    if (g_channelHandle)
        m_streamKind = kind.stream;
    else
        result.error = lastError(); // the engine's reason, read before anything else calls it
    return result;
}

bool TPlayer::Open(const QString &FileName)
{
    if (ONpreparetoOpen)
        ONpreparetoOpen(this);
    if (!m_playerReady) {
        dialogs().message(QStringLiteral("Player is not ready !"), QStringLiteral("Confirm"),
                          DialogButton::Ok, DialogIcon::None);
        return false;
    }
    const bool fullScreenWas = IsFullScreen ? IsFullScreen() : false;
    if (NormalSizeCommand)
        NormalSizeCommand();
    if (takeJoined(FileName, fullScreenWas))
        return true;
    freeMedium();
    m_rangeStart = 0;
    // A CUE track plays a range of its sheet's audio file; everything else is its own medium.
    const std::optional<CueTrackPlay> cueTrack = LoadCueTrack(FileName);
    const QString MediaName = cueTrack ? cueTrack->audioFile : FileName;

    Engine &engine = Engine::instance();
    bool pluginRoad = false;
    // The code the error box shows when no channel comes out; 0 leaves it to the engine's
    // current code.
    int openError = 0;
    if (options().pluginFirst && GetFileInfo(FileName, g_streamInfo, true)) {
        InputPluginHost *host = fileInfoContext().plugins;
        Handle h = 0;
        for (int attempt = 0; attempt < kAttempts && h == 0; ++attempt)
            h = host->StreamCreate(MediaName, 0);
        g_channelHandle = h;
        if (h)
            m_streamKind = skFile;
        m_streamName = FileName;
        pluginRoad = true;
    }
    if (!pluginRoad) {
        const FormatRow *row = ProbeMedia(MediaName, RoadKey(MediaName), fileInfoContext().ready(), "open");
        if (row) {
            const RoadResult road = openRoad(KindInfo(row->kind), MediaName, fullScreenWas);
            if (road.finished)
                return true;
            openError = road.error;
        } else if (GetFileInfo(FileName, g_streamInfo, true)) {
            g_channelHandle = fileInfoContext().plugins->StreamCreate(MediaName, 0);
            if (g_channelHandle) {
                m_streamKind = skFile;
                m_streamName = FileName;
            } else {
                openError = lastError();
            }
        } else {
            openError = kErrFileForm; // no road and no plugin knows the file
        }
        if (m_streamKind != skVideo && m_streamKind != skInternet)
            GetFileInfo(FileName, g_streamInfo, false);
        m_speedBase = g_streamInfo.SampleRate / 100;
        if (OnSpeedChange)
            OnSpeedChange(this, -1);
    }
    if (OncompliteOPen)
        OncompliteOPen(this);
    if (g_channelHandle == 0) {
        // The file's name under the text: with a playlist of several files the user learns which.
        const QString name =
            FileName.contains(QLatin1String("://")) ? FileName : QFileInfo(FileName).fileName();
        reportError(Msg(383, QStringLiteral("Не могу прочесть файл!")) + QLatin1Char('\n') + name,
                    openError != 0 ? openError : lastError());
        return false;
    }
    ChannelInfo info;
    if (engine.channelGetInfo(g_channelHandle, &info) && (info.flags & kChannelInfo8Bits)) {
        engine.musicFree(g_channelHandle);
        engine.streamFree(g_channelHandle);
        g_channelHandle = 0;
        ReportBassError(QStringLiteral("Sound card does not support 16-bit sources."));
        return false;
    }
    if (cueTrack && !startCueTrack(*cueTrack)) {
        const int error = lastError();
        freeMedium();
        m_rangeStart = 0;
        // The only way a loaded track fails here: it starts at or past its file's end.
        reportError(Msg(680, QStringLiteral("CUE-лист %1 не открыт: %2"))
                        .arg(QFileInfo(FileName).fileName(),
                             Msg(692, QStringLiteral("дорожка %1 начинается после конца файла"))
                                 .arg(cueTrack->number)),
                    error);
        return false;
    }
    if (OnFileInfoChange)
        OnFileInfoChange(this, g_streamInfo);
    m_syncHandle = 0;
    // The old channel's effects are gone: apply the set to the new one.
    forgetEffects();
    SetSoundEffects(m_soundEffects);
    openReplayGain(MediaName);
    m_mode = plmReady;
    if (fullScreenWas && FullScreenCommand)
        FullScreenCommand();
    return true;
}

bool TPlayer::startCueTrack(const CueTrackPlay &track)
{
    return SetChannelToCueTrack(g_channelHandle, track, &m_rangeStart);
}

void TPlayer::followReplayGainSettings()
{
    m_replayGain = readReplayGainConfig(Settings::instance());
    // The options write the keys one by one: take them once, after the last.
    connect(&Settings::instance(), &Settings::changed, this, [this](const QString &section, const QString &) {
        if (m_replayGainReload ||
            section.compare(QLatin1String(keys::replayGainMode.section), Qt::CaseInsensitive))
            return;
        m_replayGainReload = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_replayGainReload = false;
                SetReplayGain(readReplayGainConfig(Settings::instance()));
            },
            Qt::QueuedConnection);
    });
}

void TPlayer::SetReplayGain(const ReplayGainConfig &config)
{
    m_replayGain = config;
    applyOpenReplayGain();
}

namespace {

// Network addresses have no tags to read here.
ReplayGainInfo replayGainInfoOf(const QString &FileName)
{
    if (FileName.contains(QLatin1String("://")))
        return {};
    // Through the TagLib layer, loaded here for the first time when the mode is on.
    tags::RichTags rich;
    std::string error;
    if (!tags::readRichTags(QFile::encodeName(FileName).toStdString(), tags::kRichFields, rich, error))
        return {}; // a file TagLib cannot read counts as one without data
    return replayGainFromFields(rich.fields);
}

} // namespace

float TPlayer::ApplyReplayGain(Handle channel, const QString &FileName) const
{
    const float factor = m_replayGain.mode == ReplayGainMode::Off
                             ? 1.0f
                             : replayGainFactor(m_replayGain, replayGainInfoOf(FileName));
    Engine::instance().channelSetReplayGain(channel, factor);
    return factor;
}

void TPlayer::openReplayGain(const QString &FileName)
{
    m_replayGainFile = FileName;
    m_replayGainInfo.reset();
    applyOpenReplayGain();
}

void TPlayer::applyOpenReplayGain()
{
    const Handle h = g_channelHandle;
    if (h == 0 || h == kVideoChannelMarker || m_replayGainFile.isEmpty())
        return;
    float factor = 1.0f;
    if (m_replayGain.mode != ReplayGainMode::Off) {
        if (!m_replayGainInfo)
            m_replayGainInfo = replayGainInfoOf(m_replayGainFile);
        factor = replayGainFactor(m_replayGain, *m_replayGainInfo);
    }
    Engine::instance().channelSetReplayGain(h, factor);
}

SyncProc TPlayer::endProcedure()
{
    QPointer<TPlayer> self(this);
    return [self](Handle, Handle channel) {
        // The mixer thread: post and return. The player removes this sync before it goes.
        if (self)
            QCoreApplication::postEvent(self.data(), new EndOfMediumEvent(channel));
    };
}

void TPlayer::startChannel()
{
    Engine &engine = Engine::instance();
    const Handle h = g_channelHandle;
    if (m_joinedStarted) {
        // Taken over without a gap: it plays (or played out, and its end is on its way) and has
        // its end procedure already.
        m_joinedStarted = false;
        m_mode = plmPlaying;
        checkQueue(true);
        return;
    }
    // The end procedure goes on before the start: a short medium on a fast output can end
    // before a procedure set afterwards would be in place.
    const Handle sync = engine.channelSetSync(h, kSyncEnd, 0, endProcedure());
    m_mode = plmPlaying; // the next file may be queued before the first block plays
    checkQueue(true);
    if (!engine.channelPlay(h)) {
        m_mode = plmReady;
        DropQueued();
        if (sync)
            engine.channelRemoveSync(h, sync);
        return;
    }
    m_syncHandle = sync;
}

bool TPlayer::restart()
{
    if (m_streamKind == skInternet)
        return reopenInternet();
    if (ops(m_streamKind).restarts) {
        if (Engine::instance().channelPlay(g_channelHandle)) {
            m_mode = plmPlaying;
            checkQueue(true);
            return true;
        }
    }
    return false;
}

void TPlayer::Play()
{
    if (OnStart)
        OnStart(this);
    if (m_streamKind == skVideo) {
        if (m_graph)
            m_graph->run(); // after the end it starts again from the beginning
        m_mode = plmPlaying;
        return;
    }
    if (m_streamKind == skNone)
        return;
    switch (m_mode) {
    case plmPlaying:
        break;
    case plmPaused:
        Resume();
        break;
    case plmStopped:
        SetPosition(0);
        restart();
        break;
    default:
        startChannel();
        break;
    }
}

void TPlayer::Pause()
{
    if (m_streamKind == skVideo || m_mode != plmPlaying)
        return;
    // An internet stream falls silent too: its reader stops once its buffer is full and the
    // sound goes on from there.
    Engine::instance().channelPause(g_channelHandle);
    m_mode = plmPaused;
    if (OnPause)
        OnPause(this);
}

void TPlayer::Resume()
{
    if (m_streamKind == skVideo || m_mode != plmPaused)
        return;
    Engine::instance().channelResume(g_channelHandle);
    m_mode = plmPlaying;
}

void TPlayer::SetPaused(bool Paused)
{
    if (m_streamKind == skVideo) {
        if (m_graph)
            Paused ? m_graph->pause() : m_graph->run();
        m_mode = Paused ? plmPaused : plmPlaying;
        return;
    }
    if (Paused)
        Pause();
    else
        Resume();
}

void TPlayer::Stop()
{
    if (m_mode != plmPlaying)
        return;
    if (m_streamKind == skInternet) {
        // A live stream cannot rewind: stopping hangs up, and Play opens the address again.
        freeMedium();
        m_mode = plmStopped;
        if (OnStop)
            OnStop(this);
        return;
    }
    if (m_streamKind == skVideo) {
        m_mode = plmStopped;
        if (m_graph)
            m_graph->stop();
        // Stopping a video ends its hold on the window's transparency, as for audio.
        if (OnStop)
            OnStop(this);
        return;
    }
    DropQueued();
    Engine::instance().channelStop(g_channelHandle);
    SetPosition(0);
    m_mode = plmStopped;
    if (OnStop)
        OnStop(this);
}

void TPlayer::Close()
{
    freeMedium();
    if (OnStop)
        OnStop(this);
    m_streamKind = skNone;
    m_mode = plmStandby;
    m_streamName.clear();
    g_streamInfo.FileName.clear();
    g_streamInfo.SampleRate = 0;
}

void TPlayer::VideoComplete()
{
    m_mode = plmStopped;
    if (OnPlayEnd)
        OnPlayEnd(this);
}

namespace {
// A byte count of decoded audio as whole milliseconds (negative counts, the engine's errors, as 0).
uint32_t bytesToMs(Engine &engine, Handle h, int64_t bytes)
{
    const float seconds = float(engine.channelBytes2Seconds(h, std::max<int64_t>(bytes, 0)));
    return uint32_t(std::max<int64_t>(roundEven(double(seconds) * 1000), 0));
}
} // namespace

uint32_t TPlayer::GetLength()
{
    if (m_streamKind == skVideo)
        return m_graph ? m_graph->duration() : 0;
    Engine &engine = Engine::instance();
    const Handle h = g_channelHandle;
    switch (ops(m_streamKind).clock) {
    case Clock::Bytes:
        return bytesToMs(engine, h, engine.streamGetLength(h) - m_rangeStart);
    case Clock::Orders:
        m_orderCount = int(std::max<int64_t>(engine.musicGetLength(h, false), 0));
        return bytesToMs(engine, h, engine.musicGetLength(h, true));
    case Clock::Download:
    case Clock::None:
        return 0;
    }
    return 0;
}

uint32_t TPlayer::Position()
{
    if (m_streamKind == skVideo)
        return m_graph ? m_graph->position() : 0;
    Engine &engine = Engine::instance();
    const Handle h = g_channelHandle;
    switch (ops(m_streamKind).clock) {
    case Clock::Bytes:
        // What is heard, not what was decoded: the device still holds a fraction of a second.
        return bytesToMs(engine, h, engine.channelGetHeardPosition(h) - m_rangeStart);
    case Clock::Orders: {
        const int64_t pos = engine.channelGetPosition(h);
        const int order = pos < 0 ? 0 : int(pos & kMusicPosOrderMask);
        const uint32_t length = GetLength();
        if (m_orderCount <= 0)
            return 0;
        return uint32_t(roundEven(double(order) * length / m_orderCount));
    }
    case Clock::Download: {
        const int64_t downloaded = std::max<int64_t>(engine.streamGetFilePosition(h, kFilePosCurrent), 0);
        return uint32_t(1000 *
                        std::max<int64_t>(roundEven(10 * engine.channelBytes2Seconds(h, downloaded)), 0));
    }
    case Clock::None:
        return 0;
    }
    return 0;
}

void TPlayer::SetPosition(uint32_t ms)
{
    if (m_streamKind == skVideo) {
        // To the millisecond; a clip without a length cannot be sought.
        const uint32_t length = GetLength();
        if (m_graph && length > 0)
            m_graph->seek(std::min(ms, length));
        return;
    }
    DropQueued(); // queued again when the end comes near
    Engine &engine = Engine::instance();
    const Handle h = g_channelHandle;
    switch (ops(m_streamKind).clock) {
    case Clock::Bytes:
        engine.channelSetPosition(h,
                                  m_rangeStart + engine.channelSeconds2Bytes(h, double(float(ms) / 1000.0f)));
        break;
    case Clock::Orders: {
        // The order count is refreshed by GetLength, so take the length first.
        const uint32_t length = GetLength();
        if (length > 0)
            engine.channelSetPosition(h, roundEven(double(m_orderCount) * ms / length));
        break;
    }
    case Clock::Download:
    case Clock::None:
        break;
    }
}

int TPlayer::Volume() const
{
    if (m_streamKind == skMusic)
        return m_musicVolume;
    if (m_streamKind == skVideo)
        return m_graphVolume / 100;
    return m_streamVolume;
}

int TPlayer::VideoGraphVolume(int v)
{
    if (v > 100)
        return 10000;
    if (v < -1)
        return 7500;
    return 7500 + 100 * (v / 4);
}

void TPlayer::SetVolume(int v)
{
    if (m_streamKind == skVideo) {
        m_graphVolume = VideoGraphVolume(v);
        // The graph's floor is −25 dB; the volume control's 0 is silence.
        if (m_graph)
            m_graph->setVolume(v == 0 || v < -1 ? 0 : m_graphVolume);
        return;
    }
    if (v > 100)
        v = 100;
    if (v < -1)
        v = 0;
    if (m_streamKind == skMusic) {
        Engine::instance().setConfig(kConfigMusicVolume, v);
        m_musicVolume = v;
    } else {
        Engine::instance().setConfig(kConfigStreamVolume, v);
        m_streamVolume = v;
    }
}

void TPlayer::SetSpeedAndBalance(int Speed, int Balance)
{
    if (m_streamKind == skVideo) {
        if (!m_graph)
            return;
        if (Balance != -1)
            m_graph->setBalance(Balance * 25);
        if (Speed != -1 && Speed > 0)
            m_graph->setRate(double(Speed) / 100.0);
        return;
    }
    Engine::instance().channelSetAttributes(g_channelHandle, Speed * m_speedBase, -1, Balance);
}

void TPlayer::ReportBassError(const QString &Text)
{
    reportError(Text, lastError());
}

void TPlayer::reportError(const QString &Text, int code)
{
    if (code == kErrHandle)
        return;
    const QString error = Msg(385, QStringLiteral("Ошибка:"));
    const QString text = Text + QLatin1Char('\n') + QLatin1Char('(') +
                         Msg(384, QStringLiteral("Код ошибки: ")) + QString::number(code) + QLatin1Char(')') +
                         QLatin1Char(' ') + error + QLatin1Char(' ') + BassErrorText(code);
    dialogs().message(text, error, DialogButton::Ok, DialogIcon::Error);
}

bool TPlayer::event(QEvent *e)
{
    if (gaplessEvent(e))
        return true;
    if (e->type() == endOfMediumEventType()) {
        // An end that belongs to a medium closed since is stale.
        const auto *end = static_cast<EndOfMediumEvent *>(e);
        if (end->channel == g_channelHandle && g_channelHandle != 0) {
            m_mode = plmStopped;
            if (OnPlayEnd)
                OnPlayEnd(this);
        }
        return true;
    }
    return QObject::event(e);
}

} // namespace orva3
