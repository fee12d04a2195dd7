/*
 * Remuxes or recompresses one media stream, or a video and an audio stream, of a file into a new
 * file with libavformat, libavcodec, libswscale and libswresample. It also lists the encoders a
 * container accepts and the options of an encoder. Contexts are held by unique_ptr with custom
 * deleters, so early error returns release what was opened so far. copyMediaStream passes packets
 * of the best audio or video stream unchanged into WAV or AVI. transcodeMedia instead decodes the
 * best streams, converts pictures and samples in a Lane per stream, and re-encodes them into AVI
 * through a Transcoder; both report progress per packet and stop when the callback returns false.
 */
#include "audio/media/videotools.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace orva3::audio {

namespace {

// Turns an FFmpeg error code into its text.
QString averr(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct InputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
// Closes the I/O context only when one was opened and the muxer writes a file itself, then frees
// the context; a null pointer is accepted.
struct OutputCloser {
    void operator()(AVFormatContext *c) const
    {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct SwsFree {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FifoFree {
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// On failure the error text is set and null returned; once wrapped in Input, a failed probe closes
// the context through the deleter.
Input openInput(const QString &path, QString &error)
{
    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // No format and no options are given, so libavformat detects the container from the file
    // itself.
    int r = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    if (r < 0) {
        error = averr(r);
        return nullptr;
    }
    Input in(raw);
    if ((r = avformat_find_stream_info(raw, nullptr)) < 0) {
        error = averr(r);
        return nullptr;
    }
    return in;
}

// An empty format lets libavformat pick the muxer from the file name's extension.
Output openOutput(const QString &path, QString &error, const QString &format = QString())
{
    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fmt = format.toLatin1();
    const int r = avformat_alloc_output_context2(&raw, nullptr, fmt.isEmpty() ? nullptr : fmt.constData(),
                                                 name.constData());
    if (r < 0 || !raw) {
        error = averr(r);
        return nullptr;
    }
    return Output(raw);
}

// Muxers flagged AVFMT_NOFILE do their own output, so nothing is opened for them; otherwise pb is
// opened for writing and later closed by OutputCloser.
bool openOutputFile(AVFormatContext *out, const QString &path, QString &error)
{
    if (out->oformat->flags & AVFMT_NOFILE)
        return true;
    const QByteArray name = QFile::encodeName(path);
    const int r = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE);
    if (r < 0)
        error = averr(r);
    return r >= 0;
}

// 0 … 1 of the input read so far, -1 while the length is unknown.
double fractionAt(const AVFormatContext *in, const AVPacket *pkt)
{
    // Decoding order: the stamps of reordered pictures would go back and forth.
    const int64_t stamp = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    // Example: duration 10 s (10,000,000 µs), start 0, dts 450,000 in a 1/90,000 time base is 5 s,
    // giving 0.5. The clamp covers packets before the start or past the stated length.
    if (in->duration <= 0 || stamp == AV_NOPTS_VALUE)
        return -1.0;
    const AVStream *s = in->streams[pkt->stream_index];
    const int64_t start = in->start_time == AV_NOPTS_VALUE ? 0 : in->start_time;
    const double at =
        double(av_rescale_q(stamp, s->time_base, AV_TIME_BASE_Q) - start) / double(in->duration);
    return std::clamp(at, 0.0, 1.0);
}

} // namespace

bool copyMediaStream(const QString &input, const QString &output, bool video, const JobProgress &progress,
                     QString &error)
{
    Input in = openInput(input, error);
    if (!in)
        return false;
    // A negative result means the input has no stream of that type.
    const int index =
        av_find_best_stream(in.get(), video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        error = video ? QStringLiteral("no video stream") : QStringLiteral("no audio stream");
        return false;
    }
    // The container of the final name decides (the caller writes beside it first).
    Output out = openOutput(output, error, video ? QStringLiteral("avi") : QStringLiteral("wav"));
    if (!out)
        return false;
    AVStream *src = in->streams[index];
    AVStream *dst = avformat_new_stream(out.get(), nullptr);
    // Copying the codec parameters lets packets pass through without decoding.
    if (!dst || avcodec_parameters_copy(dst->codecpar, src->codecpar) < 0) {
        error = QStringLiteral("cannot create the stream");
        return false;
    }
    // The FourCC stays only when the new container reads it as the same codec.
    const AVCodecTag *const *tags = out->oformat->codec_tag;
    if (!tags || av_codec_get_id(tags, src->codecpar->codec_tag) != src->codecpar->codec_id)
        dst->codecpar->codec_tag = 0;
    // Keeping the source time base lets the stamps carry over; avformat_write_header may still
    // change dst->time_base, which is why each packet is rescaled below.
    dst->time_base = src->time_base;
    dst->avg_frame_rate = src->avg_frame_rate;
    dst->r_frame_rate = src->r_frame_rate;
    if (!openOutputFile(out.get(), output, error))
        return false;
    int r = avformat_write_header(out.get(), nullptr);
    if (r < 0) {
        error = averr(r);
        return false;
    }
    Packet pkt(av_packet_alloc());
    // Packets of other streams are dropped; every packet is unreferenced before the next read.
    while ((r = av_read_frame(in.get(), pkt.get())) >= 0) {
        if (pkt->stream_index == index) {
            // When the callback returns false, the output is released without a trailer and the
            // error reads "stopped".
            if (progress && !progress(fractionAt(in.get(), pkt.get()))) {
                av_packet_unref(pkt.get());
                error = QStringLiteral("stopped");
                return false;
            }
            av_packet_rescale_ts(pkt.get(), src->time_base, dst->time_base);
            // The output has one stream, at index 0. pos is reset because the input's byte offset
            // means nothing in the new file.
            pkt->stream_index = 0;
            pkt->pos = -1;
            if ((r = av_interleaved_write_frame(out.get(), pkt.get())) < 0) {
                error = averr(r);
                return false;
            }
        }
        av_packet_unref(pkt.get());
    }
    // The loop ends on any negative code; only end of file counts as success.
    if (r != AVERROR_EOF) {
        error = averr(r);
        return false;
    }
    if ((r = av_write_trailer(out.get())) < 0) {
        error = averr(r);
        return false;
    }
    if (progress)
        progress(1.0);
    return true;
}

// Each entry is "name<TAB>long name"; the list is empty when libavformat knows no container of
// that short name.
QStringList listContainerEncoders(const QString &container, bool video)
{
    const QByteArray name = container.toLatin1();
    const AVOutputFormat *fmt = av_guess_format(name.constData(), nullptr, nullptr);
    if (!fmt)
        return {};
    QStringList list;
    void *it = nullptr;
    while (const AVCodec *c = av_codec_iterate(&it)) {
        if (!av_codec_is_encoder(c) || c->type != (video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO))
            continue;
        // Experimental encoders and those that need a device are no choice for a user's file.
        if (c->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID))
            continue;
        // avformat_query_codec returns 1 only when the muxer can store the codec; 0 and negative
        // (unknown) results are both excluded.
        if (avformat_query_codec(fmt, c->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        list << QString::fromLatin1(c->name) + QLatin1Char('\t') +
                    QString::fromUtf8(c->long_name ? c->long_name : c->name);
    }
    return list;
}

namespace {

// The option's default as text. A bool default of -1 shows as "auto", flags show as a plain
// number, and the remaining types give an empty string.
QString optionValue(const AVOption *o)
{
    switch (o->type) {
    case AV_OPT_TYPE_INT:
    case AV_OPT_TYPE_INT64:
    case AV_OPT_TYPE_UINT64:
    case AV_OPT_TYPE_FLAGS:
        return QString::number(o->default_val.i64);
    case AV_OPT_TYPE_BOOL:
        return o->default_val.i64 < 0 ? QStringLiteral("auto") : QString::number(o->default_val.i64);
    case AV_OPT_TYPE_FLOAT:
    case AV_OPT_TYPE_DOUBLE:
        return QString::number(o->default_val.dbl);
    case AV_OPT_TYPE_STRING:
        return QString::fromUtf8(o->default_val.str ? o->default_val.str : "");
    default:
        return {};
    }
}

// The options of one class that an encoder reads, with the named values of their units.
void addOptions(const AVClass *cls, const QStringList &only, QList<EncoderOption> &list)
{
    // av_opt_next expects an object whose first member is an AVClass pointer, so the address of
    // the local cls serves as that object.
    const void *obj = &cls;
    const AVOption *o = nullptr;
    while ((o = av_opt_next(obj, o))) {
        // Named constants are values of other options, not options themselves; only settable
        // encoding parameters are kept.
        if (o->type == AV_OPT_TYPE_CONST || !(o->flags & AV_OPT_FLAG_ENCODING_PARAM) ||
            (o->flags & (AV_OPT_FLAG_DEPRECATED | AV_OPT_FLAG_READONLY)))
            continue;
        const QString name = QString::fromLatin1(o->name);
        // An empty list admits every option.
        if (!only.isEmpty() && !only.contains(name))
            continue;
        EncoderOption e;
        e.name = name;
        e.help = QString::fromUtf8(o->help ? o->help : "");
        e.minimum = o->min;
        e.maximum = o->max;
        e.defaultValue = optionValue(o);
        switch (o->type) {
        case AV_OPT_TYPE_INT:
        case AV_OPT_TYPE_INT64:
        case AV_OPT_TYPE_UINT64:
            e.kind = EncoderOption::Kind::Integer;
            break;
        case AV_OPT_TYPE_FLOAT:
        case AV_OPT_TYPE_DOUBLE:
            e.kind = EncoderOption::Kind::Real;
            break;
        case AV_OPT_TYPE_BOOL:
            e.kind = EncoderOption::Kind::Flag;
            break;
        case AV_OPT_TYPE_STRING:
        case AV_OPT_TYPE_FLAGS:
            e.kind = EncoderOption::Kind::Text;
            break;
        default:
            continue; // rationals, sizes, dictionaries and the like are not offered
        }
        // Named constants share their option's unit string. Flag options take combinations of bits
        // rather than one alternative, so they get no choices.
        if (o->unit && o->type != AV_OPT_TYPE_FLAGS) {
            const AVOption *c = nullptr;
            // Each choice is "name<TAB>help".
            while ((c = av_opt_next(obj, c)))
                if (c->type == AV_OPT_TYPE_CONST && c->unit && std::strcmp(c->unit, o->unit) == 0)
                    e.choices << QString::fromLatin1(c->name) + QLatin1Char('\t') +
                                     QString::fromUtf8(c->help ? c->help : "");
            // Only integer options with named values become Choice; string or bool options with a
            // unit keep their kind but still list the choices.
            if (!e.choices.isEmpty() && e.kind == EncoderOption::Kind::Integer) {
                // The first scan ends with c null, so this scan starts over from the first option.
                e.kind = EncoderOption::Kind::Choice;
                // The default by its name, when one of the named values has it.
                while ((c = av_opt_next(obj, c)))
                    if (c->type == AV_OPT_TYPE_CONST && c->unit && std::strcmp(c->unit, o->unit) == 0 &&
                        c->default_val.i64 == o->default_val.i64) {
                        e.defaultValue = QString::fromLatin1(c->name);
                        break;
                    }
            }
        }
        list << e;
    }
}

} // namespace

// Empty when no encoder has that name. The common bit-rate option, plus the GOP option for video,
// comes first, then the encoder's private options.
QList<EncoderOption> listEncoderOptions(const QString &encoder)
{
    const QByteArray n = encoder.toLatin1();
    const AVCodec *codec = avcodec_find_encoder_by_name(n.constData());
    if (!codec)
        return {};
    QList<EncoderOption> list;
    // Of the common options, those a user sets for a file: the bit rate, and for video the
    // distance of key frames.
    const QStringList common = codec->type == AVMEDIA_TYPE_VIDEO
                                   ? QStringList{QStringLiteral("b"), QStringLiteral("g")}
                                   : QStringList{QStringLiteral("b")};
    addOptions(avcodec_get_class(), common, list);
    for (EncoderOption &o : list)
        if (o.name == QLatin1String("b"))
            o.defaultValue.clear(); // not the table's 200 kb/s: the job picks one from the input

    // Encoders without private options have no priv_class.
    if (codec->priv_class)
        addOptions(codec->priv_class, {}, list);
    return list;
}

namespace {

// One stream being recompressed: its decoder, its encoder and what converts between them.
struct Lane {
    // -1 means this kind of stream is not being processed.
    int input = -1;
    // Both streams belong to their format contexts, not to the lane.
    AVStream *in = nullptr;
    AVStream *out = nullptr;
    Codec dec, enc;
    // Set only when the encoder cannot take the decoder's pixel format; converted is the reused
    // target picture.
    std::unique_ptr<SwsContext, SwsFree> sws;
    std::unique_ptr<SwrContext, SwrFree> swr;
    // Audio only: the resampler and the FIFO that cuts samples into encoder-sized frames.
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    Frame converted;
    // Next stamp in the encoder's time base: counts frames for video and samples for audio.
    int64_t nextPts = 0;
};

// The encoder opened with the user's settings on top of ours; a setting it does not know or a
// value it refuses is an error, not silently dropped.
int openWithSettings(AVCodecContext *e, const AVCodec *codec, const EncoderSettings &settings, QString &error)
{
    AVDictionary *options = nullptr;
    for (const auto &[key, value] : settings) {
        const QByteArray k = key.toUtf8(), v = value.toUtf8();
        av_dict_set(&options, k.constData(), v.constData(), 0);
    }
    const int r = avcodec_open2(e, codec, &options);
    // avcodec_open2 leaves every entry it did not consume in the dictionary, so a non-empty
    // dictionary after a successful open means an unknown key. The first remaining key is named,
    // since an empty key with AV_DICT_IGNORE_SUFFIX matches any entry.
    if (r >= 0 && av_dict_count(options) > 0) {
        error = QStringLiteral("unknown setting ") +
                QString::fromUtf8(av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX)->key);
        av_dict_free(&options);
        return AVERROR(EINVAL);
    }
    av_dict_free(&options);
    return r;
}

bool openDecoder(Lane &lane, QString &error)
{
    const AVCodec *codec = avcodec_find_decoder(lane.in->codecpar->codec_id);
    if (!codec) {
        error = QStringLiteral("no decoder for the input");
        return false;
    }
    lane.dec.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(lane.dec.get(), lane.in->codecpar);
    // Tells the decoder the stream's time base, so frame stamps come out in it.
    lane.dec->pkt_timebase = lane.in->time_base;
    const int r = avcodec_open2(lane.dec.get(), codec, nullptr);
    if (r < 0)
        error = averr(r);
    return r >= 0;
}

// The encoder of that name and kind, its context owned by the lane; nullptr with the error.
const AVCodec *makeEncoder(Lane &lane, const QString &name, AVMediaType type, const QString &kind,
                           QString &error)
{
    const QByteArray n = name.toLatin1();
    const AVCodec *codec = avcodec_find_encoder_by_name(n.constData());
    if (!codec || codec->type != type) {
        error = QStringLiteral("unknown ") + kind + QStringLiteral(" encoder ") + name;
        return nullptr;
    }
    lane.enc.reset(avcodec_alloc_context3(codec));
    return codec;
}

// Opens the lane's encoder with the user's settings and adds its output stream.
bool openEncoderStream(Lane &lane, AVFormatContext *out, const AVCodec *codec, const QString &name,
                       const EncoderSettings &settings, QString &error)
{
    AVCodecContext *e = lane.enc.get();
    // Containers that need codec headers up front get them in extradata rather than inside the
    // packets.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = openWithSettings(e, codec, settings, error);
    if (r < 0) {
        if (error.isEmpty())
            error = averr(r);
        error = name + QStringLiteral(": ") + error;
        return false;
    }
    lane.out = avformat_new_stream(out, nullptr);
    // The stream takes the encoder's time base; the muxer may replace it at write_header, which is
    // why write rescales each packet.
    avcodec_parameters_from_context(lane.out->codecpar, e);
    lane.out->time_base = e->time_base;
    return true;
}

bool openVideoEncoder(Lane &lane, AVFormatContext *in, AVFormatContext *out, const QString &name,
                      const EncoderSettings &settings, QString &error)
{
    const AVCodec *codec = makeEncoder(lane, name, AVMEDIA_TYPE_VIDEO, QStringLiteral("video"), error);
    if (!codec)
        return false;
    AVCodecContext *e = lane.enc.get();
    e->width = lane.dec->width;
    e->height = lane.dec->height;
    e->sample_aspect_ratio = lane.dec->sample_aspect_ratio;
    e->pix_fmt = lane.dec->pix_fmt;
    // Example: a yuv422p input for an encoder that lists only yuv420p gets the listed format that
    // loses least, and a converter is set up below.
    if (codec->pix_fmts) {
        bool supported = false;
        for (const AVPixelFormat *f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            supported |= *f == lane.dec->pix_fmt;
        if (!supported)
            e->pix_fmt = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, lane.dec->pix_fmt, 0, nullptr);
    }
    // Falls back to 25 fps when the rate cannot be guessed. The time base is its inverse, e.g.
    // 30000/1001 fps gives 1001/30000.
    AVRational rate = av_guess_frame_rate(in, lane.in, nullptr);
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    e->framerate = rate;
    e->time_base = av_inv_q(rate);
    const int64_t inRate = lane.in->codecpar->bit_rate;
    // The input's bit rate, or 1.5 Mb/s when unknown, and a key frame every 12 pictures. User
    // settings passed to avcodec_open2 override both.
    e->bit_rate = inRate > 0 ? inRate : 1500000;
    e->gop_size = 12;
    if (!openEncoderStream(lane, out, codec, name, settings, error))
        return false;
    lane.out->avg_frame_rate = rate;
    // Only the pixel format changes; width and height stay the same.
    if (e->pix_fmt != lane.dec->pix_fmt) {
        lane.sws.reset(sws_getContext(e->width, e->height, lane.dec->pix_fmt, e->width, e->height, e->pix_fmt,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr));
        lane.converted.reset(av_frame_alloc());
        lane.converted->format = e->pix_fmt;
        lane.converted->width = e->width;
        lane.converted->height = e->height;
        // sws_getContext returns null for a conversion it cannot do.
        if (!lane.sws || av_frame_get_buffer(lane.converted.get(), 0) < 0) {
            error = QStringLiteral("cannot convert the picture");
            return false;
        }
    }
    return true;
}

bool openAudioEncoder(Lane &lane, AVFormatContext *out, const QString &name, const EncoderSettings &settings,
                      QString &error)
{
    const AVCodec *codec = makeEncoder(lane, name, AVMEDIA_TYPE_AUDIO, QStringLiteral("audio"), error);
    if (!codec)
        return false;
    AVCodecContext *e = lane.enc.get();
    // Starts with the first format the encoder lists and switches to the decoder's own format when
    // the encoder lists it too.
    e->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : lane.dec->sample_fmt;
    if (codec->sample_fmts)
        for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == lane.dec->sample_fmt)
                e->sample_fmt = *f;
    e->sample_rate = lane.dec->sample_rate;
    if (codec->supported_samplerates) {
        // The nearest listed rate; the list ends with 0 and ties keep the earlier entry. Example:
        // input 22,050 Hz with 48,000, 44,100 and 32,000 listed picks 32,000 (9,950 away).
        int best = codec->supported_samplerates[0];
        for (const int *s = codec->supported_samplerates; *s; ++s)
            if (std::abs(*s - lane.dec->sample_rate) < std::abs(best - lane.dec->sample_rate))
                best = *s;
        e->sample_rate = best;
    }
    // At most stereo: more channels are mixed down by the resampler, and a count of 0 falls back
    // to stereo.
    const int channels = std::min(lane.dec->ch_layout.nb_channels, 2);
    av_channel_layout_default(&e->ch_layout, channels > 0 ? channels : 2);
    if (codec->ch_layouts) {
        bool supported = false;
        // The layout list ends with an entry of zero channels; an unsupported layout is replaced
        // by the first one listed.
        for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l)
            supported |= av_channel_layout_compare(l, &e->ch_layout) == 0;
        if (!supported)
            av_channel_layout_copy(&e->ch_layout, &codec->ch_layouts[0]);
    }
    // 64 kb/s per channel, e.g. 128,000 for stereo and 64,000 for mono, unless the user sets b.
    e->bit_rate = 128000 * e->ch_layout.nb_channels / 2;
    // A time base of one sample, so pts counts samples.
    e->time_base = {1, e->sample_rate};
    if (!openEncoderStream(lane, out, codec, name, settings, error))
        return false;
    SwrContext *swr = nullptr;
    // Converts from the decoder's layout, format and rate to the encoder's.
    const int r =
        swr_alloc_set_opts2(&swr, &e->ch_layout, e->sample_fmt, e->sample_rate, &lane.dec->ch_layout,
                            lane.dec->sample_fmt, lane.dec->sample_rate, 0, nullptr);
    lane.swr.reset(swr);
    if (r < 0 || swr_init(swr) < 0) {
        error = QStringLiteral("cannot convert the sound");
        return false;
    }
    // Starts with room for 4096 samples; writes grow it as needed.
    lane.fifo.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, 4096));
    return true;
}

// Holds the output and the caller's error string. decode feeds packets to a lane's decoder and
// passes each frame to video or audio, which convert it and hand it to write. finish drains the
// decoder, then the audio FIFO, then the encoder, in that order.
class Transcoder {
public:
    AVFormatContext *out = nullptr;
    QString *error = nullptr;

