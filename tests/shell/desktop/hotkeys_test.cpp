// System-wide hotkeys: the value encoding and names, the slot table over a real X server (Xvfb)
// with keys pressed by xdotool and keys held by another client, the settings section, suspend,
// the Hot Keys dialog, and the main window's commands behind the slots.
#include "base/inidocument.h"
#include "base/language.h"
#include "base/scripteddialogs.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeykeys.h"
#include "shell/desktop/hkmform.h"
#include "shell/desktop/hotkeytable.h"

#include "desktoptestsupport.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using namespace orva3::platform;

namespace {

// The LoadCases data writes this value as 49219: the Ctrl and Alt flags add 49152 to 'C' (67).
constexpr uint32_t kCtrlAltC = kHotkeyCtrl | kHotkeyAlt | 'C';

// Each case is checked both ways, value to text and text back to value.
TEST(HotkeyKeys, ValuesAndNames)
{
    const struct {
        uint32_t value;
        const char *text;
    } cases[] = {
        {kCtrlAltC, "Ctrl+Alt+C"},
        {9, "Tab"},
        {145, "Scroll Lock"},
        {112, "F1"},
        {kHotkeyShift | kHotkeyWin | 123, "Shift+Win+F12"},
        {kHotkeyCtrl | 189, "Ctrl+-"},
        {kHotkeyAlt | 107, "Alt+Num +"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hotkeyToText(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(textToHotkey(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    // Parsing ignores case, the order of the modifiers and surrounding spaces; 0 means the text
    // was refused.
    EXPECT_EQ(textToHotkey(QStringLiteral(" alt+ctrl+c ")), kCtrlAltC);
    EXPECT_EQ(textToHotkey(QStringLiteral("+")), 0u);
    for (const char *bad : {"", "Ctrl+", "Ctrl+Alt", "Hyper+C", "CC"})
        EXPECT_EQ(textToHotkey(QString::fromLatin1(bad)), 0u) << bad;
    // Key code 7 has no name, so the text is empty.
    EXPECT_EQ(hotkeyToText(kHotkeyCtrl | 7), QString());
    const QStringList names = hotkeyKeyNames();
    EXPECT_EQ(names.first(), QStringLiteral("BkSp"));
    EXPECT_TRUE(names.contains(QStringLiteral("Scroll Lock")));
    EXPECT_FALSE(names.contains(QStringLiteral("Pause"))); // 19 is not offered
}

// A backend that grants any key not in taken.
struct FakeBackend : HotkeyBackend {
    // Values in taken are refused; grabs maps each slot id to the value it currently holds, so
    // tests can see what is registered.
    QList<uint32_t> taken;
    QHash<int, uint32_t> grabs;
    Kind kind() const override { return Kind::X11; }
    bool grab(int id, uint32_t value) override
    {
        if (taken.contains(value))
            return false;
        grabs[id] = value;
        return true;
    }
    void release(int id) override { grabs.remove(id); }
};

IniDocument section(const QString &body)
{
    return IniDocument::parse(QStringLiteral("[HOTKEY]\r\n") + body);
}

// Every case uses a fresh backend in which kCtrlAltC is taken. COMn is a slot and KEYn its key;
// commands 0 and 34 and the key "x" are dropped, a key already used keeps its first slot, and a
// slot listed twice keeps its first key.
TEST(HotkeyTable, LoadCases)
{
    const struct {
        const char *name;
        QString ini;
        QList<std::pair<int, uint32_t>> slots; // slot, key (active or wanted)
        QList<int> unavailable;
    } cases[] = {
        {"no section", QStringLiteral("[MAIN]\r\nX=1\r\n"), {}, {}},
        {"count 0", QStringLiteral("[HOTKEY]\r\nCount=0\r\nKEY1=9\r\nCOM1=8\r\n"), {}, {}},
        {"defaults",
         QStringLiteral("[HOTKEY]\r\nCount=4\r\nKEY1=9\r\nCOM1=8\r\nKEY2=145\r\nCOM2=10\r\n"
                        "KEY3=112\r\nCOM3=23\r\nKEY4=113\r\nCOM4=24\r\n"),
         {{8, 9}, {10, 145}, {23, 112}, {24, 113}},
         {}},
        {"unknown commands",
         QStringLiteral("[HOTKEY]\r\nCount=3\r\nKEY1=9\r\nCOM1=0\r\nKEY2=10\r\nCOM2=34\r\n"
                        "KEY3=x\r\nCOM3=5\r\n"),
         {},
         {}},
        {"same key twice",
         QStringLiteral("[HOTKEY]\r\nCount=2\r\nKEY1=9\r\nCOM1=8\r\nKEY2=9\r\nCOM2=10\r\n"),
         {{8, 9}},
         {}},
        {"same slot twice",
         QStringLiteral("[HOTKEY]\r\nCount=2\r\nKEY1=9\r\nCOM1=8\r\nKEY2=112\r\nCOM2=8\r\n"),
         {{8, 9}},
         {}},
        {"refused key kept",
         QStringLiteral("[HOTKEY]\r\nCount=2\r\nKEY1=49219\r\nCOM1=10\r\nKEY2=9\r\nCOM2=8\r\n"),
         {{8, 9}, {10, kCtrlAltC}},
         {10}},
        {"count beyond pairs", QStringLiteral("[HOTKEY]\r\nCount=5\r\nKEY1=9\r\nCOM1=8\r\n"), {{8, 9}}, {}},
    };
    for (const auto &c : cases) {
        FakeBackend backend;
        backend.taken << kCtrlAltC;
        HotkeyTable table(backend, {});
        table.LoadHotkeys(IniDocument::parse(c.ini));
        QList<std::pair<int, uint32_t>> got;
        QList<int> unavailable;
        for (int n = 1; n <= kHotkeySlots; ++n) {
            const auto &s = table.slot(n);
            if (s.active || s.unavailable)
                got << std::pair{n, s.hotkey};
            if (s.unavailable)
                unavailable << n;
            // A slot is active exactly when the backend holds its key under its id; an unavailable
            // slot holds no grab.
            EXPECT_EQ(s.active, backend.grabs.value(n) == s.hotkey && backend.grabs.contains(n)) << c.name;
        }
        EXPECT_EQ(got, c.slots) << c.name;
        EXPECT_EQ(unavailable, c.unavailable) << c.name;
        // What was loaded is saved back in slot order, refused keys included.
        IniDocument out;
        table.SaveHotkeys(out);
        EXPECT_EQ(out.value(QStringLiteral("HOTKEY"), QStringLiteral("Count")),
                  QString::number(c.slots.size()))
            << c.name;
        for (int i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(out.value(QStringLiteral("HOTKEY"), QStringLiteral("COM%1").arg(i + 1)),
                      QString::number(c.slots[i].first));
            EXPECT_EQ(out.value(QStringLiteral("HOTKEY"), QStringLiteral("KEY%1").arg(i + 1)),
                      QString::number(c.slots[i].second));
        }
    }
}

TEST(HotkeyTable, AssignKeepsTheOldKeyUntilTheNewIsGrantedAndOneKeyHasOneSlot)
{
    FakeBackend backend;
    QList<int> ran;
    // Assign takes the key, then the slot; the callback receives the slot that was pressed.
    HotkeyTable table(backend, [&](int slot) { ran << slot; });
    ASSERT_TRUE(table.Assign(9, 8));
    backend.taken << 112;
    // A refused new key leaves the old grab in place.
    EXPECT_FALSE(table.Assign(112, 8)); // refused: the slot keeps Tab, still registered
    EXPECT_EQ(table.slot(8).hotkey, 9u);
    EXPECT_EQ(backend.grabs.value(8), 9u);
    // A key held by one slot is refused to any other, but reported available to the slot that
    // already holds it.
    EXPECT_FALSE(table.Assign(9, 10)); // Tab belongs to slot 8
    EXPECT_FALSE(table.IsAvailable(9, 10));
    EXPECT_TRUE(table.IsAvailable(9, 8));
    EXPECT_TRUE(table.Assign(113, 8));
    EXPECT_EQ(backend.grabs.value(8), 113u);
    // Moving slot 8 from Tab to 113 releases Tab, so one grab remains.
    EXPECT_EQ(backend.grabs.size(), 1);
    table.Pressed(8);
    // A Pressed for a slot that holds no key runs nothing.
    table.Pressed(9); // nothing holds 9
    EXPECT_EQ(ran, QList<int>{8});
    table.Remove(8);
    EXPECT_TRUE(backend.grabs.isEmpty());
    // 34 is outside the slots and 0 is no key, so both are refused.
    EXPECT_FALSE(table.Assign(9, 34));
    EXPECT_FALSE(table.Assign(0, 3));
}

// Skips when Xvfb or xdotool is missing; the table's callback appends each pressed slot to ran.
class X11Hotkeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::privateDisplay().isEmpty() || !test::haveTool(QStringLiteral("xdotool")))
            GTEST_SKIP() << "Xvfb or xdotool missing";
        display = test::privateDisplay().toLatin1();
        backend = createX11HotkeyBackend(display.constData());
        ASSERT_TRUE(backend);
        table = std::make_unique<HotkeyTable>(*backend, [this](int slot) { ran << slot; });
    }
    bool press(const QString &keys, int slot)
    {
        const int before = int(ran.size());
        if (test::xdotool({QStringLiteral("key"), keys}) != 0)
            return false;
        // A press that should not arrive gets the same time to show up.
        test::waitFor([&] { return ran.size() > before; }, slot ? 5000 : 300);
        // True when exactly one press arrived and it was for slot, or, for slot 0, when nothing
        // arrived within 300 ms.
        return ran.size() == before + (slot ? 1 : 0) && (!slot || ran.last() == slot);
    }
    QByteArray display;
    std::unique_ptr<HotkeyBackend> backend;
    std::unique_ptr<HotkeyTable> table;
    QList<int> ran;
};

TEST_F(X11Hotkeys, PressesRunTheSlotsCommandWhateverTheLocks)
{
    ASSERT_TRUE(table->Assign(kCtrlAltC, 10));
    ASSERT_TRUE(table->Assign(145, 8)); // Scroll Lock alone
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 10));
    EXPECT_TRUE(press(QStringLiteral("Scroll_Lock"), 8));
    EXPECT_TRUE(press(QStringLiteral("ctrl+c"), 0)); // other modifiers: not ours
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+shift+c"), 0));
    // Num Lock and Caps Lock on: still ours.
    test::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 10));
    // The second toggle turns Num Lock and Caps Lock off again for the checks that follow.
    test::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});

    // Suspended: nothing arrives and nothing is held; resumed: back.
    table->Suspend(true);
    EXPECT_FALSE(table->slot(10).active);
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 0));
    auto other = createX11HotkeyBackend(display.constData());
    // Suspending releases the grabs on the server, so another client can take the key.
    EXPECT_TRUE(other->grab(1, kCtrlAltC)); // free while suspended
    other->release(1);
    IniDocument doc;
    table->SaveHotkeys(doc); // suspended keys are saved as if active
    // Both slots are still counted while suspended.
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("Count")), QStringLiteral("2"));
    table->Suspend(false);
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 10));

    // Removed: the key is free for others.
    table->Remove(10);
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 0));
    EXPECT_TRUE(other->grab(1, kCtrlAltC));
}

