#pragma once
// TPlayer: the one object through which the program plays media. It opens one medium at a
// time through the road of its kind, drives the engine's channel, reports position and length
// in milliseconds, and tells its owner what happens through its events.
//
// Threads: everything runs on the thread that owns the player (the user-interface thread).
// The engine calls the end procedure on its mixer thread; the procedure only posts the
// end-of-medium event (1131) to the player.

#include "audio/engine.h"
#include "player/fileinfo.h"
#include "player/inputplugins.h"
#include "player/replaygain.h"
#include "player/streaminfo.h"
#include "player/videograph.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orva3 {

class IniFile;
class TVisualHost;
struct CueTrackPlay;

// Window messages the player handles, as Qt event types (QEvent::User + number).
inline constexpr int kMsgEndOfMedium = 1131;
QEvent::Type endOfMediumEventType();

// The marker ChannelHandle holds while a video is open (not an engine handle).
inline constexpr uint32_t kVideoChannelMarker = 777555;

// Starts the engine before any window exists: SYSTEM Device (default 1), low 8 bits, 44100 Hz.
// The result is not checked by the program; a failure shows up as failing opens.
bool StartAudioEngine(const IniFile &settings);

class TPlayer : public QObject {
    Q_OBJECT
public:
    explicit TPlayer(QObject *parent = nullptr);
    ~TPlayer() override;

    // Events (each only when assigned), all on the player's thread.
    std::function<void(TPlayer *)> ONpreparetoOpen;
    std::function<void(TPlayer *)> OncompliteOPen;
    std::function<void(TPlayer *, TStreamInfo &)> OnFileInfoChange;
    std::function<void(TPlayer *, int)> OnSpeedChange;
    std::function<void(TPlayer *)> OnStart;
    std::function<void(TPlayer *)> OnPause;
    std::function<void(TPlayer *)> OnStop;
    std::function<void(TPlayer *)> OnPlayEnd;
    std::function<void(TPlayer *)> OnPlugChange;

    // What the player asks of the main window (none assigned: no full screen).
    std::function<bool()> IsFullScreen;
    std::function<void()> NormalSizeCommand;
    std::function<void()> FullScreenCommand;
    // The effect list's attach on playback start (the main window assigns it and calls it from
    // OnStart with the channel). The player's own effects are not its business: Open applies
    // them itself.
    std::function<void(audio::Handle)> ApplySoundEffects;
    // Asks the application to end (default: QCoreApplication::quit).
    std::function<void()> RequestQuit;

    // Gapless playback. Asked while a file plays: the file its owner would open after the end
    // (its next-entry rules), "" for none. Shortly before the end the player opens that file
    // and queues it on the engine behind the playing channel, which it then follows without a
    // gap; the Open that answers OnPlayEnd takes that channel instead of opening the file again
    // (the same events in the same order). Anything else (another file, Stop, a seek, Close)
    // drops the queued file; one that fails to open leaves the usual path.
    std::function<QString()> NextFile;
    // How long before the end the next file is queued (ms); 0 or less: as soon as a file starts.
    void SetGaplessLead(int ms) { m_gaplessLead = ms; }
    // True when the last Open took a channel that followed the previous one without a gap.
    bool Joined() const { return m_joined; }
    // Drops the queued next file (its owner's next entry changed).
    void DropQueued();

    // Transport.
    bool Open(const QString &FileName);
    void Play();
    void Pause();
    void Resume();
    void SetPaused(bool Paused);
    void Stop();
    void Close();
    uint32_t GetLength();
    uint32_t Position();
    void SetPosition(uint32_t ms);
    int Volume() const;
    void SetVolume(int v);
    void SetSpeedAndBalance(int Speed, int Balance);
    TStreamKind GetStreamKind() const { return m_streamKind; }
    void VideoComplete();
    // Stops the video graph and frees its file (nothing when no video is open).
    void CloseVideo();
    void ReportBassError(const QString &Text);

    // Video: the graph of the open video (nullptr before the first video), the widget its
    // picture goes to (VideoRender unless another is given, as the full-screen window does),
    // proportions, and the frame on screen for screenshots (null when no video is open).
    VideoGraph *Graph() const { return m_graph.get(); }
    void SetVideoView(QObject *host);
    bool KeepAspect() const { return m_keepAspect; }
    void SetKeepAspect(bool keep);
    QImage VideoFrame();

