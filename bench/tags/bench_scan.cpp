// A folder of 10,000 FLAC files and one of 10,000 MP3 files, each file's information read the
// way the playlist's scan settles a title (GetFileInfo: facts and tags), in the same run: the
// cost of a FLAC library beside an MP3 one. The first FLAC read loads the TagLib module.
//
//   bench_scan [--files N] [--cache DIR]
#include "player/fileinfo.h"
#include "player/tags/id3v2.h"
#include "player/tags/richtags.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace orva3;

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// N tagged copies of one short file of the extension, each with its own title.
bool makeFolder(const fs::path &dir, const char *ext, int count)
{
    if (fs::exists(dir / "complete"))
        return true;
    std::fprintf(stderr, "generating %d .%s files in %s ...\n", count, ext, dir.c_str());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path base = dir / (std::string("base.") + ext);
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("sine=duration=2:sample_rate=44100"), QStringLiteral("-ac"), QStringLiteral("2"),
              QStringLiteral("-map_metadata"), QStringLiteral("-1"), QString::fromStdString(base.string())}))
        return false;
    for (int i = 0; i < count; ++i) {
        const fs::path file = dir / ("f" + std::to_string(i) + "." + ext);
        fs::copy_file(base, file);
        const std::string title = "Заголовок " + std::to_string(i);
        std::string error;
        if (std::strcmp(ext, "mp3") == 0) {
            tags::TID3v2 v2;
            v2.SetTitle(title);
            v2.SetArtist("Artist " + std::to_string(i % 50));
            if (!v2.SaveToFile(file.string()))
                return false;
        } else if (!tags::writeRichTags(file.string(), {{"TITLE", title}, {"ARTIST", "Artist"}}, error)) {
            return false;
        }
    }
    fs::remove(base);
    std::fclose(std::fopen((dir / "complete").c_str(), "w"));
    return true;
}

// Walks the folder and reads every file's information; the milliseconds it took.
double scan(const fs::path &dir, const char *ext, size_t &titled)
{
    QElapsedTimer timer;
    timer.start();
    titled = 0;
    const FileInfoContext ctx{false, true, true, nullptr};
    QDirIterator it(QString::fromStdString(dir.string()), {QStringLiteral("*.") + QLatin1String(ext)},
                    QDir::Files);
    while (it.hasNext()) {
        TStreamInfo info;
        if (GetFileInfo(it.next(), info, false, ctx) && !info.Title.isEmpty() && info.Duration > 0)
            ++titled;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    int count = 10000;
    fs::path cache = ORVA3_BENCH_CACHE;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files"))
            count = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--cache"))
            cache = argv[i + 1];
    }
    std::printf("%-5s %8s %10s %10s\n", "kind", "files", "ms", "files/s");
    for (const char *ext : {"mp3", "flac"}) {
        const fs::path dir = cache / ("scan-" + std::string(ext) + "-" + std::to_string(count));
        if (!makeFolder(dir, ext, count)) {
            std::fprintf(stderr, "could not make the .%s folder (ffmpeg)\n", ext);
            return 1;
        }
        size_t titled = 0;
        scan(dir, ext, titled); // warm the page cache (and load the module)
        const double ms = scan(dir, ext, titled);
        std::printf("%-5s %8zu %10.0f %10.0f\n", ext, titled, ms, titled / (ms / 1000.0));
    }
    return 0;
}
