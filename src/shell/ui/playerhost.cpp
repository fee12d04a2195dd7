/*
 * Gives the player process its tray icon, its options and its windows until the main window's
 * controller takes over. The constructor builds the tray icon and its one-entry menu first, then
 * reads the settings file once and passes it to LoadOptions, which applies the options through
 * this object's OptionEffects overrides, and finally to PlayerWindows. Of these overrides, only
 * the tray-visibility, priority and subfolder-scan ones change anything; the rest log. The command
 * target is a member, so it lives exactly as long as the host.
 */
#include "playerhost.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "platform/processpriority.h"
#include "shell/startup/handover.h"
#include "shell/ui/appicon.h"
#include "shell/ui/playerwindows.h"
#include "skins/engine/skinmanager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace orva3::shell {

PlayerHost::PlayerHost(QObject *parent)
    : QObject(parent), m_tray(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    m_tray->setIcon(programIcon());
    m_tray->setToolTip(kApplicationTitle);
    // The menu has no parent, so the destructor has to free it.
    QAction *quit = m_menu->addAction(QStringLiteral("Выход"));
    quit->setObjectName(QStringLiteral("Exit"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    m_tray->setContextMenu(m_menu);
    // Only a left click is handled here; the context menu set just above covers the right click.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    // The tray icon must already exist here, because LoadOptions may call setTrayIconVisible,
    // which dereferences m_tray; the icon shows only if the options ask for it.
    const IniFile settings(paths::settingsPath());
    LoadOptions(settings, *this);
    m_windows = new PlayerWindows(settings, this);
    // Queued, so the quit runs after the close event has finished being delivered.
    connect(m_windows, &PlayerWindows::mainWindowClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void PlayerCommandTarget::applySkinPackage(const QString &path)
{
    LoggingCommandTarget::applySkinPackage(path);
    skins::TSkinManager::instance().ApplySkinFile(path); // a package that fails is ignored
}

PlayerHost::~PlayerHost()
{
    // The tray icon is a child of this object, so QObject frees it; the parentless menu is not, so
    // it is freed here.
    delete m_menu;
}

// The periodic save, hotkeys and plugin host arrive with the main window; until then their
// settings are only logged so a start shows what would be applied.
void PlayerHost::setAutoSaveInterval(int ms)
{
    qInfo("options: periodic save every %d ms", ms);
}

void PlayerHost::setScanSubfolders(bool on)
{
    // Stored on the command target, which keeps it for the scans it runs.
    m_target.setScanSubfolders(on);
}

void PlayerHost::setHotkeysSuspended(bool suspended)
{
    qInfo("options: hotkeys %s", suspended ? "suspended" : "active");
}

void PlayerHost::registerAllPlugins()
{
    qInfo("options: register every plugin in %s", qPrintable(paths::pluginsFolder()));
}

void PlayerHost::setTrayIconVisible(bool visible)
{
    m_tray->setVisible(visible);
}

void PlayerHost::setProcessPriority(int priorityClass)
{
    platform::setProcessPriorityClass(priorityClass);
}

void PlayerHost::reloadHotkeys()
{}

} // namespace orva3::shell
