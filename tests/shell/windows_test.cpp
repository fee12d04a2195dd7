// The shell's window seams: the tray agent's menu, the splash.
#include "base/dialogfolders.h"
#include "base/inifile.h"
#include "base/language.h"
#include "platform/instancechannel.h"
#include "platform/instanceserver.h"
#include "player/effects/window/equaform.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/ui/splash.h"
#include "shell/ui/trayagent.h"
#include "shell/ui/widgetdialogs.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skindata.h"
#include "skins/engine/skinmanager.h"
#include "ui/windowplace.h"

#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;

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

    // The agent speaks the interface language the start-up opened.
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    const TrayAgent english([] { return false; }, {});
    Language::current().close();
    EXPECT_EQ(english.menu()->actions().first()->text(), QStringLiteral("Start O.R.V.A. 3"));
    EXPECT_EQ(english.menu()->actions().last()->text(), QStringLiteral("Close the agent"));

    TrayAgent waiting([&] { return running; }, {});
    QSignalSpy retired(&waiting, &TrayAgent::finished);
    running = true;
    EXPECT_TRUE(retired.wait(TrayAgent::kProbeIntervalMs + 500));
}

// The menu opens when the click's button comes up, so the release cannot pick an entry.
TEST(TrayAgent, MenuOpensOnTheButtonsRelease)
{
    TrayAgent agent([] { return false; }, {});
    QWidget where; // stands in for the icon the click lands on
    where.resize(40, 40);
    where.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&where));
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}) {
        QTest::mousePress(&where, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        Q_EMIT agent.icon()->activated(reason);
        QCoreApplication::processEvents();
        EXPECT_FALSE(agent.menu()->isVisible()) << "opened on the press";
        QTest::mouseRelease(&where, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return agent.menu()->isVisible(); }, 1000));
        agent.menu()->hide();
    }
    // A host that reports the click itself reports it after the release: the menu opens at once.
    Q_EMIT agent.icon()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(agent.menu()->isVisible());
    agent.menu()->hide();
}

// Windows come back on the screen: the skinned windows' rule, and a title bar that would lie
// above the screen or a window wholly beside it.
TEST(WindowPlace, SavedPlacesComeBackOnScreen)
{
    const QRect area(0, 0, 1600, 1000);
    const struct {
        QPoint saved, expected;
    } cases[] = {
        {{100, 100}, {100, 100}},    // on screen: kept
        {{5000, 3000}, {1260, 830}}, // far beyond: right and bottom edges meet the screen's
        {{-1, -20}, {-1, 0}},        // the title bar above the screen comes down
        {{1500, 900}, {1500, 900}},  // partly off the right and bottom: the user's place
        {{-2000, 100}, {0, 100}},    // wholly left of the screen
        {{100, 990}, {100, 975}},    // the top strip must stay on the screen
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::broughtOnScreen(QRect(c.saved, QSize(340, 170)), area).topLeft(), c.expected)
            << c.saved.x() << "," << c.saved.y();

    // The place saved is where the frame is, followed as the window moves; a window saved off
    // the screen is put back on it.
    QWidget tool;
    tool.resize(300, 200);
    const QRect desktop = ui::desktopArea();
    ui::placeWindow(&tool, desktop.topLeft() + QPoint(-1, -20));
    EXPECT_EQ(tool.frameGeometry().top(), desktop.top());
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    tool.move(desktop.topLeft() + QPoint(40, 30));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ui::framePlace(&tool) == desktop.topLeft() + QPoint(40, 30); }, 3000));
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

namespace {
// Applies the built-in skin for one test and leaves the next one unskinned.
struct BuiltinSkin {
    BuiltinSkin()
    {
        skins::TSkinManager::instance().resetForTests();
        ok = skins::TSkinManager::instance().ApplyBuiltinPackage();
    }
    ~BuiltinSkin() { skins::TSkinManager::instance().resetForTests(); }
    bool ok = false;
};
} // namespace

