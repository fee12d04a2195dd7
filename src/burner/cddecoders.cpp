/*
 * Builds the list of CD decoders and hands each request to the first one that claims the file. The
 * built-in decoder opens a file through the audio engine, converts its samples to 16-bit 44100 Hz
 * stereo and writes them after a placeholder WAV header. That header is rewritten once the data
 * size is known. Plugin decoders are lambdas around a copy of their function table. Their
 * context-free progress callback reaches the caller through a thread-local pointer that is set
 * only during each decode.
 */
#include "cddecoders.h"

#include "audio/engine.h"
#include "audio/media_backend.h"
#include "converter/builtins.h"
#include "converter/streams.h"
#include "converter/wavfilter.h"
#include "formats/formattable.h"
#include "orva3/cd_decoder_plugin.h"
#include "plugins/pluginregistries.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orva3::burner {

namespace {

constexpr char kBaseMasks[] = "*.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.mtm;*.s3m;*.umx;*.mod;*.mo3;*.it;*.xm;";
constexpr int kBlockBytes = 10240;
// The RIFF size at offset 4 holds 36 plus the data size in 32 bits, so this is the largest data
// size it can state.
constexpr uint32_t kMaxWavData = 0xFFFFFFFFu - 36u;

// One engine channel opened for decoding only: a stream, else a module.
struct DecodeChannel {
    audio::Handle handle = 0;
    bool module = false;
    // A stream is tried first, then a module; module makes the destructor free the handle with the
    // matching call. A handle of 0 means neither opened.
    explicit DecodeChannel(const QString &path)
    {
        audio::Engine &engine = audio::Engine::instance();
        handle = engine.streamCreateFile(path, audio::kFlagDecode);
        if (!handle) {
            handle = engine.musicLoad(path, audio::kFlagDecode | audio::kMusicFlagMeasurable);
            module = handle != 0;
        }
    }
    ~DecodeChannel()
    {
        if (handle)
            module ? audio::Engine::instance().musicFree(handle)
                   : audio::Engine::instance().streamFree(handle);
    }
    DecodeChannel(const DecodeChannel &) = delete;
    DecodeChannel &operator=(const DecodeChannel &) = delete;
};

// Canonical 44-byte PCM header: format 1, two channels, 44100 Hz, byte rate 176400 (44100 × 2
// channels × 2 bytes), block align 4, 16 bits; offset 4 holds 36 + dataBytes.
QByteArray wavHeader(uint32_t dataBytes)
{
    QByteArray h(44, '\0');
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&](int at, uint16_t v) { qToLittleEndian(v, h.data() + at); };
    std::memcpy(h.data(), "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 176400);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(40, dataBytes);
    return h;
}

// A zero-size header goes first, then the converted blocks; the real header is written only after
// the whole stream succeeded. Any failure, a cancel from progress included, removes the target.
bool builtinDecode(const QString &source, const QString &target, const DecodeProgress &progress)
{
    converter::TORVA3ReadStream in({converter::builtins::multiDecoder()}, source);
    if (!in.ready())
        return false;
    converter::TORVA3WavFilter filter;
    if (filter.setup(in.bitsPerSample(), in.sampleRate(), in.channels(), 16, 44100, 2) <= 0)
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = out.write(wavHeader(0)) == 44;
    uint64_t data = 0;
    std::vector<uint8_t> block(kBlockBytes), converted;
    int lastPercent = -1;
    while (ok) {
        const int got = in.read(block.data(), uint32_t(block.size()));
        // End is checked after each read so the last block reaches convert with end set and the
        // filter can flush what it holds.
        const bool end = got < 0 ? false : in.atEnd();
        if (got < 0) {
            ok = false;
            break;
        }
        const int n = filter.convert(block.data(), got, end, converted);
        if (n < 0 || (n > 0 && out.write(reinterpret_cast<const char *>(converted.data()), n) != n)) {
            ok = false;
            break;
        }
        data += uint64_t(n);
        if (data > kMaxWavData) {
            ok = false; // no CD holds it, and the RIFF sizes could not say it
            break;
        }
        // The callback is called only when the clamped percent changes, and once more at the end.
        const int percent = std::clamp(in.progress(), 0, 100);
        if (percent != lastPercent || end) {
            lastPercent = percent;
            if (progress && !progress(percent)) {
                ok = false;
                break;
            }
        }
        if (end)
            break;
    }
    in.close();
    filter.close();
    if (ok) {
        const QByteArray header = wavHeader(uint32_t(data));
        ok = out.seek(0) && out.write(header) == 44 && out.flush();
    }
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// The engine converts the decoded bytes to seconds, which become rounded ms, e.g. 2.5 s gives
// 2500; an unopenable file or a non-positive length gives 0.
int64_t builtinLength(const QString &path)
{
    DecodeChannel ch(path);
    if (!ch.handle)
        return 0;
    audio::Engine &engine = audio::Engine::instance();
    const int64_t bytes =
        ch.module ? engine.musicGetLength(ch.handle, true) : engine.streamGetLength(ch.handle);
    if (bytes <= 0)
        return 0;
    return int64_t(std::llround(engine.channelBytes2Seconds(ch.handle, bytes) * 1000.0));
}

// The list the disc has always shown, then the other rows the converter's decoder reads (Windows
// Media only with the media module; CD tracks are no source for a CD).
QString builtinMasks()
{
    QString masks = QLatin1String(kBaseMasks);
    std::vector<const FormatRow *> rows;
    for (const FormatRow &row : FormatRows())
        if (row.decodeOrder > 0 && row.kind != MediaKind::CDAudio &&
            (row.kind != MediaKind::WindowsMedia || audio::mediaBackend()))
            rows.push_back(&row);
    // Rows join in ascending decodeOrder, and a mask already listed, a base one included, is not
    // added again.
    std::sort(rows.begin(), rows.end(),
              [](const FormatRow *a, const FormatRow *b) { return a->decodeOrder < b->decodeOrder; });
    for (const FormatRow *row : rows) {
        const QString mask = QStringLiteral("*") + QLatin1String(row->ext) + QLatin1Char(';');
        if (!masks.contains(mask))
            masks += mask;
    }
    return masks;
}

// Plugin decoders report progress through a C callback without context; the decoding thread
// keeps its own target here.
thread_local const DecodeProgress *t_progress = nullptr;

// Forwards to the progress of the decode running on this thread, clamped to 0..100; the callback's
// answer is dropped.
void pluginProgress(int32_t percent)
{
    if (t_progress && *t_progress)
        (*t_progress)(int(std::clamp(percent, 0, 100)));
}

// Empty for a missing slot or a null result; at most 4096 bytes are read as UTF-8.
QString textOf(const char *(*slot)())
{
    if (!slot)
        return {};
    const char *text = slot();
    return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 4096))) : QString();
}

