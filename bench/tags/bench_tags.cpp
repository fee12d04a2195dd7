// Reads the tags and audio properties of a corpus of 2,000 files (MP3 with ID3v1 and ID3v2,
// Ogg Vorbis, WMA, WAV) through the code path of `orva3-tool tags` and through TagLib, in
// alternating rounds, and reports files per second and the ratio. A second corpus of FLAC, Opus
// and M4A files goes through our TagLib layer (richtags.h, the module loaded on first use) and
// through a bare TagLib loop that reads the same: the layer's cost over TagLib itself.
//
//   bench_tags [--files N] [--rounds R] [--cache DIR]
//
// The corpus is generated once (ffmpeg, lame) into the cache folder and retagged with our
// writers so every file carries different texts.
#include "player/tags/filetags.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/richtags.h"
#include "player/tags/wmafile.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orva3::tags;

namespace {

// Forks and has the child execvp the program named by args[0], searched on PATH, with args as its
// argv. The call returns true only when that child exits normally with status 0. A failed fork
// gives false, and so does a child killed by a signal.
bool run(std::vector<std::string> args)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The pointers come from args' own buffers. args is this function's by-value copy, so the
        // pointers stay valid until execvp replaces the child.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        // execvp needs the argv array to end with a null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // execvp returns only when it fails. _exit ends the child without running the parent's
        // atexit handlers or flushing stdio buffers it inherited, and 127 then shows up in the
        // parent as a failed run.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeBaseFiles(const fs::path &dir)
{
    const std::string sine = (dir / "sine.wav").string();
    const std::string q = "-v", e = "error";
    return run({"ffmpeg", q, e, "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac", "2",
                "-fflags", "+bitexact", "-map_metadata", "-1", sine}) &&
           run({"lame", "--silent", "-V", "5", sine, (dir / "base.mp3").string()}) &&
           run({"oggenc", "-Q", "-q", "2", sine, "-o", (dir / "base.ogg").string()}) &&
           run({"ffmpeg", q, e, "-y", "-i", sine, "-c:a", "wmav2", "-b:a", "64k", "-fflags", "+bitexact",
                (dir / "base.wma").string()});
}

// Writes tags that differ per index. For n = 7 the title is "Title number 7", the artist is the
// Cyrillic form plus "7" because n is odd, the album is "Album 7" and the track is 8. Even n gets
// the Latin "Artist " form. Extensions other than .mp3, .ogg and .wma, which means the WAV files,
// are left as copied and count as success.
bool retag(const fs::path &file, int n)
{
    const std::string path = file.string();
    const std::string title = "Title number " + std::to_string(n);
    // n % 50 gives each script only 50 distinct artists, so artist texts repeat across the corpus
    // while titles do not.
    const std::string artist =
        n % 2 ? "Исполнитель " + std::to_string(n % 50) : "Artist " + std::to_string(n % 50);
    const std::string ext = file.extension().string();
    if (ext == ".mp3") {
        TID3v2 v2;
        v2.SetTitle(title), v2.SetArtist(artist), v2.SetAlbum("Album " + std::to_string(n % 20));
        v2.SetYear("2001"), v2.SetGenre("Rock"), v2.SetComment("comment " + std::to_string(n));
        v2.Track = static_cast<uint16_t>(n % 20 + 1);
        TID3v1 v1;
        v1.SetTitle(title), v1.SetArtist(artist), v1.SetYear("2001"), v1.SetTrack(uint8_t(n % 20 + 1));
        v1.GenreID = 17;
        // The ID3v2 tag is saved first. If that save fails, && skips the ID3v1 write.
        return v2.SaveToFile(path) && v1.SaveToFile(path);
    }
    if (ext == ".ogg") {
        TOggVorbis ogg;
        // The Ogg and WMA tag objects are first filled from the file, and a file that cannot be
        // read counts as a failed retag. Only the fields set below are then replaced before
        // saving.
        if (!ogg.ReadFromFile(path))
            return false;
        ogg.Title = title, ogg.Artist = artist, ogg.Album = "Album", ogg.Track = uint16_t(n % 20 + 1);
        return ogg.SaveTag(path);
    }
    if (ext == ".wma") {
        TWMAFile wma;
        if (!wma.ReadFromFile(path))
            return false;
        wma.Text(TWMAFile::fTitle) = title;
        wma.Text(TWMAFile::fArtist) = artist;
        wma.Text(TWMAFile::fAlbum) = "Album";
        wma.Text(TWMAFile::fTrack) = std::to_string(n % 20 + 1);
        return wma.SaveTag(path);
    }
    return true;
}

// Returns the corpus's paths and builds the files only when needed. The paths are computed first,
// so a corpus that is already cached costs only this loop. An empty result means generation
// failed, and main then exits with 1.
std::vector<std::string> corpus(const fs::path &dir, int count)
{
    const fs::path files = dir / ("corpus-" + std::to_string(count));
    std::vector<std::string> paths;
    const char *kinds[] = {"mp3", "ogg", "wma", "wav"};
    for (int i = 0; i < count; ++i)
        paths.push_back((files / ("f" + std::to_string(i) + "." + kinds[i % 4])).string());
    // The "complete" marker is written only after every file was copied and retagged. A run that
    // stopped halfway leaves no marker, so the corpus is rebuilt.
    if (fs::exists(files / "complete"))
        return paths;
    std::fprintf(stderr, "generating %d files in %s ...\n", count, files.c_str());
    fs::create_directories(dir);
    if (!fs::exists(dir / "base.wma") && !makeBaseFiles(dir)) {
        std::fprintf(stderr, "could not make the base files (ffmpeg, lame, oggenc)\n");
        return {};
    }
    // Clears the leftovers of an interrupted run. copy_file without overwrite options fails on a
    // target that already exists.
    fs::remove_all(files);
    fs::create_directories(files);
    for (int i = 0; i < count; ++i) {
        // Kind 3 is WAV. Those files are copies of sine.wav itself, and retag leaves them
        // untouched.
        const fs::path source = dir / (i % 4 == 3 ? "sine.wav" : "base." + std::string(kinds[i % 4]));
        fs::copy_file(source, paths[size_t(i)]);
        if (!retag(paths[size_t(i)], i)) {
            std::fprintf(stderr, "retagging %s failed\n", paths[size_t(i)].c_str());
            return {};
        }
    }
    std::FILE *done = std::fopen((files / "complete").c_str(), "w");
    if (done)
        std::fclose(done);
    return paths;
}

// Both sides touch every value they produce so nothing is optimised away.
size_t readOurs(const std::vector<std::string> &paths)
{
    // Runs the same describeFile path as the tags command. The checksum adds up the sizes of all
    // field values from every report.
    size_t checksum = 0;
    std::vector<ReaderReport> reports;
    std::string error;
    for (const std::string &path : paths) {
        // clear keeps the vector's capacity, so later files reuse its storage. Each file's
        // checksum then covers only its own reports.
        reports.clear();
        // A failed read aborts the run, so a timing can never include files that were silently
        // skipped.
        if (!describeFile(path, reports, error))
            std::abort();
        for (const ReaderReport &r : reports)
            for (const auto &field : r.fields)
                checksum += field.second.size();
    }
    return checksum;
}

size_t readTagLib(const std::vector<std::string> &paths)
{
    size_t checksum = 0;
    for (const std::string &path : paths) {
        // Uses Average property reading, in contrast to the Accurate reading in readTagLibRich.
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull())
            std::abort();
        // tag() and audioProperties() are each checked before use. A file can be open and still
        // lack either one.
        if (const TagLib::Tag *tag = file.tag())
            checksum += tag->title().size() + tag->artist().size() + tag->album().size() +
                        tag->comment().size() + tag->genre().size() + tag->year() + tag->track();
        if (const TagLib::AudioProperties *p = file.audioProperties())
            checksum += size_t(p->lengthInMilliseconds() + p->bitrate() + p->sampleRate() + p->channels());
    }
    return checksum;
}

