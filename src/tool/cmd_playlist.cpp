// orva3-tool playlist convert IN OUT [--relative]: reads a playlist in any supported format and
// writes it in the format of OUT's extension.
#include "playlist/playlistio.h"
#include "toolcommand.h"

namespace orva3::tool {
namespace {
int playlistCommand(const QStringList &args, ToolIo &io)
{
    QStringList rest = args;
    const bool relative = rest.removeAll(QStringLiteral("--relative")) > 0;
    if (rest.size() != 3 || rest[0] != QLatin1String("convert")) {
        io.err << "usage: orva3-tool playlist convert IN OUT [--relative]\n";
        return 2;
    }
    const PlaylistRegistry &registry = playlistRegistry();
    if (!registry.canRead(rest[1])) {
        io.err << "orva3-tool: no reader for " << rest[1] << '\n';
        return 1;
    }
    // Entries whose files do not exist are dropped while reading; addresses are kept.
    const TPlaylistRows rows = registry.ReadPlaylistFile(rest[1]);
    if (!registry.WritePlaylistFile(rest[2], rows, !relative)) {
        io.err << "orva3-tool: cannot write " << rest[2] << '\n';
        return 1;
    }
    io.out << rows.size() << " entries\n";
    return 0;
}

const ToolCommand command("playlist", "playlist convert IN OUT [--relative]", playlistCommand);
} // namespace
} // namespace orva3::tool
