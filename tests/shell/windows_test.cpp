// The shell's window seams: the registry of windows, the tray agent's menu, the splash.
#include "base/inifile.h"
#include "platform/instancechannel.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/equaform.h"
#include "shell/forms/mainform.h"
#include "shell/forms/medialibform.h"
#include "shell/ui/splash.h"
#include "shell/ui/trayagent.h"
#include "shell/ui/windowregistry.h"

#include "testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;

TEST(WindowRegistry, ToolWindowsExistOnceAndClearWhenClosed)
{
    WindowRegistry &reg = WindowRegistry::instance();
    int created = 0;
    auto factory = [&] {
        ++created;
        return new QWidget;
    };
    QWidget *first = reg.toolWindow(QStringLiteral("Converter"), factory);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reg.toolWindow(QStringLiteral("Converter"), factory), first);
    EXPECT_EQ(created, 1);
    first->show();
    first->close(); // frees itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reg.find(QStringLiteral("Converter")), nullptr);
    QWidget *second = reg.toolWindow(QStringLiteral("Converter"), factory);
    EXPECT_EQ(created, 2);
    delete second;
}

TEST(TrayAgent, MenuEntriesLaunchAndRetire)
{
    bool running = false;
    int launches = 0;
    TrayAgent agent([&] { return running; }, [&] { ++launches; });
    QStringList entries;
    for (QAction *a : agent.menu()->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Запустить O.R.V.A. 3"), QStringLiteral("-"),
                                    QStringLiteral("Закрыть Агента")}));

    QSignalSpy finished(&agent, &TrayAgent::finished);
    agent.menu()->actions().first()->trigger();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(finished.count(), 1);

    TrayAgent waiting([&] { return running; }, {});
    QSignalSpy retired(&waiting, &TrayAgent::finished);
    running = true;
    EXPECT_TRUE(retired.wait(TrayAgent::kProbeIntervalMs + 500));
}

TEST(InstanceChannel, RefusesAFolderOthersCanEnter)
{
    const QString runtime = test::makeTempDir(QStringLiteral("runtime"));
    QDir().mkpath(runtime + QStringLiteral("/orva3"));
    QFile::setPermissions(runtime + QStringLiteral("/orva3"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_TRUE(platform::instanceFolder().isEmpty());
    platform::InstanceServer server;
    EXPECT_FALSE(server.listen(QStringLiteral("open folder")));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(InstanceChannel, MessagesArriveAndJunkIsIgnored)
{
    platform::InstanceServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("channel test")));
    QSignalSpy spy(&server, &platform::InstanceServer::messageReceived);
    EXPECT_TRUE(platform::probeInstance(QStringLiteral("channel test")));
    EXPECT_TRUE(platform::postToInstance(QStringLiteral("channel test"), 1025, 7));
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.first().at(0).toInt(), 1025);
    EXPECT_EQ(spy.first().at(1).toLongLong(), 7);
    EXPECT_FALSE(platform::postToInstance(QStringLiteral("nobody here"), 1025, 0));

    // A second server for the same title refuses while the first answers.
    platform::InstanceServer twin;
    EXPECT_FALSE(twin.listen(QStringLiteral("channel test")));
}

TEST(Splash, RoundedFadedAndFreedOnClose)
{
    TLogon::current() = new TLogon;
    TLogon *splash = TLogon::current();
    EXPECT_EQ(splash->size(), QSize(200, 200));
    EXPECT_FALSE(splash->mask().contains(QPoint(0, 0))); // the corner is cut away
    EXPECT_TRUE(splash->mask().contains(QPoint(100, 100)));
    splash->fadeIn();
    EXPECT_DOUBLE_EQ(splash->windowOpacity(), 1.0);
    splash->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(TLogon::current().isNull());
}