TEST_F(X11Hotkeys, AKeyAnotherClientHoldsIsUnavailableAndKept)
{
    auto other = createX11HotkeyBackend(display.constData());
    ASSERT_TRUE(other->grab(1, kCtrlAltC));
    EXPECT_FALSE(table->IsAvailable(kCtrlAltC));
    EXPECT_FALSE(table->Assign(kCtrlAltC, 10));
    // With the key held elsewhere, slot 10 is marked unavailable but kept, while slot 8 is
    // granted.
    table->LoadHotkeys(section(QStringLiteral("Count=2\r\nKEY1=49219\r\nCOM1=10\r\nKEY2=9\r\nCOM2=8\r\n")));
    EXPECT_TRUE(table->slot(10).unavailable);
    EXPECT_TRUE(table->slot(8).active);
    IniDocument doc;
    table->SaveHotkeys(doc);
    // Slot 8 is saved first and slot 10 second, because saving goes in slot order.
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("KEY1")), QStringLiteral("9"));
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("KEY2")), QStringLiteral("49219"));
    EXPECT_EQ(doc.value(QStringLiteral("HOTKEY"), QStringLiteral("COM2")), QStringLiteral("10"));
    // The other program's key still reaches it, not us.
    QList<int> otherRan;
    // The other backend signals the id it grabbed with, 1.
    QObject::connect(other.get(), &HotkeyBackend::pressed, [&](int id) { otherRan << id; });
    test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+c")});
    EXPECT_TRUE(test::waitFor([&] { return !otherRan.isEmpty(); }, 5000));
    EXPECT_TRUE(ran.isEmpty());

    // The dialog refuses it with message 76 and stays open; a free key is taken.
    ScriptedDialogs dialogs;
    forms::THKMForm form(*table, {QStringLiteral("sr0")});
    form.OpenNew();
    EXPECT_EQ(form.ComboBox1->count(), 27); // 25 commands, open and close of one drive
    // Index 9 picks command 10, as form.command() shows below, so index n stands for command n +
    // 1.
    form.ComboBox1->setCurrentIndex(9);
    form.ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+C"));
    form.show();
    form.Button1->click();
    EXPECT_EQ(dialogs.messages(), QStringList{Msg(76)});
    EXPECT_TRUE(form.isVisible());
    form.ComboBox2->setEditText(QStringLiteral("Ctrl+Tab"));
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Ctrl+Tab is Ctrl with key code 9.
    EXPECT_EQ(form.value(), kHotkeyCtrl | 9u);
    EXPECT_EQ(form.command(), 10);

    // Once the other program lets it go, a resume takes the wanted key.
    other->release(1);
    // The other connection's ungrab reaches the server in its own time: resume until it has.
    EXPECT_TRUE(test::waitFor(
        [&] {
            // Each round suspends and resumes, so the table asks for the wanted key again until
            // the server grants it.
            table->Suspend(true);
            table->Suspend(false);
            return table->slot(10).active;
        },
        5000));
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 10));
}

