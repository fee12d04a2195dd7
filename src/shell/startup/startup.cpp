#include "startup.h"

#include "base/apppaths.h"
#include "base/dialogs.h"
#include "base/logging.h"
#include "base/options.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "platform/instancechannel.h"
#include "platform/instanceserver.h"
#include "platform/quitsignals.h"
#include "platform/registrystore.h"
#include "player/player.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandline.h"
#include "shell/startup/handover.h"
#include "shell/startup/messenger.h"
#include "shell/ui/aboutbox.h"
#include "shell/ui/appicon.h"
#include "shell/ui/splash.h"
#include "shell/ui/trayagent.h"
#include "shell/ui/widgetdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <memory>

namespace orva3::shell {

ProcessRole DecideRole(const QStringList &arguments, const std::function<bool()> &probe)
{
    if (!probe() && !arguments.isEmpty() && arguments.first() == QLatin1String("AGENT"))
        return ProcessRole::Agent;
    return probe() ? ProcessRole::Messenger : ProcessRole::Player;
}

void RemoveStaleSaveFiles()
{
    QStringList folders{QFileInfo(Settings::instance().path()).absolutePath(), paths::configFolder(),
                        QFileInfo(platform::RegistryStore::currentUser().path()).absolutePath()};
    folders.removeDuplicates();
    int removed = 0;
    for (const QString &folder : std::as_const(folders))
        removed += removeStaleSaveFiles(folder);
    if (removed > 0)
        qCInfo(lcShell, "removed %d temporary files that saves killed mid-write had left", removed);
}

namespace {

// A termination signal (log-out, kill, Ctrl+C) ends the player in every state: open dialogs are
// rejected and refuse to open again, the start-up steps still to come are skipped, and a main
// window that exists closes the ordinary way, so its state is saved.
struct QuitRequest {
    bool requested = false;
    MainWindow *window = nullptr;
    WidgetDialogs *dialogs = nullptr;

