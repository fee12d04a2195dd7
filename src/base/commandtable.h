#pragma once
// A window's named commands: the one place where a command's name meets what it does. Menus,
// buttons, keys, skin scripts, the command letters, global hotkeys and the desktop's media
// controls all run a window's commands through its table, so a command behaves the same however
// it is asked for (its enabled check included), and adding one touches one table.
//
// Names are compared without regard to case ("PlayClick" = "PLAYCLICK").
//
// Threading: a table belongs to the UI thread of its window.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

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

    // Runs the command. False when the name is unknown or the command is disabled.
    bool run(const QString &name, const QStringList &args = {}) const;
    bool contains(const QString &name) const;
    bool isEnabled(const QString &name) const;
    // Every name (aliases included), as registered.
    QStringList names() const;

private:
    struct Entry {
        QString name;
        Handler run;
        Enabled enabled;
    };
    const Entry *find(const QString &name) const;
    QHash<QString, Entry> m_entries;   // upper-case name → entry
    QHash<QString, QString> m_aliases; // upper-case alias → upper-case target
};

// A window offers its table so that skin scripts (and tests) can ask the window, found by its
// object name, for its commands. table must outlive window.
void offerCommandTable(QObject *window, const CommandTable &table);
// The table a window offers; null when it offers none.
const CommandTable *offeredCommandTable(const QObject *window);

} // namespace orva3
