/* CD decoder plugins: decoders that turn audio files into WAV files for audio discs.
 *
 * A CD decoder is a shared object in Plugins/ that exports
 *     void ORVA3CD_Decoder(ORVA3CD_Header *header);
 * which fills the header block: seven function addresses in the order below. Every function is
 * called with the C calling convention, possibly on a worker thread of the burner (one call at a
 * time per decoder).
 *
 *  1 Author()        author text
 *  2 Info()          information text ("May Read: *.wav;*.mp3;")
 *  3 Name()          the decoder's name
 *  4 CanDecode(path) non-zero when the decoder reads the file
 *  5 Masks()         the file masks it reads, "*.ext;*.ext;"
 *  6 Decode(source, target, progress)
 *                    writes target as a WAV file; calls progress with the percent done
 *                    (0–100) as it goes; returns 1 when the file was written
 *  7 Length(path)    the length in milliseconds, 0 when the file cannot be read
 *
 * Texts are zero-terminated UTF-8 and must stay valid while the library is loaded; paths are the
 * file system's bytes. The burner takes a written file only when it is a WAV file it can burn
 * (16-bit PCM, two channels, 44100 Hz).
 *
 * Layout: seven pointers (28 bytes on 32-bit targets, 56 on 64-bit).
 */
#ifndef ORVA3_CD_DECODER_PLUGIN_H
#define ORVA3_CD_DECODER_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ORVA3CD_Progress)(int32_t percent);

typedef struct ORVA3CD_Header {
    const char *(*Author)(void);
    const char *(*Info)(void);
    const char *(*Name)(void);
    int32_t (*CanDecode)(const char *path);
    const char *(*Masks)(void);
    int32_t (*Decode)(const char *source, const char *target, ORVA3CD_Progress progress);
    int32_t (*Length)(const char *path);
} ORVA3CD_Header;

typedef void (*ORVA3CD_DecoderEntry)(ORVA3CD_Header *header);

#ifdef __cplusplus
}
#endif

#endif
