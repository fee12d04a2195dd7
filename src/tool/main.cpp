// orva3-tool: looks at and changes what the player sees, from the command line.
#include "toolcommand.h"

#include <QCoreApplication>

#include <cstdio>

using namespace orva3::tool;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ToolIo io{out, err};

    QStringList args = app.arguments().mid(1);
    const ToolCommand *command = args.isEmpty() ? nullptr : ToolCommand::find(args.first());
    if (!command) {
        if (!args.isEmpty() && args.first() != QStringLiteral("--help"))
            err << "orva3-tool: unknown command '" << args.first() << "'\n";
        err << "usage:\n";
        for (const ToolCommand *c : ToolCommand::all())
            err << "  orva3-tool " << c->usage << '\n';
        return args.isEmpty() || args.first() != QStringLiteral("--help") ? 2 : 0;
    }
    args.removeFirst();
    // "orva3-tool COMMAND --help" answers the same way for every command.
    if (args == QStringList{QStringLiteral("--help")} || args == QStringList{QStringLiteral("-h")}) {
        out << "usage: orva3-tool " << command->usage << '\n';
        return 0;
    }
    const int code = command->handler(args, io);
    out.flush();
    err.flush();
    return code;
}
