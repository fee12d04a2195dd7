/* FFmpeg decoding for in_ffmpeg: the first audio stream, converted to packed 16-bit (sources of
 * at most 16 bits) or 32-bit integers, mono or stereo (more channels are mixed down). */
#include "codec.h"

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* Holds the state of one open file. pending holds one decoded frame after conversion; pendingAt is
   the read offset into it, pendingBytes the filled size and pendingCap the allocated size. ended
   is set once the demuxer is exhausted and the decoder has been told to drain. */
typedef struct Decoder {
    AVFormatContext *fmt;
    AVCodecContext *codec;
    SwrContext *swr;
    AVPacket *packet;
    AVFrame *frame;
    int stream;
    int channels, bits, rate;
    enum AVSampleFormat outFormat;
    uint8_t *pending; /* converted samples not handed out yet */
    int pendingBytes, pendingAt, pendingCap;
    int ended;
} Decoder;

/* Prefers the stream's own duration, rescaled from its time base to ms. For example, 441000 ticks
   at 1/44100 gives 10000 ms. Otherwise it uses the container duration in AV_TIME_BASE units
   divided down to ms, and -1 when neither is known. */
static int64_t lengthOf(AVFormatContext *fmt, AVStream *st)
{
    if (st->duration > 0 && st->time_base.den > 0)
        return av_rescale(st->duration, 1000LL * st->time_base.num, st->time_base.den);
    if (fmt->duration > 0)
        return fmt->duration / (AV_TIME_BASE / 1000);
    return -1;
}

static void closeDecoder(void *handle)
{
    /* Each FFmpeg free call here takes a null field, so openDecoder can jump here at any step of
       its setup. */
    Decoder *d = handle;
    if (!d)
        return;
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    swr_free(&d->swr);
    avcodec_free_context(&d->codec);
    avformat_close_input(&d->fmt);
    av_free(d->pending);
    free(d);
}

static void *openDecoder(const char *path, InFfmpegFormat *format)
{
    Decoder *d = calloc(1, sizeof *d);
    if (!d)
        return NULL;
    if (avformat_open_input(&d->fmt, path, NULL, NULL) < 0 || avformat_find_stream_info(d->fmt, NULL) < 0)
        goto fail;
    const AVCodec *codec = NULL;
    /* Also fills codec with the decoder chosen for that stream. */
    d->stream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        goto fail;
    AVStream *st = d->fmt->streams[d->stream];
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, st->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, NULL) < 0)
        goto fail;
    const enum AVSampleFormat in = d->codec->sample_fmt;
    /* Only 8- and 16-bit integer input counts as narrow and is output as packed 16-bit. Every
       other sample format is output as packed 32-bit. */
    const int narrow = in == AV_SAMPLE_FMT_S16 || in == AV_SAMPLE_FMT_S16P || in == AV_SAMPLE_FMT_U8 ||
                       in == AV_SAMPLE_FMT_U8P;
    d->bits = narrow ? 16 : 32;
    d->outFormat = narrow ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    /* Any layout other than mono becomes stereo. For example, 6 channels are mixed down by the
       resampler to 2. */
    d->channels = d->codec->ch_layout.nb_channels == 1 ? 1 : 2;
    d->rate = d->codec->sample_rate;
    if (d->rate <= 0 || d->codec->ch_layout.nb_channels <= 0)
        goto fail;
    AVChannelLayout out;
    av_channel_layout_default(&out, d->channels);
    /* Input and output rates are equal, so the converter changes only the sample format and the
       channel layout. */
    if (swr_alloc_set_opts2(&d->swr, &out, d->outFormat, d->rate, &d->codec->ch_layout, in, d->rate, 0,
                            NULL) < 0 ||
        swr_init(d->swr) < 0)
        goto fail;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame)
        goto fail;
    /* format is written only once the decoder is fully built. */
    format->rate = d->rate;
    format->channels = d->channels;
    format->bits = d->bits;
    format->lengthMs = lengthOf(d->fmt, st);
    return d;
fail:
    closeDecoder(d);
    return NULL;
}

