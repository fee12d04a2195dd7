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
#include "player/covers/coverlookup.h"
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
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace orva3::shell {

// What the remote control reads of the main window; it acts through the command table.
class MainWindowMprisSource : public MprisSource {
public:
    explicit MainWindowMprisSource(MainWindow &w) : m_w(w)
    {
        m_covers.setCache(covers::CoverCache());
        QObject::connect(
            &m_covers, &covers::CoverLookup::answered, &m_w, [this](const covers::CoverAnswer &a) {
                m_coverFile = a.fileName;
                m_artUrl = a.cachePath.isEmpty() ? QString() : QUrl::fromLocalFile(a.cachePath).toString();
                if (m_w.mpris())
                    m_w.mpris()->refresh();
            });
    }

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
                // The cover is read on a worker: the remote hears of it when it is found.
                m_covers.request(s.fileName);
            }
            s.trackNumber = m_track;
            if (m_coverFile == s.fileName)
                s.artUrl = m_artUrl;
        }
        return s;
    }
    qint64 positionUs() override { return qint64(m_w.player().Position()) * 1000; }

private:
    MainWindow &m_w;
    QString m_lastFile;
    int m_track = 0;
    covers::CoverLookup m_covers;
    QString m_coverFile, m_artUrl; // the last cover found and the file it belongs to
};

void MainWindow::startDesktopServices(std::unique_ptr<platform::HotkeyBackend> hotkeys)
{
    if (m_mpris || m_closing)
        return;
    if (options().hideFromTaskbar) {
        applyTaskbarButtons();
        // Once more when the window manager has surely taken the windows: a state written while
        // it was taking one can be lost in between (its own first _NET_WM_STATE wins).
        QTimer::singleShot(1000, this, [this] {
            if (!m_closing)
                applyTaskbarButtons();
        });
    }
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

    m_mprisSource = std::make_unique<MainWindowMprisSource>(*this);
    m_mpris = std::make_unique<MprisService>(*m_mprisSource, m_commands);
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
        port.visClick = [this](const QPoint &at) { visualisationClicked(at); };
        port.length = [this] { return m_player->GetLength(); };
        port.position = [this] { return m_player->Position(); };
        port.closing = [this] {
            if (m_player->GetStreamKind() != skVideo && fullScreenVisualisation())
                NormalScreen();
        };
        auto *form = new forms::TORVA3MicroForm(port, m_commands, Settings::instance().load());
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

void MainWindow::runHotkeyCommand(int slot)
{
    const HotkeySlotCommand c = hotkeySlotCommand(slot);
    if (c.command)
        m_commands.run(QString::fromLatin1(c.command),
                       c.argument ? QStringList{QString::fromLatin1(c.argument)} : QStringList());
}

void MainWindow::driveTray(int drive, bool eject)
{
    const QList<platform::OpticalDrive> drives = platform::listOpticalDrives();
    if (drive < 0 || drive >= drives.size() || m_trayBusy)
        return;
    m_trayBusy = true;
    if (eject)
        platform::ejectDisc(drives[drive].device);
    else
        platform::closeDiscTray(drives[drive].device);
    m_trayBusy = false;
}

} // namespace orva3::shell