// The order sets each file's kind by i % 3. For example, i = 4 gives f4.opus and i = 5 gives
// f5.m4a.
const char *const kRichKinds[] = {"flac", "opus", "m4a"};

// Builds sine48.wav, 3 s at 48 kHz, and encodes FLAC, Opus and M4A from it. Its names differ from
// makeBaseFiles' output, so both sets can share the cache folder. base.m4a comes last and serves
// as the sign that all three exist.
bool makeRichBaseFiles(const fs::path &dir)
{
    const std::string sine = (dir / "sine48.wav").string();
    const std::string q = "-v", e = "error";
    return run({"ffmpeg", q, e, "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=48000",
                "-ac", "2", "-fflags", "+bitexact", "-map_metadata", "-1", sine}) &&
           run({"ffmpeg", q, e, "-y", "-i", sine, "-c:a", "flac", (dir / "base.flac").string()}) &&
           run({"ffmpeg", q, e, "-y", "-i", sine, "-c:a", "libopus", (dir / "base.opus").string()}) &&
           run({"ffmpeg", q, e, "-y", "-i", sine, "-c:a", "aac", (dir / "base.m4a").string()});
}

// Follows the same cache, marker and rebuild scheme as corpus, but in a "rich-N" folder. Tags are
// written through writeRichTags, and its error text is printed on failure.
std::vector<std::string> richCorpus(const fs::path &dir, int count)
{
    const fs::path files = dir / ("rich-" + std::to_string(count));
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back((files / ("f" + std::to_string(i) + "." + kRichKinds[i % 3])).string());
    if (fs::exists(files / "complete"))
        return paths;
    std::fprintf(stderr, "generating %d files in %s ...\n", count, files.c_str());
    fs::create_directories(dir);
    if (!fs::exists(dir / "base.m4a") && !makeRichBaseFiles(dir)) {
        std::fprintf(stderr, "could not make the base files (ffmpeg with flac, libopus, aac)\n");
        return {};
    }
    fs::remove_all(files);
    fs::create_directories(files);
    for (int i = 0; i < count; ++i) {
        fs::copy_file(dir / ("base." + std::string(kRichKinds[i % 3])), paths[size_t(i)]);
        const std::string n = std::to_string(i);
        std::string error;
        if (!writeRichTags(paths[size_t(i)],
                           {{"TITLE", "Title number " + n},
                            {"ARTIST", i % 2 ? "Исполнитель " + std::to_string(i % 50) : "Artist " + n},
                            {"ALBUM", "Album " + std::to_string(i % 20)},
                            {"TRACKNUMBER", std::to_string(i % 20 + 1)},
                            {"DATE", "2001"}},
                           error)) {
            std::fprintf(stderr, "retagging %s failed: %s\n", paths[size_t(i)].c_str(), error.c_str());
            return {};
        }
    }
    std::FILE *done = std::fopen((files / "complete").c_str(), "w");
    if (done)
        std::fclose(done);
    return paths;
}

