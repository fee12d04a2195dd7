#pragma once
// Window commands that skins invoke ("QELMFORM.PLAYCLICK"): each window registers its name and
// its command names with the handlers they run, as if that control had been clicked. A window
// registered with its object leaves the registry when that object is destroyed, so commands of
// a tool window act only while the window exists.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace orva3::skins::script {

class WindowCommandRegistry {
public:
    using Handler = std::function<void()>;

    // Names are compared without regard to case. Registering a name again replaces it.
    void registerWindow(const QString &windowName, QObject *window, const QHash<QString, Handler> &commands);
    void unregisterWindow(const QString &windowName);
    bool hasWindow(const QString &windowName) const;

    // Runs the command; false when the window or the command is unknown (nothing happens).
    bool run(QStringView windowName, QStringView commandName) const;

private:
    struct Entry {
        QPointer<QObject> window;
        bool tiedToWindow = false;
        QHash<QString, Handler> commands; // upper-case names
    };
    const Entry *find(QStringView windowName) const;
    QHash<QString, Entry> m_windows; // upper-case names
};

} // namespace orva3::skins::script
