// The main window's wiring: controls, menus, the playlist window's requests, the player's
// events and the window commands skin scripts may run.
#include "mainwindow.h"

#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/equaform.h"
#include "shell/forms/mainform.h"
#include "shell/forms/medialibform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"

#include <QAction>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSystemTrayIcon>

namespace orva3::shell {
namespace {
QAction *item(QObject *menu, const char *name)
{
    return menu->findChild<QAction *>(QString::fromLatin1(name));
}
} // namespace

void MainWindow::connectControls()
{
    forms::TQELMForm *f = m_form;
    connect(f->Play, &QAbstractButton::clicked, this, &MainWindow::PlayClick);
    connect(f->Pause, &QAbstractButton::clicked, this, &MainWindow::PauseClick);
    connect(f->Stop, &QAbstractButton::clicked, this, &MainWindow::StopClick);
    connect(f->Next, &QAbstractButton::clicked, this, &MainWindow::NextClick);
    connect(f->Prev, &QAbstractButton::clicked, this, &MainWindow::PrevClick);
    connect(f->Open, &QAbstractButton::clicked, this, &MainWindow::OpenFiles);
    connect(f->PlsBtn, &QAbstractButton::clicked, this, &MainWindow::TogglePlaylistWindow);
    connect(f->equa, &QAbstractButton::clicked, this, &MainWindow::ToggleEqualizerWindow);
    connect(f->MediaLib, &QAbstractButton::clicked, this, &MainWindow::ToggleMediaLibraryWindow);
    connect(f->VisualMenu, &QAbstractButton::clicked, this, &MainWindow::ShowVisualMenu);
    connect(f->randomtrack, &QAbstractButton::clicked, this, &MainWindow::SetShuffle);
    connect(f->replay, &QAbstractButton::clicked, this, &MainWindow::SetRepeat);
    connect(f->Volumebar, &QAbstractSlider::valueChanged, this, [this](int v) { m_player->SetVolume(v); });
    connect(f->Speed, &QAbstractSlider::valueChanged, this, [this] { applySpeedAndBalance(); });
    connect(f->Balance, &QAbstractSlider::valueChanged, this, [this] { applySpeedAndBalance(); });
    connect(item(f->SpeedMenu, "N47"), &QAction::triggered, this, [f] { f->Speed->setValue(100); });
    connect(item(f->BalanceMenu, "N46"), &QAction::triggered, this, [f] { f->Balance->setValue(0); });

    // Mouse on the position bar, the labels and the video area comes through the filter.
    for (QWidget *w : {static_cast<QWidget *>(f->TrackPosition), static_cast<QWidget *>(f->InfoLabel),
                       static_cast<QWidget *>(f->TimeLabel), static_cast<QWidget *>(f->Video),
                       static_cast<QWidget *>(f->Image), static_cast<QWidget *>(f->Label1),
                       static_cast<QWidget *>(f->Label2), static_cast<QWidget *>(f->Label3)})
        w->installEventFilter(this);
    f->TrackPosition->setMouseTracking(true);
    f->InfoLabel->setElided(false);
    f->Label1->setCursor(Qt::SizeHorCursor);
    f->Label3->setCursor(Qt::SizeHorCursor);
    f->Label2->setCursor(Qt::SizeVerCursor);

    // Caption presses start a glue drag; "MINTOTRAY" goes to the tray.
    connect(f->skinForm(), &skins::TspDynamicSkinForm::skinObjectMouseDown, this,
            [this](const QString &name) {
                if (name.toUpper().contains(QLatin1String("CAPTION")))
                    beginGlue();
            });
    connect(f->skinForm(), &skins::TspDynamicSkinForm::skinObjectMouseUp, this, [this](const QString &name) {
        if (name.compare(QLatin1String("MINTOTRAY"), Qt::CaseInsensitive) == 0)
            ToggleTray();
    });
    connect(f->skinForm(), &skins::TspDynamicSkinForm::rollUpChanged, this, [this] { resizePass(); });

    connectPlaylistWindow();
}

void MainWindow::connectPlaylistWindow()
{
    forms::TPLSForm *p = m_plsForm;
    connect(p, &forms::TPLSForm::toggleEqualizerRequested, this, &MainWindow::ToggleEqualizerWindow);
    connect(p, &forms::TPLSForm::toggleMediaLibraryRequested, this, &MainWindow::ToggleMediaLibraryWindow);
    connect(p, &forms::TPLSForm::togglePlaylistRequested, this, &MainWindow::TogglePlaylistWindow);
    connect(p, &forms::TPLSForm::internetRadioRequested, this, &MainWindow::ShowInternetRadio);
    connect(p, &forms::TPLSForm::openUrlRequested, this, &MainWindow::OpenUrl);
    connect(p, &forms::TPLSForm::fileInfoRequested, this, [this](int) { ShowFileInfo(); });
    connect(p, &forms::TPLSForm::nextTrackRequested, this,
            [this](bool backward) { backward ? PrevClick() : NextClick(); });
    connect(p, &forms::TPLSForm::audioDiscRequested, this, &MainWindow::AddAudioDisc);
    connect(p, &forms::TPLSForm::optionsRequested, this,
            [](int page) { qInfo("orva3: no options dialog yet (page %d)", page); });
    connect(p, &forms::TPLSForm::tagEditorRequested, this, [](const QStringList &files) {
        qInfo("orva3: no tag editor yet (%lld files)", qint64(files.size()));
    });
    // Every entry that starts playing counts as an opened file.
    connect(m_playlist.get(), &TPlaylistModel::entryOpened, this, [this] { ++m_counters.files; });
}

void MainWindow::buildMenus()
{
    forms::TQELMForm *f = m_form;
    const QList<std::pair<const char *, std::function<void()>>> mainItems{
        {"N16", [this] { ShowAbout(); }},
        {"OpenFiles1", [this] { OpenFiles(); }},
        {"URL1", [this] { OpenUrl(); }},
        {"N13", [this] { OpenFolder(); }},
        {"Inet1", [this] { ShowInternetRadio(); }},
        {"N17", [this] { ShowFileInfo(); }},
        {"N33", [this] { ShowSkinChooser(); }},
        {"Dsjl1", [this] { Exit(); }},
        {"N28", [this] { FullScreen(); }},
        {"N29", [this] { NormalScreen(); }},
        {"N25", [this] { Screenshot(); }},
        {"N35", [this] { PlayPauseToggle(); }},
        {"N37", [this] { m_player->Stop(); }},
        {"N41", [this] { PrevClick(); }},
        {"N42", [this] { NextClick(); }},
        {"N44", [this] { m_playlist->PrevPlaylist(); }},
        {"N45", [this] { m_playlist->NextPlaylist(); }},
        {"N43", [this] { OpenFiles(); }},
        {"N48", [this] { ToggleTray(); }},
        {"N4", [this] { ToggleTray(); }},
        {"N39", [this] { Exit(); }},
    };
    for (const auto &[name, run] : mainItems)
        if (QAction *a = item(f, name))
            connect(a, &QAction::triggered, this, run);
    // Windows that arrive with later parts of the program.
    for (const char *name :
         {"Encoder", "N7", "N20", "PlsEditor1", "CD1", "N10", "N23", "Lang1", "N31", "N5", "N49", "N24"})
        if (QAction *a = item(f, name))
            connect(a, &QAction::triggered, this, [text = a->text()] {
                qInfo("orva3: \"%s\" opens a window not built yet", qPrintable(text));
            });
    m_proportional = item(f, "N32");

    m_cdMenu = f->CDMenu;
    connect(f->MainPopup, &QMenu::aboutToShow, this, [this] { rebuildCdMenu(m_cdMenu); });
    m_windowsMenu = f->WindowsMenu;
    connect(f->TrayMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowsMenu);
    m_tray->setContextMenu(f->TrayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            ToggleTray();
    });
}

