#pragma once
// Subcommands of orva3-tool. Each cmd_*.cpp file defines one top-level subcommand with a
// static ToolCommand object; main() looks the first argument up among them.

#include <QStringList>
#include <QTextStream>

#include <functional>

namespace orva3::tool {

struct ToolIo {
    QTextStream &out;
    QTextStream &err;
};

// A subcommand gets the arguments after its own name and returns the process exit code.
using ToolHandler = std::function<int(const QStringList &args, ToolIo &io)>;

class ToolCommand {
public:
    ToolCommand(const char *name, const char *usage, ToolHandler handler);

    static const ToolCommand *find(const QString &name);
    static QList<const ToolCommand *> all();

    QString name;
    QString usage;
    ToolHandler handler;
};

} // namespace orva3::tool
