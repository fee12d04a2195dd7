#include "audio/media/ffdecoder.h"

#include "audio/errors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orva3::audio {

namespace {
// A frame larger than this (per channel) is treated as corrupt rather than buffered.
constexpr int kMaxFrameSamples = 1 << 20;
// Consecutive packets the decoder may reject before the stream counts as ended.
constexpr int kMaxBadPackets = 200;
} // namespace

void limitFfmpegAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] { av_max_alloc(size_t(256) << 20); });
}

FfDecoder::FfDecoder()
{
    limitFfmpegAllocations();
}

FfDecoder::~FfDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_fmt);
}

int FfDecoder::open(const QByteArray &url, AVDictionary **options, const AVIOInterruptCB *interrupt,
                    bool findStreamInfo)
{
    m_fmt = avformat_alloc_context();
    if (!m_fmt)
        return kErrMemory;
    if (interrupt)
        m_fmt->interrupt_callback = *interrupt;
    int ret = avformat_open_input(&m_fmt, url.constData(), nullptr, options);
    if (ret < 0) {
        // avformat_open_input frees the context on failure.
        m_fmt = nullptr;
        if (ret == AVERROR_EXIT || ret == AVERROR(ETIMEDOUT))
            return kErrTimeout;
        if (ret == AVERROR(ENOENT) || ret == AVERROR(EACCES) || ret == AVERROR(EISDIR))
            return kErrFileOpen;
        // Data came but holds no format we know (an HTML page where a stream should be).
        if (ret == AVERROR_INVALIDDATA || ret == AVERROR_EOF)
            return kErrFileForm;
        if (url.startsWith("file:"))
            return kErrFileOpen;
        return kErrNoNet;
    }
    bool needInfo = findStreamInfo;
    if (!needInfo) {
        // Network streams skip the costly probe when the header already told the format.
        const int best = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        needInfo = best < 0 || m_fmt->streams[best]->codecpar->sample_rate <= 0 ||
                   m_fmt->streams[best]->codecpar->ch_layout.nb_channels <= 0;
    }
    if (needInfo && avformat_find_stream_info(m_fmt, nullptr) < 0)
        return kErrFileForm;
    m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0)
        return kErrFileForm;
    AVStream *st = m_fmt->streams[m_stream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return kErrFileForm;
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, st->codecpar) < 0)
        return kErrMemory;
    m_codec->thread_count = 1;
    m_codec->pkt_timebase = st->time_base;
    if (avcodec_open2(m_codec, codec, nullptr) < 0)
        return kErrFileForm;
    m_rate = m_codec->sample_rate;
    m_mediumChannels = m_codec->ch_layout.nb_channels;
    if (m_rate <= 0 || m_rate > 768000 || m_mediumChannels <= 0 || m_mediumChannels > 64)
        return kErrFileForm;
    // Discard everything but the audio stream we decode.
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
        if (int(i) != m_stream)
            m_fmt->streams[i]->discard = AVDISCARD_ALL;

    m_startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    double seconds = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = st->duration * av_q2d(st->time_base);
    else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0)
        seconds = double(m_fmt->duration) / AV_TIME_BASE;
    if (seconds > 0 && seconds < 1e7)
        m_length = int64_t(seconds * m_rate + 0.5);
    // An Ogg Opus stream's length counts the pre-skip the decoder drops.
    if (m_length > 0 && st->codecpar->codec_id == AV_CODEC_ID_OPUS && st->codecpar->initial_padding > 0)
        m_length = std::max<int64_t>(0, m_length - st->codecpar->initial_padding);
    // The MP4 muxers keep AAC's end padding in the last packet's duration only; the decoder gives
    // a whole frame for it, so the end is cut where the packets end.
    m_trimToPackets = st->codecpar->codec_id == AV_CODEC_ID_AAC && m_fmt->iformat &&
                      std::strstr(m_fmt->iformat->name, "mp4") != nullptr;

    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return kErrMemory;
    if (findStreamInfo) {
        // Some decoders (WMA) hold frames back, so the first sound carries the timestamp of a
        // later packet. Frame 0 is the first sound we get; later timestamps are taken relative
        // to it, so a seek lands where a straight decode would be.
        if (decodeNext()) {
            m_firstOffset = m_pendingStart;
            m_pendingStart = 0;
            m_nextFrame = m_pendingFrames;
        }
    }
    return kOk;
}

void FfDecoder::consume(int frames)
{
    frames = std::min(frames, m_pendingFrames);
    m_pendingOffset += frames;
    m_pendingFrames -= frames;
    m_pendingStart += frames;
}

bool FfDecoder::takeMetadataUpdate()
{
    const bool updated = m_metaUpdated;
    m_metaUpdated = false;
    return updated;
}

