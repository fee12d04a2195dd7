/*
 * Keeps every constructed ToolCommand in a function-local static list that is built on first use,
 * so static command objects in other files can register in any initialization order. all returns a
 * copy sorted by name.
 */
#include "toolcommand.h"

#include <algorithm>

namespace orva3::tool {
namespace {
QList<const ToolCommand *> &registry()
{
    static QList<const ToolCommand *> commands;
    return commands;
}
} // namespace

ToolCommand::ToolCommand(const char *name_, const char *usage_, ToolHandler handler_)
    : name(QString::fromUtf8(name_)), usage(QString::fromUtf8(usage_)), handler(std::move(handler_))
{
    registry().append(this);
}

const ToolCommand *ToolCommand::find(const QString &name)
{
    // The name comparison is case-sensitive, and the first registered match wins.
    for (const ToolCommand *c : registry())
        if (c->name == name)
            return c;
    return nullptr;
}

QList<const ToolCommand *> ToolCommand::all()
{
    QList<const ToolCommand *> list = registry();
    std::sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->name < b->name; });
    return list;
}

} // namespace orva3::tool
