/*
 * Keeps one shared table from names to windows, held as QPointer so an entry reads as null once
 * its window is deleted, and a second table of factories for windows made on demand. find() looks
 * only at live entries. window() and toolWindow() fall back to a factory and record what it makes.
 * forget() drops both kinds of entry for a name.
 */
#include "windowregistry.h"

namespace orva3::shell {

WindowRegistry &WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

QWidget *WindowRegistry::toolWindow(const QString &name, const std::function<QWidget *()> &factory)
{
    // A tool window that was closed has been deleted, so its null entry falls through here and a
    // new window is made.
    if (QWidget *existing = find(name))
        return existing;
    QWidget *window = factory ? factory() : nullptr;
    if (!window)
        return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.insert(name, window); // QPointer clears itself when the window is freed
    return window;
}

void WindowRegistry::registerWindow(const QString &name, QWidget *window)
{
    m_windows.insert(name, window);
}

void WindowRegistry::registerLazyWindow(const QString &name, std::function<QWidget *()> factory)
{
    m_factories.insert(name, std::move(factory));
}

void WindowRegistry::forget(const QString &name)
{
    m_factories.remove(name);
    m_windows.remove(name);
}

QWidget *WindowRegistry::window(const QString &name)
{
    if (QWidget *existing = find(name))
        return existing;
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.constEnd())
        return nullptr;
    QWidget *made = (*factory)();
    if (made)
        m_windows.insert(name, made);
    return made;
}

QWidget *WindowRegistry::find(const QString &name) const
{
    return m_windows.value(name).data();
}

QList<QWidget *> WindowRegistry::windows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_windows)
        if (w)
            out << w.data();
    return out;
}

} // namespace orva3::shell
