/*
 * Runs the resident tray agent. The constructor builds the two-entry menu and the icon, then
 * starts a one-second timer that calls the probe. A true answer makes the agent close. A click on
 * the icon opens the menu once the mouse button is up, using a temporary application-wide event
 * filter when the button is still down. close() stops the timer, hides the icon and emits
 * finished, which RunTrayAgent turns into a queued quit.
 */
#include "trayagent.h"

#include "base/apppaths.h"
#include "base/language.h"
#include "platform/instancechannel.h"
#include "shell/startup/handover.h"
#include "shell/ui/appicon.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

namespace orva3::shell {

TrayAgent::TrayAgent(std::function<bool()> probe, std::function<void()> launch, QObject *parent)
    : QObject(parent), m_probe(std::move(probe)), m_launch(std::move(launch)),
      m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu), m_timer(new QTimer(this))
{
    m_menu->setObjectName(QStringLiteral("AgentMenu"));
    // The message numbers look up the interface-language text, with the Russian text as the
    // fallback.
    QAction *launchAction = m_menu->addAction(Msg(300, QStringLiteral("Запустить O.R.V.A. 3")));
    launchAction->setObjectName(QStringLiteral("LaunchItem"));
    m_menu->addSeparator();
    QAction *closeAction = m_menu->addAction(Msg(301, QStringLiteral("Закрыть Агента")));
    closeAction->setObjectName(QStringLiteral("CloseItem"));
    connect(launchAction, &QAction::triggered, this, &TrayAgent::launchPlayer);
    connect(closeAction, &QAction::triggered, this, &TrayAgent::close);

    m_icon->setIcon(programIcon());
    m_icon->setToolTip(kTitle);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayAgent::iconActivated);
    m_icon->show();

    m_timer->setInterval(kProbeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // If the probe is empty, the agent never closes by itself.
        if (m_probe && m_probe())
            close();
    });
    m_timer->start();
}

TrayAgent::~TrayAgent()
{
    // This happens if the agent is destroyed between a click's press and its release; otherwise
    // the application would keep calling a deleted filter.
    if (m_waitingForRelease)
        qApp->removeEventFilter(this);
    delete m_menu;
}

void TrayAgent::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Both clicks are handled here, because no context menu is set on the icon itself.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    // The menu opens where the mouse is on a left or a right click, once the button is released:
    // opened on the press, the release would pick the entry under the mouse at once. A tray host
    // that reports the click itself reports it with the button already up.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_menu->popup(QCursor::pos());
        return;
    }
    if (!m_waitingForRelease) {
        m_waitingForRelease = true;
        // The filter is installed on the whole application, so it sees the first release anywhere,
        // not only on the icon.
        qApp->installEventFilter(this);
    }
}

bool TrayAgent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_waitingForRelease) {
        m_waitingForRelease = false;
        qApp->removeEventFilter(this);
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Deferred, so the release finishes its delivery before the menu exists and cannot pick an
        // entry. Because the menu is the timer's context, the popup is dropped if the menu has
        // been deleted by then.
        QTimer::singleShot(0, m_menu, [menu = m_menu, at] { menu->popup(at); });
    }
    // The release is not swallowed; it still reaches the object it was meant for.
    return QObject::eventFilter(watched, event);
}

void TrayAgent::launchPlayer()
{
    if (m_launch)
        m_launch();
    // The agent ends right after starting the player, without waiting for the probe to see it.
    close();
}

void TrayAgent::close()
{
    m_timer->stop();
    m_icon->hide();
    // Calling this twice emits finished twice; the quit it triggers is the same either way.
    Q_EMIT finished();
}

int RunTrayAgent()
{
    QApplication::setApplicationName(TrayAgent::kTitle);
    // Without this, closing the menu, which is the agent's only window, would end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    TrayAgent agent([] { return platform::probeInstance(kApplicationTitle); },
                    [] { QProcess::startDetached(paths::executablePath(), {}); });
    // Queued, so the quit lands after finished's emitters, such as launchPlayer, have returned.
    QObject::connect(&agent, &TrayAgent::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QApplication::exec();
    // exec()'s result is discarded, so the exit code is always 0.
    return 0;
}

} // namespace orva3::shell
