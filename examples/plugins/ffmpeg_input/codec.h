/* The decoder half of in_ffmpeg: a helper library (in_ffmpeg/in_ffmpeg_codec.so) that the
 * plugin loads on first use and reaches through this one table. */
#ifndef IN_FFMPEG_CODEC_H
#define IN_FFMPEG_CODEC_H

#include <stdint.h>

#define IN_FFMPEG_CODEC_ENTRY "in_ffmpeg_codec"

typedef struct InFfmpegFormat {
    int32_t rate;
    int32_t channels; /* 1 or 2 */
    int32_t bits;     /* 16 or 32 */
    int64_t lengthMs; /* -1 unknown */
} InFfmpegFormat;

typedef struct InFfmpegCodec {
    /* NULL when the file cannot be decoded. */
    void *(*open)(const char *path, InFfmpegFormat *format);
    /* Interleaved PCM, whole frames; 0 at the end, < 0 on an error. */
    int32_t (*read)(void *decoder, char *buffer, int32_t maxBytes);
    int32_t (*seek)(void *decoder, int64_t ms);
    void (*close)(void *decoder);
    /* Title ("artist - title", else the title tag, else empty) and length; 0 when unreadable. */
    int32_t (*info)(const char *path, char *title, int32_t titleBytes, int64_t *lengthMs);
} InFfmpegCodec;

typedef const InFfmpegCodec *(*InFfmpegCodecEntry)(void);

#endif
