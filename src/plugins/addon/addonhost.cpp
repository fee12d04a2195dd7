/*
 * Connects add-on plugins to the program. The registry's load and unload callbacks lead to
 * initAddon and removeAddon. initAddon calls the add-on's Init with two C routines: one runs a
 * script, the other reads a component property or hands out an object id. The menu path and
 * caption that Init returns become a QAction once SetMenusReady has run. Every call into an add-on
 * goes through guarded, and objects reach add-ons as ids from a two-way table whose entries die
 * with their objects.
 */
#include "addonhost.h"

#include "base/componentprops.h"
#include "base/logging.h"
#include "orva3/addon_plugin.h"
#include "plugins/pluginfolders.h"
#include "skins/script/componentowner.h"
#include "skins/script/scriptvalues.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

#include <cstring>
#include <exception>

namespace orva3::plugins {

// initAddon memcpys the registry's header into an ORVA3_AddonHeader using the latter's size, so
// equal sizes mean no field is cut off.
static_assert(sizeof(TAddItem::Header) == sizeof(ORVA3_AddonHeader), "the registry keeps the whole header");

namespace {

// Each constructor sets it, and a destructor clears it only while it still points at that host, so
// the last host built wins.
AddonHost *g_host = nullptr; // user-interface thread

bool onUiThread()
{
    // False when there is no application object, so component calls fail and scripts are dropped
    // then.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A call into an add-on: whatever it throws stops here, with the reason in the log.
template <typename Fn> bool guarded(const QString &file, const char *what, Fn &&fn)
{
    // True when fn returned normally; false after logging, so callers treat a throwing add-on like
    // one that refused.
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcPlugins, "add-on %s, %s: %s", qUtf8Printable(file), what, e.what());
    } catch (...) {
        qCWarning(lcPlugins, "add-on %s, %s: an exception of unknown type", qUtf8Printable(file), what);
    }
    return false;
}

QString textFrom(const char *text)
{
    // Null gives an empty string; at most 4096 bytes are read, so text with no terminator within
    // that range ends there.
    return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 4096))) : QString();
}

// The objects handed out: id → object, object → id. Ids count up and are never reused; an entry
// whose object is gone answers nothing.
struct IdTable {
    // Starts at 1 because id 0 stands for no object.
    uint64_t next = 1;
    // A QPointer turns null when its object is destroyed, so a stale id finds nothing.
    QHash<uint64_t, QPointer<QObject>> objects;
    QHash<const QObject *, uint64_t> ids;
};
IdTable &idTable()
{
    static IdTable table; // user-interface thread
    return table;
}

void runAddonScript(const QString &text)
{
    if (g_host)
        g_host->RunScript(text);
}

void hostRunScript(const char *script)
{
    if (!script)
        return;
    const QString text = textFrom(script);
    if (onUiThread()) {
        runAddonScript(text);
        return;
    }
    // From another thread, a copy of the text goes into a queued call on the application's thread.
    // g_host is read again when that call runs, so a host destroyed in between drops the script.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [text] { runAddonScript(text); }, Qt::QueuedConnection);
}

int32_t hostComponent(const char *path, const char *property, int32_t objectFlag, char *value,
                      int32_t valueSize, ORVA3_ObjectId *object)
{
    return AddonComponent(path, property, objectFlag, value, valueSize, object);
}

} // namespace

uint64_t ObjectIds::idFor(QObject *object)
{
    if (!object)
        return 0;
    IdTable &t = idTable();
    const auto known = t.ids.constFind(object);
    // The address may belong to a new object now: only a live entry for this very object counts.
    if (known != t.ids.constEnd() && t.objects.value(*known) == object)
        return *known;
    // Example: the first object asked for gets 1 and the next gets 2. If the first is destroyed
    // and a new object lands at its address, the check above fails and the newcomer gets 3.
    const uint64_t id = t.next++;
    t.objects.insert(id, object);
    t.ids.insert(object, id);
    // The object→id entry is removed only while it still holds this id, so an entry already
    // rewritten for a new object at the same address survives.
    QObject::connect(object, &QObject::destroyed, QCoreApplication::instance(), [id](QObject *gone) {
        IdTable &table = idTable();
        table.objects.remove(id);
        if (table.ids.value(gone) == id)
            table.ids.remove(gone);
    });
    return id;
}

QObject *ObjectIds::object(uint64_t id)
{
    // Id 0 and unknown ids find nothing; a destroyed object's QPointer gives nullptr.
    return id ? idTable().objects.value(id).data() : nullptr;
}