    // File information and lists.
    bool GetFileInfo(const QString &FileName, TStreamInfo &Info, bool PluginOnly);
    QString GetAudioExts() const;
    QString GetVideoExts() const;
    QString GetPluginExts() const;
    QString PlayAbleFileExts() const;
    void WriteShellInfo() const;
    // The playlist and converter lists of the shell information file, asked at each write (the
    // program's parts that know them set it; unset, both lists are written empty).
    std::function<ShellInfoExtras()> ShellExtras;

    // Properties.
    bool PlayerReady() const { return m_playerReady; }
    bool BASSWMAReady() const { return m_wmaReady; }
    bool BASSCDReady() const { return m_cdReady; }
    // True while the visualisation list can take plugins (it has a plugin loader).
    bool VisHostReady() const;
    // The list of visualisations and the current choice (player/vis/visualhost.h).
    TVisualHost &Vis() { return *m_vis; }
    const TVisualHost &Vis() const { return *m_vis; }
    bool DX8EffectReady() const { return m_dx8EffectReady; }
    TPlayerMode Mode() const { return m_mode; }
    TStreamInfo StreamInfo() const;
    void SetStreamInfo(const TStreamInfo &info);
    QString StreamName() const { return m_streamName; }
    uint32_t ForSpFxPlug() const;
    uint32_t ChannelHandle() const;
    QString BASSDLLVer() const { return m_bassDllVer; }
    int SpeedBase() const { return m_speedBase; }
    int MusicVolume() const { return m_musicVolume; }
    int StreamVolume() const { return m_streamVolume; }
    uint32_t SyncHandle() const { return m_syncHandle; }

    // The player's own effects on the open channel: ten equalizer bands, echo and reverb.
    // Assigning the set applies it to the channel (Flanger is kept, never applied); every
    // successful open applies it again to the new channel.
    TSoundEffects SoundEffects() const { return m_soundEffects; }
    void SetSoundEffects(TSoundEffects effects);
    // 0 … 32; a value above 32 changes nothing.
    uint16_t EchoLevel() const { return m_echoLevel; }
    void SetEchoLevel(uint16_t level);
    uint16_t ReverbLevel() const { return m_reverbLevel; }
    void SetReverbLevel(uint16_t level);
    // Band gains in dB, each clamped to −15 … +15 (not a number: −15). A band whose effect
    // already has the gain within 0.001 dB is not sent again.
    const std::array<float, 10> &EqualizerGains() const { return m_gains; }
    void SetEqualizerGains(const std::array<float, 10> &gains);
    static float ClampGain(float gain);
    struct Band {
        float centre, bandwidth; // Hz, semitones
    };
    static const std::array<Band, 10> EqualizerBands;
    // Engine handles of the player's effects on the current channel (0: none).
    audio::Handle BandEffect(int band) const { return m_bandFx[size_t(band)]; }
    audio::Handle EchoEffect() const { return m_echoFx; }
    audio::Handle ReverbEffect() const { return m_reverbFx; }

    // ReplayGain: the rule applied to every medium the player opens. Taken from the settings
    // file when the player is made and again whenever its keys change; setting it applies it
    // to the open medium at once.
    const ReplayGainConfig &ReplayGain() const { return m_replayGain; }
    void SetReplayGain(const ReplayGainConfig &config);
    // Computes the factor of FileName under the current rule and sets it on an engine channel
    // playing that file (the open path calls it; so does whatever opens a channel ahead).
    // Network addresses count as media without ReplayGain data. The factor set, or 1 when off.
    float ApplyReplayGain(audio::Handle channel, const QString &FileName) const;

    QPointer<QObject> VideoRender;
    QPointer<QObject> Filter;

    void setInputPluginHost(InputPluginHost *host); // not owned; nullptr for none
    FileInfoContext fileInfoContext() const;

