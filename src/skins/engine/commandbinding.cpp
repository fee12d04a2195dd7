/*
 * Wires a window's menu actions and named buttons to a CommandTable, and looks up and displays key
 * bindings from KeyRow tables. Menu items are matched by object name plus "Click"; buttons and
 * keys come from row tables the caller passes in. Each connection has the form as its context, so
 * it ends with the form, while its lambda holds only a reference to the table.
 */
#include "skins/engine/commandbinding.h"

#include "base/logging.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace orva3::skins {
namespace {
bool isCommandItem(const QAction *a)
{
    // A checkable item's own state is the setting: it toggles itself. A submenu's title opens
    // the submenu.
    return !a->objectName().isEmpty() && !a->isCheckable() && !a->isSeparator() && !a->menu();
}
} // namespace

void bindMenuItems(QWidget *form, const CommandTable &table)
{
    for (QAction *a : form->findChildren<QAction *>()) {
        if (!isCommandItem(a))
            continue;
        // An item named Exit runs ExitClick; an item with no such command is left untouched.
        const QString command = a->objectName() + QStringLiteral("Click");
        if (!table.contains(command))
            continue;
        QObject::connect(a, &QAction::triggered, form, [&table, a, command] {
            // An invalid Tag means no argument at all, rather than one empty argument.
            const QVariant tag = a->property("Tag");
            table.run(command, tag.isValid() ? QStringList{tag.toString()} : QStringList());
        });
    }
}

QStringList unboundMenuItems(QWidget *form, const CommandTable &table)
{
    QStringList out;
    for (QAction *a : form->findChildren<QAction *>())
        if (isCommandItem(a) && !table.contains(a->objectName() + QStringLiteral("Click")))
            out << a->objectName();
    return out;
}

QStringList bindButtons(QWidget *form, const CommandTable &table, std::span<const ButtonCommand> rows)
{
    QStringList unbound;
    for (const ButtonCommand &row : rows) {
        const QString name = QString::fromLatin1(row.button);
        const QString command = QString::fromLatin1(row.command);
        auto *button = form->findChild<QAbstractButton *>(name);
        // A missing button or an unknown command skips only that row and records it, for example
        // "PlayBtn → Play"; the remaining rows are still bound.
        if (!button || !table.contains(command)) {
            unbound << name + QStringLiteral(" → ") + command;
            continue;
        }
        const QString argument = row.argument ? QString::fromLatin1(row.argument) : QString();
        QObject::connect(button, &QAbstractButton::clicked, form,
                         [&table, button, command, argument](bool checked) {
                             // A switch without an argument of its own hands over its new state.
                             if (!argument.isNull())
                                 table.run(command, {argument});
                             else if (button->isCheckable())
                                 table.run(command, {checked ? QStringLiteral("1") : QStringLiteral("0")});
                             else
                                 table.run(command);
                         });
    }
    if (!unbound.isEmpty())
        qCWarning(lcSkins, "%s: buttons without their command: %s", qPrintable(form->objectName()),
                  qPrintable(unbound.join(QStringLiteral(", "))));
    return unbound;
}

const KeyRow *findKeyRow(std::span<const KeyRow> rows, int key, Qt::KeyboardModifiers mods)
{
    // A row matches when mods contain every need modifier and none of the deny ones. With need
    // Ctrl and deny Shift, Ctrl+Alt matches and Ctrl+Shift does not. Because the first match wins,
    // rows that need more modifiers must come before looser rows for the same key.
    for (const KeyRow &row : rows)
        if (row.key == key && (mods & row.need) == row.need && !(mods & row.deny))
            return &row;
    return nullptr;
}

QStringList showKeysInMenus(QWidget *form, std::span<const KeyRow> rows)
{
    QStringList missing;
    for (const KeyRow &row : rows) {
        if (!row.menuItem)
            continue;
        for (const QString &name : QString::fromLatin1(row.menuItem).split(u' ', Qt::SkipEmptyParts)) {
            auto *a = form->findChild<QAction *>(name);
            if (!a) {
                missing << name;
                continue;
            }
            // Only the need modifiers go into the shown shortcut; deny modifiers cannot be
            // expressed in a key sequence. The widget context keeps the shortcut from firing
            // alongside the key table except where the menu itself has the focus.
            a->setShortcut(QKeySequence(QKeyCombination(row.need, Qt::Key(row.key))));
            a->setShortcutContext(Qt::WidgetShortcut);
            a->setShortcutVisibleInContextMenu(true);
        }
    }
    return missing;
}

} // namespace orva3::skins
