/*
 * Writes interleaved 16-bit PCM as a WMA v2 file in an ASF container through libavcodec and
 * libavformat. createWmaFileEncoder builds a WmaEncoder and opens the codec, muxer and output file
 * in one step. write() collects samples into whole codec frames and hands each to sendFrame, which
 * converts it to planar float and drains finished packets into the muxer. finish() sends the
 * remainder, flushes the encoder, writes the trailer and closes the file. The first failure's
 * reason is kept in m_error, and m_failed makes later writes return false.
 */
#include "audio/media/wmaencoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <vector>

namespace orva3::audio {

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

class WmaEncoder final : public AudioFileEncoder {
public:
    // Runs whatever state open() reached. The I/O context is closed before the format context is
    // freed, because avformat_free_context does not close pb.
    ~WmaEncoder() override
    {
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }

    bool open(const QString &path, int rate, int channels, int bitRate)
    {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        const AVOutputFormat *container = av_guess_format("asf", nullptr, nullptr);
        if (!codec || !container)
            return fail(QStringLiteral("no wmav2 encoder or ASF muxer in this FFmpeg"));
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            return fail(QStringLiteral("out of memory"));
        m_codec->sample_rate = rate;
        m_codec->bit_rate = bitRate;
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&m_codec->ch_layout, channels);
        // Asks the codec to produce its extradata when it opens, so that
        // avcodec_parameters_from_context can copy it into the stream below.
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int rc = avcodec_open2(m_codec, codec, nullptr); rc < 0)
            return fail(
                QStringLiteral("wmav2 refuses %1 Hz, %2 bit/s: %3").arg(rate).arg(bitRate).arg(avError(rc)));

        if (avformat_alloc_output_context2(&m_format, container, nullptr, nullptr) < 0 || !m_format)
            return fail(QStringLiteral("out of memory"));
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, m_codec) < 0)
            return fail(QStringLiteral("out of memory"));
        // One tick per sample. The muxer may replace this in avformat_write_header, which is why
        // drain() rescales to m_stream->time_base when it writes rather than assuming this value.
        stream->time_base = AVRational{1, rate};
        m_stream = stream;

        // "file:" keeps a name with a colon from being read as a protocol.
        const QByteArray url = "file:" + QFile::encodeName(path);
        if (const int rc = avio_open(&m_format->pb, url.constData(), AVIO_FLAG_WRITE); rc < 0)
            return fail(QStringLiteral("cannot create %1: %2").arg(path, avError(rc)));
        // ASF pads every data packet to its fixed size and ends one after at most 63 payloads
        // (each with an 18-byte header). A packet of ten whole frames keeps the padding away, so
        // the file's rate stays within a few percent of the nominal one.
        const int frameBytes = m_codec->block_align > 0 ? m_codec->block_align : 1024;
        AVDictionary *options = nullptr;
        // For example, a block_align of 1024 gives 11 + 10 * (1024 + 18) = 10431 bytes per ASF
        // packet.
        av_dict_set_int(&options, "packet_size", 11 + 10 * (frameBytes + 18), 0);
        const int rc = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        if (rc < 0)
            return fail(QStringLiteral("cannot write the ASF header: %1").arg(avError(rc)));

        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet)
            return fail(QStringLiteral("out of memory"));
        // 2048 is the fallback when the codec reports no fixed frame size.
        m_frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 2048;
        m_channels = channels;
        return true;
    }

    bool write(const int16_t *pcm, int frames) override
    {
        if (m_failed)
            return false;
        // For example, with 2 channels and a frame size of 2048, one frame is 4096 samples. A
        // write of 5000 frames adds 10000 samples, sends two frames (8192 samples) and leaves 1808
        // samples pending.
        m_pending.insert(m_pending.end(), pcm, pcm + size_t(frames) * size_t(m_channels));
        const size_t frameSamples = size_t(m_frameSize) * size_t(m_channels);
        size_t used = 0;
        while (m_pending.size() - used >= frameSamples) {
            if (!sendFrame(m_pending.data() + used, m_frameSize))
                return false;
            used += frameSamples;
        }
        // The consumed prefix is removed once, after the loop, rather than once per frame.
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(used));
        return true;
    }

    bool finish() override
    {
        // A second call does not encode or write again.
        if (m_failed || m_finished)
            return !m_failed && m_finished;
        m_finished = true;
        if (!m_pending.empty()) {
            // The leftover becomes one last, shorter frame.
            const int frames = int(m_pending.size() / size_t(m_channels));
            if (!sendFrame(m_pending.data(), frames))
                return closeAfterFailure();
            m_pending.clear();
        }
        // A null frame switches the encoder to draining. drain() then returns once
        // avcodec_receive_packet reports AVERROR_EOF.
        if (avcodec_send_frame(m_codec, nullptr) < 0 || !drain())
            return closeAfterFailure();
        if (const int rc = av_write_trailer(m_format); rc < 0) {
            fail(QStringLiteral("cannot finish the file: %1").arg(avError(rc)));
            return closeAfterFailure();
        }
        avio_flush(m_format->pb);
        // avio records write errors in pb->error rather than returning them from avio_flush. The
        // buffered I/O error takes precedence over the close result in the message.
        const int ioError = m_format->pb->error;
        const int closeRc = avio_closep(&m_format->pb);
        if (ioError < 0 || closeRc < 0)
            return fail(QStringLiteral("write error: %1").arg(avError(ioError < 0 ? ioError : closeRc)));
        return true;
    }

    QString errorText() const override { return m_error; }

