// The built-in FLAC encoder over libFLAC, opened at run time (the headers give the types only),
// so the program maps the library only once a conversion or the encoder list needs it. Lossless
// 16-bit at the chosen rate and compression level; the fields the batch carries from the source
// go into the stream's own comment block.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"
#include "converter/carriedtags.h"

#include <QFile>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

// One pointer per libFLAC function the encoder calls, each typed from the library's own
// declaration so that a call with the wrong arguments fails to compile; loadFlac fills every slot
// or throws the table away.
struct FlacApi {
    decltype(&FLAC__stream_encoder_new) encoderNew;
    decltype(&FLAC__stream_encoder_delete) encoderDelete;
    decltype(&FLAC__stream_encoder_set_verify) setVerify;
    decltype(&FLAC__stream_encoder_set_channels) setChannels;
    decltype(&FLAC__stream_encoder_set_bits_per_sample) setBitsPerSample;
    decltype(&FLAC__stream_encoder_set_sample_rate) setSampleRate;
    decltype(&FLAC__stream_encoder_set_compression_level) setCompressionLevel;
    decltype(&FLAC__stream_encoder_set_metadata) setMetadata;
    decltype(&FLAC__stream_encoder_init_stream) initStream;
    decltype(&FLAC__stream_encoder_process_interleaved) processInterleaved;
    decltype(&FLAC__stream_encoder_finish) finish;
    decltype(&FLAC__metadata_object_new) objectNew;
    decltype(&FLAC__metadata_object_delete) objectDelete;
    decltype(&FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair) commentEntry;
    decltype(&FLAC__metadata_object_vorbiscomment_append_comment) appendComment;
    // This holds the address of the library's vendor string variable, not the string itself: dlsym
    // gives where that pointer is stored, and loadFlac reads through it once.
    const char *const *vendor;
};

std::mutex g_flacMutex;          // guards g_flac while it is first set
const FlacApi *g_flac = nullptr; // the first library that loaded; never unloaded
// Set together with g_flac, under the mutex, and never changed afterwards, so description() can
// hand out its c_str() pointer for the rest of the run.
std::string g_description;

// Casts the symbol's address to the slot's type and is true only when the symbol was found, so the
// && chain in loadFlac stops at the first missing name.
template <typename F> bool bind(void *lib, const char *symbol, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, symbol));
    return slot != nullptr;
}

// Opens the library and binds all sixteen symbols; any failure closes the handle and returns
// nullptr. Only the first complete library becomes g_flac: a later call that binds another library
// completely still returns the first table, so every FlacState uses that one.
const FlacApi *loadFlac(const QString &library)
{
    std::lock_guard lock(g_flacMutex);
    // RTLD_NOW makes unresolved references fail here rather than at the first call; RTLD_LOCAL
    // keeps the library's symbols out of the global lookup.
    void *lib = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    auto a = std::make_unique<FlacApi>();
    const bool complete =
        bind(lib, "FLAC__stream_encoder_new", a->encoderNew) &&
        bind(lib, "FLAC__stream_encoder_delete", a->encoderDelete) &&
        bind(lib, "FLAC__stream_encoder_set_verify", a->setVerify) &&
        bind(lib, "FLAC__stream_encoder_set_channels", a->setChannels) &&
        bind(lib, "FLAC__stream_encoder_set_bits_per_sample", a->setBitsPerSample) &&
        bind(lib, "FLAC__stream_encoder_set_sample_rate", a->setSampleRate) &&
        bind(lib, "FLAC__stream_encoder_set_compression_level", a->setCompressionLevel) &&
        bind(lib, "FLAC__stream_encoder_set_metadata", a->setMetadata) &&
        bind(lib, "FLAC__stream_encoder_init_stream", a->initStream) &&
        bind(lib, "FLAC__stream_encoder_process_interleaved", a->processInterleaved) &&
        bind(lib, "FLAC__stream_encoder_finish", a->finish) &&
        bind(lib, "FLAC__metadata_object_new", a->objectNew) &&
        bind(lib, "FLAC__metadata_object_delete", a->objectDelete) &&
        bind(lib, "FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair", a->commentEntry) &&
        bind(lib, "FLAC__metadata_object_vorbiscomment_append_comment", a->appendComment) &&
        bind(lib, "FLAC__VENDOR_STRING", a->vendor);
    if (!complete) {
        dlclose(lib);
        return nullptr;
    }
    if (!g_flac) {
        // A null vendor string is allowed, and the description then ends after the comma and
        // space.
        const char *v = *a->vendor;
        g_description = std::string("FLAC Encoder: the Xiph.Org FLAC library, ") + (v ? v : "");
        g_flac = a.release();
    }
    return g_flac;
}

