// Every road to a command names one that exists: the menu items, buttons and key rows of each
// window, the hotkey slots, the remote control, the micro window, the full-screen bar and the
// skin scripts' window commands all resolve through the windows' command tables.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/commandtable.h"
#include "base/scripteddialogs.h"
#include "burner/window/burnerform.h"
#include "converter/window/encoderform.h"
#include "player/effects/window/equaform.h"
#include "player/vis/window/visualmenu.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/plsedit/window/plsedit.h"
#include "playlist/tageditor/window/tageditor.h"
#include "playlist/window/playlistform.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/desktop/microform.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "skins/script/skinscript.h"
#include "video/window/fullscreenform.h"
#include "video/window/videozipform.h"

#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string_view>

using namespace orva3;
using namespace orva3::shell;

namespace {

// Lists read in a failure message.
std::string text(const QStringList &names)
{
    // Joining with ", " turns an empty list into "", so each check below compares against "" and a
    // failure prints every offending name in one message.
    return names.join(QStringLiteral(", ")).toStdString();
}

// The first top-level widget whose objectName matches name exactly (case matters, as in
// "TAgEditor"), or nullptr; a tool window is found only once it has been created as a top level.
QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// The rows whose button is missing from form or whose command table lacks.
QStringList unresolvedButtons(QWidget *form, const CommandTable &table,
                              std::span<const skins::ButtonCommand> rows)
{
    QStringList out;
    // A row fails when either end is missing: no QAbstractButton child of that name anywhere under
    // form (findChild searches recursively), or no such command in the table; it is reported as
    // "button → command".
    for (const skins::ButtonCommand &row : rows)
        if (!form->findChild<QAbstractButton *>(QString::fromLatin1(row.button)) ||
            !table.contains(QString::fromLatin1(row.command)))
            out << QString::fromLatin1(row.button) + QStringLiteral(" → ") + QString::fromLatin1(row.command);
    return out;
}

// A key row names only a command, so only the table is checked, with no widget lookup.
QStringList unresolvedKeys(const CommandTable &table, std::span<const skins::KeyRow> rows)
{
    QStringList out;
    for (const skins::KeyRow &row : rows)
        if (!table.contains(QString::fromLatin1(row.command)))
            out << QString::fromLatin1(row.command);
    return out;
}

// The names the table lacks, in input order; a name listed twice and missing is reported twice.
QStringList missing(const CommandTable &table, const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        if (!table.contains(name))
            out << name;
    return out;
}

// The window commands skins use, by window (upper case, as scripts write them).
const struct {
    // The name the interpreter's registry is asked for, in upper case as skin scripts write it.
    const char *window;
    // One string of names separated by single spaces; it is split on each space at the check.
    const char *commands;
} kScriptCommands[] = {
    {"QELMFORM",
     "ENCODERCLIKC N5CLICK N7CLICK N10CLICK PLAYCLICK PAUSECLICK STOPCLICK OPENCLICK NEXTCLICK PREVCLICK "
     "PLSBTNCLICK VISUALMENUCLICK URL1CLICK N13CLICK N16CLICK N20CLICK EQUACLICK MEDIALIBCLICK DSJL1CLICK "
     "CD1CLICK TRAYICONCLICK N23CLICK N17CLICK N32CLICK N28CLICK N29CLICK N31CLICK N25CLICK N33CLICK "
     "N35CLICK "
     "N37CLICK N44CLICK N45CLICK N39CLICK N4CLICK N24CLICK N46CLICK N47CLICK INET1CLICK NEXTVIS BACKVIS"},
    {"PLSFORM",
     "PLAYLISTDBLCLICK N1CLICK N2CLICK N3CLICK N6CLICK N8CLICK N7CLICK N10CLICK N12CLICK N11CLICK N13CLICK "
     "N16CLICK N17CLICK N14CLICK HTML1CLICK N24CLICK N26CLICK N27CLICK N29CLICK OKBTNCLICK N36CLICK N37CLICK "
     "N32CLICK N33CLICK N31CLICK N43CLICK NEXTLISTCLICK PREVLISTCLICK N58CLICK N56CLICK N45CLICK N60CLICK "
     "FINDTHIS INET1CLICK N110CLICK N111CLICK N101CLICK N102CLICK N64CLICK"},
    {"EQUAFORM",
     "EQCHECKCLICK EQEFFCHECKCLICK DEFEFFECTCLICK SETBTNCLICK DEFBTNCLICK N3CLICK N4CLICK N5CLICK N6CLICK"},
    {"MEDIALIBFORM",
     "CDBOXCLICK RIPSELCLICK EJECTCDCLICK ADDBTNCLICK SCANCLICK STOPCLICK ADDCLICK FINDCLICK"},
    {"TAGEDITOR", "ADDCLIKC REMOVECLICK SPEEDBUTTON1CLICK LISTBOX1CLICK BUTTON3CLICK BUTTON4CLICK"},
    {"VIDEOZIP", "INPUTPATHCLICK OUTPUTPATHCLICK VIDEOCFGCLICK AUDIOCFGCLICK STARTCLICK STOPCLICK CLOSE "
                 "INPUTPATHSEL OUTPUTPATH START STOP TOTRAY N7CLICK"},
    {"VISUALMENU", "CLOSEBTNCLICK VISBTNCLICK SPEEDBUTTON2CLICK SPEEDBUTTON3CLICK"},
    {"ENCODERFORM",
     "N11CLICK ENCODERSCHANGE PATHCLICK ADDCLICK DELALLCLICK DELCLICK STARTBTNCLICK STOPBTNCLICK "
     "N3CLICK"},
};

// Each test starts from a deleted settings file and config folder, a reset skin manager and
// freshly written settings, so the MainWindow built last sees only these.
class CommandTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(paths::settingsPath());
        QDir(paths::configFolder()).removeRecursively();
        skins::TSkinManager::instance().resetForTests();
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        // The engine is set up with a Null output before the main window exists; a failed init
        // stops the test here.
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        // Lets events posted while the main window was being built run before the test looks up
        // its windows.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Closing a WA_DeleteOnClose window only schedules its deletion, so the deferred deletes
        // are flushed after the main window goes, and every window is gone before the engine is
        // freed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        audio::Engine::instance().free();
    }
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(CommandTables, EveryRoadNamesACommandOfItsWindow)
{
    MainWindow &w = *window;
    const CommandTable &main = w.commands();
    // The tool windows, made by the main window's own commands.
    for (const char *opener :
         {"N5Click", "CD1Click", "N7Click", "N20Click", "PlsEditor1Click", "VisualMenuClick"})
        ASSERT_TRUE(main.run(QString::fromLatin1(opener))) << opener;
    // Called with their results unused, before the lookups below that expect EQUAForm and
    // MediaLibForm to be top levels.
    w.equalizerForm();
    w.mediaLibraryForm();

    const struct {
        const char *name;
        std::span<const skins::ButtonCommand> buttons;
    } windows[] = {
        {"QELMForm", MainWindow::buttonCommands()},
        {"PLSForm", forms::TPLSForm::buttonCommands()},
        {"EQUAForm", forms::TEQUAForm::buttonCommands()},
        {"MediaLibForm", forms::TMediaLibForm::buttonCommands()},
        {"EncoderForm", forms::TEncoderForm::buttonCommands()},
        {"ORVA3CDBurner", forms::TORVA3CDBurner::buttonCommands()},
        {"VIDEOZIP", forms::TVIDEOZIP::buttonCommands()},
        {"TAgEditor", forms::TTAgEditor::buttonCommands()},
        {"PLSEdit", forms::TPLSEdit::buttonCommands()},
        {"VisualMenu", forms::TVisualMenu::buttonCommands()},
    };
    // SCOPED_TRACE tags each failure with the window's name; an ASSERT inside the loop ends the
    // whole test at the first missing window or table.
    for (const auto &win : windows) {
        SCOPED_TRACE(win.name);
        QWidget *form = topLevel(QString::fromLatin1(win.name));
        ASSERT_NE(form, nullptr);
        const CommandTable *table = offeredCommandTable(form);
        ASSERT_NE(table, nullptr) << "a window offers its table";
        EXPECT_EQ(text(skins::unboundMenuItems(form, *table)), "");
        EXPECT_EQ(text(unresolvedButtons(form, *table, win.buttons)), "");
    }

    // The key rows.
    EXPECT_EQ(text(unresolvedKeys(main, MainWindow::keyRows())), "");
    // Dereferenced without a check because the loop above has already asserted that PLSForm and
    // its table exist.
    const CommandTable &playlist = *offeredCommandTable(topLevel(QStringLiteral("PLSForm")));
    // Both the letter keys and the list keys resolve against the playlist window's table, not the
    // main one.
    EXPECT_EQ(text(unresolvedKeys(playlist, forms::TPLSForm::letterKeys())), "");
    EXPECT_EQ(text(unresolvedKeys(playlist, forms::TPLSForm::listKeys())), "");

    // The main window's commands that other roads name.
    QStringList others = MprisService::commandNames();
    // Slots run from 1 to kHotkeySlots; a slot whose command is null adds nothing.
    for (int slot = 1; slot <= kHotkeySlots; ++slot)
        if (const char *command = hotkeySlotCommand(slot).command)
            others << QString::fromLatin1(command);
    for (const auto &rows : {forms::TORVA3MicroForm::buttonCommands(), forms::TForm1::buttonCommands()})
        for (const skins::ButtonCommand &row : rows)
            others << QString::fromLatin1(row.command);
    others << QString::fromLatin1(forms::TORVA3MicroForm::kFullScreenCommand)
           << QString::fromLatin1(forms::TORVA3MicroForm::kSetPositionCommand)
           << QString::fromLatin1(forms::TForm1::kLeaveCommand);
    EXPECT_EQ(text(missing(main, others)), "");
    // Slot 31 is the last slot with a command and 32 has none; the hotkey test below relies on 32
    // doing nothing.
    EXPECT_EQ(hotkeySlotCommand(31).command, std::string_view("CloseDiscTray"));
    EXPECT_EQ(hotkeySlotCommand(32).command, nullptr);

    // The skin scripts' window commands, found the way the interpreter finds them.
    const auto &registry = skins::TSkinManager::instance().interpreter().windowCommands();
    for (const auto &entry : kScriptCommands) {
        SCOPED_TRACE(entry.window);
        // Looked up by the upper-case name, the same way the interpreter resolves a script's
        // window command.
        const CommandTable *table = registry.tableOf(QString::fromLatin1(entry.window));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(text(missing(*table, QString::fromLatin1(entry.commands).split(u' '))), "");
    }
}

