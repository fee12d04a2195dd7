/*
 * Binds system-wide hotkeys through the desktop's GlobalShortcuts portal over the session bus. A
 * request that the standing session does not already cover goes into m_queue, and a zero-delay
 * timer then calls flush. flush moves the queue into m_inFlight and creates a session. The
 * session's Response leads, through finish, to bind, which sends every granted and in-flight key.
 * The bind's Response reaches bindDone, which settles m_ids, m_bound and m_session before it emits
 * resolved. m_busy keeps only one such chain running at a time, and m_calls maps each request path
 * to the step that its Response completes.
 */
#include "portalhotkeys.h"

#include "hotkeykeys.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSet>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

namespace orva3::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The desktop may wait for the user; a call itself (not its Response) answers quickly.
constexpr int kProbeTimeoutMs = 2000;

// One entry of a(sa{sv}): a shortcut id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// Writes one shortcut as the D-Bus structure (sa{sv}); this operator and the one below are what
// qDBusRegisterMetaType needs for the type.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace
} // namespace orva3::platform

// These declarations sit at global scope, where the macro must be used, so that
// QVariant::fromValue and the bus marshalling can carry both types.
Q_DECLARE_METATYPE(orva3::platform::PortalShortcut)
Q_DECLARE_METATYPE(orva3::platform::PortalShortcuts)