// One entry of the format list: the output sample rate and the compression level (0 to 8) given to
// the encoder.
struct FlacFormat {
    int rate;
    int level;
};
constexpr int kDefaultLevel = 5; // flac's own default: most of level 8's gain at a third of its time

// Built once, on first use, with rates in the outer loop: index = rate position * 9 + level, so
// there are 36 entries and index 14 is 44100 Hz at level 5. openFlac indexes this table with
// FormatIndex, so its order must match the texts from formats().
const std::vector<FlacFormat> &formatTable()
{
    static const std::vector<FlacFormat> table = [] {
        std::vector<FlacFormat> t;
        for (int rate : {48000, 44100, 32000, 22050})
            for (int level = 0; level <= 8; ++level)
                t.push_back({rate, level});
        return t;
    }();
    return table;
}

// The format texts in table order, each ending in "|", e.g. "44100 Hz, level 5 (default)|". These
// texts name no bit rate, so preferredFormat falls back on the "(default)" mark.
const char *formats()
{
    static const std::string text = [] {
        std::string t;
        for (const FlacFormat &f : formatTable())
            t += std::to_string(f.rate) + " Hz, level " + std::to_string(f.level) +
                 (f.level == kDefaultLevel ? " (default)" : "") + "|";
        return t;
    }();
    return text.c_str();
}
const char *name()
{
    return "ORVA FLAC Encoder";
}
const char *description()
{
    return g_description.c_str();
}
// The save filter that outputExtensions reads; the extension in the parentheses comes out lowered
// as ".flac".
const char *filter()
{
    return "FLAC Encoder (*.FLAC)|";
}

// Per-file encoder state. It owns the libFLAC encoder, the metadata objects and the output file,
// which the write, seek and tell callbacks reach through position.
class FlacState final : public EncoderState {
public:
    // The encoder is deleted before the metadata objects, because it holds pointers into them.
    ~FlacState() override
    {
        if (encoder)
            g_flac->encoderDelete(encoder);
        for (FLAC__StreamMetadata *m : metadata)
            g_flac->objectDelete(m);
    }

