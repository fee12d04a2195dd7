// What a decoder library costs a process that already holds the player's idle libraries: the
// objects it adds, their mapped (virtual) size, and the memory that becomes resident when it is
// loaded and when it decodes. Built and run by decoder_memory.sh.
//
//   decoder_memory MODE FILE [SECONDS]
//
// MODE: ffmpeg (libavformat + libavcodec + libswresample, the way the media module decodes),
// module:PATH (dlopen of our media module alone, no decoding), mpg123, vorbisfile, flac,
// opusfile. Every library is opened with dlopen after the baseline (Qt widgets, SDL2 and
// PulseAudio, which the idle player maps), so only what the decoder adds is counted.
// Output: one line of key=value pairs (kB).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <FLAC/stream_decoder.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

// Mapped files and resident memory of this process, from /proc/self/smaps.
struct Snapshot {
    // Totals over every mapping: all Rss, the Rss of anonymous and bracketed mappings such as
    // [heap], and the Rss of file-backed mappings.
    long rss_kb, anon_kb, file_rss_kb;
    // Number of used entries in names, size_kb and obj_rss_kb, at most 512. Each entry is one
    // shared object, summed over all of its mappings.
    int objects;
    char names[512][256];
    long size_kb[512];
    long obj_rss_kb[512];
};

// Linear search by full path; returns the index, or -1 when the name is not there.
static int find_name(const struct Snapshot *s, const char *name)
{
    for (int i = 0; i < s->objects; ++i)
        if (strcmp(s->names[i], name) == 0)
            return i;
    return -1;
}

// Clears the snapshot first, so if /proc/self/smaps cannot be opened the result is all zeros. Each
// mapping starts with a header line, and the lines after it, such as Rss:, are credited to the
// mapping seen last.
static void snapshot(struct Snapshot *s)
{
    memset(s, 0, sizeof *s);
    FILE *f = fopen("/proc/self/smaps", "r");
    char line[1024];
    int current = -1;
    int anon = 0;
    while (f && fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char perms[8];
        unsigned long off;
        char dev[16];
        unsigned long inode;
        char path[512] = "";
        // A header line fills at least the six fields before the path; anonymous mappings have no
        // path, hence the test for >= 6. A line such as "Rss:   12 kB" does not start with a hex
        // range, so it fails here.
        if (sscanf(line, "%lx-%lx %7s %lx %15s %lu %511[^\n]", &lo, &hi, perms, &off, dev, &inode, path) >= 6) {
            char *p = path;
            while (*p == ' ')
                ++p;
            // A mapping with no path, or with a bracketed name such as [heap], [stack] or [vdso],
            // counts as anonymous.
            anon = *p == '\0' || *p == '[';
            // Reset for every mapping, so the Rss lines of a mapping that is not a library are not
            // credited to the library before it.
            current = -1;
            // Only file paths containing ".so" are tracked as objects; other files count only in
            // the totals.
            if (!anon && strstr(p, ".so")) {
                current = find_name(s, p);
                // Once 512 objects are held, a new name is dropped: current stays -1 and its Rss
                // goes into the totals only.
                if (current < 0 && s->objects < 512) {
                    current = s->objects++;
                    snprintf(s->names[current], sizeof s->names[current], "%s", p);
                }
                if (current >= 0)
                    s->size_kb[current] += (long)((hi - lo) / 1024);
            }
        } else if (strncmp(line, "Rss:", 4) == 0) {
            // atol skips the blanks after "Rss:" and stops at " kB", so the value is already in
            // kB.
            const long kb = atol(line + 4);
            s->rss_kb += kb;
            if (anon)
                s->anon_kb += kb;
            else
                s->file_rss_kb += kb;
            if (current >= 0)
                s->obj_rss_kb[current] += kb;
        }
    }
    if (f)
        fclose(f);
}

// Static because each one holds 512 × 256 bytes of names plus two 512-entry arrays. before is
// taken with only the baseline loaded, loaded right after the decoder libraries are opened, and
// decoded after decoding.
static struct Snapshot before, loaded, decoded;

