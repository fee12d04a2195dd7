/*
 * Keeps three tables keyed by name: entries that say how to make a window, the made windows held
 * as QPointers, and openers. A window is reached by find(), then entry(), then make(); make() runs
 * the factory, marks tool windows delete-on-close and adopts the result into the windows table and
 * the skin scripts' components. run() tries an opener first and then open(). The constructor
 * installs makeForScript as the scripts' form maker, and m_making stops that from making windows
 * while any factory runs.
 */
#include "windowregistry.h"

#include "skins/script/componentowner.h"

namespace orva3::ui {

WindowRegistry &WindowRegistry::instance()
{
    // Made on the first call, so the form maker is installed exactly once.
    static WindowRegistry registry;
    return registry;
}

WindowRegistry::WindowRegistry()
{
    skins::ownership::setFormMaker([this](QStringView name) { return makeForScript(name); });
}

void WindowRegistry::registerToolWindow(const QString &name, ToolWindow window, QObject *context)
{
    Entry e;
    e.tool = std::move(window);
    e.deleteOnClose = true;
    e.hasContext = context != nullptr;
    e.context = context;
    // insert replaces an earlier entry of the same name; a window already made under that name
    // stays in m_windows.
    m_entries.insert(name, std::move(e));
}

void WindowRegistry::registerLazyWindow(const QString &name, Factory factory, QObject *context)
{
    Entry e;
    // deleteOnClose stays false, because the factory's owner keeps the window; only entries like
    // this one can be made by makeForScript.
    e.tool.make = std::move(factory);
    e.hasContext = context != nullptr;
    e.context = context;
    m_entries.insert(name, std::move(e));
}

void WindowRegistry::registerWindow(const QString &name, QWidget *window)
{
    adopt(name, window);
}

void WindowRegistry::registerOpener(const QString &command, Opener opener, QObject *context)
{
    m_openers.insert(command, OpenerEntry{std::move(opener), context != nullptr, context});
}

void WindowRegistry::forget(const QString &name)
{
    // Only the names go; a window already made is not deleted.
    m_entries.remove(name);
    m_windows.remove(name);
}

const WindowRegistry::Entry *WindowRegistry::entry(const QString &name) const
{
    const auto it = m_entries.constFind(name);
    // Gives null for unknown names, lapsed contexts and entries without a factory.
    return it != m_entries.constEnd() && it->live() && it->tool.make ? &*it : nullptr;
}

void WindowRegistry::adopt(const QString &name, QWidget *window)
{
    if (!window)
        return;
    m_windows.insert(name, window); // QPointer clears itself when the window is freed
    skins::ownership::addApplicationComponent(window);
}

QWidget *WindowRegistry::make(const QString &name, const Entry &entry)
{
    // Copies are taken because a factory that registers the same name replaces the entry, and the
    // reference would then dangle.
    const Factory factory = entry.tool.make; // the factory may register again meanwhile
    const bool deleteOnClose = entry.deleteOnClose;
    // The earlier value is restored, so when a factory makes another window the flag stays set
    // until the outermost factory returns.
    const bool wasMaking = m_making;
    m_making = true;
    QWidget *made = factory();
    m_making = wasMaking;
    if (!made)
        return nullptr;
    if (deleteOnClose)
        made->setAttribute(Qt::WA_DeleteOnClose);
    adopt(name, made);
    return made;
}

QWidget *WindowRegistry::toolWindow(const QString &name, const Factory &factory)
{
    if (QWidget *existing = find(name))
        return existing;
    if (!factory)
        return nullptr;
    // This entry is never stored: once the window closes, find() misses, and the caller must pass
    // the factory again.
    Entry e;
    e.tool.make = factory;
    e.deleteOnClose = true;
    return make(name, e);
}

QWidget *WindowRegistry::window(const QString &name)
{
    if (QWidget *existing = find(name))
        return existing;
    const Entry *e = entry(name);
    return e ? make(name, *e) : nullptr;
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

QList<QWidget *> WindowRegistry::gluingWindows() const
{
    QStringList names;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        if (it->tool.glues && it->live())
            names << it.key();
    // Sorting makes the order independent of the hash order.
    names.sort();
    QList<QWidget *> out;
    for (const QString &name : std::as_const(names))
        if (QWidget *w = find(name); w && w->isVisible())
            out << w;
    return out;
}

QWidget *WindowRegistry::open(const QString &name)
{
    QWidget *w = window(name);
    if (w) {
        w->show();
        w->raise();
    }
    return w;
}

bool WindowRegistry::run(const QString &command, const QStringList &args)
{
    const auto it = m_openers.constFind(command);
    // An opener whose context is gone falls through to opening a window of the same name.
    if (it != m_openers.constEnd() && (!it->hasContext || it->context)) {
        const Opener opener = it->run; // the opener may register again meanwhile
        opener(args);
        return true;
    }
    return open(command) != nullptr;
}

bool WindowRegistry::canRun(const QString &command) const
{
    const auto it = m_openers.constFind(command);
    if (it != m_openers.constEnd() && (!it->hasContext || it->context))
        return true;
    return find(command) || entry(command);
}

QStringList WindowRegistry::busyWindows() const
{
    QStringList out;
    for (auto it = m_windows.constBegin(); it != m_windows.constEnd(); ++it) {
        const auto e = m_entries.constFind(it.key());
        // A window with no entry, or no busy callback, is never counted.
        if (it.value() && e != m_entries.constEnd() && e->tool.busy && e->tool.busy(it.value()))
            out << it.key();
    }
    out.sort();
    return out;
}

void WindowRegistry::endWorkForQuit()
{
    for (const QString &name : busyWindows()) {
        // value() returns a copy, and an absent name gives an empty endForQuit.
        const auto end = m_entries.value(name).tool.endForQuit; // it may forget its entry
        if (QWidget *w = find(name); w && end)
            end(w);
    }
}

QObject *WindowRegistry::makeForScript(QStringView name)
{
    if (m_making || name.isEmpty())
        return nullptr;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        // Only companion entries qualify, matched without regard to case; if two names differ only
        // by case, hash order picks one.
        if (it->deleteOnClose || !it->live() || !it->tool.make ||
            it.key().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (find(it.key()))
            return nullptr; // it exists and did not match the path
        // The key is copied because a factory that registers again can rehash m_entries and
        // invalidate the iterator.
        const QString key = it.key();
        return make(key, *it);
    }
    return nullptr;
}

} // namespace orva3::ui
