// orva3-tool scan FOLDER: prints the files a folder scan would add to a playlist, in order, with
// the scan settings of the settings file (subfolders, audio and video, ignore lists).
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/options.h"
#include "playlist/folderscan.h"
#include "playlist/wildcard.h"
#include "toolcommand.h"

namespace orva3::tool {
namespace {
// The player's playable patterns (audio with the CD and Windows Media kinds, then video).
const char *const kAudioMasks =
    "*.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;*.cda;*.wma;*.xm;";
const char *const kVideoMasks = "*.wmv;*.avi;*.cmk;*.asf;*.mpeg;*.mpg;*.divx;*.vob;*.m2v;";

int scanCommand(const QStringList &args, ToolIo &io)
{
    QStringList rest = args;
    Options opts;
    NoOptionEffects effects;
    LoadOptions(IniFile(paths::settingsPath()), effects, opts);
    if (rest.removeAll(QStringLiteral("--no-subdirs")) > 0)
        opts.subDir = false;
    if (rest.size() != 1) {
        io.err << "usage: orva3-tool scan FOLDER [--no-subdirs]\n";
        return 2;
    }
    QString masks;
    if (opts.scanAudio)
        masks += QString::fromLatin1(kAudioMasks).toUpper();
    if (opts.scanVideo)
        masks += QString::fromLatin1(kVideoMasks).toUpper();
    FolderScanOptions scan;
    scan.extensions = ExtensionsFromMasks(masks);
    scan.subfolders = opts.subDir;
    scan.ignoreFiles = SplitPatternList(opts.ignoreExts);
    scan.ignoreFolders = SplitPatternList(opts.ignoreNames);
    for (const QString &path : ScanFolder(rest[0], scan))
        io.out << path << '\n';
    return 0;
}

const ToolCommand command("scan", "scan FOLDER [--no-subdirs]", scanCommand);
} // namespace
} // namespace orva3::tool
