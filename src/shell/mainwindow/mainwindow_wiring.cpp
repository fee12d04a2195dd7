// The main window's wiring: controls, menus, the playlist window's requests, the player's
// events and the window commands skin scripts may run.
#include "mainwindow.h"

#include "player/effects/window/equaform.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "plugins/pluginregistries.h"
#include "shell/forms/mainform.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "ui/windowregistry.h"

#include <QAction>
#include <QSystemTrayIcon>

#include <cstring>

namespace orva3::shell {
namespace {
// Looks up an action among the menu's descendants by its object name, searching recursively; the
// result is null when no action has that name.
QAction *item(QObject *menu, const char *name)
{
    return menu->findChild<QAction *>(QString::fromLatin1(name));
}
} // namespace

// Volume goes straight to the player, while speed and balance both go through
// applySpeedAndBalance, so moving either slider reapplies the pair together.
void MainWindow::connectControls()
{
    forms::TQELMForm *f = m_form;
    connect(f->Volumebar, &QAbstractSlider::valueChanged, this, [this](int v) { m_player->SetVolume(v); });
    connect(f->Speed, &QAbstractSlider::valueChanged, this, [this] { applySpeedAndBalance(); });
    connect(f->Balance, &QAbstractSlider::valueChanged, this, [this] { applySpeedAndBalance(); });

    // Mouse on the position bar, the labels and the video area comes through the filter.
    for (QWidget *w : {static_cast<QWidget *>(f->TrackPosition), static_cast<QWidget *>(f->InfoLabel),
                       static_cast<QWidget *>(f->TimeLabel), static_cast<QWidget *>(f->Video),
                       static_cast<QWidget *>(f->Image), static_cast<QWidget *>(f->Label1),
                       static_cast<QWidget *>(f->Label2), static_cast<QWidget *>(f->Label3)})
        w->installEventFilter(this);
    // With tracking on, the position bar sends move events without a pressed button, so the event
    // filter sees the pointer over the bar at all times.
    f->TrackPosition->setMouseTracking(true);
    f->InfoLabel->setElided(false);
    // Label1 and Label3 show a horizontal resize cursor and Label2 a vertical one; these three
    // labels also pass their mouse events through this window's filter.
    f->Label1->setCursor(Qt::SizeHorCursor);
    f->Label3->setCursor(Qt::SizeHorCursor);
    f->Label2->setCursor(Qt::SizeVerCursor);

    // Caption presses start a glue drag; "MINTOTRAY" goes to the tray.
    connect(f->skinForm(), &skins::TspDynamicSkinForm::skinObjectMouseDown, this,
            [this](const QString &name) {
                // Matches any skin object whose name contains CAPTION in any letter case, so
                // several caption objects in one skin can each start the drag.
                if (name.toUpper().contains(QLatin1String("CAPTION")))
                    beginGlue();
            });
    f->setTrayObjectCommand(QStringLiteral("QELMFORM.N4CLICK"), true); // here on the release
    // Rolling the skin form up or down changes its height, so the layout pass runs again.
    connect(f->skinForm(), &skins::TspDynamicSkinForm::rollUpChanged, this, [this] { resizePass(); });

    connectPlaylistWindow();
}

// The run helper sends each playlist-window request to the command table by name, the same table
// the menus and buttons are bound to in buildMenus, so a request here behaves like the matching
// button.
void MainWindow::connectPlaylistWindow()
{
    forms::TPLSForm *p = m_plsForm;
    auto run = [this](const char *command, const QStringList &args = {}) {
        m_commands.run(QString::fromLatin1(command), args);
    };
    connect(p, &forms::TPLSForm::toggleEqualizerRequested, this, [run] { run("EquaClick"); });
    connect(p, &forms::TPLSForm::toggleMediaLibraryRequested, this, [run] { run("MediaLibClick"); });
    connect(p, &forms::TPLSForm::togglePlaylistRequested, this, [run] { run("PlsBtnClick"); });
    connect(p, &forms::TPLSForm::internetRadioRequested, this, [run] { run("Inet1Click"); });
    connect(p, &forms::TPLSForm::openUrlRequested, this, [run] { run("URL1Click"); });
    // The two file-information requests differ only in the flag passed to ShowFileInfo: true for
    // the plain request, false for the refresh.
    connect(p, &forms::TPLSForm::fileInfoRequested, this, [this](int row) { ShowFileInfo(row, true); });
    connect(p, &forms::TPLSForm::fileInfoRefreshRequested, this,
            [this](int row) { ShowFileInfo(row, false); });
    connect(p, &forms::TPLSForm::nextTrackRequested, this,
            [run](bool backward) { run(backward ? "PrevClick" : "NextClick"); });
    // The page number in the signal is dropped; the options dialog always opens at the page named
    // "playlist".
    connect(p, &forms::TPLSForm::optionsRequested, this,
            [run](int) { run("OpenOptions", {QStringLiteral("playlist")}); });
    connect(p, &forms::TPLSForm::tagEditorRequested, this,
            [run](const QStringList &files) { run("OpenTagEditor", files); });
    // Every entry that starts playing counts as an opened file.
    connect(m_playlist.get(), &TPlaylistModel::entryOpened, this, [this](int row) {
        // The count grows by one for each entryOpened signal, whichever way the entry was started,
        // before its information is shown.
        ++m_counters.files;
        ShowFileInfo(row, false);
    });
}

// Attaches the library to the playlist model and gives it lazy callbacks, so the counters and
// radio headers are read at the moment the library asks for them.
void MainWindow::connectMediaLibrary(forms::TMediaLibForm *library)
{
    library->attach(m_playlist.get());
    library->setCounters([this] {
        // The library's counters are 32-bit unsigned, so each 64-bit count is clamped into
        // 0..0xffffffff: for example, -5 becomes 0 and 5000000000 becomes 4294967295.
        const auto clamp = [](qint64 v) { return quint32(qBound<qint64>(0, v, 0xffffffffLL)); };
        return forms::PlayCounters{clamp(m_counters.audio), clamp(m_counters.video), clamp(m_counters.files)};
    });
    // Radio plugins of the settings section RADIO, as the plugin registry holds them now.
    library->setRadioHeaders([] {
        QList<std::pair<QString, ORVA3_RadioHeader>> out;
        for (const plugins::TRadioItem &item : plugins::pluginRegistries().Radios.items()) {
            ORVA3_RadioHeader header{};
            // The raw slot bytes are copied into the header struct, and this check stops the build
            // if the two ever differ in size, so the memcpy can neither overrun nor leave bytes
            // unset.
            static_assert(sizeof header == sizeof item.Header.Slots);
            std::memcpy(&header, item.Header.Slots, sizeof header);
            out.append({item.FileName, header});
        }
        return out;
    });
    connect(library, &forms::TMediaLibForm::trayBalloon, this,
            [this, library](const QString &title, const QString &text) {
                // When the tray can show a balloon, it shows with the information icon for 10000
                // ms.
                if (trayBalloonShows()) {
                    m_tray->showMessage(title, text, QSystemTrayIcon::Information, 10000);
                    return;
                }
                // No balloon can show: the library's own information page says it instead.
                library->showPage(0);
                library->show();
                library->raise();
            });
    connect(library, &forms::TMediaLibForm::trayHint, this, [this](const QString &text) {
        // The tray icon may be absent, and then the hint is dropped.
        if (m_tray)
            m_tray->setToolTip(text);
    });
    // Rip hands the checked tracks to the converter, which shows itself.
    connect(library, &forms::TMediaLibForm::ripRequested, this, [this](const QStringList &paths) {
        // Each path is a separate AddToConverter command with a one-element argument list, in the
        // order the library gave them.
        for (const QString &path : paths)
            m_commands.run(QStringLiteral("AddToConverter"), {path});
    });
}

// The command table has to be built first: the menu items and skin buttons are bound to it by name
// right after.
void MainWindow::buildMenus()
{
    forms::TQELMForm *f = m_form;
    buildCommandTable();
    skins::bindMenuItems(m_form, m_commands);
    skins::bindButtons(m_form, m_commands, buttonCommands());
    // The action named N32 carries the keep-aspect setting; toggling it passes the new state
    // straight to the player.
    m_proportional = item(f, "N32");
    connect(m_proportional, &QAction::toggled, this, [this](bool on) { m_player->SetKeepAspect(on); });

    m_cdMenu = f->CDMenu;
    // The CD menu is rebuilt from scratch each time the main popup is about to open.
    connect(f->MainPopup, &QMenu::aboutToShow, this, [this] { rebuildCdMenu(m_cdMenu); });
    m_windowsMenu = f->WindowsMenu;
    // The windows submenu is brought up to date each time the tray menu opens, because it lists
    // windows by their current visibility.
    connect(f->TrayMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowsMenu);
    m_tray->setContextMenu(f->TrayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain trigger toggles the tray; the other activation reasons leave the window as
        // it is.
        if (reason == QSystemTrayIcon::Trigger)
            ToggleTray();
    });
}