void MainWindow::updateWindowsMenu()
{
    // "Окна" lists the windows that exist and are hidden; the player itself is one of them.
    QAction *player = item(m_form, "N48");
    player->setVisible(!m_form->isVisible());
    for (const char *name : {"N5", "N49", "N24"})
        item(m_form, name)->setVisible(false);
    m_windowsMenu->menuAction()->setEnabled(player->isVisible());
}

void MainWindow::bindPlayerEvents()
{
    m_player->OnStart = [this](TPlayer *) { onStart(); };
    m_player->OnPause = [this](TPlayer *) { announce(QStringLiteral("QELMFORM.PAUSE")); };
    m_player->OnStop = [this](TPlayer *) {
        announce(QStringLiteral("QELMFORM.STOP"));
        onStopTransparency(false);
    };
    m_player->OnPlayEnd = [this](TPlayer *) { onPlayEnd(); };
    m_player->ONpreparetoOpen = [this](TPlayer *) { RefreshTimeDisplay(); };
    m_player->OncompliteOPen = [this](TPlayer *) { onOpenComplete(); };
    m_player->OnFileInfoChange = [this](TPlayer *, TStreamInfo &) { onFileInfoChange(); };
    m_player->OnSpeedChange = [this](TPlayer *, int) { applySpeedAndBalance(); };
    m_player->IsFullScreen = [this] { return fullScreenVisualisation(); };
    m_player->FullScreenCommand = [this] { FullScreen(); };
    m_player->NormalSizeCommand = [this] { NormalScreen(); };
    m_player->RequestQuit = [this] { Exit(); };
}

