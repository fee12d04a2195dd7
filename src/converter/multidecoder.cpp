// The built-in decoder: every file the audio engine reads (FFmpeg streams, tracker modules, CD
// tracks), handed out as 16-bit PCM at the file's own rate, mono for mono media.
#include "converter/builtins.h"

#include "audio/engine.h"
#include "audio/media_backend.h"
#include "formats/formattable.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

using audio::Engine;

// Per-file decoding state, owned through format->Instance from open until close.
struct DecState {
    audio::Handle handle = 0;
    // Modules are measured with musicGetLength and freed with musicFree; all other handles use the
    // stream calls.
    bool module = false;
    // 1 only for mono sources; it sets the bytes per output frame to 2 or 4.
    int channels = 2;
    int64_t lengthBytes = -1; // of 16-bit stereo, as the engine counts
    // The number of consecutive block reads that produced nothing.
    int idleReads = 0;
    // Float samples from the engine, two per frame, reused across reads.
    std::vector<float> scratch;
};

QString pathOf(const char *fileName)
{
    return QFile::decodeName(QByteArray(fileName));
}

// Gives MediaKind::None when the format table does not know the file.
MediaKind kindOf(const QString &path)
{
    const FormatRow *row = FormatOfFile(QFile::encodeName(path).toStdString());
    return row ? row->kind : MediaKind::None;
}

// The format table's rows this decoder reads, in its own order; the kinds that need the media
// module (Windows Media, CD tracks) only with it, since without it nothing decodes them anyway.
std::string decodedTypes(bool withMediaModule)
{
    std::vector<const FormatRow *> rows;
    for (const FormatRow &row : FormatRows())
        if (row.decodeOrder > 0 && (KindInfo(row.kind).need == MediaNeed::Nothing || withMediaModule))
            rows.push_back(&row);
    // Sorted by decodeOrder; a row whose ext is ".flac" adds "*.flac;". Rows with equal order may
    // come out in either order.
    std::sort(rows.begin(), rows.end(),
              [](const FormatRow *a, const FormatRow *b) { return a->decodeOrder < b->decodeOrder; });
    std::string types;
    for (const FormatRow *row : rows)
        types.append("*").append(row->ext).append(";");
    return types;
}

const char *author()
{
    return "ORVA3";
}
const char *name()
{
    return "ORVA3 Multi Decoder Edition";
}
const char *description()
{
    return "Multi Decoder System";
}
const char *readTypes()
{
    // Computed once, on the first call, so whether a media backend exists at that moment decides
    // the list for the rest of the run.
    static const std::string types = decodedTypes(audio::mediaBackend() != nullptr);
    return types.c_str();
}
const char *filter()
{
    static const std::string text = std::string("Multi Decoder System (") + readTypes() + ")|";
    return text.c_str();
}
const char *formats()
{
    return "";
}

uint8_t canRead(const char *fileName)
{
    if (!fileName)
        return 0;
    // The suffix is lowered and the match below is case-sensitive, so only lower-case list entries
    // can match.
    const QString ext = QFileInfo(pathOf(fileName)).suffix().toLower();
    if (ext.isEmpty())
        return 0;
    // The leading "*." and the trailing ";" allow only whole-extension matches: suffix "p3" gives
    // "*.p3;", which is not found in "*.mp3;".
    const QString pattern = QStringLiteral("*.") + ext + QLatin1Char(';');
    return QString::fromLatin1(readTypes()).contains(pattern) ? 1 : 0;
}