// Answers -1 on the wrong thread, with no path or no component, or with a missing or wrong-typed
// property. Answers 0 when an object id is returned, and otherwise the full UTF-8 length of the
// property text. Example: text "abc" with valueSize 2 copies "a" plus a terminator and still
// answers 3.
int32_t AddonComponent(const char *path, const char *property, int32_t objectFlag, char *value,
                       int32_t valueSize, uint64_t *object)
{
    if (!onUiThread() || !path)
        return -1;
    const QString where = textFrom(path);
    QObject *component = nullptr;
    // "#12" names the object with id 12; "#x" does not parse and fails.
    if (where.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint64_t id = where.mid(1).toULongLong(&ok);
        component = ok ? ObjectIds::object(id) : nullptr;
    } else {
        component = skins::ownership::findComponent(where);
    }
    if (!component)
        return -1;
    const QString name = textFrom(property);
    if (name.isEmpty()) {
        if (object)
            *object = ObjectIds::idFor(component);
        return 0;
    }
    // The property must hold a QObject pointer; the id of its target is returned.
    if (objectFlag) {
        const std::optional<QVariant> held = props::get(component, name);
        if (!held || !(held->metaType().flags() & QMetaType::PointerToQObject))
            return -1;
        QObject *target = held->value<QObject *>();
        if (!target)
            return -1;
        if (object)
            *object = ObjectIds::idFor(target);
        return 0;
    }
    const std::optional<QString> text = skins::script::propertyText(component, name);
    if (!text)
        return -1;
    const QByteArray bytes = text->toUtf8();
    if (value && valueSize > 0) {
        // valueSize - 1 leaves room for the terminator written after it.
        const size_t n = std::min(size_t(bytes.size()), size_t(valueSize) - 1);
        std::memcpy(value, bytes.constData(), n);
        value[n] = 0;
    }
    return int32_t(std::min<qsizetype>(bytes.size(), INT32_MAX));
}

// One loaded add-on's state. item is a QPointer, so an action deleted along with its menu reads as
// null.
struct AddonHost::Addon {
    QString fileName;
    ORVA3_AddonHeader header{};
    QString menuPath;
    QString caption;
    ORVA3_AddonClick click = nullptr;
    bool menuPlaced = false;
    QPointer<QAction> item;
};

AddonHost::AddonHost(PluginRegistries &registries, ScriptRunner runScript, QObject *parent)
    : QObject(parent), m_registries(registries), m_runScript(std::move(runScript))
{
    g_host = this;
    // Hooked before the existing items are walked; initAddon skips any file it already holds.
    m_registries.Addons.onLoaded = [this](const TAddItem &r) { initAddon(r); };
    m_registries.Addons.onUnloaded = [this](const TAddItem &r) { removeAddon(r); };
    for (const TAddItem &r : m_registries.Addons.items())
        initAddon(r);
}

AddonHost::~AddonHost()
{
    // Unhooked first so the registry cannot call into a host that is being destroyed.
    m_registries.Addons.onLoaded = nullptr;
    m_registries.Addons.onUnloaded = nullptr;
    for (Addon *a : std::as_const(m_addons)) {
        delete a->item.data();
        delete a;
    }
    if (g_host == this)
        g_host = nullptr;
}

AddonHost *AddonHost::current()
{
    return g_host;
}

void AddonHost::initAddon(const TAddItem &record)
{
    // File names match without regard to case, and a second load of the same file is ignored.
    const QString key = record.FileName.toUpper();
    if (m_addons.contains(key))
        return;
    auto *addon = new Addon;
    addon->fileName = record.FileName;
    std::memcpy(&addon->header, &record.Header, sizeof addon->header);
    m_addons.insert(key, addon);
    // Without Init the add-on is kept but gets no menu item.
    if (!addon->header.Init)
        return;
    const char *path = nullptr;
    const char *caption = nullptr;
    ORVA3_AddonClick click = nullptr;
    const QString file = record.FileName;
    // When Init throws, the add-on stays registered with no menu item, and any path or caption it
    // wrote is ignored.
    if (!guarded(file, "init",
                 [&] { addon->header.Init(hostRunScript, hostComponent, &path, &caption, &click); }))
        return;
    // The add-on may have been unloaded from inside its own Init (a script); then it is gone.
    if (m_addons.value(key) != addon)
        return;
    addon->menuPath = textFrom(path);
    addon->caption = textFrom(caption);
    addon->click = click;
    if (m_menusReady)
        placeMenu(*addon);
}

