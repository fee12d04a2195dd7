// bench_tag_rename template DIR : the tag editor's template 1 ("Artist - Title") over every
//                                 .mp3 of DIR, through the plugin list as the window runs it.
// bench_tag_rename floor DIR    : the floor: read the ID3v2 tag, build the name, rename().
#include "player/tags/id3v2.h"
#include "playlist/tageditor/infoplugins.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

using namespace orva3;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "template") != 0 && std::strcmp(argv[1], "floor") != 0)) {
        std::fprintf(stderr, "usage: %s template|floor DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    QStringList files;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
        files << dir + QLatin1Char('/') + name;
    if (std::strcmp(argv[1], "template") == 0) {
        const tageditor::InfoPluginList plugins = tageditor::InfoPluginList::builtinOnly();
        plugins.runTemplate(0, 1, files, {});
        return 0;
    }
    for (const QString &file : files) {
        const std::string path = file.toStdString();
        tags::TID3v2 tag;
        if (!tag.ReadFromFile(path) || !tag.Exists)
            continue;
        const std::string target = dir.toStdString() + "/" + tag.Artist + " - " + tag.Title + ".mp3";
        std::rename(path.c_str(), target.c_str());
    }
    return 0;
}
