#pragma once
// The tray agent: a tiny resident process started at log-on with the argument "AGENT". It shows
// the program's icon in the notification area with a three-entry menu, and ends by itself within
// a second of a player instance appearing. It loads no settings, no skin and no audio.

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;

namespace orva3::shell {

class TrayAgent : public QObject {
    Q_OBJECT
public:
    // probe answers whether a player runs; launch starts the player's own file.
    TrayAgent(std::function<bool()> probe, std::function<void()> launch, QObject *parent = nullptr);
    ~TrayAgent() override;

    static inline const QString kTitle = QStringLiteral("O.R.V.A. v3 Agent");
    static constexpr int kProbeIntervalMs = 1000;

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *icon() const { return m_icon; }
    void launchPlayer(); // "Запустить O.R.V.A. 3"
    void close();        // "Закрыть Агента"

Q_SIGNALS:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

    std::function<bool()> m_probe;
    std::function<void()> m_launch;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_timer = nullptr;
    bool m_waitingForRelease = false; // a click's press came: the menu opens on its release
};

// Runs the agent until it ends; returns the exit code (0).
int RunTrayAgent();

} // namespace orva3::shell