TEST(EqualizerWindow, BandLabelsReadApartUnderTheirSliders)
{
    BuiltinSkin skin;
    ASSERT_TRUE(skin.ok);
    forms::TEQUAForm eq;
    const QStringList texts{" 80", "170", "310", "600", "1 k", "3 k", "6 k", "12k", "14k", "16k"};
    int previousRight = -1000;
    for (int i = 0; i < 10; ++i) {
        const skins::TspSkinLabel *band = eq.BandLabels[i];
        EXPECT_EQ(band->text(), texts[i]);
        EXPECT_EQ(band->shownText(), band->text()) << "band " << i << " is cut";
        // The text as drawn, centred in its label.
        const int advance = QFontMetrics(band->shownFont()).horizontalAdvance(band->text());
        const int left = band->x() + (band->width() - advance) / 2;
        EXPECT_GE(left - previousRight, 3) << "band " << i << " runs into the one before";
        previousRight = left + advance;
        const QRect slider = eq.Sliders[i]->geometry();
        EXPECT_LE(std::abs(band->geometry().center().x() - slider.center().x()), 1) << "band " << i;
        EXPECT_GE(band->y(), slider.bottom()) << "band " << i << " covers its slider";
        EXPECT_TRUE(eq.rect().contains(band->geometry())) << "band " << i;
    }
    // The effect panel keeps clear of the band sliders.
    EXPECT_GT(eq.Effects[0]->x(), eq.Sliders[9]->geometry().right() + 8);
}

TEST(WidgetDialogs, FiltersNameTheirPatternsOnce)
{
    const QList<FileFilter> filters{
        {QStringLiteral("O.R.V.A. Equalazer Settings (*.eq3)"), QStringLiteral("*.eq3")},
        {QStringLiteral("Аудио файлы"), QStringLiteral("*.mp3;*.ogg")},
        {QStringLiteral("Списки (*.pla;*.m3u)"), QStringLiteral("*.pla;*.m3u")},
        {QStringLiteral("Другое (*.txt)"), QStringLiteral("*.lng")},
    };
    EXPECT_EQ(filterString(filters),
              QStringLiteral("O.R.V.A. Equalazer Settings (*.eq3);;Аудио файлы (*.mp3 *.ogg);;"
                             "Списки (*.pla *.m3u);;Другое (*.txt) (*.lng)"));
    EXPECT_EQ(filterIndex(filters, QStringLiteral("Аудио файлы (*.mp3 *.ogg)")), 1);
}

TEST(WidgetDialogs, EveryButtonOfABoxAnswersAsItself)
{
    // Qt names some buttons twice (YesAll is YesToAll): the answer must still be the button pressed.
    const QList<std::pair<DialogButtons, QList<std::pair<QMessageBox::StandardButton, DialogButton>>>> cases{
        {DialogButton::Yes | DialogButton::No | DialogButton::YesToAll,
         {{QMessageBox::Yes, DialogButton::Yes},
          {QMessageBox::No, DialogButton::No},
          {QMessageBox::YesToAll, DialogButton::YesToAll}}},
        {DialogButton::Yes | DialogButton::NoToAll | DialogButton::Cancel,
         {{QMessageBox::NoToAll, DialogButton::NoToAll}, {QMessageBox::Cancel, DialogButton::Cancel}}},
        {DialogButton::Ok | DialogButton::All, {{QMessageBox::YesAll, DialogButton::All}}},
    };
    WidgetDialogs dialogs;
    for (const auto &[buttons, answers] : cases) {
        for (const auto &[press, expected] : answers) {
            QTimer answer;
            answer.setInterval(5);
            QObject::connect(&answer, &QTimer::timeout, [press = press] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    if (QAbstractButton *b = box->button(press))
                        b->click();
            });
            answer.start();
            EXPECT_EQ(int(dialogs.message(QStringLiteral("Текст"), QString(), buttons, DialogIcon::Question)),
                      int(expected))
                << "pressed Qt button " << int(press);
        }
    }
}

// An input box is wide enough for its caption beside the title bar's buttons.
TEST(WidgetDialogs, InputBoxFitsItsCaption)
{
    WidgetDialogs dialogs;
    const QString caption = QStringLiteral("Сохранение в библиотеку эквалайзера: введите имя нового пресета");
    int width = 0, needed = 0;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            width = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            needed = QFontMetrics(bold).horizontalAdvance(caption) + 100;
            box->reject();
        }
    });
    answer.start();
    EXPECT_FALSE(dialogs.input(caption, QStringLiteral("Имя:"), QStringLiteral("NONAME")));
    EXPECT_GT(needed, 360);
    EXPECT_GE(width, needed);
}

