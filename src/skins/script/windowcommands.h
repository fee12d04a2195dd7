#pragma once
// Window commands that skins invoke ("QELMFORM.PLAYCLICK"), run by the windows' command tables
// as if that control had been clicked. A window is found by its object name among the top-level
// windows when it offers its table (offerCommandTable), else among the application's forms,
// where a companion window not made yet is made (as for a script path); a tool window's
// commands act only while the window exists. A name may also be registered with a table (tests,
// a window whose script name differs from its object name).

#include "base/commandtable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orva3::skins::script {

class WindowCommandRegistry {
public:
    // Names are compared without regard to case. Registering a name again replaces it. A window
    // given here takes the entry with it when destroyed. table must outlive the entry.
    void registerWindow(const QString &windowName, QObject *window, const CommandTable &table);
    // The table a script's window name reaches now; null when none.
    const CommandTable *tableOf(QStringView windowName) const { return find(windowName); }

    // Runs the command; false when the window or the command is unknown or the command is
    // disabled (nothing happens).
    bool run(QStringView windowName, QStringView commandName) const;

private:
    struct Entry {
        QPointer<QObject> window;
        bool tiedToWindow = false;
        const CommandTable *table = nullptr;
    };
    const CommandTable *find(QStringView windowName) const;
    QHash<QString, Entry> m_windows; // upper-case names
};

} // namespace orva3::skins::script