// Reads each file with a fresh RichTags. The checksum adds the key and value sizes of every field
// plus the four facts.
size_t readOursRich(const std::vector<std::string> &paths)
{
    size_t checksum = 0;
    std::string error;
    for (const std::string &path : paths) {
        RichTags rich;
        // Asks for both facts and fields, the two parts the checksum uses.
        if (!readRichTags(path, kRichFacts | kRichFields, rich, error))
            std::abort();
        for (const auto &field : rich.fields)
            checksum += field.first.size() + field.second.size();
        checksum +=
            size_t(rich.facts.lengthMs + rich.facts.bitRate + rich.facts.sampleRate + rich.facts.channels);
    }
    return checksum;
}

// What the layer reads, done with TagLib directly: every field as UTF-8 and the facts, read as
// accurately as the layer reads them.
size_t readTagLibRich(const std::vector<std::string> &paths)
{
    size_t checksum = 0;
    for (const std::string &path : paths) {
        // Accurate reading matches how the layer reads the facts, so both sides do comparable
        // work.
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
        if (file.isNull())
            std::abort();
        // The property map holds every field, not only the basic tag. Each value list is joined
        // with "; " and converted to UTF-8, as is each key, before its size is counted.
        const TagLib::PropertyMap map = file.file()->properties();
        for (const auto &entry : map)
            checksum += entry.first.to8Bit(true).size() + entry.second.toString("; ").to8Bit(true).size();
        if (const TagLib::AudioProperties *p = file.audioProperties())
            checksum += size_t(p->lengthInMilliseconds() + p->bitrate() + p->sampleRate() + p->channels());
    }
    return checksum;
}

