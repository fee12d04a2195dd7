#pragma once
// Binds a window's menu items and buttons to its command table, so all of
// them run the same named commands as its keys, and a disabled command stays disabled however
// it is asked for.

#include "base/commandtable.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <span>

class QWidget;

namespace orva3::skins {

// Every menu item of form (a QAction with a name) whose name + "Click" is a command of table runs
// that command when triggered. The item's "Tag" property, when set, is the command's argument
// (what a classic handler reads from its sender). Checkable items toggle themselves and are left
// alone. table must outlive form's actions.
void bindMenuItems(QWidget *form, const CommandTable &table);
// The menu items bindMenuItems leaves unbound although they would run a command: named, not
// checkable, not a submenu's title, and no command of that name (what a table test looks for).
QStringList unboundMenuItems(QWidget *form, const CommandTable &table);

// One button of a window (by object name), the command its click runs and the command's
// argument (none when null).
struct ButtonCommand {
    const char *button;
    const char *command;
    const char *argument = nullptr;
};
// Each row's button runs its command of table when clicked (nothing while the command is
// disabled), with the row's argument, or a checkable button's new state ("1" or "0"). Returns the rows that
// could not be bound ("button → command"), for the table test and the log. table must outlive form's buttons.
QStringList bindButtons(QWidget *form, const CommandTable &table, std::span<const ButtonCommand> rows);

// One row of a window's key table: the key, the modifiers it needs and those it must not have
// (others do not matter), the command it runs, and the menu items (object names, separated by
// spaces) that show the key as their shortcut, if any. The first matching row of a table wins.
struct KeyRow {
    int key;
    Qt::KeyboardModifiers need;
    Qt::KeyboardModifiers deny;
    const char *command;
    const char *menuItem = nullptr;
};
// The first row of rows that key with mods matches; null for none.
const KeyRow *findKeyRow(std::span<const KeyRow> rows, int key, Qt::KeyboardModifiers mods);
// Each row's menu item of form shows the row's key as its shortcut (the key itself is the key
// table's: the shortcut acts only where the menu has the focus). Returns the items not found.
QStringList showKeysInMenus(QWidget *form, std::span<const KeyRow> rows);

} // namespace orva3::skins
