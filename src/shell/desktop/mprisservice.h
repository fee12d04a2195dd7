#pragma once
// Remote control by the desktop: the MPRIS2 interfaces (org.mpris.MediaPlayer2 and its .Player)
// on the session bus, over a small port the main window implements. Media keys, panel applets
// and phone remotes reach the player through it.
//
// Everything runs on the user-interface thread (Qt D-Bus delivers calls in its event loop).
// Only the player process registers: a later start hands its command line over and ends before
// it would make a main window.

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

    bool operator==(const MprisState &) const = default;
};

// What the remote control may do to the player.
class MprisPort {
public:
    virtual ~MprisPort() = default;
    virtual MprisState state() = 0;
    virtual qint64 positionUs() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void setPositionUs(qint64 us) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setShuffle(bool on) = 0;
    virtual void setRepeatTrack(bool on) = 0;
    virtual void raise() = 0;
    virtual void quit() = 0;
    // A local file to play, as a start of the program with it would hand it over.
    virtual void openFile(const QString &path) = 0;
};

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.orva3";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    // The port must outlive the service.
    explicit MprisService(MprisPort &port, QObject *parent = nullptr);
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
    MprisPort &port() { return m_port; }
    const MprisState &last() const { return m_last; }
    static QString statusText(MprisState::Status s);
    static QVariantMap metadata(const MprisState &s);

private:
    MprisPort &m_port;
    MprisState m_last;
    bool m_registered = false;
};

} // namespace orva3::shell