// Times one pass of reader over all paths on the steady clock and returns files per second. For
// example, 2,000 files in 0.5 s give 4,000.
template <typename F> double filesPerSecond(const std::vector<std::string> &paths, F reader)
{
    const auto start = std::chrono::steady_clock::now();
    // Storing into a volatile makes the reader's result observable, so the call cannot be removed.
    volatile size_t sink = reader(paths);
    (void)sink;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(paths.size()) / seconds;
}

// Sorts a copy and takes the element at size / 2. With an even count that is the upper of the two
// middle values: for 4 rounds it is index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int count = 2000, rounds = 7;
    fs::path cache = ORVA3_BENCH_CACHE;
    // Options are read as flag/value pairs. A final flag with no value is ignored, and an unknown
    // flag skips the word after it. atoi yields 0 for non-numbers, which the clamps below turn
    // into 4 files or 1 round.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files"))
            count = std::max(4, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--cache"))
            cache = argv[i + 1];
    }
    const std::vector<std::string> paths = corpus(cache, count);
    if (paths.empty())
        return 1;
    readOurs(paths); // warm the page cache for both
    readTagLib(paths);
    std::vector<double> ours, taglib;
    // The two readers alternate within each round, so drift over the run affects both sides alike.
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(filesPerSecond(paths, readOurs));
        taglib.push_back(filesPerSecond(paths, readTagLib));
    }
    const double a = median(ours), b = median(taglib);
    std::printf("files: %d, rounds: %d (median)\n", count, rounds);
    std::printf("%-6s %12s %12s %7s\n", "format", "orva3 f/s", "TagLib f/s", "ratio");
    std::printf("%-6s %12.0f %12.0f %6.2fx\n", "all", a, b, a / b);
    // Each format's subset gets its own timed rounds. ext + 1 drops the leading dot when the name
    // is printed.
    for (const char *ext : {".mp3", ".ogg", ".wma", ".wav"}) {
        std::vector<std::string> subset;
        for (const std::string &p : paths)
            if (fs::path(p).extension() == ext)
                subset.push_back(p);
        std::vector<double> o, t;
        for (int r = 0; r < rounds; ++r) {
            o.push_back(filesPerSecond(subset, readOurs));
            t.push_back(filesPerSecond(subset, readTagLib));
        }
        std::printf("%-6s %12.0f %12.0f %6.2fx\n", ext + 1, median(o), median(t), median(o) / median(t));
    }

    // The rich corpus uses the same file count as the first one.
    const std::vector<std::string> rich = richCorpus(cache, count);
    if (rich.empty())
        return 1;
    readOursRich(rich); // loads the module and warms the page cache
    readTagLibRich(rich);
    std::printf("\nthe TagLib layer (%d FLAC/Opus/M4A files) beside a bare TagLib loop\n", count);
    std::printf("%-6s %12s %12s %7s\n", "format", "layer f/s", "TagLib f/s", "ratio");
    // The empty extension selects every file and is printed as "all".
    for (const char *ext : {"", ".flac", ".opus", ".m4a"}) {
        std::vector<std::string> subset;
        for (const std::string &p : rich)
            if (!*ext || fs::path(p).extension() == ext)
                subset.push_back(p);
        std::vector<double> o, t;
        for (int r = 0; r < rounds; ++r) {
            o.push_back(filesPerSecond(subset, readOursRich));
            t.push_back(filesPerSecond(subset, readTagLibRich));
        }
        std::printf("%-6s %12.0f %12.0f %6.2fx\n", *ext ? ext + 1 : "all", median(o), median(t),
                    median(o) / median(t));
    }
    return 0;
}