TEST_F(X11Hotkeys, EditingMovesAKeyOnlyWhenTheNewOneIsGranted)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(table->Assign(kCtrlAltC, 10));
    auto other = createX11HotkeyBackend(display.constData());
    ASSERT_TRUE(other->grab(1, kHotkeyCtrl | kHotkeyAlt | 'X'));
    // Edit slot 10 to a taken key, then give up: the old key stays.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<forms::THKMForm *>(w)) {
                form->ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+X"));
                form->Button1->click();
                // The refused click leaves the dialog open, so it is rejected here.
                form->reject();
            }
    });
    // A rejected dialog returns false, and slot 10 keeps its key and its grab.
    EXPECT_FALSE(EditHotkey(*table, {}, 10));
    EXPECT_EQ(dialogs.messages(), QStringList{Msg(76)});
    EXPECT_TRUE(table->slot(10).active);
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 10));
    // The same key to another command: it moves.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<forms::THKMForm *>(w)) {
                form->ComboBox1->setCurrentIndex(23);
                // Only the command is changed to index 23, command 24; the key still shown is
                // Ctrl+Alt+C, so it moves from slot 10 to 24.
                form->Button1->click();
            }
    });
    EXPECT_TRUE(EditHotkey(*table, {}, 10));
    EXPECT_FALSE(table->slot(10).active);
    EXPECT_TRUE(press(QStringLiteral("ctrl+alt+c"), 24));
}

} // namespace
