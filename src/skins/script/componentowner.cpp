#include "skins/script/componentowner.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace orva3::skins::ownership {
namespace {

struct Tables {
    QList<QPointer<QObject>> forms;
    QSet<const QObject *> formSet;
    QSet<const QObject *> composites;
    QHash<const QObject *, QPointer<QObject>> explicitOwner;
    QHash<const QObject *, QList<QPointer<QObject>>> explicitlyOwned; // in order given
    QSet<const QObject *> watched; // objects whose destroyed() cleans these tables
};

Tables &tables()
{
    // Never destroyed: objects that outlive main() may still report their destruction here.
    static Tables *t = new Tables;
    return *t;
}

void forget(const QObject *object)
{
    Tables &t = tables();
    t.formSet.remove(object);
    t.composites.remove(object);
    t.explicitOwner.remove(object);
    t.explicitlyOwned.remove(object);
    t.watched.remove(object);
}

void watch(QObject *object)
{
    Tables &t = tables();
    if (t.watched.contains(object))
        return;
    t.watched.insert(object);
    QObject::connect(object, &QObject::destroyed, [object] { forget(object); });
}

QObject *implicitOwner(const QObject *object)
{
    const Tables &t = tables();
    for (QObject *p = object->parent(); p; p = p->parent())
        if (t.formSet.contains(p) || t.composites.contains(p))
            return p;
    return nullptr;
}

// Named objects under node whose implicit owner is wanted. Descent stops at forms and at
// composites, whose subtrees belong to them.
void collectImplicit(const QObject *node, const QObject *wanted, QList<QObject *> &out)
{
    const Tables &t = tables();
    for (QObject *child : node->children()) {
        if (t.formSet.contains(child))
            continue;
        if (!t.explicitOwner.contains(child) && !child->objectName().isEmpty())
            out.append(child);
        if (!t.composites.contains(child))
            collectImplicit(child, wanted, out);
    }
}

// True when path continues at `at` with name, followed by its end or a ".".
bool nameAt(QStringView path, qsizetype at, QStringView name, bool *ends)
{
    if (name.isEmpty() || path.size() - at < name.size())
        return false;
    if (path.mid(at, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + name.size();
    *ends = after == path.size();
    return *ends || path[after] == u'.';
}

// Searches the components owned by owner, whose own path is the first ownerLength characters
// of path. Only a component whose name continues the path can contain the match, so the
// search goes down one branch per name and builds no strings.
QObject *findBelow(const QObject *owner, QStringView path, qsizetype ownerLength, int depth)
{
    if (depth > 256)
        return nullptr; // an ownership cycle made by hand; paths are never that deep
    const qsizetype at = ownerLength + 1;
    for (QObject *c : ownedComponents(owner)) {
        const QString name = c->objectName();
        bool ends = false;
        if (!nameAt(path, at, name, &ends))
            continue;
        if (ends)
            return c;
        if (QObject *found = findBelow(c, path, at + name.size(), depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

void addApplicationComponent(QObject *form)
{
    Tables &t = tables();
    if (!form || t.formSet.contains(form))
        return;
    t.forms.removeAll(nullptr); // forms destroyed since
    t.forms.append(form);
    t.formSet.insert(form);
    watch(form);
}

bool isApplicationComponent(const QObject *object)
{
    return object && tables().formSet.contains(object);
}

QList<QObject *> applicationComponents()
{
    Tables &t = tables();
    t.forms.removeAll(nullptr);
    QList<QObject *> out;
    out.reserve(t.forms.size());
    for (const QPointer<QObject> &f : t.forms)
        out.append(f.data());
    return out;
}

void setOwner(QObject *component, QObject *owner)
{
    if (!component)
        return;
    Tables &t = tables();
    if (QObject *old = t.explicitOwner.value(component)) {
        t.explicitlyOwned[old].removeAll(component);
    }
    t.explicitOwner.remove(component);
    if (!owner || owner == component)
        return;
    watch(component);
    watch(owner);
    t.explicitOwner.insert(component, owner);
    t.explicitlyOwned[owner].append(component);
}

bool hasExplicitOwner(const QObject *component)
{
    return component && tables().explicitOwner.contains(component);
}

QObject *owner(const QObject *component)
{
    if (!component)
        return nullptr;
    const Tables &t = tables();
    auto it = t.explicitOwner.constFind(component);
    if (it != t.explicitOwner.constEnd())
        return it->data();
    if (t.formSet.contains(component))
        return nullptr;
    return implicitOwner(component);
}

void markComposite(QObject *control)
{
    if (!control)
        return;
    tables().composites.insert(control);
    watch(control);
}

bool isComposite(const QObject *object)
{
    return object && tables().composites.contains(object);
}

QList<QObject *> ownedComponents(const QObject *owner)
{
    QList<QObject *> out;
    if (!owner)
        return out;
    const Tables &t = tables();
    // Implicit ownership only reaches below forms and composites.
    if (t.formSet.contains(owner) || t.composites.contains(owner))
        collectImplicit(owner, owner, out);
    auto it = t.explicitlyOwned.constFind(owner);
    if (it != t.explicitlyOwned.constEnd())
        for (const QPointer<QObject> &c : *it)
            if (c && !c->objectName().isEmpty())
                out.append(c.data());
    return out;
}

namespace {
std::function<QObject *(QStringView)> &formMaker()
{
    static auto *maker = new std::function<QObject *(QStringView)>; // outlives the windows
    return *maker;
}

QObject *findInForms(QStringView path)
{
    for (QObject *form : applicationComponents()) {
        const QString name = form->objectName();
        // A form is searched only when the path holds its name; every path below it starts with it.
        if (name.isEmpty() || !path.contains(name, Qt::CaseInsensitive))
            continue;
        bool ends = false;
        if (!nameAt(path, 0, name, &ends))
            continue;
        if (ends)
            return form;
        if (QObject *found = findBelow(form, path, name.size(), 0))
            return found;
    }
    return nullptr;
}
} // namespace

void setFormMaker(std::function<QObject *(QStringView name)> maker)
{
    formMaker() = std::move(maker);
}

QObject *findComponent(QStringView path)
{
    if (path.isEmpty())
        return nullptr;
    if (QObject *found = findInForms(path))
        return found;
    const std::function<QObject *(QStringView)> maker = formMaker(); // it may be set again meanwhile
    if (!maker)
        return nullptr;
    const qsizetype dot = path.indexOf(u'.');
    return maker(dot < 0 ? path : path.first(dot)) ? findInForms(path) : nullptr;
}

QString componentPath(const QObject *component)
{
    QStringList parts;
    const QObject *c = component;
    for (int guard = 0; c && guard < 256; ++guard) {
        if (c->objectName().isEmpty())
            return {};
        parts.prepend(c->objectName());
        if (isApplicationComponent(c))
            return parts.join(u'.');
        c = owner(c);
    }
    return {};
}

} // namespace orva3::skins::ownership
