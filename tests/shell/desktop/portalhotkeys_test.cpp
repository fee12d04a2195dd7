// System-wide hotkeys through the desktop portal: a mock portal (python3-dbusmock, the template
// portalmock.py) on the test's private session bus binds, refuses, renames and activates the
// shortcuts; the slot table and the Hot Keys dialog wait for its answers. Also which backend a
// session gets.
#include "base/inidocument.h"
#include "base/language.h"
#include "base/scripteddialogs.h"
#include "platform/hotkeykeys.h"
#include "platform/portalhotkeys.h"
#include "shell/desktop/hkmform.h"
#include "shell/desktop/hotkeytable.h"

#include "desktoptestsupport.h"
#include "testenv.h"

#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using namespace orva3::platform;

namespace {

constexpr uint32_t kCtrlAltC = kHotkeyCtrl | kHotkeyAlt | 'C';
constexpr uint32_t kCtrlAltX = kHotkeyCtrl | kHotkeyAlt | 'X';
constexpr uint32_t kCtrlAltY = kHotkeyCtrl | kHotkeyAlt | 'Y';
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

QString sid(uint32_t value)
{
    return PortalHotkeyBackend::shortcutId(value);
}

// The mock portal, on the private session bus of this test process.
class MockPortal {
public:
    MockPortal()
    {
        test::usePrivateSessionBus();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // Debian's interpreter: the one that sees python3-dbusmock.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                         test::sourceDir() + QStringLiteral("/tests/shell/desktop/portalmock.py"),
                         QStringLiteral("-p"), QStringLiteral("{\"once\": true}")});
        m_started = m_process.waitForStarted(5000) && test::waitFor([] { return onBus(); }, 10000);
    }
    ~MockPortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        test::waitFor([] { return !onBus(); }, 5000);
    }
    bool started() const { return m_started; }
    static bool onBus()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
    }

    QDBusMessage control(const QString &method, const QVariantList &args = {}) const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.orva3.test.PortalMock"), method);
        call.setArguments(args);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }
    void setBindResponse(uint code) const { control(QStringLiteral("SetBindResponse"), {code}); }
    void setTrigger(const QString &preferred, const QString &description) const
    {
        control(QStringLiteral("SetTrigger"), {preferred, description});
    }
    bool activate(uint32_t value) const
    {
        const QDBusMessage reply = control(QStringLiteral("Activate"), {sid(value)});
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }
    QStringList sessions() const
    {
        return control(QStringLiteral("Sessions")).arguments().value(0).toStringList();
    }
    // Every bind so far: shortcut id → its properties.
    QList<QMap<QString, QVariantMap>> binds() const
    {
        QList<QMap<QString, QVariantMap>> out;
        const QDBusMessage reply = control(QStringLiteral("Binds"));
        if (reply.arguments().isEmpty())
            return out;
        const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QMap<QString, QVariantMap> bind;
            arg.beginArray();
            while (!arg.atEnd()) {
                QString id;
                QVariantMap props;
                arg.beginStructure();
                arg >> id >> props;
                arg.endStructure();
                bind.insert(id, props);
            }
            arg.endArray();
            out << bind;
        }
        arg.endArray();
        return out;
    }

private:
    QProcess m_process;
    bool m_started = false;
};

IniDocument section(const QString &body)
{
    return IniDocument::parse(QStringLiteral("[HOTKEY]\r\n") + body);
}