    // A null frame starts flushing the encoder. EAGAIN means it wants more input and EOF means it
    // is drained; both end the loop successfully.
    bool write(Lane &lane, AVFrame *frame)
    {
        int r = avcodec_send_frame(lane.enc.get(), frame);
        // EOF from send means the encoder was already flushed, which is tolerated.
        if (r < 0 && r != AVERROR_EOF)
            return fail(r);
        Packet pkt(av_packet_alloc());
        while ((r = avcodec_receive_packet(lane.enc.get(), pkt.get())) >= 0) {
            av_packet_rescale_ts(pkt.get(), lane.enc->time_base, lane.out->time_base);
            pkt->stream_index = lane.out->index;
            if ((r = av_interleaved_write_frame(out, pkt.get())) < 0)
                return fail(r);
        }
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? true : fail(r);
    }

    bool video(Lane &lane, AVFrame *decoded)
    {
        AVFrame *frame = decoded;
        if (lane.sws) {
            // The encoder may still hold a reference to the reused picture; making it writable
            // then gives it a fresh buffer.
            if (av_frame_make_writable(lane.converted.get()) < 0)
                return fail(AVERROR(ENOMEM));
            sws_scale(lane.sws.get(), decoded->data, decoded->linesize, 0, decoded->height,
                      lane.converted->data, lane.converted->linesize);
            frame = lane.converted.get();
        }
        // One output frame per decoded frame, at the container's constant rate.
        frame->pts = lane.nextPts++;
        // Clears the picture type copied from the decoder, so the encoder is not made to repeat
        // the input's frame types.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        return write(lane, frame);
    }