// The item's header is copied into a local table and each lambda captures that copy by value.
// Paths reach the plugin in the local file-name encoding, and only a Decode result of 1 counts as
// success.
CdDecoder pluginDecoder(const plugins::TCDITem &item)
{
    ORVA3CD_Header header{};
    static_assert(sizeof header == sizeof item.Header, "the CD decoder header has seven slots");
    std::memcpy(&header, &item.Header, sizeof header);
    CdDecoder d;
    d.fileName = item.FileName;
    d.author = textOf(header.Author);
    d.info = textOf(header.Info);
    d.name = textOf(header.Name);
    d.canDecode = [header](const QString &path) {
        return header.CanDecode && header.CanDecode(QFile::encodeName(path).constData()) != 0;
    };
    d.masks = [header] { return textOf(header.Masks); };
    d.decode = [header](const QString &source, const QString &target, const DecodeProgress &progress) {
        if (!header.Decode)
            return false;
        // Saved and restored so a nested decode on this thread leaves the outer progress target in
        // place.
        const DecodeProgress *before = t_progress;
        t_progress = &progress;
        const int32_t r = header.Decode(QFile::encodeName(source).constData(),
                                        QFile::encodeName(target).constData(), pluginProgress);
        t_progress = before;
        return r == 1;
    };
    d.length = [header](const QString &path) -> int64_t {
        return header.Length ? std::max<int32_t>(header.Length(QFile::encodeName(path).constData()), 0) : 0;
    };
    return d;
}

} // namespace

// canDecode opens a decoding channel and closes it at once; info gains each further built-in mask
// except *.wma.
CdDecoder multiDecoder()
{
    CdDecoder d;
    d.fileName = plugins::ProgramFileName();
    d.author = QStringLiteral("O.R.V.A. 3");
    d.info =
        QStringLiteral("May Read: *.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.umx;*.mod;*.xm;*.it;*.s3m;*.mtm;*.mo3;");
    for (const QString &mask : builtinMasks().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (mask != QLatin1String("*.wma") && !d.info.contains(mask + QLatin1Char(';')))
            d.info += mask + QLatin1Char(';');
    d.name = QStringLiteral("Multi decoder");
    d.canDecode = [](const QString &path) { return DecodeChannel(path).handle != 0; };
    d.masks = builtinMasks;
    d.decode = builtinDecode;
    d.length = builtinLength;
    return d;
}

// The built-in decoder comes first, so it wins any file a plugin also claims.
CdDecoderList CdDecoderList::current()
{
    CdDecoderList list;
    list.entries << multiDecoder();
    for (const plugins::TCDITem &item : plugins::pluginRegistries().CdDecoders.items())
        list.entries << pluginDecoder(item);
    return list;
}

QString CdDecoderList::masks() const
{
    QString all;
    for (const CdDecoder &d : entries) {
        QString m = d.masks ? d.masks() : QString();
        // Trailing NULs are cut so the next entry's masks follow directly.
        while (m.endsWith(QChar(0)))
            m.chop(1);
        all += m;
    }
    return all;
}

bool CdDecoderList::accepts(const QString &path) const
{
    for (const CdDecoder &d : entries)
        if (d.canDecode && d.canDecode(path))
            return true;
    return false;
}

// An accepting entry without a length function gives 0, unlike -1 for no accepting entry.
int64_t CdDecoderList::length(const QString &path) const
{
    for (const CdDecoder &d : entries)
        if (d.canDecode && d.canDecode(path))
            return d.length ? d.length(path) : 0;
    return -1;
}

bool CdDecoderList::decode(const QString &source, const QString &target, const DecodeProgress &progress) const
{
    // Only the first accepting entry is tried; if its decode is missing or fails, later entries
    // are not.
    for (const CdDecoder &d : entries)
        if (d.canDecode && d.canDecode(source))
            return d.decode && d.decode(source, target, progress);
    return false;
}

} // namespace orva3::burner