TEST(PortalTriggers, InTheShortcutsSyntax)
{
    const struct {
        uint32_t value;
        const char *trigger;
    } cases[] = {
        {kCtrlAltC, "CTRL+ALT+c"},
        {9, "Tab"},
        {145, "Scroll_Lock"},
        {kHotkeyShift | kHotkeyWin | 123, "SHIFT+LOGO+F12"},
        {kHotkeyCtrl | 189, "CTRL+minus"},
        {kHotkeyAlt | 107, "ALT+KP_Add"},
        {kHotkeyCtrl | kHotkeyShift | 46, "CTRL+SHIFT+Delete"},
        {kHotkeyCtrl | 7, ""},
        {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hotkeyToTrigger(c.value), QString::fromLatin1(c.trigger)) << c.value;
}

// A desktop that answers when the test says so: every request is pending, except for keys it
// has bound already.
struct DeferredBackend : HotkeyBackend {
    QSet<uint32_t> bound;
    QHash<int, uint32_t> ids;              // granted
    QList<std::pair<int, uint32_t>> asked; // every request, in order
    Kind kind() const override { return Kind::Portal; }
    bool deferred() const override { return true; }
    bool grab(int id, uint32_t value) override
    {
        if (!bound.contains(value))
            return false;
        ids[id] = value;
        return true;
    }
    void release(int id) override { ids.remove(id); }
    Grant request(int id, uint32_t value, const QString &) override
    {
        asked << std::pair{id, value};
        return grab(id, value) ? Grant::Granted : Grant::Pending;
    }
    void answer(int id, uint32_t value, bool granted)
    {
        if (granted) {
            bound.insert(value);
            ids[id] = value;
        }
        Q_EMIT resolved(id, value, granted);
    }
};

TEST(DeferredHotkeyTable, LateAnswersKeepTheSlotsRules)
{
    DeferredBackend backend;
    QList<int> ran;
    HotkeyTable table(backend, [&](int slot) { ran << slot; });
    QSignalSpy resolved(&table, &HotkeyTable::resolved);
    table.LoadHotkeys(section(QStringLiteral("Count=3\r\nKEY1=49219\r\nCOM1=10\r\nKEY2=9\r\nCOM2=8\r\n"
                                             "KEY3=9\r\nCOM3=11\r\n")));
    // The second Tab finds it asked for by slot 8 and is dropped.
    EXPECT_EQ(backend.asked, (QList<std::pair<int, uint32_t>>{{10, kCtrlAltC}, {8, 9}}));
    EXPECT_EQ(table.slotOfKey(9), 8);
    backend.answer(10, kCtrlAltC, true);
    backend.answer(8, 9, false);
    EXPECT_TRUE(table.slot(10).active);
    EXPECT_TRUE(table.slot(8).unavailable);
    EXPECT_FALSE(table.slot(8).active);
    EXPECT_EQ(resolved.size(), 2);
    table.Pressed(10);
    table.Pressed(8);
    EXPECT_EQ(ran, QList<int>{10});

    // A new key for slot 10: pending, the old one stays; an answer for a key nobody waits for
    // any more (asked again for the old key meanwhile) hands the id back to the old key.
    EXPECT_EQ(table.Request(kCtrlAltX, 10), HotkeyTable::Grant::Pending);
    EXPECT_EQ(table.slot(10).hotkey, kCtrlAltC);
    EXPECT_TRUE(table.slot(10).active);
    EXPECT_EQ(table.Request(kCtrlAltC, 10), HotkeyTable::Grant::Granted); // changed my mind
    EXPECT_EQ(table.slot(10).pending, 0u);
    backend.answer(10, kCtrlAltX, true);
    EXPECT_EQ(table.slot(10).hotkey, kCtrlAltC);
    EXPECT_EQ(backend.ids.value(10), kCtrlAltC);
    EXPECT_EQ(backend.asked.last(), (std::pair<int, uint32_t>{10, kCtrlAltC}));

    // A pending key counts as taken; a refusal leaves the slot as it was.
    EXPECT_EQ(table.Request(kCtrlAltY, 12), HotkeyTable::Grant::Pending);
    EXPECT_EQ(table.Request(kCtrlAltY, 13), HotkeyTable::Grant::Refused);
    IniDocument doc;
    table.SaveHotkeys(doc); // a key asked by Assign is saved only once granted
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("Count")), QStringLiteral("2"));
    backend.answer(12, kCtrlAltY, false);
    EXPECT_EQ(table.slot(12).hotkey, 0u);
    EXPECT_EQ(table.slotOfKey(kCtrlAltY), 0);

    // Suspended while asked: the question is dropped; the wanted key asks again on resume.
    backend.asked.clear();
    table.Suspend(true);
    EXPECT_TRUE(table.slot(8).saved);
    EXPECT_TRUE(table.slot(10).saved);
    table.Suspend(false);
    EXPECT_TRUE(table.slot(10).active); // bound already: granted at once
    EXPECT_EQ(table.slot(8).pending, 9u);
    EXPECT_TRUE(table.slot(8).unavailable);

    // The desktop takes a key back: wanted, but unavailable.
    backend.answer(10, kCtrlAltC, false);
    EXPECT_FALSE(table.slot(10).active);
    EXPECT_TRUE(table.slot(10).unavailable);
    table.SaveHotkeys(doc);
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("Count")), QStringLiteral("2"));
}

class PortalHotkeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::usePrivateSessionBus()) << "dbus-daemon missing";
        mock = std::make_unique<MockPortal>();
        ASSERT_TRUE(mock->started()) << "the mock portal did not start (python3-dbusmock missing?)";
        backend = createPortalHotkeyBackend();
        ASSERT_TRUE(backend);
        ASSERT_EQ(backend->kind(), HotkeyBackend::Kind::Portal);
        table = std::make_unique<HotkeyTable>(*backend, [this](int slot) { ran << slot; });
    }
    void TearDown() override
    {
        table.reset();
        backend.reset();
        mock.reset();
    }
    // Activates value's shortcut at the desktop: true when slot's command ran (slot 0: nothing ran).
    bool press(uint32_t value, int slot)
    {
        const int before = int(ran.size());
        mock->activate(value);
        test::waitFor([&] { return ran.size() > before; }, slot ? 5000 : 300);
        return ran.size() == before + (slot ? 1 : 0) && (!slot || ran.last() == slot);
    }
    bool settled(int slot)
    {
        return test::waitFor([&] { return !table->slot(slot).pending; }, 5000);
    }

    std::unique_ptr<MockPortal> mock;
    std::unique_ptr<HotkeyBackend> backend;
    std::unique_ptr<HotkeyTable> table;
    QList<int> ran;
};