// A hotkey slot runs its row of the main window's table, with the row's argument.
TEST_F(CommandTables, HotkeySlotsRunTheirCommands)
{
    MainWindow &w = *window;
    forms::TQELMForm *f = w.form();
    // Starting at 50, two volume-ups and one volume-down end at 60, so each step moves the bar by
    // 10.
    f->Volumebar->setValue(50);
    w.runHotkeyCommand(12); // volume up
    w.runHotkeyCommand(12);
    w.runHotkeyCommand(11); // volume down
    EXPECT_EQ(f->Volumebar->value(), 60);
    w.runHotkeyCommand(17); // repeat on
    EXPECT_TRUE(f->replay->isChecked());
    // Slot 18 turns repeat off again, and the check shows it.
    w.runHotkeyCommand(18);
    EXPECT_FALSE(f->replay->isChecked());
    w.runHotkeyCommand(19); // shuffle on
    EXPECT_TRUE(f->randomtrack->isChecked());
    // Compared with the visibility before the call, so the check holds whichever way the playlist
    // window started.
    const bool shown = w.playlistForm()->isVisible();
    w.runHotkeyCommand(7); // the playlist window
    EXPECT_NE(w.playlistForm()->isVisible(), shown);
    // Slot 32 has no command and 0 lies below the first slot; both calls must simply return, as
    // nothing is asserted after them.
    w.runHotkeyCommand(32); // no command: nothing
    w.runHotkeyCommand(0);
}

} // namespace
