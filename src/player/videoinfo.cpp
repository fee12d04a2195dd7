#include "player/videoinfo.h"

#include "audio/ffdecoder.h"
#include "player/codecnames.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace orva3 {

namespace {

uint32_t videoFourcc(const AVCodecParameters *par)
{
    if (par->codec_tag)
        return par->codec_tag;
    if (par->codec_id == AV_CODEC_ID_RAWVIDEO)
        return 0; // BI_RGB
    const AVCodecTag *const tables[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_tag(tables, par->codec_id);
}

uint16_t waveTag(const AVCodecParameters *par)
{
    const AVCodecTag *const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    const unsigned riff = av_codec_get_tag(tables, par->codec_id);
    if (riff)
        return uint16_t(riff);
    return par->codec_tag <= 0xffff ? uint16_t(par->codec_tag) : 0;
}

} // namespace

bool ReadVideoDetails(const QString &fileName, TType &details)
{
    details = TType();
    audio::limitFfmpegAllocations();
    const QFileInfo info(fileName);
    if (!info.isFile())
        return false;
    AVFormatContext *fmt = nullptr;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(fileName);
    const int rc = avformat_open_input(&fmt, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0)
        return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams == 0) {
        avformat_close_input(&fmt);
        return false;
    }
    details.FileSize = info.size();
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        details.Duration = uint32_t(std::llround(double(fmt->duration) / AV_TIME_BASE * 1000.0));
    // kbit/s from the whole file; a file without a duration has no rate to give.
    details.BitRate =
        details.Duration > 0 ? int(std::llround(double(details.FileSize) / details.Duration)) * 8 : 0;

    bool any = false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            any = true;
            TWaveFormat &w = details.WaveFormat;
            w.wFormatTag = waveTag(par);
            w.nChannels = uint16_t(par->ch_layout.nb_channels);
            w.nSamplesPerSec = uint32_t(par->sample_rate);
            w.nAvgBytesPerSec = uint32_t(par->bit_rate / 8);
            w.nBlockAlign = uint16_t(par->block_align);
            w.wBitsPerSample = uint16_t(par->bits_per_coded_sample);
            details.HasAudio = true;
            details.AudioCodec = WaveFormatName(w.wFormatTag);
            details.AudioSampleRate = par->sample_rate;
            details.AudioChannels = par->ch_layout.nb_channels;
            details.AudioBitRate = int(w.nAvgBytesPerSec * 8);
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
                   !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            any = true;
            const uint32_t fourcc = videoFourcc(par);
            TBitmapInfoHeader &b = details.BitmapHeader;
            b.biSize = 40;
            b.biWidth = par->width;
            b.biHeight = par->height;
            b.biPlanes = 1;
            b.biBitCount = uint16_t(par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 24);
            b.biCompression = fourcc;
            b.biSizeImage = uint32_t(int64_t(par->width) * par->height * b.biBitCount / 8);
            const bool mpegVideo =
                par->codec_id == AV_CODEC_ID_MPEG1VIDEO || par->codec_id == AV_CODEC_ID_MPEG2VIDEO;
            // MPEG-1/2 video formats carry the code itself; other video names come from the table.
            const QString code = CompressionCodeText(fourcc);
            details.HasVideo = true;
            details.VideoCodec = mpegVideo ? code : CodecName(code);
            int64_t rate = par->bit_rate;
            if (rate <= 0 && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
                rate = int64_t(double(b.biSizeImage) * 8 * av_q2d(st->avg_frame_rate));
            details.VideoBitRate = int(std::min<int64_t>(rate, INT32_MAX));
        }
    }
    avformat_close_input(&fmt);
    if (!any)
        details = TType();
    return any;
}

} // namespace orva3