TEST_F(PortalHotkeys, LoadBindsTheKeysOnceAndShowsTheTriggerTheDesktopChose)
{
    mock->setTrigger(QStringLiteral("CTRL+ALT+c"), QStringLiteral("Super+K"));
    table->LoadHotkeys(section(QStringLiteral("Count=2\r\nKEY1=49219\r\nCOM1=10\r\nKEY2=9\r\nCOM2=8\r\n")));
    // Asked, not answered yet: wanted, listed and saved, not active.
    EXPECT_TRUE(table->slot(10).unavailable);
    EXPECT_EQ(table->slot(10).pending, kCtrlAltC);
    EXPECT_FALSE(table->slot(10).active);
    IniDocument early;
    table->SaveHotkeys(early);
    EXPECT_EQ(early.value(QStringLiteral("HOTKEY"), QStringLiteral("Count")), QStringLiteral("2"));

    ASSERT_TRUE(settled(10) && settled(8));
    EXPECT_TRUE(table->slot(10).active);
    EXPECT_TRUE(table->slot(8).active);
    EXPECT_FALSE(table->slot(10).unavailable);
    // One bind for the whole section, each key with what it does and the trigger asked for.
    const auto binds = mock->binds();
    ASSERT_EQ(binds.size(), 1);
    ASSERT_EQ(binds[0].keys(), (QStringList{sid(kCtrlAltC), sid(9)})); // in name order
    EXPECT_EQ(binds[0][sid(kCtrlAltC)].value(QStringLiteral("preferred_trigger")),
              QStringLiteral("CTRL+ALT+c"));
    EXPECT_EQ(binds[0][sid(kCtrlAltC)].value(QStringLiteral("description")), Msg(120));
    EXPECT_EQ(binds[0][sid(9)].value(QStringLiteral("preferred_trigger")), QStringLiteral("Tab"));

    // The desktop's trigger is shown where it differs from the key asked for.
    EXPECT_EQ(backend->grantedDescription(10), QStringLiteral("Super+K"));
    EXPECT_EQ(table->keyText(10), QStringLiteral("Ctrl+Alt+C (Super+K)"));
    EXPECT_EQ(table->keyText(8), QStringLiteral("Tab"));
    {
        forms::THKMForm form(*table, {});
        form.OpenEdit(10);
        EXPECT_EQ(form.ComboBox2->currentText(), QStringLiteral("Ctrl+Alt+C"));
        EXPECT_FALSE(form.Trigger->isHidden());
        EXPECT_EQ(form.Trigger->text(), QStringLiteral("Ctrl+Alt+C (Super+K)"));
        form.OpenEdit(8);
        EXPECT_TRUE(form.Trigger->isHidden());
    }

    // Activations run the slots' commands.
    EXPECT_TRUE(press(kCtrlAltC, 10));
    EXPECT_TRUE(press(9, 8));

    // The desktop's settings change a trigger: the table says so and shows the new one.
    QSignalSpy changed(table.get(), &HotkeyTable::changed);
    mock->control(QStringLiteral("ChangeTrigger"), {sid(9), QStringLiteral("Ctrl+T")});
    ASSERT_TRUE(test::waitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(table->keyText(8), QStringLiteral("Tab (Ctrl+T)"));

    // Suspended: ignored; resumed: back at once, without asking the desktop again.
    table->Suspend(true);
    EXPECT_TRUE(press(kCtrlAltC, 0));
    table->Suspend(false);
    EXPECT_TRUE(table->slot(10).active);
    EXPECT_EQ(mock->binds().size(), 1);
    EXPECT_TRUE(press(kCtrlAltC, 10));

    // A key moved to another slot needs no new bind either; a removed one is ignored.
    table->Remove(10);
    EXPECT_TRUE(press(kCtrlAltC, 0));
    EXPECT_TRUE(table->Assign(kCtrlAltC, 24));
    EXPECT_TRUE(table->slot(24).active);
    EXPECT_EQ(mock->binds().size(), 1);
    EXPECT_TRUE(press(kCtrlAltC, 24));
}

TEST_F(PortalHotkeys, ARefusedBindChangesNothingAndTheDialogWaitsForTheAnswer)
{
    // Cancelled by the user at load: the key stays wanted and is saved.
    mock->setBindResponse(1);
    table->LoadHotkeys(section(QStringLiteral("Count=1\r\nKEY1=49219\r\nCOM1=10\r\n")));
    ASSERT_TRUE(settled(10));
    EXPECT_TRUE(table->slot(10).unavailable);
    EXPECT_FALSE(table->slot(10).active);
    IniDocument doc;
    table->SaveHotkeys(doc);
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("KEY1")), QStringLiteral("49219"));
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("COM1")), QStringLiteral("10"));
    EXPECT_TRUE(mock->sessions().isEmpty()); // the refused bind's session was closed

    // The dialog asks and waits; a refusal shows message 76 and the dialog stays open.
    mock->setBindResponse(2);
    ScriptedDialogs dialogs;
    forms::THKMForm form(*table, {});
    form.OpenNew();
    form.ComboBox1->setCurrentIndex(11); // slot 12
    form.ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+X"));
    form.show();
    form.Button1->click();
    EXPECT_TRUE(form.waiting());
    EXPECT_FALSE(form.Button1->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return !form.waiting(); }, 5000));
    EXPECT_EQ(dialogs.messages(), QStringList{Msg(76)});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_FALSE(table->slot(12).active);
    // Granted: the dialog closes with the key, which the slot holds already.
    mock->setBindResponse(0);
    form.Button1->click();
    ASSERT_TRUE(test::waitFor([&] { return !form.isVisible(); }, 5000));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.value(), kCtrlAltX);
    EXPECT_EQ(form.command(), 12);
    EXPECT_TRUE(table->slot(12).active);
    EXPECT_EQ(mock->sessions().size(), 1);

    // One key, one slot.
    EXPECT_FALSE(table->Assign(kCtrlAltX, 13));

    // A new key for slot 12, refused: the old one stays and keeps working meanwhile.
    mock->setBindResponse(1);
    EXPECT_TRUE(table->Assign(kCtrlAltY, 12)); // asked
    EXPECT_EQ(table->slot(12).pending, kCtrlAltY);
    EXPECT_TRUE(press(kCtrlAltX, 12));
    ASSERT_TRUE(settled(12));
    EXPECT_EQ(table->slot(12).hotkey, kCtrlAltX);
    EXPECT_TRUE(table->slot(12).active);
    EXPECT_TRUE(press(kCtrlAltX, 12));
    // Granted: the new key replaces it, in a fresh session (the mock takes one bind per
    // session), and the old session is closed.
    mock->setBindResponse(0);
    QSignalSpy resolved(table.get(), &HotkeyTable::resolved);
    EXPECT_TRUE(table->Assign(kCtrlAltY, 12));
    ASSERT_TRUE(settled(12));
    ASSERT_EQ(resolved.size(), 1);
    EXPECT_EQ(resolved[0][2].toBool(), true);
    EXPECT_EQ(table->slot(12).hotkey, kCtrlAltY);
    EXPECT_EQ(mock->sessions().size(), 1);
    EXPECT_TRUE(press(kCtrlAltY, 12));
    EXPECT_TRUE(press(kCtrlAltX, 0));

    // The dialog closed while the desktop is asked: the question is withdrawn and the slot
    // keeps its key.
    forms::THKMForm again(*table, {});
    again.OpenEdit(12);
    again.ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+Z"));
    again.show();
    again.Button1->click();
    ASSERT_TRUE(again.waiting());
    again.reject();
    EXPECT_FALSE(again.waiting());
    EXPECT_EQ(table->slot(12).pending, 0u);
    // A window for a bind that must not go out.
    test::waitFor([] { return false; }, 300);
    EXPECT_EQ(mock->binds().size(), 5); // withdrawn before it went out
    EXPECT_TRUE(press(kCtrlAltY, 12));
    EXPECT_EQ(table->slot(12).hotkey, kCtrlAltY);
    EXPECT_TRUE(press(kHotkeyCtrl | kHotkeyAlt | 'Z', 0));
    // Slot 10's refused key is still wanted there: the dialog refuses it for another slot.
    again.OpenNew();
    again.ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+C"));
    again.show();
    again.Button1->click();
    EXPECT_FALSE(again.waiting());
    EXPECT_EQ(dialogs.messages(), (QStringList{Msg(76), Msg(76)}));
}

