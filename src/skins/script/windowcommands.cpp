#include "skins/script/windowcommands.h"

#include "skins/script/componentowner.h"

#include <QApplication>
#include <QWidget>

namespace orva3::skins::script {

void WindowCommandRegistry::registerWindow(const QString &windowName, QObject *window,
                                           const CommandTable &table)
{
    m_windows.insert(windowName.toUpper(), Entry{window, window != nullptr, &table});
}

const CommandTable *WindowCommandRegistry::find(QStringView windowName) const
{
    auto it = m_windows.constFind(windowName.toString().toUpper());
    if (it != m_windows.constEnd())
        return it->tiedToWindow && !it->window ? nullptr : it->table; // destroyed: gone
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().compare(windowName, Qt::CaseInsensitive) == 0)
            if (const CommandTable *table = offeredCommandTable(w))
                return table;
    // A companion window made on its first request (the equalizer, the media library) takes its
    // commands before then, as it takes a script path: the application's forms are asked, and a
    // form not made yet is made. Tool windows are never made here.
    if (windowName.isEmpty() || windowName.contains(u'.'))
        return nullptr;
    const QObject *form = ownership::findComponent(windowName);
    return form && ownership::isApplicationComponent(form) ? offeredCommandTable(form) : nullptr;
}

bool WindowCommandRegistry::run(QStringView windowName, QStringView commandName) const
{
    const CommandTable *table = find(windowName);
    return table && table->run(commandName.toString());
}

} // namespace orva3::skins::script
