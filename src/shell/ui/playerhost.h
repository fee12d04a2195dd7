#pragma once
// What the player process runs until the main window's controller exists: the skinned windows,
// the tray icon with the title as its hint and a quit entry, the options loaded with their
// effects applied, and a logging command target. The start-up creates it through the main-window seam
// (startup.h), which the main window replaces.

#include "base/options.h"
#include "shell/startup/loggingtarget.h"

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace orva3::shell {

class PlayerWindows;

// The logging target, plus skin packages applied for real.
class PlayerCommandTarget : public LoggingCommandTarget {
public:
    void applySkinPackage(const QString &path) override;
};

class PlayerHost : public QObject, public OptionEffects {
    Q_OBJECT
public:
    explicit PlayerHost(QObject *parent = nullptr);
    ~PlayerHost() override;

    CommandTarget &commandTarget() { return m_target; }

    // OptionEffects
    void setAutoSaveInterval(int ms) override;
    void setScanSubfolders(bool on) override;
    void setHotkeysSuspended(bool suspended) override;
    void registerAllPlugins() override;
    void setTrayIconVisible(bool visible) override;
    void setProcessPriority(int priorityClass) override;
    void reloadHotkeys() override;

private:
    PlayerCommandTarget m_target;
    PlayerWindows *m_windows = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace orva3::shell
