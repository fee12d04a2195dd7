// The window registry: tool windows made once and freed on close, openers, the quit guard's
// questions, registrations that lapse with their context, and windows as script components.
#include "skins/script/componentowner.h"
#include "ui/windowregistry.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace orva3;
using ui::WindowRegistry;
namespace ownership = skins::ownership;

namespace {
// Makes a parentless widget with an object name, which the registry's components are found by.
QWidget *named(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

void freeClosed()
{
    // Closed tool windows are freed by deferred deletion, and with no event loop running the test
    // must deliver those events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(WindowRegistry, ToolWindowsExistOnceAndClearWhenClosed)
{
    WindowRegistry &reg = WindowRegistry::instance();
    // The registry is a shared singleton, so registrations outlive the test; tying them to this
    // local owner makes them lapse when it goes out of scope.
    QObject owner;
    int created = 0;
    // A tool window registration takes three parts: a factory, then a busy check and an end-work
    // call, both left empty here.
    reg.registerToolWindow(QStringLiteral("Converter"),
                           {[&] {
                                ++created;
                                return named(QStringLiteral("Conv"));
                            },
                            {},
                            {}},
                           &owner);
    // Registering calls no factory; the window is first made by run or open.
    EXPECT_EQ(reg.find(QStringLiteral("Converter")), nullptr) << "nothing before it is asked for";
    EXPECT_TRUE(reg.canRun(QStringLiteral("Converter")));
    ASSERT_TRUE(reg.run(QStringLiteral("Converter")));
    QPointer<QWidget> first = reg.find(QStringLiteral("Converter"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(reg.open(QStringLiteral("Converter")), first);
    // An existing window is returned even when another factory is passed, so created stays at 1.
    EXPECT_EQ(reg.toolWindow(QStringLiteral("Converter"), [] { return new QWidget; }), first);
    EXPECT_EQ(created, 1);
    first->close(); // frees itself
    freeClosed();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(reg.find(QStringLiteral("Converter")), nullptr);
    // Once the first window is freed, open calls the factory again.
    QWidget *second = reg.open(QStringLiteral("Converter"));
    EXPECT_EQ(created, 2);
    delete second;
    // An unregistered name cannot be run.
    EXPECT_FALSE(reg.run(QStringLiteral("Nobody")));
}

TEST(WindowRegistry, OpenersTakeArgumentsAndLapseWithTheirContext)
{
    WindowRegistry &reg = WindowRegistry::instance();
    QStringList got;
    auto owner = std::make_unique<QObject>();
    reg.registerOpener(
        QStringLiteral("AddFile"), [&](const QStringList &args) { got << args; }, owner.get());
    reg.registerToolWindow(QStringLiteral("Lapsing"), {[] { return new QWidget; }, {}, {}}, owner.get());
    // Without a context a registration stays.
    reg.registerOpener(QStringLiteral("Forever"),
                       [&](const QStringList &) { got << QStringLiteral("forever"); });

    EXPECT_TRUE(reg.run(QStringLiteral("AddFile"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    EXPECT_EQ(got, (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    // Destroying the owner lapses both the opener and the tool window registered with it.
    owner.reset();
    EXPECT_FALSE(reg.canRun(QStringLiteral("AddFile")));
    EXPECT_FALSE(reg.run(QStringLiteral("AddFile"), {QStringLiteral("c.wav")}));
    EXPECT_FALSE(reg.run(QStringLiteral("Lapsing")));
    EXPECT_EQ(reg.find(QStringLiteral("Lapsing")), nullptr);
    EXPECT_TRUE(reg.run(QStringLiteral("Forever")));
    // Three entries: a.wav and b.wav from the first run and "forever" from the context-free
    // opener.
    EXPECT_EQ(got.size(), 3);
}

TEST(WindowRegistry, TheQuitGuardAsksTheWindowsThatExist)
{
    WindowRegistry &reg = WindowRegistry::instance();
    QObject owner;
    bool working = true;
    int ended = 0;
    // Both workers share one working flag: the busy check reads it and the end-work call clears it
    // and counts the call.
    const auto worker = [&](const QString &name) {
        reg.registerToolWindow(name,
                               {[] { return new QWidget; }, [&](QWidget *) { return working; },
                                [&](QWidget *) {
                                    ++ended;
                                    working = false;
                                }},
                               &owner);
    };
    worker(QStringLiteral("Burner"));
    worker(QStringLiteral("Encoder"));
    reg.registerToolWindow(QStringLiteral("Idle"), {[] { return new QWidget; }, {}, {}}, &owner);
    EXPECT_TRUE(reg.busyWindows().isEmpty()) << "a window not made is not asked";
    // With no window made, quitting asks nothing and ends nothing.
    reg.endWorkForQuit();
    EXPECT_EQ(ended, 0);

    // window() makes the window; Encoder is never made, so it is never asked.
    QWidget *burner = reg.window(QStringLiteral("Burner"));
    QWidget *idle = reg.window(QStringLiteral("Idle"));
    // Idle has no busy check, so only Burner is reported.
    EXPECT_EQ(reg.busyWindows(), QStringList{QStringLiteral("Burner")});
    reg.endWorkForQuit();
    // Only the existing Burner was ended, and ending it cleared the shared flag, so nothing is
    // busy afterwards.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(reg.busyWindows().isEmpty());
    delete burner;
    delete idle;
}

TEST(WindowRegistry, WindowsAreScriptComponentsAndCompanionsAreMadeForAPath)
{
    WindowRegistry &reg = WindowRegistry::instance();
    QObject owner;
    auto *main = named(QStringLiteral("MainForm"));
    // An existing widget is registered directly and can be looked up at once by its name.
    reg.registerWindow(QStringLiteral("MainForm"), main);
    int made = 0;
    QPointer<QWidget> companion;
    reg.registerLazyWindow(
        QStringLiteral("EQUAForm"),
        [&]() -> QWidget * {
            ++made;
            // A lookup of its own path while it is being made makes no second one.
            EXPECT_EQ(ownership::findComponent(u"EQUAForm.Check"), nullptr);
            companion = named(QStringLiteral("EQUAForm"));
            // Check is a child of the companion, so a dotted path can reach it through findChild.
            named(QStringLiteral("Check"))->setParent(companion);
            return companion;
        },
        &owner);
    reg.registerToolWindow(QStringLiteral("ToolForm"),
                           {[] { return named(QStringLiteral("ToolForm")); }, {}, {}}, &owner);

    EXPECT_EQ(ownership::findComponent(u"MainForm"), main);
    EXPECT_EQ(ownership::findComponent(u"toolform"), nullptr) << "a path opens no tool window";
    EXPECT_EQ(reg.find(QStringLiteral("ToolForm")), nullptr);
    // The companion is made by its name without regard to case, not shown, and made once.
    QObject *check = ownership::findComponent(u"equaform.CHECK");
    ASSERT_TRUE(companion);
    EXPECT_EQ(check, companion->findChild<QWidget *>(QStringLiteral("Check")));
    EXPECT_FALSE(companion->isVisible());
    // An unknown child under an existing companion gives nullptr without making the companion
    // again.
    EXPECT_EQ(ownership::findComponent(u"EQUAForm.Missing"), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(reg.window(QStringLiteral("EQUAForm")), companion);

    QWidget *tool = reg.open(QStringLiteral("ToolForm"));
    const QList<QObject *> order = ownership::applicationComponents();
    // Components are listed in creation order: the main window, then the companion made by the
    // lookup, then the tool window made by open.
    EXPECT_LT(order.indexOf(main), order.indexOf(companion.data())) << "in creation order";
    EXPECT_LT(order.indexOf(companion.data()), order.indexOf(tool));
    EXPECT_EQ(ownership::findComponent(u"ToolForm"), tool);
    delete tool;
    // The companion is forgotten before it is deleted, so the lookup below cannot make a new one.
    reg.forget(QStringLiteral("EQUAForm"));
    delete companion;
    delete main;
    EXPECT_EQ(ownership::findComponent(u"EQUAForm"), nullptr) << "a forgotten companion is not made";
}
