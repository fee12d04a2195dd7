// orva3-tool plugins list: the plugin folders and every plugin list of the settings, with the
// file each entry resolves to. orva3-tool plugins classify DIR: the kind of every candidate
// file of a folder, read from its exports (nothing is loaded).
#include "base/settings.h"
#include "plugins/pluginfolders.h"
#include "plugins/pluginkinds.h"
#include "toolcommand.h"

#include <QFileInfo>

namespace orva3::tool {
namespace {
using namespace orva3::plugins;

int listPlugins(ToolIo &io)
{
    for (const QString &folder : PluginFolders())
        io.out << "folder\t" << folder << (QFileInfo(folder).isDir() ? "" : "\t(missing)") << '\n';
    const Settings &settings = Settings::instance();
    for (const PluginKind &kind : pluginKinds()) {
        const QString section = QString::fromLatin1(kind.section);
        const int listed = std::max(0, settings.readInteger(section, QStringLiteral("Count"), 0));
        for (int n = 1; n <= std::min(listed, kMaxRegistryEntries); ++n) {
            const QString name =
                settings.readString(section, QString::fromLatin1(kind.keyPrefix) + QString::number(n));
            const QString path = ResolvePluginFile(name);
            io.out << section << '\t' << name << '\t' << (path.isEmpty() ? QStringLiteral("(missing)") : path)
                   << '\n';
        }
    }
    return 0;
}

int classifyFolder(const QString &folder, ToolIo &io)
{
    if (!QFileInfo(folder).isDir()) {
        io.err << "orva3-tool plugins: no folder " << folder << '\n';
        return 1;
    }
    for (const QString &path : PluginFilesIn(folder)) {
        const int code = Classify(path);
        const PluginKind *kind = pluginKind(code);
        io.out << code << '\t' << (kind ? QString::fromUtf8(kind->kindText) : QStringLiteral("-")) << '\t'
               << QFileInfo(path).fileName() << '\n';
    }
    return 0;
}

int pluginsCommand(const QStringList &args, ToolIo &io)
{
    if (args.size() == 1 && args[0] == QStringLiteral("list"))
        return listPlugins(io);
    if (args.size() == 2 && args[0] == QStringLiteral("classify"))
        return classifyFolder(args[1], io);
    io.err << "usage: orva3-tool plugins list | plugins classify DIR\n";
    return 2;
}

const ToolCommand command("plugins", "plugins list | plugins classify DIR", pluginsCommand);
} // namespace
} // namespace orva3::tool
