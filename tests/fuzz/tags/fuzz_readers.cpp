// libFuzzer target over one reader, chosen at build time by FUZZ_READER: the reader parses the
// input from memory and every derived value is computed.
#include "player/tags/cdafile.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include <cstddef>
#include <cstdint>

using namespace orva3::tags;

namespace {

// Every value read ends up in this volatile, so the reader calls and their results cannot be
// dropped as unused.
volatile double sink;

// When FUZZ_READER matches no branch, neither overload is called, hence maybe_unused.
[[maybe_unused]] void consume(double v)
{
    sink = v;
}
// A string counts only by its length; each branch joins its texts first, so one store covers them
// all.
[[maybe_unused]] void consume(const std::string &s)
{
    sink = static_cast<double>(s.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One memory source over the input feeds the reader; in branch 6 the WAV reader and the CDA
    // reader both read it.
    const MemorySource source(data, size);
#if FUZZ_READER == 1
    TID3v1 tag;
    tag.ReadFromSource(source);
    consume(tag.Title() + tag.Artist() + tag.Album() + tag.Comment() + tag.Genre() + tag.Lyrics);
    consume(static_cast<double>(tag.TotalSize()));
#elif FUZZ_READER == 2
    TID3v2 tag;
    tag.ReadFromSource(source);
    consume(tag.Title + tag.Artist + tag.Comment + tag.Genre + tag.Link + tag.Year);
    consume(static_cast<double>(TID3v2::TagSizeOf(source)));
#elif FUZZ_READER == 3
    TMPEGaudio mpeg;
    mpeg.ReadFromSource(source);
    // The getters' results, flags included, are summed into one double; the sum means nothing and
    // only keeps every getter called.
    consume(mpeg.Duration() + mpeg.BitRate() + mpeg.SampleRate() + mpeg.Valid() + mpeg.EncoderID());
    consume(mpeg.Encoder() + mpeg.Layer() + mpeg.Version() + mpeg.ChannelMode() + mpeg.Emphasis());
#elif FUZZ_READER == 4
    TOggVorbis ogg;
    ogg.ReadFromSource(source);
    consume(ogg.Duration() + ogg.BitRate() + ogg.Valid());
    consume(ogg.Title + ogg.Artist + ogg.Vendor);
#elif FUZZ_READER == 5
    TWMAFile wma;
    wma.ReadFromSource(source);
    consume(wma.Duration + wma.BitRate);
    consume(wma.Title() + wma.Text(TWMAFile::fEncoder));
#elif FUZZ_READER == 6
    TWAVfile wav;
    wav.ReadFromSource(source);
    consume(wav.Duration());
    consume(wav.Title + wav.Artist + wav.Album + wav.Year + wav.Genre + wav.Comment + wav.Track);
    TCDAFile cda;
    cda.ReadFromSource(source);
    consume(cda.Duration + cda.Position);
#endif
    return 0;
}