// Which backend a session gets, by its environment and bus.
TEST(HotkeyBackendChoice, X11ThenThePortalThenNone)
{
    ASSERT_TRUE(test::usePrivateSessionBus());
    const QByteArray display = qgetenv("DISPLAY"), session = qgetenv("XDG_SESSION_TYPE"),
                     wayland = qgetenv("WAYLAND_DISPLAY");
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] :
             {std::pair{"DISPLAY", display}, {"XDG_SESSION_TYPE", session}, {"WAYLAND_DISPLAY", wayland}})
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    });
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "wayland");
    ASSERT_FALSE(MockPortal::onBus());
    EXPECT_EQ(createHotkeyBackend()->kind(), HotkeyBackend::Kind::None); // no portal on the bus

    MockPortal mock;
    ASSERT_TRUE(mock.started());
    EXPECT_EQ(createHotkeyBackend()->kind(), HotkeyBackend::Kind::Portal);
    if (test::privateDisplay().isEmpty())
        FAIL() << "Xvfb missing";
    qputenv("DISPLAY", test::privateDisplay().toLatin1());
    // An X display in a Wayland session: X grabs would see only X windows, so the portal.
    EXPECT_EQ(createHotkeyBackend()->kind(), HotkeyBackend::Kind::Portal);
    qputenv("XDG_SESSION_TYPE", "x11");
    EXPECT_EQ(createHotkeyBackend()->kind(), HotkeyBackend::Kind::X11);
}

} // namespace