    bool audio(Lane &lane, AVFrame *decoded)
    {
        AVCodecContext *e = lane.enc.get();
        // An upper bound on output for this input plus what swr holds; with a null frame, what
        // remains to be drained.
        const int room = swr_get_out_samples(lane.swr.get(), decoded ? decoded->nb_samples : 0);
        if (room > 0) {
            uint8_t **buf = nullptr;
            if (av_samples_alloc_array_and_samples(&buf, nullptr, e->ch_layout.nb_channels, room,
                                                   e->sample_fmt, 0) < 0)
                return fail(AVERROR(ENOMEM));
            const int got =
                swr_convert(lane.swr.get(), buf, room,
                            decoded ? const_cast<const uint8_t **>(decoded->extended_data) : nullptr,
                            decoded ? decoded->nb_samples : 0);
            if (got > 0)
                av_audio_fifo_write(lane.fifo.get(), reinterpret_cast<void **>(buf), got);
            av_freep(&buf[0]);
            av_freep(&buf);
        }
        const bool variable = e->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        // Encoders with a fixed frame size need exactly that many samples per frame (e.g. 1024);
        // variable or unknown sizes use chunks of 1024.
        const int size = e->frame_size > 0 && !variable ? e->frame_size : 1024;
        // Full chunks while decoding; when flushing, any remainder too.
        while (av_audio_fifo_size(lane.fifo.get()) >= size ||
               (!decoded && av_audio_fifo_size(lane.fifo.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(lane.fifo.get()));
            Frame f(av_frame_alloc());
            // For fixed-size encoders the short last frame stays full size, with the silence
            // written above the read samples trailing at its end.
            f->nb_samples = e->frame_size > 0 && !variable ? size : n; // the last frame padded
            f->format = e->sample_fmt;
            f->sample_rate = e->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &e->ch_layout);
            if (av_frame_get_buffer(f.get(), 0) < 0)
                return fail(AVERROR(ENOMEM));
            av_samples_set_silence(f->extended_data, 0, f->nb_samples, e->ch_layout.nb_channels,
                                   e->sample_fmt);
            av_audio_fifo_read(lane.fifo.get(), reinterpret_cast<void **>(f->extended_data), n);
            f->pts = lane.nextPts;
            // Stamps advance by the frame length, e.g. 0, 1024, 2048.
            lane.nextPts += f->nb_samples;
            if (!write(lane, f.get()))
                return false;
        }
        return true;
    }