// RTLD_NOW resolves every symbol at load, so that cost shows in the loaded snapshot; RTLD_GLOBAL
// lets libraries loaded later resolve symbols against this one. Any failure ends the process with
// status 2.
static void *need(const char *library)
{
    void *h = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        fprintf(stderr, "decoder_memory: %s\n", dlerror());
        exit(2);
    }
    return h;
}

// Declares p_name as a pointer with the type of the header's declaration of name, filled by dlsym.
// Calls then go into the dlopen'd library, and the header supplies only the type.
#define SYM(handle, name) __typeof__(name) *p_##name = (__typeof__(name) *)dlsym(handle, #name)

// Adding one sample per read to a volatile keeps the compiler from dropping decoding whose output
// is otherwise unused.
static volatile float g_sink; // keeps the decoded samples alive to the optimiser

static long decode_ffmpeg(const char *file, double seconds)
{
    // Fixed sonames; if any one is missing, need() exits before the loaded snapshot is taken.
    void *fmt = need("libavformat.so.59"), *codec = need("libavcodec.so.59"), *swr = need("libswresample.so.4"),
         *util = need("libavutil.so.57");
    SYM(fmt, avformat_open_input);
    SYM(fmt, avformat_find_stream_info);
    SYM(fmt, av_find_best_stream);
    SYM(fmt, av_read_frame);
    SYM(codec, avcodec_alloc_context3);
    SYM(codec, avcodec_parameters_to_context);
    SYM(codec, avcodec_open2);
    SYM(codec, avcodec_send_packet);
    SYM(codec, avcodec_receive_frame);
    SYM(codec, av_packet_alloc);
    SYM(codec, av_packet_unref);
    SYM(util, av_frame_alloc);
    SYM(swr, swr_alloc_set_opts2);
    SYM(swr, swr_init);
    SYM(swr, swr_convert);
    // Taken after the libraries and symbols are in place and before any file is opened, so
    // lib_rss_loaded measures loading alone.
    snapshot(&loaded);
    AVFormatContext *ctx = NULL;
    // Every -1 returned here makes main report that the mode cannot decode the file and exit with
    // status 1.
    if (p_avformat_open_input(&ctx, file, NULL, NULL) < 0 || p_avformat_find_stream_info(ctx, NULL) < 0)
        return -1;
    const AVCodec *dec = NULL;
    const int stream = p_av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (stream < 0)
        return -1;
    AVCodecContext *cc = p_avcodec_alloc_context3(dec);
    p_avcodec_parameters_to_context(cc, ctx->streams[stream]->codecpar);
    if (p_avcodec_open2(cc, dec, NULL) < 0)
        return -1;
    SwrContext *resampler = NULL;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The output is interleaved float stereo at 44100 Hz whatever the file's layout, format and
    // rate, so frames counts output frames at 44.1 kHz, as the other modes do.
    p_swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, 44100, &cc->ch_layout, cc->sample_fmt,
                          cc->sample_rate, 0, NULL);
    p_swr_init(resampler);
    AVPacket *pkt = p_av_packet_alloc();
    AVFrame *frame = p_av_frame_alloc();
    static float out[2 * 16384];
    long frames = 0;
    // The limit is checked once per packet, so the count can pass seconds × 44100 by one packet's
    // frames. With the default 20 s the limit is 882000 frames.
    while (frames < (long)(seconds * 44100) && p_av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == stream && p_avcodec_send_packet(cc, pkt) >= 0) {
            while (p_avcodec_receive_frame(cc, frame) >= 0) {
                uint8_t *o = (uint8_t *)out;
                // Asks for up to 16384 output frames per decoded frame, which is the capacity of
                // out in stereo floats; n is in frames per channel.
                const int n = p_swr_convert(resampler, &o, 16384, (const uint8_t **)frame->extended_data,
                                            frame->nb_samples);
                if (n > 0) {
                    frames += n;
                    g_sink += out[0];
                }
            }
        }
        // Each packet is unreferenced whether or not it was sent, so its buffer is released before
        // the next read.
        p_av_packet_unref(pkt);
    }
    return frames;
}

