#pragma once
// The shell's registry of windows: the one way to create and reach a window. Windows reach each
// other through it rather than through includes of each other.
// - Tool windows exist at most once: the command that needs one creates it when absent; it frees
//   itself when closed and its entry clears by itself.
// - Companion windows (equalizer, media library, …) are long-lived but made on their first request:
//   a window nobody has shown costs nothing. Their owner registers a factory and forgets it when it
//   goes.
// - Windows made at start (the main and playlist windows) are registered as they are.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace orva3::shell {

class WindowRegistry {
public:
    static WindowRegistry &instance();

    // The tool window of that name, created by factory when absent (and then deleted on close).
    QWidget *toolWindow(const QString &name, const std::function<QWidget *()> &factory);
    // A long-lived window, owned elsewhere.
    void registerWindow(const QString &name, QWidget *window);
    // A long-lived window made by factory on its first request through window(); the factory's
    // owner owns the window and calls forget() before it goes.
    void registerLazyWindow(const QString &name, std::function<QWidget *()> factory);
    void forget(const QString &name);
    // The window of that name, made now when it is a lazy window not made yet; nullptr when
    // unknown.
    QWidget *window(const QString &name);
    template <class W> W *window(const QString &name) { return qobject_cast<W *>(window(name)); }
    // The window of that name, or nullptr when it does not exist (any more).
    QWidget *find(const QString &name) const;
    template <class W> W *find(const QString &name) const { return qobject_cast<W *>(find(name)); }
    QList<QWidget *> windows() const;

private:
    QHash<QString, QPointer<QWidget>> m_windows; // names compared as given
    QHash<QString, std::function<QWidget *()>> m_factories;
};

} // namespace orva3::shell
