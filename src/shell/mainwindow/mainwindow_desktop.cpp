// The main window among the desktop's services: the remote control over MPRIS2 and the
// system-wide hotkeys, both started once the window is up, so D-Bus and the display connection
// cost the start nothing.
#include "mainwindow.h"

#include "base/inidocument.h"
#include "base/settings.h"
#include "platform/disctray.h"
#include "platform/hotkeybackend.h"
#include "platform/opticaldrives.h"
#include "platform/registrystore.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/desktop/microform.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "shell/startup/handover.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skintrackbar.h"
#include "ui/windowregistry.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>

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
    void openFile(const QString &path) override
    {
        // Through the hand-over queue, in order with the files other starts hand over.
        PassCommandLine(QStringLiteral("F ") + path, platform::RegistryStore::currentUser());
    }

private:
    MainWindow &m_w;
    QString m_lastFile;
    int m_track = 0;
};

void MainWindow::startDesktopServices(std::unique_ptr<platform::HotkeyBackend> hotkeys)
{
    if (m_mpris || m_closing)
        return;
    if (options().hideFromTaskbar)
        applyTaskbarButtons();
    // Keys are grabbed on the display the windows are on, or bound through the desktop portal
    // on Wayland; other platforms (offscreen) have none, so the keys stay wanted but unavailable.
    if (!hotkeys) {
        const QString platformName = QGuiApplication::platformName();
        hotkeys = platformName == QLatin1String("xcb") || platformName.startsWith(QLatin1String("wayland"))
                      ? platform::createHotkeyBackend()
                      : platform::createNullHotkeyBackend();
    }
    m_hotkeyBackend = std::move(hotkeys);
    m_hotkeys = std::make_unique<HotkeyTable>(*m_hotkeyBackend, [this](int slot) { runHotkeyCommand(slot); });
    m_hotkeys->Suspend(options().hotOff);
    m_hotkeys->LoadHotkeys(Settings::instance().load());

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

namespace {
const QString kMicroName = QStringLiteral("ORVA3MicroForm");
} // namespace

QWidget *MainWindow::microWindow() const
{
    return WindowRegistry::instance().find(kMicroName);
}

void MainWindow::ShowMicroWindow()
{
    QWidget *w = WindowRegistry::instance().toolWindow(kMicroName, [this]() -> QWidget * {
        MicroPort port;
        port.prev = [this] { PrevClick(); };
        port.next = [this] { NextClick(); };
        port.stop = [this] { StopClick(); };
        port.pause = [this] { PauseClick(); };
        port.play = [this] { PlayClick(); };
        port.nextVis = [this] {
            m_player->Vis().NextVis();
            m_form->Image->update();
        };
        port.prevVis = [this] {
            m_player->Vis().PrevVis();
            m_form->Image->update();
        };
        port.fullScreen = [this] { FullScreen(); };
        port.visClick = [this](const QPoint &at) { m_player->Vis().Clicked(at); };
        port.length = [this] { return m_player->GetLength(); };
        port.position = [this] { return m_player->Position(); };
        port.setPosition = [this](uint32_t ms) {
            m_player->SetPosition(ms);
            RefreshTimeDisplay();
        };
        port.closing = [this] {
            if (m_player->GetStreamKind() != skVideo && fullScreenVisualisation())
                NormalScreen();
        };
        auto *form = new forms::TORVA3MicroForm(port, Settings::instance().load());
        connect(form, &forms::TORVA3MicroForm::closedWithBounds, this, [form](const QRect &) {
            // Gone at once for the program, though deleted later: the next trip makes a new one.
            WindowRegistry::instance().forget(kMicroName);
            if (!Settings::writable())
                return;
            Settings &settings = Settings::instance();
            IniDocument doc = settings.load();
            form->SaveBounds(doc);
            settings.save(doc);
        });
        return form;
    });
    w->show();
    w->raise();
}

void MainWindow::closeMicroWindow()
{
    if (QWidget *w = microWindow())
        w->close();
}

void MainWindow::drawMicroWindow()
{
    auto *micro = qobject_cast<forms::TORVA3MicroForm *>(microWindow());
    if (!micro || !micro->isVisible() || m_player->GetStreamKind() == skVideo)
        return;
    const TPlayerMode mode = m_player->Mode();
    if (mode != plmStopped && mode != plmPlaying && mode != plmPaused)
        return;
    if (renderVisualisation(micro->Bitmap()))
        micro->ShowBitmap();
}

namespace {
// Slider steps go through the slider, so its limits and its change handler apply.
void step(QAbstractSlider *slider, int by)
{
    slider->setValue(slider->value() + by);
}
} // namespace

void MainWindow::runHotkeyCommand(int slot)
{
    forms::TQELMForm *f = m_form;
    switch (slot) {
    case 1:
        m_playlist->PrevPlaylist();
        break;
    case 2:
        m_playlist->NextPlaylist();
        break;
    case 3:
        m_playlist->PlayLast();
        break;
    case 4:
        m_playlist->PlayFirst();
        break;
    case 5:
        m_playlist->JumpTen(false);
        break;
    case 6:
        m_playlist->JumpTen(true);
        break;
    case 7:
        TogglePlaylistWindow();
        m_trayMemory.playlist = m_plsForm->isVisible();
        break;
    case 8:
        ToggleTray();
        break;
    case 9:
        OpenFiles();
        break;
    case 10:
        PlayPauseToggle();
        break;
    case 11:
        step(f->Volumebar, -10);
        break;
    case 12:
        step(f->Volumebar, 10);
        break;
    case 13:
        step(f->Speed, -10);
        break;
    case 14:
        step(f->Speed, 10);
        break;
    case 15:
        step(f->Balance, -10);
        break;
    case 16:
        step(f->Balance, 10);
        break;
    case 17:
    case 18:
        f->replay->setChecked(slot == 17);
        SetRepeat(slot == 17);
        break;
    case 19:
    case 20:
        f->randomtrack->setChecked(slot == 19);
        SetShuffle(slot == 19);
        break;
    case 21:
        ShowFileInfo();
        break;
    case 22:
        Screenshot();
        break;
    case 23:
        PrevClick();
        break;
    case 24:
        NextClick();
        break;
    case 25:
        Exit();
        break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31: {
        const QList<platform::OpticalDrive> drives = platform::listOpticalDrives();
        const int drive = (slot - 26) / 2;
        if (drive >= drives.size() || m_trayBusy)
            return;
        m_trayBusy = true;
        if ((slot - 26) % 2 == 0)
            platform::ejectDisc(drives[drive].device);
        else
            platform::closeDiscTray(drives[drive].device);
        m_trayBusy = false;
        break;
    }
    default:
        break;
    }
}

} // namespace orva3::shell
