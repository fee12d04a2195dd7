// orva3-tool scan FOLDER: prints the files a folder scan would add to a playlist, in order, with
// the scan settings of the settings file (subfolders, audio and video, ignore lists).
#include "base/options.h"
#include "base/settings.h"
#include "formats/mediakinds.h"
#include "playlist/folderscan.h"
#include "playlist/wildcard.h"
#include "toolcommand.h"

namespace orva3::tool {
namespace {
int scanCommand(const QStringList &args, ToolIo &io)
{
    QStringList rest = args;
    Options opts;
    NoOptionEffects effects;
    LoadOptions(Settings::instance(), effects, opts);
    if (rest.removeAll(QStringLiteral("--no-subdirs")) > 0)
        opts.subDir = false;
    if (rest.size() != 1) {
        io.err << "usage: orva3-tool scan FOLDER [--no-subdirs]\n";
        return 2;
    }
    QString masks;
    if (opts.scanAudio)
        masks += AudioPatterns(MediaReady(), QString()).toUpper(); // CD and Windows Media, no plugins
    if (opts.scanVideo)
        masks += VideoPatterns().toUpper();
    for (const QString &path : ScanFolder(rest[0], PlaylistFolderScanOptions(masks, opts)))
        io.out << path << '\n';
    return 0;
}

const ToolCommand command("scan", "scan FOLDER [--no-subdirs]", scanCommand);
} // namespace
} // namespace orva3::tool
