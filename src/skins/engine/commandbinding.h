#pragma once
// Binds a window's menu items and skin-script commands to its command table, so both run the
// same named commands as its keys.

#include "base/commandtable.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace orva3::skins {

// Every menu item of form (a QAction with a name) whose name + "Click" is a command of table runs
// that command when triggered. The item's "Tag" property, when set, is the command's argument
// (what a classic handler reads from its sender). Checkable items toggle themselves and are left
// alone. table must outlive form's actions.
void bindMenuItems(QWidget *form, const CommandTable &table);

// The table's commands as skin-script window commands (upper-case names).
QHash<QString, std::function<void()>> scriptCommands(const CommandTable &table);

} // namespace orva3::skins
