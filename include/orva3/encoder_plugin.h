/* Encoder and decoder plugins ("codec records").
 *
 * A codec plugin is a shared object in Plugins/ that exports
 *     void ORVA3_Encoder_GetHeader(ORVA3_EncHeader *header);
 * which fills the header block: nine function addresses in the order below. The host calls
 * every function with the C calling convention. Texts are zero-terminated UTF-8 strings that
 * belong to the plugin and stay valid while it is loaded.
 *
 * One codec record may encode (slot 8), decode (slots 6 and 7), or both. Lists are texts of
 * entries each ended by "|" (formats) or ";" (file patterns such as "*.mp3;").
 *
 * The decode and encode routines share one shape (ORVA3_EncRoutine) and are called with a mode:
 * ORVA3_ENC_OPEN, ORVA3_ENC_BLOCK, ORVA3_ENC_CLOSE, in that order, for one file.
 *
 * Encode (slot 8), PCM in, one output file:
 *   OPEN   fileName = the output path without extension, in a buffer of ORVA3_ENC_PATH_MAX bytes:
 *          the routine may append its extension (it must stay zero-terminated inside the
 *          buffer). format = rate, bits and channels of the PCM to come and the chosen format
 *          index. buffer = the address of the host's output-buffer pointer (uint8_t **), still
 *          NULL. flag = the host-writes flag, 0: set it to 1 and the host creates the file at
 *          the (changed) path and points *buffer at an output buffer of *value bytes; leave it 0
 *          and the routine writes its file itself. value = the output buffer's capacity.
 *   BLOCK  data/count = one PCM block. When host-writes is set the routine places its output in
 *          *buffer and its size in *produced; a size above the capacity in *value is refused
 *          and fails the file.
 *   CLOSE  data NULL, count 0: last output as for BLOCK, then the routine frees its state.
 *
 * Decode (slots 6 and 7), a file in, PCM out:
 *   slot 6 (CanRead) is asked first, in the registry's order; the first codec that answers
 *   non-zero decodes the file.
 *   OPEN   fileName = the source path; the routine fills format's SampleRate, BitsPerSample and
 *          Channels with the PCM it will hand out.
 *   BLOCK  data NULL; count = the capacity of buffer in bytes; buffer = the host's PCM buffer
 *          (uint8_t *). The routine places up to count bytes there and their number in
 *          *produced (more is refused); value = the progress, percent of the source read, 101
 *          at the end.
 *   CLOSE  frees the routine's state.
 *
 * Every routine returns non-zero on success. A failed OPEN means no CLOSE follows; a failed
 * BLOCK or CLOSE fails the file (the host never deletes a source after it).
 *
 * State: ORVA3_EncFormat.Instance is the routine's own: NULL at OPEN, kept by the host between
 * the calls of one file and handed back unchanged, so one plugin can serve several files at
 * once (the converter and the recorder). A plugin that keeps global state instead serves one
 * file at a time.
 *
 * Layout: the header block is nine pointers (36 bytes on 32-bit targets, 72 on 64-bit);
 * ORVA3_EncFormat is a pointer, four 32-bit values and a pointer (24 bytes on 32-bit, 32 on
 * 64-bit), no padding.
 */
#ifndef ORVA3_ENCODER_PLUGIN_H
#define ORVA3_ENCODER_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_ENCODER_ENTRY_POINT "ORVA3_Encoder_GetHeader"
#define ORVA3_ENC_PATH_MAX 4096

enum { ORVA3_ENC_OPEN = 0, ORVA3_ENC_BLOCK = 1, ORVA3_ENC_CLOSE = 2 };

struct ORVA3_EncHeader;

/* The conversion format record. */
typedef struct ORVA3_EncFormat {
    const struct ORVA3_EncHeader *Codec; /* the codec record the format belongs to */
    int32_t FormatIndex;                 /* index in the codec's format list (encode) */
    int32_t SampleRate;
    int32_t BitsPerSample;
    int32_t Channels;
    void *Instance; /* the routine's per-file state (see above) */
} ORVA3_EncFormat;

typedef uint8_t (*ORVA3_EncRoutine)(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data,
                                    uint32_t count, void *buffer, uint32_t *produced, uint8_t *flag,
                                    int32_t *value);

typedef struct ORVA3_EncHeader {
    const char *(*GetAuthor)(void);           /* slot 0 */
    const char *(*GetName)(void);             /* slot 1: the name in the encoder list */
    const char *(*GetDescription)(void);      /* slot 2 */
    const char *(*GetFilter)(void);           /* slot 3: save-dialog filter, "Name (*.EXT)|" */
    const char *(*GetReadTypes)(void);        /* slot 4: patterns decoded, "*.ext;" each; may be "" */
    const char *(*GetFormats)(void);          /* slot 5: output formats, each ended by "|" */
    uint8_t (*CanRead)(const char *fileName); /* slot 6 */
    ORVA3_EncRoutine Decode;                  /* slot 7 */
    ORVA3_EncRoutine Encode;                  /* slot 8 */
} ORVA3_EncHeader;

typedef void (*ORVA3_EncoderGetHeaderProc)(ORVA3_EncHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_EncHeader) == 9 * sizeof(void *), "header block");
static_assert(sizeof(void *) != 4 || sizeof(ORVA3_EncHeader) == 36, "32-bit header block");
static_assert(offsetof(ORVA3_EncHeader, CanRead) == 6 * sizeof(void *), "CanRead is slot 6");
static_assert(offsetof(ORVA3_EncHeader, Encode) == 8 * sizeof(void *), "Encode is slot 8");
static_assert(offsetof(ORVA3_EncFormat, FormatIndex) == sizeof(void *), "format index");
static_assert(offsetof(ORVA3_EncFormat, Instance) == sizeof(void *) + 16, "instance");
static_assert(sizeof(ORVA3_EncFormat) == 2 * sizeof(void *) + 16, "format record");
#endif

#ifdef __cplusplus
}
#endif

#endif
