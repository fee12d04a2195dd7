// The main window among the desktop's services: the remote control over MPRIS2 (started once
// the window is up, so D-Bus costs the start nothing).
#include "mainwindow.h"

#include "player/player.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skintrackbar.h"

#include <QAbstractButton>
#include <QFileInfo>

#include <cmath>

namespace orva3::shell {

// The main window as the remote control sees it.
class MainWindowMprisPort : public MprisPort {
public:
    explicit MainWindowMprisPort(MainWindow &w) : m_w(w) {}

    MprisState state() override
    {
        TPlayer &p = m_w.player();
        forms::TQELMForm *f = m_w.form();
        MprisState s;
        s.status = p.Mode() == plmPlaying  ? MprisState::Status::Playing
                   : p.Mode() == plmPaused ? MprisState::Status::Paused
                                           : MprisState::Status::Stopped;
        s.repeatTrack = f->replay->isChecked();
        s.shuffle = f->randomtrack->isChecked();
        s.volume = f->Volumebar->value() / 100.0;
        s.hasTrack = p.GetStreamKind() != skNone;
        if (s.hasTrack) {
            const TStreamInfo info = p.StreamInfo();
            s.fileName = info.FileName;
            s.title = info.Title.isEmpty() ? QFileInfo(info.FileName).completeBaseName() : info.Title;
            s.artist = info.Artist;
            s.album = info.Album;
            s.lengthUs = qint64(p.GetLength()) * 1000;
            // Every new medium is a new track for the remote, even the same file again.
            if (s.fileName != m_lastFile || m_track == 0) {
                m_lastFile = s.fileName;
                ++m_track;
            }
            s.trackNumber = m_track;
        }
        return s;
    }
    qint64 positionUs() override { return qint64(m_w.player().Position()) * 1000; }
    void play() override { m_w.PlayClick(); }
    void pause() override { m_w.PauseClick(); }
    void playPause() override { m_w.PlayPauseToggle(); }
    void stop() override { m_w.StopClick(); }
    void next() override { m_w.NextClick(); }
    void previous() override { m_w.PrevClick(); }
    void setPositionUs(qint64 us) override
    {
        m_w.player().SetPosition(uint32_t(std::clamp<qint64>(us / 1000, 0, UINT32_MAX)));
        m_w.RefreshTimeDisplay();
    }
    void setVolume(double v) override { m_w.form()->Volumebar->setValue(int(std::lround(v * 100))); }
    void setShuffle(bool on) override
    {
        m_w.form()->randomtrack->setChecked(on);
        m_w.SetShuffle(on);
    }
    void setRepeatTrack(bool on) override
    {
        m_w.form()->replay->setChecked(on);
        m_w.SetRepeat(on);
    }
    void raise() override
    {
        if (!m_w.form()->isVisible())
            m_w.ToggleTray();
        m_w.form()->raise();
        m_w.form()->activateWindow();
    }
    void quit() override { m_w.Exit(); }

private:
    MainWindow &m_w;
    QString m_lastFile;
    int m_track = 0;
};

void MainWindow::startDesktopServices()
{
    if (m_mpris || m_closing)
        return;
    m_mprisPort = std::make_unique<MainWindowMprisPort>(*this);
    m_mpris = std::make_unique<MprisService>(*m_mprisPort);
    if (!m_mpris->registerOnSessionBus())
        qInfo("orva3: no session bus or the remote-control name is taken; no MPRIS2");
    forms::TQELMForm *f = m_form;
    connect(f->Volumebar, &QAbstractSlider::valueChanged, this, &MainWindow::desktopChanged);
    connect(f->randomtrack, &QAbstractButton::toggled, this, &MainWindow::desktopChanged);
    connect(f->replay, &QAbstractButton::toggled, this, &MainWindow::desktopChanged);
}

void MainWindow::desktopChanged()
{
    if (m_mpris)
        m_mpris->refresh();
}

} // namespace orva3::shell
