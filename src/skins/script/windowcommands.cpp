#include "skins/script/windowcommands.h"

namespace orva3::skins::script {

void WindowCommandRegistry::registerWindow(const QString &windowName, QObject *window,
                                           const QHash<QString, Handler> &commands)
{
    Entry entry;
    entry.window = window;
    entry.tiedToWindow = window != nullptr;
    for (auto it = commands.begin(); it != commands.end(); ++it)
        entry.commands.insert(it.key().toUpper(), it.value());
    m_windows.insert(windowName.toUpper(), std::move(entry));
}

void WindowCommandRegistry::unregisterWindow(const QString &windowName)
{
    m_windows.remove(windowName.toUpper());
}

const WindowCommandRegistry::Entry *WindowCommandRegistry::find(QStringView windowName) const
{
    auto it = m_windows.constFind(windowName.toString().toUpper());
    if (it == m_windows.constEnd())
        return nullptr;
    if (it->tiedToWindow && !it->window)
        return nullptr; // the window has been destroyed
    return &*it;
}

bool WindowCommandRegistry::hasWindow(const QString &windowName) const
{
    return find(windowName) != nullptr;
}

bool WindowCommandRegistry::run(QStringView windowName, QStringView commandName) const
{
    const Entry *entry = find(windowName);
    if (!entry)
        return false;
    auto it = entry->commands.constFind(commandName.toString().toUpper());
    if (it == entry->commands.constEnd() || !*it)
        return false;
    // A copy: the handler may close its window and so unregister it.
    const Handler handler = *it;
    handler();
    return true;
}

} // namespace orva3::skins::script
