// libFuzzer target over the CUE sheet reader: any bytes parse to a sheet or an error, and every
// track's range and reference are computed.
#include "player/tags/cuesheet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
volatile int64_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orva3::cue;
    const Result r = parse(std::string_view(reinterpret_cast<const char *>(data), size));
    int64_t total = r.line + int64_t(r.sheet.files.size());
    for (std::size_t i = 0; i < r.sheet.tracks.size(); ++i) {
        const Range range = trackRange(r.sheet, i);
        total += framesToMs(range.end - range.start) + framesToSamples(range.start, 48000);
        const auto ref = splitRef(makeRef("/x/" + r.sheet.title + ".cue", r.sheet.tracks[i].number));
        total += ref ? ref->number : 0;
        total += int64_t(r.sheet.tracks[i].title.size() + r.sheet.tracks[i].performer.size());
    }
    sink = total;
    return 0;
}