private:
    // Keeps the first reason only and always returns false, so callers can write `return
    // fail(...)`.
    bool fail(const QString &why)
    {
        if (!m_failed)
            m_error = why;
        m_failed = true;
        return false;
    }

    // Releases the file handle of a partial output. The format context stays for the destructor to
    // free.
    bool closeAfterFailure()
    {
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        return false;
    }

    // pcm holds frames * m_channels interleaved samples. Dividing by 32768 maps -32768 to -1.0 and
    // 32767 to about 0.99997. A fresh buffer is allocated each time because av_frame_unref below
    // releases it.
    bool sendFrame(const int16_t *pcm, int frames)
    {
        m_frame->nb_samples = frames;
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = m_codec->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame, 0) < 0)
            return fail(QStringLiteral("out of memory"));
        for (int c = 0; c < m_channels; ++c) {
            auto *plane = reinterpret_cast<float *>(m_frame->extended_data[c]);
            for (int i = 0; i < frames; ++i)
                plane[i] = float(pcm[size_t(i) * size_t(m_channels) + size_t(c)]) * (1.0f / 32768.0f);
        }
        // pts counts samples since the start of the file.
        m_frame->pts = m_samples;
        m_samples += frames;
        const int rc = avcodec_send_frame(m_codec, m_frame);
        av_frame_unref(m_frame);
        if (rc < 0)
            return fail(QStringLiteral("encoding failed: %1").arg(avError(rc)));
        return drain();
    }

    // Moves every packet the encoder has ready into the muxer. AVERROR(EAGAIN) means the encoder
    // needs more input, and AVERROR_EOF means it is fully drained after the null frame.
    bool drain()
    {
        for (;;) {
            const int rc = avcodec_receive_packet(m_codec, m_packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail(QStringLiteral("encoding failed: %1").arg(avError(rc)));
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            const int wrc = av_interleaved_write_frame(m_format, m_packet);
            av_packet_unref(m_packet);
            // pb->error is checked as well, because av_interleaved_write_frame can succeed while a
            // buffered write underneath it has failed.
            if (wrc < 0 || m_format->pb->error < 0)
                return fail(
                    QStringLiteral("write error: %1").arg(avError(wrc < 0 ? wrc : m_format->pb->error)));
        }
    }

    AVCodecContext *m_codec = nullptr;
    AVFormatContext *m_format = nullptr;
    // Owned by m_format.
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::vector<int16_t> m_pending; // samples short of a whole codec frame
    // Running pts, the total of frames sent to the encoder.
    int64_t m_samples = 0;
    int m_frameSize = 2048;
    int m_channels = 2;
    bool m_failed = false;
    bool m_finished = false;
    QString m_error;
};

} // namespace

std::unique_ptr<AudioFileEncoder> createWmaFileEncoder(const QString &path, int rate, int channels,
                                                       int bitRate, QString &error)
{
    auto encoder = std::make_unique<WmaEncoder>();
    // On failure the reason is copied before return destroys the encoder. Its destructor then
    // frees whatever open() had allocated.
    if (!encoder->open(path, rate, channels, bitRate)) {
        error = encoder->errorText();
        return nullptr;
    }
    return encoder;
}

} // namespace orva3::audio
