// Creation of the main window: the windows, the controls' wiring and the restore of the saved
// state, in the order the program has always followed.
#include "mainwindow.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "converter/encoderregistry.h"
#include "platform/hotkeybackend.h"
#include "platform/registrystore.h"
#include "player/effects/builtinset.h"
#include "player/effects/effectlist.h"
#include "player/effects/window/equaform.h"
#include "player/fileinfo.h"
#include "player/player.h"
#include "player/presets/presets.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistio.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "plugins/addon/addonhost.h"
#include "plugins/pluginregistries.h"
#include "plugins/visplugins.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/edgeresize.h"
#include "shell/mainwindow/maincommandtarget.h"
#include "shell/mainwindow/playlistplayeradapter.h"
#include "shell/mainwindow/pluginseams.h"
#include "shell/options/optionform.h"
#include "shell/ui/appicon.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"
#include "skins/engine/statusimages.h"
#include "ui/windowregistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace orva3::shell {
namespace {
const QString kMain = QStringLiteral("MAIN");

// Bounds from the settings; a key that is missing keeps the window's own value.
void placeFromSettings(QWidget *w, const Settings &s, const QString &left, const QString &top,
                       const QString &width, const QString &height)
{
    const QRect own = w->geometry();
    w->resize(s.readInteger(kMain, width, own.width()), s.readInteger(kMain, height, own.height()));
    w->move(s.readInteger(kMain, left, own.x()), s.readInteger(kMain, top, own.y()));
}

void setRolledUp(skins::TSkinnedForm *form, bool rolledUp)
{
    if (form->skinForm()->isRolledUp() != rolledUp)
        form->skinForm()->setRolledUp(rolledUp);
}
// The playlist formats every registered reader takes, and what the converter reads. The
// converter's list needs its encoder libraries loaded: until it has run in this process, the
// list the last run wrote stands.
ShellInfoExtras shellInfoExtras()
{
    ShellInfoExtras extras;
    extras.playlistPatterns = playlistRegistry().PlaylistMasks();
    const converter::EncoderRegistry &encoders = converter::EncoderRegistry::instance();
    extras.encoderReadable =
        encoders.builtInsLoaded()
            ? encoders.readablePatterns()
            : IniFile(ShellInfoPath()).readString(QStringLiteral("ENCODER"), QStringLiteral("Readed"));
    return extras;
}
} // namespace

