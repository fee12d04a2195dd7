#pragma once
// The registry of windows: the one way to make, reach and open a window. Each subsystem registers
// its own windows and the commands that open them; the shell runs those commands by name and
// never includes the windows it opens.
// - Tool windows exist at most once: open() makes one when absent; it frees itself when closed
//   and its entry clears by itself.
// - Companion windows (equalizer, media library, …) are long-lived but made on their first
//   request: a window nobody has shown costs nothing. Their owner registers a factory and forgets
//   it when it goes.
// - Windows made elsewhere (the main and playlist windows, the full-screen ones) are registered as
//   they are.
// Every window the registry makes or is given becomes an application component of the skin
// scripts, in that order, so "EncoderForm.StartBtn" reaches the converter while it exists; a
// script path that names a companion window not made yet makes it.
// A registration given a context lapses when the context goes. Everything runs on the UI thread.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace orva3::ui {

class WindowRegistry {
public:
    using Factory = std::function<QWidget *()>;
    using Opener = std::function<void(const QStringList &args)>;

    // A tool window's making and what the quit guard asks it while it exists.
    struct ToolWindow {
        Factory make;
        std::function<bool(QWidget *)> busy;       // works and refuses to be closed
        std::function<void(QWidget *)> endForQuit; // ends that work at once
        bool glues = false;                        // dragging the main window takes it along when it touches
    };

    static WindowRegistry &instance();

    // --- Registering (the subsystem that owns the window) ---
    // A tool window, made by open() or window() when absent and then deleted on close. It opens
    // by its name as a command too.
    void registerToolWindow(const QString &name, ToolWindow window, QObject *context = nullptr);
    // A long-lived window made by factory on its first request; the factory's owner owns the
    // window and calls forget() before it goes.
    void registerLazyWindow(const QString &name, Factory factory, QObject *context = nullptr);
    // A window made elsewhere, registered as it is (its entry clears when it is freed).
    void registerWindow(const QString &name, QWidget *window);
    // A command that opens a window and hands it args ("AddToConverter", "OpenTagEditor" …).
    void registerOpener(const QString &command, Opener opener, QObject *context = nullptr);
    void forget(const QString &name);

    // --- Reaching ---
    // The tool window of that name, created by factory when absent (and then deleted on close).
    QWidget *toolWindow(const QString &name, const Factory &factory);
    // The window of that name, made now when registered but not made yet; nullptr when unknown.
    QWidget *window(const QString &name);
    template <class W> W *window(const QString &name) { return qobject_cast<W *>(window(name)); }
    // The window of that name, or nullptr when it does not exist (any more).
    QWidget *find(const QString &name) const;
    template <class W> W *find(const QString &name) const { return qobject_cast<W *>(find(name)); }
    QList<QWidget *> windows() const;
    // The visible tool windows that glue to the main window's group (by name order).
    QList<QWidget *> gluingWindows() const;

    // --- Opening ---
    // The window of that name made when absent, shown and raised; nullptr when unknown.
    QWidget *open(const QString &name);
    template <class W> W *open(const QString &name) { return qobject_cast<W *>(open(name)); }
    // Runs the opener command of that name, else opens the window of that name; false when
    // neither is registered.
    bool run(const QString &command, const QStringList &args = {});
    bool canRun(const QString &command) const;

    // --- Quitting ---
    // The names of the existing windows that say they are busy.
    QStringList busyWindows() const;
    // Asks every busy window to end its work now.
    void endWorkForQuit();

private:
    WindowRegistry();
    struct Entry {
        ToolWindow tool; // make set: made by a factory
        bool deleteOnClose = false;
        bool hasContext = false;
        QPointer<QObject> context;
        bool live() const { return !hasContext || context; }
    };
    struct OpenerEntry {
        Opener run;
        bool hasContext = false;
        QPointer<QObject> context;
    };
    const Entry *entry(const QString &name) const;
    QWidget *make(const QString &name, const Entry &entry);
    void adopt(const QString &name, QWidget *window);
    // A companion window whose name matches without regard to case, made for a script path.
    QObject *makeForScript(QStringView name);

    QHash<QString, QPointer<QWidget>> m_windows; // names compared as given
    QHash<QString, Entry> m_entries;
    QHash<QString, OpenerEntry> m_openers;
    bool m_making = false; // a factory runs: script lookups do not make windows meanwhile
};

} // namespace orva3::ui