uint8_t decode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *, uint32_t count,
               void *buffer, uint32_t *produced, uint8_t *, int32_t *value)
{
    if (produced)
        *produced = 0;
    if (!format)
        return 0;
    Engine &engine = Engine::instance();
    auto *s = static_cast<DecState *>(format->Instance);
    switch (mode) {
    case ORVA3_ENC_OPEN: {
        if (!fileName)
            return 0;
        const QString path = pathOf(fileName);
        const MediaKind kind = kindOf(path);
        auto state = std::make_unique<DecState>();
        // The engine returns float output, which the block step converts back to 16-bit.
        const uint32_t flags = audio::kFlagDecode | audio::kFlagFloat;
        state->module = kind == MediaKind::Module;
        if (state->module)
            state->handle = engine.musicLoad(path, flags | audio::kMusicFlagMeasurable);
        else if (kind == MediaKind::CDAudio)
            state->handle = engine.cdStreamCreateFile(path, flags);
        else
            state->handle = engine.streamCreateFile(path, flags);
        audio::ChannelInfo info;
        // A handle without info, or with no sample rate, is freed and the open fails.
        if (!state->handle || !engine.channelGetInfo(state->handle, &info) || info.freq <= 0) {
            if (state->handle)
                state->module ? engine.musicFree(state->handle) : engine.streamFree(state->handle);
            return 0;
        }
        state->channels = info.chans == 1 ? 1 : 2;
        state->lengthBytes = state->module ? engine.musicGetLength(state->handle, true)
                                           : engine.streamGetLength(state->handle);
        // Reports the output format to the caller: the file's rate, 16 bits, and 1 or 2 channels.
        format->SampleRate = info.freq;
        format->BitsPerSample = 16;
        format->Channels = state->channels;
        format->Instance = state.release();
        return 1;
    }
    case ORVA3_ENC_BLOCK: {
        if (!s || !buffer || !produced)
            return 0;
        const int frameBytes = 2 * s->channels;
        // count is capped at 1 MiB. For stereo, 4096 bytes ask for 1024 frames, which is 8192
        // bytes of float; a count smaller than one frame fails the call.
        const int frames = int(std::min<uint32_t>(count, 1u << 20) / uint32_t(frameBytes));
        if (frames <= 0)
            return 0;
        s->scratch.resize(size_t(frames) * 2);
        const int got = engine.channelGetData(s->handle, s->scratch.data(), frames * 8);
        // A failed read still returns 1, with nothing produced and value set to 101, the same
        // value as after a long run of empty reads.
        if (got < 0) {
            if (value)
                *value = 101;
            return 1;
        }
        const int done = got / 8;
        auto *out = static_cast<int16_t *>(buffer);
        // The engine's float samples came from integers scaled by 1/32768: scale back exactly.
        auto sample = [](float v) { return int16_t(std::clamp(std::lrintf(v * 32768.0f), -32768L, 32767L)); };
        // Each value is scaled, rounded and clamped, so 1.0 gives 32768, which is clamped to
        // 32767.
        for (int i = 0; i < done; ++i) {
            if (s->channels == 1) {
                out[i] = sample(s->scratch[size_t(2 * i)]);
            } else {
                out[2 * i] = sample(s->scratch[size_t(2 * i)]);
                out[2 * i + 1] = sample(s->scratch[size_t(2 * i + 1)]);
            }
        }
        *produced = uint32_t(done * frameBytes);
        // A source that keeps giving nothing without ending would hold the batch for ever.
        s->idleReads = done > 0 ? 0 : s->idleReads + 1;
        // Progress is a percentage of the length: position 5,000,000 of 20,000,000 bytes gives 25.
        // When the length is unknown, value is left as it was.
        if (value) {
            if (s->idleReads > 1000) {
                *value = 101;
            } else if (s->lengthBytes > 0) {
                const int64_t pos = engine.channelGetPositionBytes(s->handle);
                *value = int32_t(std::clamp<int64_t>(pos * 100 / s->lengthBytes, 0, 100));
            }
        }
        return 1;
    }
    case ORVA3_ENC_CLOSE:
        if (!s)
            return 0;
        // Instance is cleared afterwards, so a second close returns 0 instead of freeing again.
        s->module ? engine.musicFree(s->handle) : engine.streamFree(s->handle);
        delete s;
        format->Instance = nullptr;
        return 1;
    default:
        return 0;
    }
}

} // namespace

EncPluginPtr multiDecoder()
{
    auto record = std::make_shared<TEncPlugin>();
    // The ninth slot, encode, is left empty, so encodes() is false and decodes() is true.
    record->Header =
        ORVA3_EncHeader{author, name, description, filter, readTypes, formats, canRead, decode, nullptr};
    record->FileName = programFileName();
    return record;
}

} // namespace orva3::converter::builtins