namespace orva3::platform {
namespace {

// The shortcuts a Response or a signal carries: id → trigger description. Anything of another
// shape counts as none.
QHash<QString, QString> readShortcuts(const QVariant &value)
{
    QHash<QString, QString> out;
    if (!value.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType || arg.currentSignature() != QLatin1String("a(sa{sv})"))
        return out;
    PortalShortcuts list;
    arg >> list;
    for (const PortalShortcut &s : std::as_const(list))
        out.insert(s.id, s.properties.value(QStringLiteral("trigger_description")).toString());
    return out;
}

// Accepts a session handle sent either as an object path or as a plain string; any other variant
// falls back to its string conversion.
QString pathOf(const QVariant &v)
{
    if (v.canConvert<QDBusObjectPath>() && v.userType() == qMetaTypeId<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

// The function-local static is initialised once, so the metatypes are registered a single time
// however many backends are built.
void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

// For example, Ctrl and Shift with a key whose keysym is named F1 give "CTRL+SHIFT+F1". A key with
// no keysym, or a keysym with no name, gives "".
QString hotkeyToTrigger(uint32_t value)
{
    const uint32_t keysym = virtualKeyToKeysym(hotkeyKey(value));
    if (!keysym)
        return {};
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    QString trigger;
    // The order the shortcuts specification writes them in.
    if (value & kHotkeyCtrl)
        trigger += QLatin1String("CTRL+");
    if (value & kHotkeyAlt)
        trigger += QLatin1String("ALT+");
    if (value & kHotkeyShift)
        trigger += QLatin1String("SHIFT+");
    if (value & kHotkeyWin)
        trigger += QLatin1String("LOGO+");
    return trigger + QString::fromLatin1(name);
}

// Listens to the portal's Activated and ShortcutsChanged signals for every session; the slots
// discard any that do not come from m_session.
PortalHotkeyBackend::PortalHotkeyBackend(const QDBusConnection &bus, uint version, QObject *parent)
    : m_bus(bus), m_version(version)
{
    setParent(parent);
    registerTypes();
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

// Closes the sessions of binds still awaiting a Response, except the standing one, and then closes
// the standing session itself.
PortalHotkeyBackend::~PortalHotkeyBackend()
{
    for (auto it = m_calls.cbegin(); it != m_calls.cend(); ++it)
        if (it->step == Step::Bind && it->session != m_session)
            closeSession(it->session);
    if (!m_session.isEmpty())
        closeSession(m_session);
}

QString PortalHotkeyBackend::shortcutId(uint32_t value)
{
    return QStringLiteral("hotkey-%1").arg(value);
}

// Succeeds only when the standing session already has this value's shortcut id. Any pending
// question for the id is then dropped, because it is answered already.
bool PortalHotkeyBackend::grab(int id, uint32_t value)
{
    if (!m_bound.contains(shortcutId(value)))
        return false;
    m_ids.insert(id, value);
    m_queue.remove(id);
    m_inFlight.remove(id);
    return true;
}

// The desktop keeps the shortcut bound, but onActivated no longer finds the id in m_ids, so its
// presses emit nothing.
void PortalHotkeyBackend::release(int id)
{
    m_ids.remove(id);
    m_queue.remove(id);
    m_inFlight.remove(id);
    m_descriptions.remove(id);
}

// Refuses values that have no portal trigger. An empty description does not overwrite an earlier
// one for the same id. A key the standing session already covers is granted at once; otherwise it
// waits in m_queue for the next flush.
HotkeyBackend::Grant PortalHotkeyBackend::request(int id, uint32_t value, const QString &description)
{
    if (hotkeyToTrigger(value).isEmpty())
        return Grant::Refused;
    if (!description.isEmpty() || !m_descriptions.contains(id))
        m_descriptions.insert(id, description);
    if (grab(id, value))
        return Grant::Granted;
    m_inFlight.remove(id); // an earlier question for id is answered for nothing now
    m_queue.insert(id, value);
    scheduleFlush();
    return Grant::Pending;
}

// Gives the trigger description the desktop reported for the id's key, or "" when the id holds no
// granted key.
QString PortalHotkeyBackend::grantedDescription(int id) const
{
    const auto it = m_ids.find(id);
    return it == m_ids.end() ? QString() : m_bound.value(shortcutId(*it));
}

// A flag lets only one timer be queued at a time, however many requests arrive before the event
// loop runs.
void PortalHotkeyBackend::scheduleFlush()
{
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Requests of this turn (a whole settings section at load) go out as one bind.
    QTimer::singleShot(0, this, [this] {
        m_flushQueued = false;
        flush();
    });
}

// A per-object counter makes every handle token unique, giving "orva3_1", then "orva3_2", and so
// on.
QString PortalHotkeyBackend::token()
{
    return QStringLiteral("orva3_%1").arg(++m_tokens);
}

// With unique name ":1.42" and token "orva3_3", this gives
// "/org/freedesktop/portal/desktop/request/1_42/orva3_3".
QString PortalHotkeyBackend::requestPath(const QString &token) const
{
    // The portal names a request after the caller's unique name (":1.42" → "1_42").
    QString sender = m_bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalHotkeyBackend::watch(const QString &path, bool on)
{
    if (on)
        m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    else
        m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
}

// While a session or bind is under way, new requests stay in m_queue; bindDone schedules another
// flush for them. The same token names both the request and the session.
void PortalHotkeyBackend::flush()
{
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    m_inFlight = m_queue;
    m_queue.clear();
    // A fresh session for every bind: desktops take one bind per session.
    const QString t = token();
    QVariantMap options{{QStringLiteral("handle_token"), t}, {QStringLiteral("session_handle_token"), t}};
    send(QStringLiteral("CreateSession"), {options}, t, {Step::CreateSession, {}});
}

// The Call is recorded under the expected request path, so a Response on that path finds what to
// do next.
void PortalHotkeyBackend::send(const QString &method, const QVariantList &args, const QString &token,
                               const Call &call)
{
    // Watch the request before asking, so that a quick Response is not missed.
    const QString expected = requestPath(token);
    m_calls.insert(expected, call);
    watch(expected, true);
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    msg.setArguments(args);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // An error reply counts as a refusal (code 2), unless a Response has already finished the
        // call.
        if (reply.isError()) {
            if (m_calls.contains(expected))
                finish(expected, 2, {});
            return;
        }
        // Older portals name the request otherwise: follow the name they give.
        const QString actual = reply.value().path();
        // The call is moved to the path the portal returned, and the Response watch moves with it.
        if (actual != expected && m_calls.contains(expected)) {
            m_calls.insert(actual, m_calls.take(expected));
            watch(expected, false);
            watch(actual, true);
        }
    });
}

// Responses on paths this object does not track are ignored. A Response with too few arguments, or
// with a code that is not a number, is treated as code 2.
void PortalHotkeyBackend::onResponse(const QDBusMessage &message)
{
    const QString path = message.path();
    if (!m_calls.contains(path))
        return;
    const QList<QVariant> args = message.arguments();
    uint code = 2;
    QVariantMap results;
    if (args.size() >= 2) {
        bool ok = false;
        code = args[0].toUInt(&ok);
        if (!ok)
            code = 2;
        results = qdbus_cast<QVariantMap>(args[1]);
    }
    finish(path, code, results);
}

// The call is removed and its watch dropped before anything else, so a later signal on the same
// path is ignored.
void PortalHotkeyBackend::finish(const QString &requestPath, uint code, const QVariantMap &results)
{
    const Call call = m_calls.take(requestPath);
    watch(requestPath, false);
    if (call.step == Step::CreateSession) {
        const QString session = pathOf(results.value(QStringLiteral("session_handle")));
        if (code == 0 && !session.isEmpty()) {
            bind(session);
            return;
        }
        // No session exists to close here, so bindDone gets an empty session and answers every
        // in-flight key as refused.
        bindDone(QString(), 2, {});
        return;
    }
    bindDone(call.session, code, results);
}

// Shortcut ids are deduplicated, so two ids with the same value send one shortcut, carrying the
// first one's description. The arguments are the session path, the shortcut list, an empty
// parent-window string and the options.
void PortalHotkeyBackend::bind(const QString &session)
{
    // Every key still wanted goes into the new session, the granted ones first.
    PortalShortcuts list;
    QSet<QString> seen;
    const auto add = [&](int id, uint32_t value) {
        const QString sid = shortcutId(value);
        if (seen.contains(sid))
            return;
        seen.insert(sid);
        QString description = m_descriptions.value(id);
        if (description.isEmpty())
            description = QStringLiteral("O.R.V.A. 3: ") + hotkeyToText(value);
        list << PortalShortcut{sid,
                               {{QStringLiteral("description"), description},
                                {QStringLiteral("preferred_trigger"), hotkeyToTrigger(value)}}};
    };
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        add(it.key(), *it);
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it)
        add(it.key(), *it);
    const QString t = token();
    send(QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString(),
          QVariantMap{{QStringLiteral("handle_token"), t}}},
         t, {Step::Bind, session});
}

// On success, each in-flight key is granted exactly when the reply lists its shortcut id.
void PortalHotkeyBackend::bindDone(const QString &session, uint code, const QVariantMap &results)
{
    // State first, signals last: a receiver may ask again from its slot.
    QList<Answer> answers;
    if (code == 0) {
        const QHash<QString, QString> bound = readShortcuts(results.value(QStringLiteral("shortcuts")));
        for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
            const bool granted = bound.contains(shortcutId(*it));
            if (granted)
                m_ids.insert(it.key(), *it);
            answers << Answer{it.key(), *it, granted};
        }
        // A key granted before that the desktop left out of the new session is gone.
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (!bound.contains(shortcutId(*it))) {
                answers << Answer{it.key(), *it, false};
                it = m_ids.erase(it);
            } else {
                ++it;
            }
        }
        // The previous session is closed only now, once the new bind has been granted.
        if (!m_session.isEmpty())
            closeSession(m_session);
        m_session = session;
        m_bound = bound;
    } else {
        // Cancelled by the user (1) or refused (2): the keys bound before stay.
        if (!session.isEmpty())
            closeSession(session);
        for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it)
            answers << Answer{it.key(), *it, false};
    }
    // m_busy is cleared before anything is emitted, so a request made from a resolved slot can
    // start the next flush.
    m_inFlight.clear();
    m_busy = false;
    if (!m_queue.isEmpty())
        scheduleFlush();
    for (const Answer &a : std::as_const(answers))
        Q_EMIT resolved(a.id, a.value, a.granted);
}