// The player's item shows only while the main form is hidden. Each tool window's item shows only
// while the registry holds that window and it is hidden, and the submenu is disabled when no item
// shows.
void MainWindow::updateWindowsMenu()
{
    // "Окна" lists the windows that exist and are hidden; the player itself is one of them.
    QAction *player = item(m_form, "N48");
    player->setVisible(!m_form->isVisible());
    bool any = player->isVisible();
    static const struct {
        const char *item, *window;
    } kToolWindows[] = {{"N5", "EncoderForm"}, {"N49", "VideoZip"}, {"N24", "TagEditor"}};
    for (const auto &row : kToolWindows) {
        QWidget *window = WindowRegistry::instance().find(QString::fromLatin1(row.window));
        QAction *action = item(m_form, row.item);
        // A window the registry does not hold (never created) counts as nothing to show, so its
        // item stays hidden.
        action->setVisible(window && !window->isVisible());
        any = any || action->isVisible();
    }
    m_windowsMenu->menuAction()->setEnabled(any);
}

// Each player callback wakes the display first and calls desktopChanged last, with the
// event-specific work in between.
void MainWindow::bindPlayerEvents()
{
    m_player->OnStart = [this](TPlayer *) {
        wakeDisplay();
        onStart();
        desktopChanged();
    };
    m_player->OnPause = [this](TPlayer *) {
        wakeDisplay();
        announce(QStringLiteral("QELMFORM.PAUSE"));
        desktopChanged();
    };
    m_player->OnStop = [this](TPlayer *) {
        // The player closes its stream as it goes, after the windows.
        if (m_tearingDown)
            return;
        wakeDisplay();
        announce(QStringLiteral("QELMFORM.STOP"));
        onStopTransparency(false);
        desktopChanged();
    };
    m_player->OnPlayEnd = [this](TPlayer *) { onPlayEnd(); };
    // What onPlayEnd would open, queued by the player for a gapless hand-over.
    m_player->NextFile = [this] { return options().autoTrack ? m_playlist->PeekNextAfterEnd() : QString(); };
    m_player->ONpreparetoOpen = [this](TPlayer *) { RefreshTimeDisplay(); };
    m_player->OncompliteOPen = [this](TPlayer *) { onOpenComplete(); };
    m_player->OnFileInfoChange = [this](TPlayer *, TStreamInfo &) {
        onFileInfoChange();
        desktopChanged();
    };
    m_player->OnSpeedChange = [this](TPlayer *, int) { applySpeedAndBalance(); };
    // The video is drawn in the display's video area (or the full-screen window's panel).
    m_player->VideoRender = m_form->Video;
    // The player counts as full screen while either the visualisation or the video is shown full
    // screen.
    m_player->IsFullScreen = [this] { return fullScreenVisualisation() || m_videoFull; };
    m_player->FullScreenCommand = [this] { FullScreen(); };
    m_player->NormalSizeCommand = [this] { leaveFullScreenForOpen(); };
    m_player->RequestQuit = [this] { Exit(); };
}

// Scripts can reach both the main form's command table and the playlist form's own table.
void MainWindow::registerScriptCommands()
{
    // A script's "QELMFORM.PLAYCLICK" runs the table's command of that name, and so on.
    offerCommandTable(m_form, m_commands);
    offerCommandTable(m_plsForm, m_plsForm->commands());
}

// The event reaches skin scripts first, through the interpreter, and then the other listeners
// through the announced signal.
void MainWindow::announce(const QString &event)
{
    skins::TSkinManager::instance().interpreter().RaiseScriptEvent(event);
    Q_EMIT announced(event);
}

} // namespace orva3::shell
