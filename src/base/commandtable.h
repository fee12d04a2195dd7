#pragma once
// A window's named commands: the one place where a command's name meets what it does. Menus,
// keys, skin scripts and the command letters (and later global hotkeys, the desktop's media
// controls and add-ons) all run a window's commands through its table, so a command behaves the
// same however it is asked for, and adding one touches one table.
//
// Names are compared without regard to case ("PlayClick" = "PLAYCLICK"). A command whose window
// is not built yet is registered as pending: running it says so, in one place, and does nothing.
//
// Threading: a table belongs to the UI thread of its window.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace orva3 {

class CommandTable {
public:
    using Handler = std::function<void(const QStringList &args)>;
    using Enabled = std::function<bool()>;

    // Adds (or replaces) a command. enabled, when given, is asked before each run.
    void add(const QString &name, Handler run, Enabled enabled = {});
    void add(const QString &name, const std::function<void()> &run, Enabled enabled = {});
    // A second name for a command (the skin scripts' historical spellings, a menu item's name).
    void alias(const QString &name, const QString &target);
    // A command of a window that does not exist yet (window: "converter", "disc burner", …).
    void addPending(const QString &name, const QString &window);

    // Runs the command. False when the name is unknown, the command is disabled or pending.
    bool run(const QString &name, const QStringList &args = {}) const;
    bool contains(const QString &name) const;
    bool isEnabled(const QString &name) const;
    // The window a pending command waits for; empty for a built or unknown command.
    QString pendingWindow(const QString &name) const;
    // Every name (aliases included), as registered.
    QStringList names() const;

private:
    struct Entry {
        QString name;
        Handler run;
        Enabled enabled;
        QString pendingWindow;
    };
    const Entry *find(const QString &name) const;
    QHash<QString, Entry> m_entries;   // upper-case name → entry
    QHash<QString, QString> m_aliases; // upper-case alias → upper-case target
};

// Says that a window is not built yet (what a pending command does when run).
void reportNotBuiltYet(const QString &window, const QString &detail = {});

} // namespace orva3