    // The graph volume a video gets for Volume v (7500..10000).
    static int VideoGraphVolume(int v);

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    void freeMedium();
    void forgetEffects();
    void sendBand(int band);
    void sendEcho();
    void sendReverb();
    void removeEffect(audio::Handle &fx);
    audio::Handle createWithRetries(const std::function<audio::Handle()> &create);
    // What a road of the table leaves. The channel is in ChannelHandle; error is the code for
    // the error box when there is none (0: the engine's current code); finished when the road
    // completed the whole open itself (video).
    struct RoadResult {
        int error = 0;
        bool finished = false;
    };
    RoadResult openRoad(const MediaKindInfo &kind, const QString &FileName, bool fullScreenWas);
    bool openVideoRoad(const QString &FileName, bool fullScreenWas, int &error);
    // Returns the engine's code when no stream came out, else 0.
    int openInternetRoad(const QString &address);
    // Title and comment from the current metadata; false when the metadata did not change.
    bool takeInternetTitle();
    // A stopped internet stream opens its address again and plays.
    bool reopenInternet();
    void reportError(const QString &Text, int code);
    // The open medium's ReplayGain: read once per file (only while the mode is not off) and
    // applied again on a change of the rule.
    void followReplayGainSettings();
    void openReplayGain(const QString &FileName);
    void applyOpenReplayGain();
    // Gapless playback (see NextFile).
    struct Queued {
        QString file;           // the entry
        QString media;          // the file its channel plays (a CUE track's audio file)
        int64_t rangeStart = 0; // a CUE track's start in bytes
        audio::Handle channel = 0;
        audio::Handle endSync = 0;
        std::array<audio::Handle, 10> bands{};
        audio::Handle echo = 0;
        audio::Handle reverb = 0;
    };
    bool gaplessKind() const;
    // Queues the next file when the end is near (now, when starting); checks the queued one
    // is still the next.
    void checkQueue(bool starting);
    void queueNext(const QString &file);
    // The channel of a file to queue; 0 when its road is not a plain file road.
    audio::Handle createQueuedChannel(const QString &file);
    // The player's own effects on another channel than the open one.
    void applyOwnEffects(Queued &q);
    // Takes the queued channel as the open medium when it already followed the open one.
    bool takeJoined(const QString &FileName, bool fullScreenWas);
    bool hasJoined() const;
    // The joined announcement of a queued channel; false for other events.
    bool gaplessEvent(QEvent *e);
    // The end procedure every channel of the player gets: posts the end-of-medium event.
    audio::SyncProc endProcedure();
    void startChannel();
    bool restart();
    // Puts the open channel on a CUE track's range (cuetrack.h); false when it has none.
    bool startCueTrack(const CueTrackPlay &track);

    TPlayerMode m_mode = plmStandby;
    TStreamKind m_streamKind = skNone;
    int m_speedBase = 441;
    bool m_playerReady = false;
    bool m_wmaReady = false;
    bool m_cdReady = false;
    bool m_dx8EffectReady = false;
    int m_musicVolume = 100;
    int m_streamVolume = 100;
    int m_orderCount = 0;
    int m_graphVolume = 10000;
    bool m_keepAspect = true;
    std::unique_ptr<VideoGraph> m_graph; // made on the first video open
    QPointer<QObject> m_videoView;       // where the picture goes instead of VideoRender
    QString m_streamName;
    QString m_internetAddress; // the open (or stopped) internet stream's address
    QByteArray m_internetMeta; // its metadata as last shown
    int m_metaTimer = 0;       // polls the metadata while an internet stream is open
    QString m_bassDllVer;
    uint32_t m_syncHandle = 0;
    InputPluginHost *m_plugins = nullptr;
    NoInputPlugins m_noPlugins;
    std::unique_ptr<TVisualHost> m_vis;
    TSoundEffects m_soundEffects;
    uint16_t m_echoLevel = 16;
    uint16_t m_reverbLevel = 16;
    std::array<float, 10> m_gains{};
    std::array<audio::Handle, 10> m_bandFx{};
    audio::Handle m_echoFx = 0;
    audio::Handle m_reverbFx = 0;
    // Bytes of the channel before a CUE track's start: positions and lengths count from there.
    int64_t m_rangeStart = 0;
    ReplayGainConfig m_replayGain;
    QString m_replayGainFile;                       // the open medium's file ("" none)
    std::optional<ReplayGainInfo> m_replayGainInfo; // its values, once read
    bool m_replayGainReload = false;                // a reload of the settings is queued
    Queued m_queued;
    QString m_queueFailed; // the last file that could not be queued (not tried again)
    int m_gaplessLead = 5000;
    int m_gaplessTimer = 0;
    bool m_joined = false;
    bool m_joinedStarted = false; // the open channel was taken playing (or played out)
};

} // namespace orva3