void MainWindow::registerScriptCommands()
{
    using Handler = skins::script::WindowCommandRegistry::Handler;
    QHash<QString, Handler> main{
        {QStringLiteral("PLAYCLICK"), [this] { PlayClick(); }},
        {QStringLiteral("PAUSECLICK"), [this] { PauseClick(); }},
        {QStringLiteral("STOPCLICK"), [this] { StopClick(); }},
        {QStringLiteral("OPENCLICK"), [this] { OpenFiles(); }},
        {QStringLiteral("NEXTCLICK"), [this] { NextClick(); }},
        {QStringLiteral("PREVCLICK"), [this] { PrevClick(); }},
        {QStringLiteral("PLSBTNCLICK"), [this] { TogglePlaylistWindow(); }},
        {QStringLiteral("VISUALMENUCLICK"), [this] { ShowVisualMenu(); }},
        {QStringLiteral("EQUACLICK"), [this] { ToggleEqualizerWindow(); }},
        {QStringLiteral("MEDIALIBCLICK"), [this] { ToggleMediaLibraryWindow(); }},
        {QStringLiteral("TRAYICONCLICK"), [this] { ToggleTray(); }},
        {QStringLiteral("NEXTVIS"), [this] { m_player->Vis().NextVis(); }},
        {QStringLiteral("BACKVIS"), [this] { m_player->Vis().PrevVis(); }},
    };
    // The rest are the menu items of the same names.
    for (const char *name : {"URL1", "N13", "N16", "N20", "Dsjl1", "CD1",   "N23", "N17", "N32",
                             "N28",  "N29", "N31", "N25", "N33",   "N35",   "N37", "N44", "N45",
                             "N39",  "N4",  "N24", "N46", "N47",   "Inet1", "N5",  "N7",  "N10"}) {
        main.insert(QString::fromLatin1(name).toUpper() + QStringLiteral("CLICK"), [this, name] {
            for (QObject *menu : {static_cast<QObject *>(m_form), static_cast<QObject *>(m_form->SpeedMenu),
                                  static_cast<QObject *>(m_form->BalanceMenu)})
                if (QAction *a = item(menu, name)) {
                    a->trigger();
                    return;
                }
        });
    }
    main.insert(QStringLiteral("ENCODERCLIKC"), [this] { item(m_form, "Encoder")->trigger(); });
    auto &commands = skins::TSkinManager::instance().interpreter().windowCommands();
    commands.registerWindow(QStringLiteral("QELMFORM"), m_form, main);

    // The playlist window's commands run its handlers of the same names.
    QHash<QString, Handler> pls;
    const QMetaObject *meta = m_plsForm->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.parameterCount() != 0)
            continue;
        const QByteArray slot = m.name();
        if (!slot.endsWith("Click") && slot != "FindThis")
            continue;
        pls.insert(QString::fromLatin1(slot).toUpper(),
                   [this, slot] { QMetaObject::invokeMethod(m_plsForm, slot.constData()); });
    }
    commands.registerWindow(QStringLiteral("PLSFORM"), m_plsForm, pls);
}

void MainWindow::announce(const QString &event)
{
    skins::TSkinManager::instance().interpreter().RaiseScriptEvent(event);
    Q_EMIT announced(event);
}

} // namespace orva3::shell