MainWindow::MainWindow(QObject *parent)
    : QObject(parent), m_player(std::make_unique<TPlayer>()),
      m_port(std::make_unique<TPlayerPort>(*m_player)), m_playlist(std::make_unique<TPlaylistModel>(*m_port)),
      m_target(std::make_unique<MainCommandTarget>(*m_playlist, m_commands)),
      m_counters(platform::RegistryStore::currentUser())
{
    m_clock.start();
    m_player->SetSoundEffects(Equalizer); // the main window's player keeps the equalizer on
    const Settings &settings = Settings::instance();
    m_counters.load(paths::programPath(),
                    QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    // Timers: 1 visualisation, 2 time and logo, 3 scrolling line, 4 periodic save, 5 counters.
    for (int i = 0; i < 5; ++i) {
        m_timers[i] = new QTimer(this);
        m_timers[i]->setObjectName(QStringLiteral("Timer%1").arg(i + 1));
    }
    m_timers[1]->setInterval(400);
    m_timers[4]->setInterval(1000);
    connect(m_timers[0], &QTimer::timeout, this, &MainWindow::onVisualTick);
    connect(m_timers[1], &QTimer::timeout, this, &MainWindow::onTimeTick);
    connect(m_timers[2], &QTimer::timeout, this, &MainWindow::scrollTick);
    connect(m_timers[3], &QTimer::timeout, this, &MainWindow::PeriodicSave);
    connect(m_timers[4], &QTimer::timeout, this, &MainWindow::onCounterTick);

    // Step 2: the periodic save runs from creation on; the tray icon shows.
    m_timers[3]->setInterval(10 * 60000);
    m_timers[3]->start();
    m_tray = new QSystemTrayIcon(programIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QStringLiteral("O.R.V.A. 3 PRO"));
    m_trayWanted = true; // shown once the main window is up (looking for the panel takes time)

    // Plugins of every kind can load from here on (ALLPLG loads them with the options): the
    // visualisation list takes its plugins, add-ons get their routines.
    connectPluginSeams(plugins::pluginRegistries());
    m_player->Vis().SetPluginLoader(plugins::MakeVisPluginLoader());
    plugins::pluginRegistries().loadVisual = [this](const QString &name) {
        return m_player->Vis().AddVisPlugin(name);
    };
    m_addons = std::make_unique<plugins::AddonHost>(plugins::pluginRegistries(), [](const QString &script) {
        skins::TSkinManager::instance().interpreter().RunScript(script);
    });

    // Step 5: options, then the windows.
    LoadOptions(settings, *this);
    // The plugin lists of the settings (on a first start the template's), before the built-in
    // effect set joins the effect list and before anything opens a file.
    plugins::pluginRegistries().RestoreAll(settings.file());
    m_player->setInputPluginHost(&plugins::inputPlugins());
    // The playlist's scans read file facts through a copy of the player's context: take it now
    // that the options (PluginFirst) and the input plugins are known.
    m_port->refreshContext();
    // The file managers' menu reads what plays from the shell information file: write it now,
    // not only at the end of the run, so a first run (or one that never ends cleanly) shows it.
    m_player->ShellExtras = shellInfoExtras;
    m_player->WriteShellInfo();
    // The effect list: the built-in set after the plugins (none yet), with its stored state; the
    // equalizer's gains from the user preset; every effect attaches itself when playback starts.
    effects::LoadBuiltinSetState(effects::builtinSet(), settings.file());
    if (!hasBuiltinEffectSet())
        effects::effectItems().append(effects::BuiltinEffectItem(paths::programPath()));
    if (const auto gains = presets::loadUserPreset())
        m_player->SetEqualizerGains(*gains);
    m_player->ApplySoundEffects = [](audio::Handle channel) { effects::AttachEffects(channel); };
    m_playlist->setLastDir(settings.readString(kMain, QStringLiteral("LASTDIR")));
    m_playlist->setRestore(settings.readString(kMain, QStringLiteral("PLSREstore")),
                           settings.readInteger(kMain, QStringLiteral("AUDRestore"), -1));
    m_visInterval = std::max(10, settings.readInteger(kMain, QStringLiteral("VISINT"), 50));
    m_timers[0]->setInterval(m_visInterval);
    m_lastUrl =
        settings.readString(kMain, QStringLiteral("URL"), QStringLiteral("http://example.org:8000/stream"));
    createWindows(settings);
    registerWindows();
    interceptControlKeys();
    connectControls();
    bindPlayerEvents();
    buildMenus();
    registerScriptCommands();
    restoreState(settings);
    m_addons->SetMenusReady();

    m_timers[0]->start();
    m_timers[1]->start();
    m_timers[4]->start();
}

MainWindow::~MainWindow()
{
    m_mpris.reset();
    m_tearingDown = true;
    if (!m_closed)
        m_playlist->setScanAbort(true);
    leaveFullScreenVisualisation();
    leaveVideoFullScreen();
    announce(QStringLiteral("QELMFORM.DEINIT"));
    delete optionForm(); // it acts on this window through its host
    if (m_equaForm)
        announce(QStringLiteral("EQUAFORM.DEINIT"));
    // The forms go before the player their controls talk to, and no longer report to this
    // object while they go.
    WindowRegistry::instance().forget(QStringLiteral("EQUAForm"));
    WindowRegistry::instance().forget(QStringLiteral("MediaLibForm"));
    m_addons.reset(); // its menu items go with it
    plugins::pluginRegistries().loadVisual = nullptr;
    const QList<skins::TSkinnedForm *> windows = QList<skins::TSkinnedForm *>{m_form} + companions();
    for (QWidget *w : windows)
        w->removeEventFilter(this);
    qDeleteAll(windows);
}

CommandTarget &MainWindow::commandTarget()
{
    return *m_target;
}

void MainWindow::createWindows(const Settings &settings)
{
    skins::StartUpSkin(settings.file());
    // The visualisation's status pictures come from the skin, anew with every package.
    const auto giveStatusImages = [this] { m_player->Vis().SetStatusImages(skins::statusImages()); };
    giveStatusImages();
    connect(&skins::TSkinManager::instance(), &skins::TSkinManager::packageApplied, this, giveStatusImages);

    m_form = new forms::TQELMForm;
    m_form->installEventFilter(this);
    WindowRegistry::instance().registerWindow(QStringLiteral("QELMForm"), m_form);
    // A first start has no saved place: centre the main window with its windows below it.
    QPoint origin(40, 40);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        origin = screen->availableGeometry().center() - QPoint(m_form->width() / 2, 220);
    m_form->move(origin);

    m_plsForm = new forms::TPLSForm;
    WindowRegistry::instance().registerWindow(QStringLiteral("PLSForm"), m_plsForm);
    m_plsForm->attachModel(*m_playlist);
    m_playlist->LoadAllPlaylists();
    m_plsForm->move(m_form->geometry().bottomLeft() + QPoint(0, 1));
    placeFromSettings(m_plsForm, settings, QStringLiteral("PLSLeft"), QStringLiteral("PLSTOP"),
                      QStringLiteral("PLSWidth"), QStringLiteral("PLSHeight"));
    if (settings.readBool(kMain, QStringLiteral("PLSSHOW"), true))
        m_showWithMain << m_plsForm;

    m_plsForm->installEventFilter(this);

    // The equalizer and the media library are made when first shown: now, when the settings show
    // them, else when the user asks.
    WindowRegistry &registry = WindowRegistry::instance();
    registry.registerLazyWindow(QStringLiteral("EQUAForm"), [this] {
        m_equaForm = new forms::TEQUAForm;
        adoptCompanion(m_equaForm, {"EQUALeft", "EQUATOP", "EQUAWidth", "EQUAHeight", "EQUAFormRoll"},
                       m_plsForm->geometry().bottomLeft() + QPoint(0, 1));
        AttachEdgeStrips(m_equaForm, m_equaForm->LabelLeft, m_equaForm->LabelRight, m_equaForm->LabelBottm,
                         [form = m_equaForm.data()] { return form->skinData()->windowSize(); });
        m_equaForm->attachPlayer(*m_player);
        // Skin scripts run the window's commands ("EQUAFORM.EQCHECKCLICK" …).
        offerCommandTable(m_equaForm, m_equaForm->commands());
        return m_equaForm.data();
    });
    registry.registerLazyWindow(QStringLiteral("MediaLibForm"), [this] {
        m_mediaLibForm = new forms::TMediaLibForm;
        adoptCompanion(m_mediaLibForm, {"mLLeft", "mLTOP", "mLWidth", "mLHeight", "MediaLibFormRoll"},
                       m_form->geometry().topRight() + QPoint(12, 0));
        connectMediaLibrary(m_mediaLibForm);
        return m_mediaLibForm.data();
    });
    if (settings.readBool(kMain, QStringLiteral("MLSHOW"), false))
        m_showWithMain << mediaLibraryForm();
    if (settings.readBool(kMain, QStringLiteral("EQUASHOW"), false))
        m_showWithMain << equalizerForm();
}

void MainWindow::adoptCompanion(skins::TSkinnedForm *form, const CompanionKeys &keys, QPoint defaultPlace)
{
    const Settings &settings = Settings::instance();
    form->move(defaultPlace);
    placeFromSettings(form, settings, QString::fromLatin1(keys.left), QString::fromLatin1(keys.top),
                      QString::fromLatin1(keys.width), QString::fromLatin1(keys.height));
    // Rolled up as it was saved, in its saved place (the stacking of rolled windows is off).
    const QPoint place = form->pos();
    const bool stacking = m_stackingOn;
    m_stackingOn = false;
    setRolledUp(form, settings.readBool(kMain, QString::fromLatin1(keys.roll), false));
    form->move(place);
    m_stackingOn = stacking;
    form->setWindowOpacity(windowOpacity());
    form->installEventFilter(this);
}

bool MainWindow::hasBuiltinEffectSet()
{
    // The program's own source is the one without a module.
    const effects::EffectItems &items = effects::effectItems();
    for (int i = 0; i < items.count(); ++i)
        if (items.item(i)->Module == nullptr)
            return true;
    return false;
}

forms::TEQUAForm *MainWindow::equalizerForm()
{
    return WindowRegistry::instance().window<forms::TEQUAForm>(QStringLiteral("EQUAForm"));
}

forms::TMediaLibForm *MainWindow::mediaLibraryForm()
{
    return WindowRegistry::instance().window<forms::TMediaLibForm>(QStringLiteral("MediaLibForm"));
}

QList<skins::TSkinnedForm *> MainWindow::companions() const
{
    QList<skins::TSkinnedForm *> out{m_plsForm};
    if (m_equaForm)
        out << m_equaForm.data();
    if (m_mediaLibForm)
        out << m_mediaLibForm.data();
    return out;
}

void MainWindow::restoreState(const Settings &settings)
{
    // Step 7: the built-in visualisation, then the saved list.
    m_player->Vis().RegisterBuiltIn(QFileInfo(paths::programPath()).fileName());
    m_player->Vis().LoadVisList(settings.file());

    // Step 8: colour theme; roll-up states with the stacking protocol off (every window keeps
    // its saved place).
    skins::RestoreColourTheme(settings.file());
    // The equalizer and media library took theirs when they were made.
    const QList<skins::TSkinnedForm *> forms{m_form, m_plsForm};
    QList<QPoint> places;
    for (auto *f : forms)
        places << f->pos();
    m_stackingOn = false;
    setRolledUp(m_form, settings.readBool(kMain, QStringLiteral("Roll"), false));
    setRolledUp(m_plsForm, settings.readBool(kMain, QStringLiteral("PLSRoll"), false));
    for (int i = 0; i < forms.size(); ++i)
        forms[i]->move(places[i]);
    m_stackingOn = true;

    // Step 9.
    m_player->Vis().SetVisIndex(settings.readInteger(kMain, QStringLiteral("VISIndex"), 0));

    // Step 10: the main window's bounds, never below the skin's picture.
    const QSize minimum = m_form->skinData()->windowSize();
    const int width = std::max(minimum.width(), settings.readInteger(kMain, QStringLiteral("Width"), 247));
    const int height = std::max(minimum.height(), settings.readInteger(kMain, QStringLiteral("Height"), 142));
    m_form->move(settings.readInteger(kMain, QStringLiteral("Left"), m_form->x()),
                 settings.readInteger(kMain, QStringLiteral("TOP"), m_form->y()));
    if (!m_form->skinForm()->isRolledUp())
        m_form->resize(width, height);
    m_form->applyLayout();
    // Companions without a saved place were put under the main window before it took its final
    // place and height (the default height is taller than the picture): put them under it again,
    // or they would overlap it and not be glued to it.
    if (!settings.valueExists(kMain, QStringLiteral("PLSTOP")))
        m_plsForm->move(m_form->geometry().bottomLeft() + QPoint(0, 1));
    if (m_equaForm && !settings.valueExists(kMain, QStringLiteral("EQUATOP")))
        m_equaForm->move(m_plsForm->geometry().bottomLeft() + QPoint(0, 1));

    // Steps 11 and 12: the current playlist and track.
    const bool playOnStart = options().playOnStart;
    m_playlist->RestoreAtStart(settings.readInteger(kMain, QStringLiteral("LISTINDEX"), -1),
                               settings.readString(QStringLiteral("PLAYLISTS"), QStringLiteral("LI_STR")),
                               settings.readInteger(kMain, QStringLiteral("TRACKINDEX"), -1), playOnStart);

    // Step 13: the saved mode.
    const int mode = settings.readInteger(kMain, QStringLiteral("PLAYER"), 1);
    if (mode < 3)
        m_player->Stop();
    else if (mode == 3 && playOnStart)
        m_player->Play();
    else if (mode == 4)
        m_player->SetPaused(true);

    // Step 14.
    m_form->Volumebar->setValue(settings.readInteger(kMain, QStringLiteral("VOLUME"), 100));
    m_player->SetVolume(m_form->Volumebar->value());
    m_scrollInterval = std::max(10, settings.readInteger(kMain, QStringLiteral("RUNINTERVAL"), 100));
    m_timers[2]->setInterval(m_scrollInterval);
    m_proportional->setChecked(settings.readBool(kMain, QStringLiteral("PROPORTIONAL"), true));
    m_player->SetKeepAspect(m_proportional->isChecked());

    // Speed and balance (read with the other window values; applied once a stream exists).
    m_form->Speed->setValue(settings.readInteger(kMain, QStringLiteral("SPEED"), 100));
    m_form->Balance->setValue(settings.readInteger(kMain, QStringLiteral("BALANCE"), 0));

    // Step 15: transparency for every window.
    applyTransparency();

    // Step 16: shuffle and repeat.
    m_form->randomtrack->setChecked(settings.readBool(kMain, QStringLiteral("RANDOM"), false));
    m_form->replay->setChecked(settings.readBool(kMain, QStringLiteral("Replay"), false));
    m_playlist->setRandomOrder(m_form->randomtrack->isChecked());
    m_playlist->setReplay(m_form->replay->isChecked());

    // Step 17: back to the saved position (a failure is ignored).
    if (playOnStart && m_player->Mode() >= plmStopped)
        m_player->SetPosition(quint32(std::max(0, settings.readInteger(kMain, QStringLiteral("POS"), 0))));

    // The main window appears first, its companions right after it.
    m_form->show();
    for (QWidget *w : std::as_const(m_showWithMain))
        w->show();
    m_showWithMain.clear();
    QTimer::singleShot(0, this, [this] {
        m_trayShown = true;
        m_tray->setVisible(m_trayWanted);
        startDesktopServices();
    });
    m_lastMainPos = m_form->pos();
    m_lastMainPosKnown = true;
    RefreshTimeDisplay();
}

} // namespace orva3::shell
