#pragma once
// Remote control by the desktop: the MPRIS2 interfaces (org.mpris.MediaPlayer2 and its .Player)
// on the session bus. It reads the player through a small source and acts through the main
// window's command table, as its buttons and keys do. Media keys, panel applets and phone
// remotes reach the player through it.
//
// Everything runs on the user-interface thread (Qt D-Bus delivers calls in its event loop).
// Only the player process registers: a later start hands its command line over and ends before
// it would make a main window.

#include "base/commandtable.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace orva3::shell {

// What the remote control sees of the player at one moment.
struct MprisState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    bool repeatTrack = false; // LoopStatus "Track", else "None"
    bool shuffle = false;
    double volume = 1.0; // 0 … 1
    bool canControl = true;
    bool hasTrack = false;
    // The current entry.
    QString fileName; // a local path or an address
    QString title, artist, album;
    qint64 lengthUs = 0;
    int trackNumber = 0; // changes with every new track, so the track id does
    QString artUrl;      // a file:// address of the cover's copy in the cache, or ""

    bool operator==(const MprisState &) const = default;
};

// What the remote control reads of the player.
class MprisSource {
public:
    virtual ~MprisSource() = default;
    virtual MprisState state() = 0;
    virtual qint64 positionUs() = 0;
};

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.orva3";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    // The main window's commands the remote control runs: arguments are a position in ms, a
    // volume in percent, "1" or "0" for shuffle and repeat, a local path for HandOverFile.
    static constexpr const char *kPlay = "PlayClick";
    static constexpr const char *kPause = "PauseClick";
    static constexpr const char *kPlayPause = "N35Click";
    static constexpr const char *kStop = "StopClick";
    static constexpr const char *kNext = "NextClick";
    static constexpr const char *kPrevious = "PrevClick";
    static constexpr const char *kSetPosition = "SetPosition";
    static constexpr const char *kSetVolume = "SetVolume";
    static constexpr const char *kSetShuffle = "SetShuffle";
    static constexpr const char *kSetRepeat = "SetRepeat";
    static constexpr const char *kRaise = "ShowMainWindow";
    static constexpr const char *kQuit = "Dsjl1Click";
    static constexpr const char *kOpenFile = "HandOverFile";
    static QStringList commandNames();

    // The source and the table must outlive the service.
    MprisService(MprisSource &source, const CommandTable &commands, QObject *parent = nullptr);
    ~MprisService() override;

    // Registers the object and the name on the session bus; false when there is no bus or the
    // name is taken.
    bool registerOnSessionBus();
    bool registered() const { return m_registered; }

    // Compares the player's state with the last one told and announces what changed
    // (PropertiesChanged); call it after anything that may have changed the player.
    void refresh();
    // Announces a jump of the position (the Seeked signal).
    void announceSeek();

    // For the adaptors.
    MprisSource &source() { return m_source; }
    void run(const char *command, const QString &argument = {});
    const MprisState &last() const { return m_last; }
    static QString statusText(MprisState::Status s);
    static QVariantMap metadata(const MprisState &s);

private:
    MprisSource &m_source;
    const CommandTable &m_commands;
    MprisState m_last;
    bool m_registered = false;
};

} // namespace orva3::shell
