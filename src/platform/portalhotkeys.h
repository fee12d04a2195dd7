#pragma once
// Hotkeys through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the way Wayland
// desktops let a program have system-wide keys. The desktop decides: a bind may show the user a
// dialog, may change the trigger, or may be refused, and the answer comes later as a Response
// signal; so requests are pending until then and resolved() reports them.
//
// Each key is one portal shortcut named after its hotkey value ("hotkey-49219"), so a key the
// desktop has bound once is granted again at once (a resume, a key moved to another slot)
// without asking anew. Requests made in one turn of the event loop go out as one bind. Desktops
// accept one bind per session, so every bind goes into a fresh session carrying all keys still
// wanted; the session before it stays (and its keys keep working) until the new bind is
// granted, and is closed then. A refused bind changes nothing. A released key stays bound at the
// desktop until the next bind (the portal has no unbind), but its activations are ignored.
//
// Lives on the user-interface thread; the bus's signals arrive in its event loop.

#include "hotkeybackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QVariantMap>

class QDBusMessage;

namespace orva3::platform {

// The shortcut trigger of a hotkey value in the shortcuts specification's syntax ("CTRL+ALT+c",
// "LOGO+F1", "Scroll_Lock"); "" for a value without a key.
QString hotkeyToTrigger(uint32_t value);

class PortalHotkeyBackend : public HotkeyBackend {
    Q_OBJECT
public:
    PortalHotkeyBackend(const QDBusConnection &bus, uint version, QObject *parent = nullptr);
    ~PortalHotkeyBackend() override;

    Kind kind() const override { return Kind::Portal; }
    bool grab(int id, uint32_t value) override;
    void release(int id) override;
    bool deferred() const override { return true; }
    Grant request(int id, uint32_t value, const QString &description) override;
    QString grantedDescription(int id) const override;

    uint version() const { return m_version; }
    static QString shortcutId(uint32_t value);

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    enum class Step { CreateSession, Bind };
    struct Call {
        Step step;
        QString session; // the session a bind goes into
    };
    struct Answer {
        int id;
        uint32_t value;
        bool granted;
    };

    void scheduleFlush();
    void flush();
    void send(const QString &method, const QVariantList &args, const QString &token, const Call &call);
    void finish(const QString &requestPath, uint code, const QVariantMap &results);
    void bind(const QString &session);
    void bindDone(const QString &session, uint code, const QVariantMap &results);
    void closeSession(const QString &session);
    void watch(const QString &requestPath, bool on);
    QString token();
    QString requestPath(const QString &token) const;

    QDBusConnection m_bus;
    uint m_version = 0;
    QString m_session;                  // the session whose bind stands ("" before the first)
    QHash<QString, QString> m_bound;    // shortcut id → trigger description, as m_session has them
    QHash<int, uint32_t> m_ids;         // granted keys: id → value
    QHash<int, QString> m_descriptions; // id → what its key does
    QHash<int, uint32_t> m_queue;       // asked, waiting for the next bind
    QHash<int, uint32_t> m_inFlight;    // asked in the bind under way
    QHash<QString, Call> m_calls;       // request object path → the call it answers
    bool m_busy = false;                // a session or a bind is under way
    bool m_flushQueued = false;
    int m_tokens = 0;
};

} // namespace orva3::platform
