// libFuzzer target over the writers: the input becomes a file (in /dev/shm when it exists),
// and the ID3v2, ID3v1, Ogg and ASF writers each rewrite a fresh copy; a write that reports
// success must read back what was written.
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/wmafile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace orva3::tags;

namespace {

// Each fuzzing process gets its own file, named by its PID, so parallel jobs never share a scratch
// file. /dev/shm is used only when this process may write to it; otherwise /tmp.
std::string scratchPath()
{
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/orva3-fuzz-tags-" + std::to_string(getpid());
}

bool writeInput(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Only a complete write counts. The fclose result is also checked because data still buffered
    // is flushed there and can fail; a failed copy makes the caller skip that writer.
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Writer 0 is ID3v2, 1 is ID3v1, 2 is Ogg, and any other value is ASF. The first read's result is
// ignored because the writer must cope with any input. A trap fires only when a save reports
// success but the file then fails to read back with the values just set.
void runWriter(int writer, const std::string &path)
{
    switch (writer) {
    case 0: {
        TID3v2 tag;
        tag.ReadFromFile(path);
        // The Cyrillic letter makes the read-back also check that non-ASCII text survives the
        // write.
        tag.SetTitle("Fuzz title ж");
        tag.SetComment("comment");
        if (tag.SaveToFile(path)) {
            TID3v2 back;
            if (!back.ReadFromFile(path) || back.Title != "Fuzz title ж")
                __builtin_trap();
        }
        break;
    }
    case 1: {
        TID3v1 tag;
        tag.ReadFromFile(path);
        tag.SetTitle(std::string(40, 't'));
        tag.Author = "a";
        if (tag.SaveToFile(path)) {
            TID3v1 back;
            if (!back.ReadFromFile(path) || back.Title() != std::string(40, 't'))
                __builtin_trap();
        }
        break;
    }
    case 2: {
        TOggVorbis ogg;
        ogg.ReadFromFile(path);
        ogg.Title = "Fuzz";
        if (ogg.SaveTag(path)) {
            TOggVorbis back;
            if (!back.ReadFromFile(path) || back.Title != "Fuzz")
                __builtin_trap();
        }
        break;
    }
    default: {
        TWMAFile wma;
        wma.ReadFromFile(path);
        wma.Text(TWMAFile::fTitle) = "Fuzz";
        wma.Text(TWMAFile::fAlbum) = "Album";
        if (wma.SaveTag(path)) {
            TWMAFile back;
            if (!back.ReadFromFile(path) || back.Title() != "Fuzz" || back.Album() != "Album")
                __builtin_trap();
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs over 200000 bytes are dropped unread to keep each run cheap.
    if (size > 200000)
        return 0;
    // This is static, so the path is computed once per process and reused by every input.
    static const std::string path = scratchPath();
    // Each writer rewrites the file it works on, so the input is written out again before every
    // writer; each one starts from the raw bytes, not from the previous writer's result.
    for (int writer = 0; writer < 4; ++writer)
        if (writeInput(path, data, size))
            runWriter(writer, path);
    unlink(path.c_str());
    return 0;
}