    bool decode(Lane &lane, const AVPacket *pkt)
    {
        // A null packet puts the decoder into flushing.
        int r = avcodec_send_packet(lane.dec.get(), pkt);
        if (r < 0 && r != AVERROR_EOF)
            return pkt ? true : fail(r); // a damaged packet is skipped
        Frame frame(av_frame_alloc());
        while ((r = avcodec_receive_frame(lane.dec.get(), frame.get())) >= 0) {
            const bool ok = lane.dec->codec_type == AVMEDIA_TYPE_VIDEO ? video(lane, frame.get())
                                                                       : audio(lane, frame.get());
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
        // While a packet is given, any receive error is tolerated; when flushing, only EAGAIN or
        // EOF count as success.
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF || pkt ? true : fail(r);
    }

    bool finish(Lane &lane)
    {
        // The decoder's last frames go through conversion first, then the FIFO's remainder, and
        // only then is the encoder flushed.
        if (!decode(lane, nullptr))
            return false;
        if (lane.dec->codec_type == AVMEDIA_TYPE_AUDIO && !audio(lane, nullptr))
            return false;
        return write(lane, nullptr);
    }

    bool fail(int code)
    {
        *error = averr(code);
        return false;
    }
};

} // namespace

bool transcodeMedia(const QString &input, const QString &output, const QString &videoEncoder,
                    const QString &audioEncoder, const EncoderSettings &videoSettings,
                    const EncoderSettings &audioSettings, const JobProgress &progress, QString &error)
{
    Input in = openInput(input, error);
    if (!in)
        return false;
    Output out = openOutput(output, error, QStringLiteral("avi"));
    if (!out)
        return false;
    // Video in the first lane, audio in the second; an empty encoder name leaves that kind
    // unprocessed.
    Lane lanes[2];
    Lane &v = lanes[0], &a = lanes[1];
    if (!videoEncoder.isEmpty())
        v.input = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (!audioEncoder.isEmpty())
        a.input = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (v.input < 0 && a.input < 0) {
        error = QStringLiteral("no stream to compress");
        return false;
    }
    if (v.input >= 0) {
        v.in = in->streams[v.input];
        if (!openDecoder(v, error) ||
            !openVideoEncoder(v, in.get(), out.get(), videoEncoder, videoSettings, error))
            return false;
    }
    if (a.input >= 0) {
        a.in = in->streams[a.input];
        if (!openDecoder(a, error) || !openAudioEncoder(a, out.get(), audioEncoder, audioSettings, error))
            return false;
    }
    // The file is opened and the header written only after every output stream has been added.
    if (!openOutputFile(out.get(), output, error))
        return false;
    int r = avformat_write_header(out.get(), nullptr);
    if (r < 0) {
        error = averr(r);
        return false;
    }
    Transcoder t;
    t.out = out.get();
    t.error = &error;
    Packet pkt(av_packet_alloc());
    while ((r = av_read_frame(in.get(), pkt.get())) >= 0) {
        // Each packet goes to the lane reading its stream; other packets are only unreferenced.
        for (Lane &lane : lanes) {
            if (lane.input != pkt->stream_index)
                continue;
            if (progress && !progress(fractionAt(in.get(), pkt.get()))) {
                error = QStringLiteral("stopped");
                return false;
            }
            if (!t.decode(lane, pkt.get()))
                return false;
        }
        av_packet_unref(pkt.get());
    }
    if (r != AVERROR_EOF) {
        error = averr(r);
        return false;
    }
    // Each active lane is flushed before the trailer so its last frames reach the file.
    for (Lane &lane : lanes)
        if (lane.input >= 0 && !t.finish(lane))
            return false;
    if ((r = av_write_trailer(out.get())) < 0) {
        error = averr(r);
        return false;
    }
    if (progress)
        progress(1.0);
    return true;
}

} // namespace orva3::audio