    void onSignal()
    {
        requested = true;
        if (dialogs)
            dialogs->closeAllAndRefuse();
        if (window) {
            window->EndWorkForQuit();
            window->Exit();
        }
        // exit(), not quit(): quit() asks every window to close first and is given up when one
        // refuses (the playlist editor's unsaved question, a busy converter), which left a
        // signalled player running with no main window and taking every later start's files.
        QCoreApplication::exit(0);
    }
};

QuitRequest &quitRequest()
{
    static QuitRequest request; // the signal notifier outlives runPlayer's locals
    return request;
}
} // namespace

void QuitOnSignal()
{
    quitRequest().onSignal();
}

namespace {

int runPlayer(const QStringList &commandLines, const StartupSeams &seams, int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orva3"));
    // Desktops match the windows to the installed launcher (its icon and name) by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("orva3"));
    QApplication::setWindowIcon(programIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    WidgetDialogs widgetDialogs;
    setDialogService(&widgetDialogs);
    QuitRequest &quit = quitRequest();
    quit.dialogs = &widgetDialogs;
    platform::installQuitSignals([] { QuitOnSignal(); });
    auto endRequested = [&quit] { return quit.requested; };

    // Step 4: the audio engine must start (on a device, else on SDL's dummy driver); starting it
    // is the test, so the device is opened once.
    const bool audioOk = seams.audioEngineAvailable ? seams.audioEngineAvailable()
                                                    : StartAudioEngine(Settings::instance().file());
    // Start-up owns the engine (audio/engine.h): freed here, after the main window and the player,
    // however this function ends.
    struct EngineOwner {
        ~EngineOwner() { audio::Engine::instance().free(); }
    } engineOwner;
    if (!audioOk) {
        dialogs().message(QStringLiteral("Главная звуковая библиотека не найдена!"), kApplicationTitle,
                          DialogButton::Abort, DialogIcon::Error);
        return 1;
    }

    // The application's "window" that later starts find: if another player won the race since
    // the probe, this process becomes a messenger after all.
    platform::InstanceServer server;
    if (!server.listen(kApplicationTitle)) {
        // Another player took the title since the probe; give it a moment to start listening.
        for (int waited = 0; waited < 2000; waited += 20) {
            if (platform::probeInstance(kApplicationTitle)) {
                for (const QString &line : commandLines)
                    PassCommandLine(line, platform::RegistryStore::currentUser());
                return 0;
            }
            QThread::msleep(20);
        }
        qCWarning(lcShell, "no instance channel in %s; later starts cannot reach this player",
                  qPrintable(platform::instanceFolder()));
    }
    // This start's own command line joins the hand-over queue now, while the window is still to
    // be built: a later start that hands over in the meantime queues behind it, so files chosen
    // together run in the order they were chosen.
    const platform::RegistryStore store = platform::RegistryStore::currentUser();
    for (const QString &line : commandLines)
        PassCommandLine(line, store);

    RemoveStaleSaveFiles();

    // Step 6: the first run shows the about box; the flag is written back false in any case.
    Settings &settings = Settings::instance();
    const bool firstRun = settings.value(keys::firstRun);
    if (firstRun || !settings.valueExists(keys::firstRun.sectionName(), keys::firstRun.keyName()))
        settings.set(keys::firstRun, false);
    if (firstRun)
        (new TORVAAbout)->exec();
    if (endRequested())
        return 0;

    // Step 7: the splash.
    if (readOption(settings, &Options::logo)) {
        TLogon::current() = new TLogon;
        TLogon::current()->fadeIn();
    }
    if (endRequested())
        return 0;

    // Step 9: the main window; its closing ends the program.
    CommandTarget *target = nullptr;
    std::unique_ptr<MainWindow> mainWindow;
    if (seams.createMainWindow) {
        target = seams.createMainWindow(&app);
    } else {
        if (!audio::Engine::instance().isInitialized())
            StartAudioEngine(settings.file());
        mainWindow = std::make_unique<MainWindow>();
        QObject::connect(mainWindow.get(), &MainWindow::closed, &app, &QCoreApplication::quit);
        target = &mainWindow->commandTarget();
        quit.window = mainWindow.get();
    }
    // However the function ends from here, a late signal never reaches a window that is gone.
    struct ForgetWindow {
        QuitRequest &quit;
        ~ForgetWindow() { quit.window = nullptr; }
    } forgetWindow{quit};
    if (seams.afterMainWindow)
        seams.afterMainWindow();

    // Step 11.
    if (TLogon::current())
        TLogon::current()->close();
    if (endRequested()) {
        if (mainWindow)
            mainWindow->Exit();
        return 0;
    }

    CommandLineExecutor executor(*target);
    // Lines wait in the queue while the player ends, for the next start to run.
    CommandQueueDrain drain(
        store, [&](const QString &line) { executor.ExecuteCommandLine(line); },
        [&] { return endRequested() || target->busy(); });
    QObject::connect(&server, &platform::InstanceServer::messageReceived, &app, [&](int message, qint64) {
        if (message == kMsgHandOver)
            drain.drain();
    });

    // Step 12: this start's own command line (queued above) takes the same road as a later
    // start's; the post it made may have come while no one listened yet, so the queue is drained
    // once the event loop runs.
    QTimer::singleShot(0, &app, [&drain] { drain.drain(); });

    return QApplication::exec();
}

} // namespace

int RunProgram(int argc, char **argv, const StartupSeams &seams)
{
    const QStringList arguments = ProgramArguments(argc, argv);
    const QStringList commandLines = CommandLinesForArguments(arguments, QDir::currentPath());

    InitialiseModules();

    switch (DecideRole(arguments, [] { return platform::probeInstance(kApplicationTitle); })) {
    case ProcessRole::Agent: {
        QApplication app(argc, argv);
        return RunTrayAgent();
    }
    case ProcessRole::Messenger: {
        const platform::RegistryStore store = platform::RegistryStore::currentUser();
        for (const QString &line : commandLines)
            PassCommandLine(line, store);
        return 0;
    }
    case ProcessRole::Player:
        break;
    }
    return runPlayer(commandLines, seams, argc, argv);
}

} // namespace orva3::shell
