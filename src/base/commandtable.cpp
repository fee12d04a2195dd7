/*
 * Keeps a window's commands in a hash keyed by upper-cased name, with a second hash from
 * upper-cased aliases to upper-cased targets. find resolves one alias level and then looks up the
 * entry, and run, contains and isEnabled all go through it. Adding a command drops any alias of
 * that name, and making an alias drops any command of that name, so a name is never both. A window
 * can publish its table as a raw address in a Qt property for later lookup.
 */
#include "base/commandtable.h"

#include <QObject>
#include <QVariant>

namespace orva3 {

void CommandTable::add(const QString &name, Handler run, Enabled enabled)
{
    m_aliases.remove(name.toUpper());
    m_entries.insert(name.toUpper(), Entry{name, std::move(run), std::move(enabled)});
}

void CommandTable::add(const QString &name, const std::function<void()> &run, Enabled enabled)
{
    // Wraps the argument-less handler so that it ignores the arguments.
    add(name, Handler([run](const QStringList &) { run(); }), std::move(enabled));
}

void CommandTable::alias(const QString &name, const QString &target)
{
    m_entries.remove(name.toUpper());
    m_aliases.insert(name.toUpper(), target.toUpper());
}

const CommandTable::Entry *CommandTable::find(const QString &name) const
{
    const QString key = name.toUpper();
    const auto alias = m_aliases.constFind(key);
    // Only one level is followed: an alias whose target is itself an alias finds nothing.
    const auto it = m_entries.constFind(alias == m_aliases.constEnd() ? key : *alias);
    return it == m_entries.constEnd() ? nullptr : &*it;
}

bool CommandTable::run(const QString &name, const QStringList &args) const
{
    const Entry *e = find(name);
    if (!e)
        return false;
    if (e->enabled && !e->enabled())
        return false;
    // A copy: the handler may replace commands of this table while it runs.
    const Handler handler = e->run;
    handler(args);
    return true;
}

bool CommandTable::contains(const QString &name) const
{
    return find(name) != nullptr;
}

bool CommandTable::isEnabled(const QString &name) const
{
    const Entry *e = find(name);
    return e && (!e->enabled || e->enabled());
}

QStringList CommandTable::names() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.name;
    out += m_aliases.keys();
    return out;
}

namespace {
constexpr const char *kTableProperty = "orva3CommandTable";
} // namespace

void offerCommandTable(QObject *window, const CommandTable &table)
{
    // Only the address is stored, as a quintptr; offering again replaces the earlier table.
    window->setProperty(kTableProperty, QVariant::fromValue(quintptr(&table)));
}

const CommandTable *offeredCommandTable(const QObject *window)
{
    const QVariant v = window ? window->property(kTableProperty) : QVariant();
    return v.isValid() ? reinterpret_cast<const CommandTable *>(v.value<quintptr>()) : nullptr;
}

} // namespace orva3