bool FfDecoder::convertFrame(AVFrame *frame)
{
    const int n = frame->nb_samples;
    if (n <= 0 || n > kMaxFrameSamples)
        return false;
    if (frame->sample_rate != m_rate && frame->sample_rate > 0) {
        // A rate change mid-stream (chained Ogg, odd MP3): drop the frame rather than
        // play it at the wrong speed.
        return false;
    }
    const int inChannels = frame->ch_layout.nb_channels;
    if (!m_swr || inChannels != m_swrInChannels || frame->format != m_swrInFormat) {
        // (Re)build the converter for this frame's layout and format.
        swr_free(&m_swr);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        m_swrChannels = inChannels == 1 ? 1 : 2;
        m_swrInChannels = inChannels;
        m_swrInFormat = frame->format;
        if (swr_alloc_set_opts2(&m_swr, m_swrChannels == 1 ? &mono : &out, AV_SAMPLE_FMT_FLT, m_rate,
                                &frame->ch_layout, AVSampleFormat(frame->format), m_rate, 0, nullptr) < 0 ||
            swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return false;
        }
    }
    if (m_buf.size() < size_t(2 * n))
        m_buf.resize(size_t(2 * n));
    uint8_t *outPlanes[1];
    int got;
    if (m_swrChannels == 1) {
        if (m_mono.size() < size_t(n))
            m_mono.resize(size_t(n));
        outPlanes[0] = reinterpret_cast<uint8_t *>(m_mono.data());
        got = swr_convert(m_swr, outPlanes, n, const_cast<const uint8_t **>(frame->extended_data), n);
        for (int i = 0; i < std::max(got, 0); ++i)
            m_buf[2 * i] = m_buf[2 * i + 1] = m_mono[i];
    } else {
        outPlanes[0] = reinterpret_cast<uint8_t *>(m_buf.data());
        got = swr_convert(m_swr, outPlanes, n, const_cast<const uint8_t **>(frame->extended_data), n);
    }
    if (got <= 0)
        return false;
    m_pendingOffset = 0;
    m_pendingFrames = got;
    int64_t start = m_nextFrame;
    const int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
        const AVStream *st = m_fmt->streams[m_stream];
        start = av_rescale_q(pts - m_startPts, st->time_base, AVRational{1, m_rate}) - m_firstOffset;
    }
    m_pendingStart = start;
    m_nextFrame = start + got;
    if (m_trimToPackets && m_packetsEnd != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE) {
        const AVStream *st = m_fmt->streams[m_stream];
        const int64_t end =
            av_rescale_q(m_packetsEnd - m_startPts, st->time_base, AVRational{1, m_rate}) - m_firstOffset;
        if (start + got > end)
            m_pendingFrames = int(std::clamp<int64_t>(end - start, 0, got));
        if (m_pendingFrames == 0)
            return true;
    }
    if (m_dropUntil >= 0) {
        if (m_pendingStart + m_pendingFrames <= m_dropUntil) {
            m_pendingFrames = 0;
            return true;
        }
        if (m_pendingStart < m_dropUntil)
            consume(int(m_dropUntil - m_pendingStart));
        m_dropUntil = -1;
    }
    return true;
}

bool FfDecoder::receiveFrames()
{
    while (true) {
        const int ret = avcodec_receive_frame(m_codec, m_frame);
        if (ret < 0)
            return false;
        const bool ok = convertFrame(m_frame);
        av_frame_unref(m_frame);
        if (ok && m_pendingFrames > 0)
            return true;
    }
}

bool FfDecoder::decodeNext()
{
    m_pendingFrames = 0;
    m_pendingOffset = 0;
    if (m_ended || !m_codec)
        return false;
    while (true) {
        if (receiveFrames())
            return true;
        if (m_flushing) {
            m_ended = true;
            return false;
        }
        const int ret = av_read_frame(m_fmt, m_packet);
        if (m_fmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) {
            m_fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
            m_metaUpdated = true;
        }
        if (ret < 0) {
            if (ret == AVERROR(EAGAIN))
                continue;
            // End of data or an unrecoverable read error: drain the decoder.
            m_flushing = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream) {
            if (m_packet->pts != AV_NOPTS_VALUE && m_packet->duration > 0)
                m_packetsEnd = m_packetsEnd == AV_NOPTS_VALUE
                                   ? m_packet->pts + m_packet->duration
                                   : std::max(m_packetsEnd, m_packet->pts + m_packet->duration);
            if (avcodec_send_packet(m_codec, m_packet) < 0) {
                if (++m_badPackets > kMaxBadPackets) {
                    av_packet_unref(m_packet);
                    m_ended = true;
                    return false;
                }
            } else {
                m_badPackets = 0;
            }
        }
        av_packet_unref(m_packet);
    }
}

bool FfDecoder::seek(int64_t frame)
{
    if (!m_codec)
        return false;
    if (frame < 0)
        frame = 0;
    const AVStream *st = m_fmt->streams[m_stream];
    // Land a little before the target and decode up to it: the decoder needs the frames
    // before a seek point to rebuild its state, and container timestamps after a seek are
    // only frame-accurate.
    const int64_t preroll = m_rate / 10;
    const int64_t from = std::max<int64_t>(0, frame - preroll);
    const int64_t ts = av_rescale_q(from, AVRational{1, m_rate}, st->time_base) + m_startPts;
    if (av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    avcodec_flush_buffers(m_codec);
    m_packetsEnd = AV_NOPTS_VALUE;
    m_flushing = false;
    m_ended = false;
    m_pendingFrames = 0;
    m_pendingOffset = 0;
    m_nextFrame = from;
    m_dropUntil = frame;
    return true;
}

} // namespace orva3::audio