// A file dialog asked for no folder (or the working folder) opens in the user's music or home
// folder at first and then where the user last chose a file in a dialog of the same purpose.
TEST(WidgetDialogs, FileDialogsStartAtHomeAndRememberTheLastFolder)
{
    forgetDialogFolders();
    const QString chosenDir = test::makeTempDir(QStringLiteral("chosen"));
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString first = QFileInfo(music).isDir() ? music : QDir::homePath();
    const QString presets = QStringLiteral("open|presets"), lists = QStringLiteral("open|lists");
    EXPECT_EQ(dialogStartFolder(presets, QString()), first);
    EXPECT_EQ(dialogStartFolder(presets, QStringLiteral("/no/such/folder")), first);
    rememberDialogFolder(presets, chosenDir + QStringLiteral("/a.eq3"), false);
    for (const QString &requested : {QString(), QDir::currentPath()})
        EXPECT_EQ(dialogStartFolder(presets, requested), QDir(chosenDir).absolutePath());
    EXPECT_EQ(dialogStartFolder(lists, QString()), first) << "another purpose keeps its own";
    // A folder the caller names is a choice of its own.
    EXPECT_EQ(dialogStartFolder(presets, QDir::tempPath()), QDir::tempPath());
    rememberDialogFolder(lists, QDir::tempPath(), true);
    EXPECT_EQ(dialogStartFolder(lists, QString()), QDir(QDir::tempPath()).absolutePath());
    forgetDialogFolders();
}

// With none of the program's windows active, a box belongs to the stay-on-top (full-screen)
// window, which would otherwise cover it, and is raised.
TEST(WidgetDialogs, BoxesBelongToAWindowThatShows)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    QWidget top(nullptr, Qt::WindowStaysOnTopHint);
    top.setAttribute(Qt::WA_ShowWithoutActivating);
    top.resize(200, 200);
    top.show();
    {
        QWidget elsewhere; // takes the activation and goes: nothing of ours is active
        elsewhere.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    if (QApplication::activeWindow())
        GTEST_SKIP() << "the platform activated " << QApplication::activeWindow()->metaObject()->className()
                     << " " << (QApplication::activeWindow() == &top);
    WidgetDialogs dialogs;
    QWidget *parent = nullptr;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    dialogs.message(QStringLiteral("Текст"), QString(), DialogButton::Ok, DialogIcon::Warning);
    EXPECT_EQ(parent, &top);
}

// The window a box belongs to may go while the box is open (a full-screen window closed by the
// next track): the box goes with it and counts as cancelled; nothing is freed twice.
TEST(WidgetDialogs, BoxesOutliveTheWindowTheyBelongTo)
{
    WidgetDialogs dialogs;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "message box" : "input box");
        auto *owner = new QWidget;
        owner->show();
        owner->activateWindow();
        QApplication::setActiveWindow(owner);
        QTimer close;
        close.setInterval(5);
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() && owner) {
                delete owner;
                owner = nullptr;
            }
        });
        close.start();
        if (kind == 0)
            EXPECT_EQ(dialogs.message(QStringLiteral("Текст"), QString(),
                                      DialogButton::Ok | DialogButton::Cancel, DialogIcon::Error),
                      DialogButton::Cancel);
        else
            EXPECT_FALSE(dialogs.input(QStringLiteral("Имя"), QStringLiteral("Имя:"), QStringLiteral("x")));
        EXPECT_EQ(owner, nullptr) << "the box did not belong to the window";
        delete owner;
    }
}

TEST(WidgetDialogs, MessageAndInputBoxesFollowTheSkin)
{
    {
        skins::TSkinManager::instance().resetForTests();
        forms::TQELMForm bare; // a window without skin data
        EXPECT_EQ(dialogPalette(&bare), QApplication::palette());
    }
    BuiltinSkin skin;
    ASSERT_TRUE(skin.ok);
    forms::TQELMForm main;
    main.show();
    const QColor menu =
        *main.skinData()->ini().control(QStringLiteral("popupmenu"))->colour(QStringLiteral("bg"));
    const QPalette p = dialogPalette(nullptr);
    EXPECT_EQ(p.color(QPalette::Window), menu);
    EXPECT_LT(p.color(QPalette::Base).lightness(), 80);
    EXPECT_GT(p.color(QPalette::WindowText).lightness(), 170);
    EXPECT_GT(p.color(QPalette::Text).lightness(), 170);
    EXPECT_GT(p.color(QPalette::ButtonText).lightness(), 170);
    EXPECT_LT(p.color(QPalette::Button).lightness(), 100);

    // The boxes the program shows carry it.
    WidgetDialogs dialogs;
    QStringList seen;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen << modal->palette().color(QPalette::Window).name();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(QMessageBox::Ok)->click();
        else if (auto *input = qobject_cast<QInputDialog *>(modal))
            input->accept();
    });
    answer.start();
    EXPECT_EQ(dialogs.message(QStringLiteral("Текст"), QString(), DialogButton::Ok, DialogIcon::Information),
              DialogButton::Ok);
    EXPECT_EQ(dialogs.input(QStringLiteral("Адрес"), QStringLiteral("Введите адрес"), QStringLiteral("x")),
              std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(seen, (QStringList{menu.name(), menu.name()}));
}