    bool feed(const uint8_t *pcm, size_t bytes) override
    {
        // Input is interleaved 16-bit PCM at 2 bytes per sample per channel: 4096 bytes of stereo
        // give 1024 frames, and a trailing partial frame is ignored.
        const size_t frames = bytes / size_t(2 * channels);
        if (frames == 0)
            return true;
        const auto *in = reinterpret_cast<const int16_t *>(pcm);
        // libFLAC takes 32-bit samples, so each 16-bit value is widened into this reused buffer.
        samples.resize(frames * size_t(channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = in[i];
        return g_flac->processInterleaved(encoder, samples.data(), uint32_t(frames));
    }

    bool finish(bool ok) override
    {
        // Finishing also rewrites the stream information at the start (length, MD5).
        ok = g_flac->finish(encoder) && ok;
        // The file is closed even after a failure; the result is true only when finishing, closing
        // and the earlier steps all succeeded.
        return file.close() && ok;
    }

    bool failed() const override { return file.failed(); }

    // Write callback. Bytes are appended while position is at the end of the file; after seek has
    // moved position back (as when the stream information is rewritten) they overwrite in place.
    // position advances in both cases.
    static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder *, const FLAC__byte buffer[],
                                                size_t bytes, uint32_t, uint32_t, void *self)
    {
        auto *s = static_cast<FlacState *>(self);
        const bool ok = s->position == s->file.size() ? s->file.write(buffer, bytes)
                                                      : s->file.writeAt(s->position, buffer, bytes);
        s->position += bytes;
        return ok ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    // Seeks past the current end are refused, so writes only ever land inside the file or at its
    // end.
    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder *, FLAC__uint64 offset, void *self)
    {
        auto *s = static_cast<FlacState *>(self);
        if (offset > s->file.size())
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        s->position = offset;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder *, FLAC__uint64 *offset, void *self)
    {
        *offset = static_cast<FlacState *>(self)->position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    FLAC__StreamEncoder *encoder = nullptr;
    std::vector<FLAC__StreamMetadata *> metadata; // must live until the encoder is finished
    std::vector<FLAC__int32> samples;
    OutFile file;
    // Where the next write lands; it starts at 0 and only seek moves it backwards.
    uint64_t position = 0;
    // 1 or 2, set by openFlac; feed uses it to turn bytes into frames.
    int channels = 2;
};

// The comment block with the carried fields, and room for tags edited later without rewriting
// the whole file.
bool addMetadata(FlacState &st)
{
    // The comment block is pushed into st.metadata before it is filled, so the destructor frees it
    // on every failure path below.
    FLAC__StreamMetadata *comments = g_flac->objectNew(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!comments)
        return false;
    st.metadata.push_back(comments);
    // Fields are added only when tags are offered; otherwise the comment block is written empty.
    if (const CarriedTags *tags = OfferedTags::take()) {
        for (const auto &[field, value] : vorbisComments(*tags)) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            if (!g_flac->commentEntry(&entry, field.c_str(), value.c_str()) ||
                !g_flac->appendComment(comments, entry, false))
                return false;
        }
    }
    FLAC__StreamMetadata *padding = g_flac->objectNew(FLAC__METADATA_TYPE_PADDING);
    if (!padding)
        return false;
    // 4096 bytes of padding after the comments give the room for later tag edits.
    padding->length = 4096;
    st.metadata.push_back(padding);
    // The array order is the order in the file: comments first, then padding.
    return g_flac->setMetadata(st.encoder, st.metadata.data(), uint32_t(st.metadata.size()));
}

// Sets up an encoder for one file and returns nullptr on any failure, with the state's destructor
// releasing what was already made. Every setter runs before initStream, because libFLAC accepts
// settings only before the stream is initialised.
std::unique_ptr<EncoderState> openFlac(char *fileName, const ORVA3_EncFormat &format)
{
    const std::vector<FlacFormat> &table = formatTable();
    // An index that is negative or 36 or more fails the open.
    if (format.FormatIndex < 0 || size_t(format.FormatIndex) >= table.size())
        return nullptr;
    const FlacFormat &f = table[size_t(format.FormatIndex)];
    auto st = std::make_unique<FlacState>();
    // Any channel count other than 1 is encoded as stereo.
    st->channels = format.Channels == 1 ? 1 : 2;
    st->encoder = g_flac->encoderNew();
    // With verify off, the encoder does not decode its own output to check it.
    if (!st->encoder || !g_flac->setVerify(st->encoder, false) ||
        !g_flac->setChannels(st->encoder, uint32_t(st->channels)) ||
        !g_flac->setBitsPerSample(st->encoder, 16) || !g_flac->setSampleRate(st->encoder, uint32_t(f.rate)) ||
        !g_flac->setCompressionLevel(st->encoder, uint32_t(f.level)) || !addMetadata(*st))
        return nullptr;
    // input is given the source's bits, rate and channels, and a target of 16 bits at the table's
    // rate with this channel count.
    if (!st->input.setup(format.BitsPerSample, format.SampleRate, format.Channels, 16, f.rate,
                         st->channels) ||
        !appendExtension(fileName, ".flac") || !st->file.create(fileName))
        return nullptr;
    // The state is the callback data, so the encoder must not outlive it; st.get() stays valid
    // after the unique_ptr is returned.
    if (g_flac->initStream(st->encoder, FlacState::write, FlacState::seek, FlacState::tell, nullptr,
                           st.get()) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return nullptr;
    return st;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    // Without a loaded library every call fails at once and reports no bytes produced.
    if (!g_flac) {
        if (produced)
            *produced = 0;
        return 0;
    }
    return runEncoder(mode, fileName, format, data, count, produced, openFlac);
}

} // namespace

// Returns nullptr when the library cannot be loaded or lacks a symbol, so the encoder is not
// offered.
EncPluginPtr flacEncoder(const QString &flacLibrary)
{
    if (!loadFlac(flacLibrary))
        return nullptr;
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
