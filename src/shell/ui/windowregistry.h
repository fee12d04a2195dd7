#pragma once
// The shell's registry of windows. Windows reach each other through it rather than through
// includes of each other. Tool windows exist at most once: the command that needs one creates it
// when absent; it frees itself when closed and its entry clears by itself. Long-lived windows
// are registered when the main window creates them.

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
    // The window of that name, or nullptr when it does not exist (any more).
    QWidget *find(const QString &name) const;
    template <class W> W *find(const QString &name) const { return qobject_cast<W *>(find(name)); }
    QList<QWidget *> windows() const;

private:
    QHash<QString, QPointer<QWidget>> m_windows; // names compared as given
};

} // namespace orva3::shell