// The call is sent without waiting for any reply.
void PortalHotkeyBackend::closeSession(const QString &session)
{
    m_bus.call(QDBusMessage::createMethodCall(kService, session, kSessionInterface, QStringLiteral("Close")),
               QDBus::NoBlock);
}

// The first granted id whose value matches the activated shortcut id emits pressed, and the search
// stops there.
void PortalHotkeyBackend::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty() || pathOf(args[0]) != m_session)
        return;
    const QString sid = args[1].toString();
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (shortcutId(*it) == sid) {
            Q_EMIT pressed(it.key());
            return;
        }
}

// Ids that m_bound does not already hold are skipped. triggersChanged is emitted for every signal
// from m_session, even when nothing changed.
void PortalHotkeyBackend::onShortcutsChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty() || pathOf(args[0]) != m_session)
        return;
    // Only how the desktop describes the keys changes here; what is bound stays.
    const QHash<QString, QString> changed = readShortcuts(args[1]);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        if (m_bound.contains(it.key()))
            m_bound.insert(it.key(), *it);
    Q_EMIT triggersChanged();
}

// Returns null when there is no session bus, when the version Get fails or times out after
// kProbeTimeoutMs, or when the version is not a positive number.
std::unique_ptr<HotkeyBackend> createPortalHotkeyBackend()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    // The portal answers with its interface's version; an older one without global shortcuts
    // (or none at all) answers with an error.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kInterface, QStringLiteral("version")});
    // This blocks the calling thread until the reply arrives or the timeout passes.
    const QDBusMessage reply = bus.call(get, QDBus::Block, kProbeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    bool ok = false;
    const uint version = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
    if (!ok || version < 1)
        return nullptr;
    return std::make_unique<PortalHotkeyBackend>(bus, version);
}

} // namespace orva3::platform