static long decode_mpg123(const char *file, double seconds)
{
    void *h = need("libmpg123.so.0");
    SYM(h, mpg123_init);
    SYM(h, mpg123_new);
    SYM(h, mpg123_open);
    SYM(h, mpg123_read);
    SYM(h, mpg123_format_none);
    SYM(h, mpg123_format);
    snapshot(&loaded);
    p_mpg123_init();
    mpg123_handle *m = p_mpg123_new(NULL, NULL);
    // Clearing all formats and then allowing one makes mpg123 output only 44100 Hz stereo 32-bit
    // float, so a read of done bytes is done / 8 frames.
    p_mpg123_format_none(m);
    p_mpg123_format(m, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (p_mpg123_open(m, file) != MPG123_OK)
        return -1;
    // sizeof out is 2 × 4096 × 4 = 32768 bytes, so one read yields at most 4096 frames.
    static float out[2 * 4096];
    long frames = 0;
    size_t done = 0;
    int rc;
    while (frames < (long)(seconds * 44100) &&
           ((rc = p_mpg123_read(m, out, sizeof out, &done)) == MPG123_OK || rc == MPG123_NEW_FORMAT)) {
        frames += (long)(done / 8);
        g_sink += out[0];
    }
    return frames;
}

static long decode_vorbisfile(const char *file, double seconds)
{
    void *h = need("libvorbisfile.so.3");
    SYM(h, ov_fopen);
    SYM(h, ov_read_float);
    snapshot(&loaded);
    static OggVorbis_File vf;
    if (p_ov_fopen(file, &vf) != 0)
        return -1;
    long frames = 0;
    float **pcm;
    int section;
    long n;
    // ov_read_float returns samples per channel, at most 4096 here, and pcm points into
    // vorbisfile's own buffers. A return of 0 at the end of the file, or a negative one on error,
    // ends the loop. The limit uses 44100 whatever the file's rate.
    while (frames < (long)(seconds * 44100) && (n = p_ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        frames += n;
        g_sink += pcm[0][0];
    }
    return frames;
}

// Frame counter written by flac_write, because libFLAC hands samples over through callbacks rather
// than as a return value.
static long g_flac_frames;
static FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder *d, const FLAC__Frame *frame,
                                                 const FLAC__int32 *const buffer[], void *data)
{
    (void)d;
    (void)data;
    // blocksize is the number of samples per channel in this frame.
    g_flac_frames += frame->header.blocksize;
    g_sink += (float)buffer[0][0];
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
// Errors that libFLAC reports are ignored.
static void flac_error(const FLAC__StreamDecoder *d, FLAC__StreamDecoderErrorStatus s, void *data)
{
    (void)d;
    (void)s;
    (void)data;
}

static long decode_flac(const char *file, double seconds)
{
    void *h = need("libFLAC.so.12");
    SYM(h, FLAC__stream_decoder_new);
    SYM(h, FLAC__stream_decoder_init_file);
    SYM(h, FLAC__stream_decoder_process_single);
    snapshot(&loaded);
    FLAC__StreamDecoder *d = p_FLAC__stream_decoder_new();
    // Decodes straight from the file path with only the write and error callbacks; the metadata
    // callback is NULL.
    if (p_FLAC__stream_decoder_init_file(d, file, flac_write, NULL, flac_error, NULL) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return -1;
    // Each process_single call decodes one unit, either a metadata block or an audio frame, and
    // runs flac_write for audio. The loop stops at the frame limit or when the call returns false.
    while (g_flac_frames < (long)(seconds * 44100) && p_FLAC__stream_decoder_process_single(d)) {
    }
    return g_flac_frames;
}

// opusfile has no headers installed here: its few calls, declared by hand.
typedef struct OggOpusFile OggOpusFile;
// Function types for the two opusfile calls used, so the dlsym results can be called without the
// library's header.
typedef OggOpusFile *(*op_open_file_fn)(const char *path, int *error);
typedef int (*op_read_float_stereo_fn)(OggOpusFile *of, float *pcm, int buf_size);

static long decode_opusfile(const char *file, double seconds)
{
    void *h = need("libopusfile.so.0");
    const op_open_file_fn open = (op_open_file_fn)dlsym(h, "op_open_file");
    const op_read_float_stereo_fn read = (op_read_float_stereo_fn)dlsym(h, "op_read_float_stereo");
    snapshot(&loaded);
    int error = 0;
    OggOpusFile *of = open(file, &error);
    if (!of)
        return -1;
    static float out[2 * 5760];
    long frames = 0;
    int n;
    // op_read_float_stereo takes the buffer size in floats, 2 × 5760, which is 0.12 s of stereo at
    // 48 kHz, and returns frames per channel. The limit uses 48000 because opusfile always decodes
    // at 48 kHz.
    while (frames < (long)(seconds * 48000) && (n = read(of, out, 2 * 5760)) > 0) {
        frames += n;
        g_sink += out[0];
    }
    return frames;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: decoder_memory MODE FILE [SECONDS]\n");
        return 2;
    }
    const char *mode = argv[1], *file = argv[2];
    // atof gives 0 for an unparsable argument, and with 0 every decoder stops before its first
    // read; the default is 20 s.
    const double seconds = argc > 3 ? atof(argv[3]) : 20;
    // The idle player's libraries (Qt widgets; SDL2 with PulseAudio, which brings libsndfile
    // and its codec libraries).
    need("libQt6Widgets.so.6");
    // Loaded before the first snapshot, so everything these libraries pull in counts as baseline
    // and not as the decoder's cost.
    need("libSDL2-2.0.so.0");
    need("libpulse.so.0");
    snapshot(&before);
    long frames;
    if (strcmp(mode, "ffmpeg") == 0)
        frames = decode_ffmpeg(file, seconds);
    else if (strncmp(mode, "module:", 7) == 0) {
        // The path after "module:" is opened as given, and frames stays 0 because nothing is
        // decoded.
        need(mode + 7);
        snapshot(&loaded);
        frames = 0;
    } else if (strcmp(mode, "mpg123") == 0)
        frames = decode_mpg123(file, seconds);
    else if (strcmp(mode, "vorbisfile") == 0)
        frames = decode_vorbisfile(file, seconds);
    else if (strcmp(mode, "flac") == 0)
        frames = decode_flac(file, seconds);
    else if (strcmp(mode, "opusfile") == 0)
        frames = decode_opusfile(file, seconds);
    else {
        fprintf(stderr, "decoder_memory: unknown mode %s\n", mode);
        return 2;
    }
    if (frames < 0) {
        fprintf(stderr, "decoder_memory: %s cannot decode %s\n", mode, file);
        return 1;
    }
    // decoded is taken in every mode; in module mode it follows loaded with no work in between.
    snapshot(&decoded);
    int added = 0;
    long added_size = 0, added_rss_loaded = 0, added_rss_decoded = 0;
    char list[8192] = "";
    for (int i = 0; i < decoded.objects; ++i) {
        // An object counts as added when its path was not mapped in the baseline, so libraries the
        // decoder pulls in as dependencies count too.
        if (find_name(&before, decoded.names[i]) >= 0)
            continue;
        ++added;
        added_size += decoded.size_kb[i];
        const int j = find_name(&loaded, decoded.names[i]);
        // An object not yet mapped at the loaded snapshot, opened during decoding, adds 0 here.
        added_rss_loaded += j >= 0 ? loaded.obj_rss_kb[j] : 0;
        added_rss_decoded += decoded.obj_rss_kb[i];
        const char *base = strrchr(decoded.names[i], '/');
        // Keeps 64 bytes in reserve for a comma, a name of at most 60 characters and the
        // terminator. Once the list nears 8192 bytes, further names are left out of it but are
        // still counted.
        if (strlen(list) + 64 < sizeof list) {
            strcat(list, list[0] ? "," : "");
            strncat(list, base ? base + 1 : decoded.names[i], 60);
        }
    }
    // The rss and anon deltas cover the whole process, anonymous memory included, while the
    // lib_rss values cover only the added objects.
    printf("mode=%s frames=%ld objects_added=%d mapped_kb=%ld lib_rss_loaded_kb=%ld lib_rss_decoded_kb=%ld "
           "rss_delta_loaded_kb=%ld rss_delta_decoded_kb=%ld anon_delta_kb=%ld libraries=%s\n",
           mode, frames, added, added_size, added_rss_loaded, added_rss_decoded, loaded.rss_kb - before.rss_kb,
           decoded.rss_kb - before.rss_kb, decoded.anon_kb - before.anon_kb, list);
    return 0;
}
