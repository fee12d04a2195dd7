// libFuzzer target over the TagLib layer's reader (FLAC, Opus, MP4, WavPack, APE, AIFF, WAV, …):
// the first byte picks the extension TagLib chooses its parser by, the rest is the file (in
// /dev/shm when it exists). Facts, fields and pictures are all read; nothing may break the
// promises richtags.h makes (pictures within the cap, upper-case field names).
#include "player/tags/taglib/taglibparts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace orva3::tags;

namespace {

const char *const kExtensions[] = {".flac", ".opus", ".ogg", ".oga", ".m4a", ".wv",  ".ape", ".aiff",
                                   ".wav",  ".mp3",  ".wma", ".mpc", ".spx", ".mp4", ".aif", ".asf"};

std::string scratchPath(const char *extension)
{
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/orva3-fuzz-taglib-" + std::to_string(getpid()) + extension;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = scratchPath(kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)]);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !written) {
        unlink(path.c_str());
        return 0;
    }
    RichTags tags;
    std::string error;
    if (taglib::read(path, kRichFacts | kRichFields | kRichPictures, tags, error)) {
        for (const Picture &p : tags.pictures)
            if (p.data.size() > kMaxPictureBytes)
                std::abort();
        for (const auto &[name, value] : tags.fields)
            for (char c : name)
                if (c >= 'a' && c <= 'z')
                    std::abort();
        if (tags.hasFacts && (tags.facts.lengthMs < 0 || tags.facts.channels < 0 ||
                              tags.facts.sampleRate < 0 || tags.facts.bitRate < 0))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    unlink(path.c_str());
    return 0;
}