/* Decodes the next frame into d->pending; 0 at the end. */
static int decodeMore(Decoder *d)
{
    for (;;) {
        /* Pulls decoded frames first and feeds packets only when the decoder asks for more
           (EAGAIN). The result is 1 with data in pending, 0 at the end and -1 on an error. */
        int r = avcodec_receive_frame(d->codec, d->frame);
        if (r == 0) {
            const int frameBytes = d->channels * d->bits / 8;
            /* The estimate can include samples the converter still holds. pending only grows, so
               its capacity ends up at the largest frame seen. */
            const int outFrames = swr_get_out_samples(d->swr, d->frame->nb_samples);
            const int need = outFrames * frameBytes;
            if (need > d->pendingCap) {
                av_free(d->pending);
                d->pending = av_malloc((size_t)need);
                d->pendingCap = d->pending ? need : 0;
                if (!d->pending)
                    return -1;
            }
            uint8_t *dst[1] = {d->pending};
            const int got = swr_convert(d->swr, dst, outFrames, (const uint8_t **)d->frame->extended_data,
                                        d->frame->nb_samples);
            av_frame_unref(d->frame);
            if (got < 0)
                return -1;
            d->pendingBytes = got * frameBytes;
            d->pendingAt = 0;
            if (got > 0)
                return 1;
            /* A frame that converts to no output is skipped, and decoding continues. */
            continue;
        }
        if (r == AVERROR_EOF)
            return 0;
        if (r != AVERROR(EAGAIN))
            return -1;
        if (d->ended)
            return 0;
        r = av_read_frame(d->fmt, d->packet);
        if (r < 0) {
            /* Once the file runs out, a null packet makes the decoder flush its last frames, then
               report AVERROR_EOF. */
            d->ended = 1;
            avcodec_send_packet(d->codec, NULL); /* drain */
            continue;
        }
        /* Packets from other streams are dropped. */
        if (d->packet->stream_index == d->stream)
            avcodec_send_packet(d->codec, d->packet);
        av_packet_unref(d->packet);
    }
}

static int32_t readDecoder(void *handle, char *buffer, int32_t maxBytes)
{
    Decoder *d = handle;
    const int frameBytes = d->channels * d->bits / 8;
    /* Trims the request to whole frames. For example, stereo 16-bit frames are 4 bytes, so 1023
       becomes 1020. */
    maxBytes -= maxBytes % frameBytes;
    int32_t done = 0;
    while (done < maxBytes) {
        if (d->pendingAt >= d->pendingBytes) {
            const int r = decodeMore(d);
            if (r <= 0)
                return done > 0 ? done : r;
        }
        int take = d->pendingBytes - d->pendingAt;
        if (take > maxBytes - done)
            take = maxBytes - done;
        memcpy(buffer + done, d->pending + d->pendingAt, (size_t)take);
        d->pendingAt += take;
        done += take;
    }
    return done;
}

static int32_t seekDecoder(void *handle, int64_t ms)
{
    Decoder *d = handle;
    AVStream *st = d->fmt->streams[d->stream];
    /* Converts ms to stream ticks as ms × den / (1000 × num). BACKWARD seeks to a point at or
       before the target. */
    const int64_t ts = av_rescale(ms, st->time_base.den, 1000LL * st->time_base.num);
    if (av_seek_frame(d->fmt, d->stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return -1;
    /* The flush and the reset of pending and ended throw away data from before the seek, so
       reading starts again from the new position. */
    avcodec_flush_buffers(d->codec);
    d->pendingBytes = d->pendingAt = 0;
    d->ended = 0;
    return 0;
}

/* Opens its own format context, independent of any decoder. Title and artist come from the
   container metadata first and from the stream's metadata when missing there. lengthMs is written
   only when an audio stream is found. */
static int32_t infoOf(const char *path, char *title, int32_t titleBytes, int64_t *lengthMs)
{
    AVFormatContext *fmt = NULL;
    if (avformat_open_input(&fmt, path, NULL, NULL) < 0)
        return 0;
    int ok = avformat_find_stream_info(fmt, NULL) >= 0;
    const int stream = ok ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, NULL, 0) : -1;
    ok = ok && stream >= 0;
    if (ok) {
        *lengthMs = lengthOf(fmt, fmt->streams[stream]);
        AVDictionaryEntry *t = av_dict_get(fmt->metadata, "title", NULL, 0);
        AVDictionaryEntry *a = av_dict_get(fmt->metadata, "artist", NULL, 0);
        if (!t)
            t = av_dict_get(fmt->streams[stream]->metadata, "title", NULL, 0);
        if (!a)
            a = av_dict_get(fmt->streams[stream]->metadata, "artist", NULL, 0);
        if (titleBytes > 0) {
            if (t && a)
                snprintf(title, (size_t)titleBytes, "%s - %s", a->value, t->value);
            else if (t)
                snprintf(title, (size_t)titleBytes, "%s", t->value);
        }
    }
    avformat_close_input(&fmt);
    return ok;
}

/* The order follows the fields of InFfmpegCodec. */
static const InFfmpegCodec kCodec = {openDecoder, readDecoder, seekDecoder, closeDecoder, infoOf};

/* The exported name matches IN_FFMPEG_CODEC_ENTRY, the symbol the plugin looks up. */
EXPORT const InFfmpegCodec *in_ffmpeg_codec(void)
{
    return &kCodec;
}
