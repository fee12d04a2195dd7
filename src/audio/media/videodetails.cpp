/*
 * Fills a MediaDetails record from the container and stream parameters that libavformat reports
 * for a local file. readFfmpegDetails opens the path through the file protocol only and probes its
 * streams. It then copies the fields of the audio and video streams it finds, using two helpers
 * that map codec ids to a video FourCC and a WAVE format tag. On any failure, or when neither kind
 * of stream is found, the record is left default-constructed and false is returned.
 */
#include "audio/media/videodetails.h"

#include "audio/media/ffdecoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>

namespace orva3::audio {

namespace {

// Prefers the tag stored in the file. Raw video without one maps to 0; otherwise the RIFF video
// table gives the FourCC, which is 0 when the codec has no entry there.
uint32_t videoFourcc(const AVCodecParameters *par)
{
    if (par->codec_tag)
        return par->codec_tag;
    if (par->codec_id == AV_CODEC_ID_RAWVIDEO)
        return 0; // BI_RGB
    const AVCodecTag *const tables[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_tag(tables, par->codec_id);
}

// The order is the reverse of videoFourcc: the RIFF audio table wins, and the stored tag is used
// only when it fits in 16 bits, else 0.
uint16_t waveTag(const AVCodecParameters *par)
{
    const AVCodecTag *const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    const unsigned riff = av_codec_get_tag(tables, par->codec_id);
    if (riff)
        return uint16_t(riff);
    return par->codec_tag <= 0xffff ? uint16_t(par->codec_tag) : 0;
}

} // namespace

bool readFfmpegDetails(const QString &path, MediaDetails &details)
{
    details = MediaDetails();
    limitFfmpegAllocations();
    AVFormatContext *fmt = nullptr;
    AVDictionary *opts = nullptr;
    // Only the file protocol is allowed, and the name is prefixed with "file:" so a path
    // containing a colon is not read as another protocol's URL.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int rc = avformat_open_input(&fmt, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0)
        return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams == 0) {
        avformat_close_input(&fmt);
        return false;
    }
    // The duration is in AV_TIME_BASE units (microseconds), so 2,500,000 becomes 2500 ms.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        details.durationMs = uint32_t(std::llround(double(fmt->duration) / AV_TIME_BASE * 1000.0));

    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        const AVCodecParameters *par = st->codecpar;
        // Each matching stream overwrites the fields, so with several audio or video streams the
        // last one in file order is reported.
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            details.hasAudio = true;
            details.waveFormatTag = waveTag(par);
            details.audioChannels = uint16_t(par->ch_layout.nb_channels);
            details.audioSampleRate = uint32_t(par->sample_rate);
            details.audioBytesPerSec = uint32_t(par->bit_rate / 8);
            details.audioBlockAlign = uint16_t(par->block_align);
            details.audioBitsPerSample = uint16_t(par->bits_per_coded_sample);
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
                   !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // Cover art stored as an attached-picture stream is skipped by the condition above.
            details.hasVideo = true;
            details.videoFourcc = videoFourcc(par);
            details.videoWidth = par->width;
            details.videoHeight = par->height;
            // 24 bits is assumed when the stream states no depth.
            details.videoBitCount =
                uint16_t(par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 24);
            details.mpegVideo =
                par->codec_id == AV_CODEC_ID_MPEG1VIDEO || par->codec_id == AV_CODEC_ID_MPEG2VIDEO;
            // Size of one uncompressed picture, e.g. 640 × 480 × 24 / 8 = 921,600 bytes; int64
            // keeps the product from overflowing.
            const uint32_t imageSize =
                uint32_t(int64_t(par->width) * par->height * details.videoBitCount / 8);
            int64_t rate = par->bit_rate;
            // Without a stated bit rate, the estimate is the uncompressed rate, e.g. 921,600 × 8 ×
            // 25 fps = 184,320,000 bit/s.
            if (rate <= 0 && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
                rate = int64_t(double(imageSize) * 8 * av_q2d(st->avg_frame_rate));
            details.videoBitRate = rate;
        }
    }
    avformat_close_input(&fmt);
    const bool any = details.hasAudio || details.hasVideo;
    if (!any)
        details = MediaDetails();
    return any;
}

} // namespace orva3::audio