void AddonHost::placeMenu(Addon &addon)
{
    if (addon.menuPlaced || addon.menuPath.isEmpty())
        return;
    // Marked before the lookup, so a path that finds no menu or action is not tried again, not
    // even by SetMenusReady.
    addon.menuPlaced = true;
    QObject *found = skins::ownership::findComponent(addon.menuPath);
    QMenu *menu = qobject_cast<QMenu *>(found);
    if (auto *action = qobject_cast<QAction *>(found)) {
        // An item that gets an item under it becomes a submenu.
        menu = action->menu();
        if (!menu) {
            menu = new QMenu(qobject_cast<QWidget *>(action->parent()));
            menu->setTitle(action->text());
            action->setMenu(menu);
        }
    }
    if (!menu)
        return;
    auto *item = new QAction(addon.caption, menu);
    menu->addAction(item);
    const QString file = addon.fileName;
    const ORVA3_AddonClick click = addon.click;
    // The handler captures the file name and click routine by value rather than the Addon, and
    // does nothing when Init gave no routine.
    connect(item, &QAction::triggered, this, [file, click] {
        if (click)
            guarded(file, "click", [&] { click(); });
    });
    addon.item = item;
}

void AddonHost::SetMenusReady()
{
    m_menusReady = true;
    for (const TAddItem &r : m_registries.Addons.items())
        if (Addon *a = m_addons.value(r.FileName.toUpper()))
            placeMenu(*a);
}

void AddonHost::removeAddon(const TAddItem &record)
{
    Addon *addon = m_addons.take(record.FileName.toUpper());
    if (!addon)
        return;
    delete addon->item.data();
    delete addon;
}

bool AddonHost::SendText(const QString &fileName, const QString &text)
{
    // A first word that names no add-on file: the whole text is for whichever add-on takes it.
    const auto toTheChain = [&] {
        return HandleText(text.isEmpty() ? fileName : fileName + QLatin1Char(' ') + text);
    };
    if (!IsPlainPluginName(fileName))
        return toTheChain();
    // A successful Load fires onLoaded, so initAddon has run by the time of the lookup below.
    // Example: SendText("foo.dll", "play"), where foo.dll will not load, sends "foo.dll play" to
    // HandleText.
    if (m_registries.Addons.indexOf(fileName) < 0 && m_registries.Addons.Load(fileName) != kLoadOk)
        return toTheChain();
    Addon *addon = m_addons.value(fileName.toUpper());
    // An add-on without Command refuses, and the chain is not tried.
    if (!addon || !addon->header.Command)
        return false;
    int32_t accepted = 0;
    const QByteArray bytes = text.toUtf8();
    const QString file = addon->fileName;
    const auto command = addon->header.Command;
    // A throwing Command leaves accepted at 0, so the answer is false.
    guarded(file, "command", [&] { accepted = command(bytes.constData()); });
    return accepted != 0;
}

bool AddonHost::HandleText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // A copy: an add-on's call may change the list.
    const std::vector<TAddItem> items = m_registries.Addons.items();
    for (const TAddItem &r : items) {
        const Addon *addon = m_addons.value(r.FileName.toUpper());
        if (!addon || !addon->header.Test || !addon->header.Handle)
            continue;
        // The function pointers are copied, so the calls below never read the Addon again after
        // control passes into the add-on.
        const ORVA3_AddonHeader header = addon->header;
        int32_t wants = 0;
        guarded(r.FileName, "test", [&] { wants = header.Test(bytes.constData()); });
        if (!wants)
            continue;
        int32_t handled = 0;
        guarded(r.FileName, "handle", [&] { handled = header.Handle(bytes.constData()); });
        // The first add-on whose Test accepts ends the walk, whatever its Handle answers.
        return handled != 0;
    }
    return false;
}

void AddonHost::FinalAll()
{
    // A later call does nothing, even after more add-ons have been loaded.
    if (m_finalised)
        return;
    m_finalised = true;
    const std::vector<TAddItem> items = m_registries.Addons.items();
    for (const TAddItem &r : items)
        if (const Addon *addon = m_addons.value(r.FileName.toUpper()); addon && addon->header.Final) {
            const auto final = addon->header.Final;
            guarded(r.FileName, "final", [&] { final(); });
        }
}

QAction *AddonHost::MenuItem(const QString &fileName) const
{
    const Addon *addon = m_addons.value(fileName.toUpper());
    return addon ? addon->item.data() : nullptr;
}

} // namespace orva3::plugins
