#include "skins/engine/commandbinding.h"

#include <QAction>
#include <QWidget>

namespace orva3::skins {

void bindMenuItems(QWidget *form, const CommandTable &table)
{
    for (QAction *a : form->findChildren<QAction *>()) {
        // A checkable item's own state is the setting: it toggles itself.
        if (a->objectName().isEmpty() || a->isCheckable())
            continue;
        const QString command = a->objectName() + QStringLiteral("Click");
        if (!table.contains(command))
            continue;
        QObject::connect(a, &QAction::triggered, form, [&table, a, command] {
            const QVariant tag = a->property("Tag");
            table.run(command, tag.isValid() ? QStringList{tag.toString()} : QStringList());
        });
    }
}

QHash<QString, std::function<void()>> scriptCommands(const CommandTable &table)
{
    QHash<QString, std::function<void()>> out;
    for (const QString &name : table.names())
        out.insert(name.toUpper(), [&table, name] { table.run(name); });
    return out;
}

} // namespace orva3::skins
