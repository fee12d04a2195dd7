#include "trayagent.h"

#include "base/apppaths.h"
#include "platform/instancechannel.h"
#include "shell/startup/handover.h"
#include "shell/ui/appicon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

namespace orva3::shell {

TrayAgent::TrayAgent(std::function<bool()> probe, std::function<void()> launch, QObject *parent)
    : QObject(parent), m_probe(std::move(probe)), m_launch(std::move(launch)),
      m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu), m_timer(new QTimer(this))
{
    m_menu->setObjectName(QStringLiteral("AgentMenu"));
    QAction *launchAction = m_menu->addAction(QStringLiteral("Запустить O.R.V.A. 3"));
    launchAction->setObjectName(QStringLiteral("LaunchItem"));
    m_menu->addSeparator();
    QAction *closeAction = m_menu->addAction(QStringLiteral("Закрыть Агента"));
    closeAction->setObjectName(QStringLiteral("CloseItem"));
    connect(launchAction, &QAction::triggered, this, &TrayAgent::launchPlayer);
    connect(closeAction, &QAction::triggered, this, &TrayAgent::close);

    m_icon->setIcon(programIcon());
    m_icon->setToolTip(kTitle);
    // The menu opens where the mouse is on a left or a right click.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            m_menu->popup(QCursor::pos());
    });
    m_icon->show();

    m_timer->setInterval(kProbeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_probe && m_probe())
            close();
    });
    m_timer->start();
}

TrayAgent::~TrayAgent()
{
    delete m_menu;
}

void TrayAgent::launchPlayer()
{
    if (m_launch)
        m_launch();
    close();
}

void TrayAgent::close()
{
    m_timer->stop();
    m_icon->hide();
    Q_EMIT finished();
}

int RunTrayAgent()
{
    QApplication::setApplicationName(TrayAgent::kTitle);
    QApplication::setQuitOnLastWindowClosed(false);
    TrayAgent agent([] { return platform::probeInstance(kApplicationTitle); },
                    [] { QProcess::startDetached(paths::executablePath(), {}); });
    QObject::connect(&agent, &TrayAgent::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}

} // namespace orva3::shell
