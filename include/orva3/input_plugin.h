/* Input plugins: decoders for formats the player does not read itself.
 *
 * An input plugin is a shared object in Plugins/ that exports
 *     ORVA3_InModule *winampGetInModule2(void);
 * returning its input module, a static block that lives as long as the library. The layout is
 * the classic two-level one: the input module (the decoder) and an output module that the host
 * fills in and the decoder writes its PCM to. Every function uses the C calling convention;
 * integers are fixed-size; texts are zero-terminated UTF-8 and belong to the side that passed
 * them (the receiver copies them before the call returns).
 *
 * Life of a module:
 *   1. The host checks version == ORVA3_IN_VERSION, fills the host fields (marked "host") and
 *      calls Init() once. The module stays loaded until the process ends; Quit() is not called
 *      while anything may still run.
 *   2. Queries, from any of the host's threads but never two at once for one module: IsOurFile,
 *      GetFileInfo, Config, About, InfoBox.
 *   3. Playing one file at a time: Play(file) starts the plugin's own decoding thread, which
 *      calls outMod->Open(rate, channels, bits, -1, -1) once, then repeatedly writes PCM with
 *      outMod->Write() after checking outMod->CanWrite(), calls outMod->Flush(ms) after acting
 *      on a SetOutputTime(ms) request, and at the end of the file waits until
 *      outMod->IsPlaying() returns 0 and calls EndOfStream(HostContext) — the end-of-stream
 *      callback that replaces the window message of the original layout. Stop() ends the
 *      decoding thread (the host makes every blocked Write return first) and then the plugin
 *      calls outMod->Close().
 *   The output module's functions may be called from the plugin's decoding thread only while
 *   a file plays (between Play and the return of Stop).
 *
 * FileExtensions is a run of pairs of texts ended by an empty text: an extension list separated
 * by ";" ("flac;fla"), then its description ("FLAC audio"), and so on. The host reads at most
 * ORVA3_IN_EXTENSIONS_MAX bytes of it.
 *
 * GetFileInfo(file, title, length): title points to ORVA3_IN_TITLE_BYTES zeroed bytes; the host
 * uses at most 256 characters of it. *length is in milliseconds; a negative length means
 * "unknown". With file NULL or empty the plugin answers for the file it plays.
 *
 * Play returns 0 on success, -1 when the file is missing, anything else for other errors.
 * Volumes are 0-255, pans -128..128. The visualisation and DSP hooks (SA*, VSA*, dsp_*) are
 * host functions the plugin may call; the host's are no-ops and dsp_dosamples returns the
 * sample count unchanged.
 *
 * Layout: every field is 4 bytes (int32) or pointer-sized, in the order below, with natural
 * alignment; see the static_asserts.
 */
#ifndef ORVA3_INPUT_PLUGIN_H
#define ORVA3_INPUT_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_INPUT_ENTRY_POINT "winampGetInModule2"
#define ORVA3_IN_VERSION 0x0100
#define ORVA3_OUT_VERSION 0x0010
#define ORVA3_IN_TITLE_BYTES 4096
#define ORVA3_IN_EXTENSIONS_MAX 65536

typedef struct ORVA3_OutModule {
    int32_t version;         /* host: ORVA3_OUT_VERSION */
    const char *description; /* host */
    intptr_t id;             /* host */
    void *hMainWindow;       /* host: unused, NULL */
    void *hDllInstance;      /* host: unused, NULL */
    void (*Config)(void *parent);
    void (*About)(void *parent);
    void (*Init)(void);
    void (*Quit)(void);
    /* Returns the latency in ms (>= 0), or < 0 when the format is refused. bits: 8, 16, 24 or
     * 32 (signed little-endian integers, 8 unsigned); channels 1-8 (the first two are played). */
    int32_t (*Open)(int32_t samplerate, int32_t numchannels, int32_t bitspersamp, int32_t bufferlenms,
                    int32_t prebufferms);
    void (*Close)(void);
    /* 0 on success, 1 when the stream is closing; waits for room when CanWrite was not asked. */
    int32_t (*Write)(const char *buf, int32_t len);
    int32_t (*CanWrite)(void);  /* bytes that Write takes now without waiting */
    int32_t (*IsPlaying)(void); /* non-zero while written PCM has not been played */
    int32_t (*Pause)(int32_t pause);
    void (*SetVolume)(int32_t volume);
    void (*SetPan)(int32_t pan);
    void (*Flush)(int32_t t); /* drops what is buffered; output time goes on from t ms */
    int32_t (*GetOutputTime)(void);
    int32_t (*GetWrittenTime)(void);
} ORVA3_OutModule;

typedef struct ORVA3_InModule {
    int32_t version; /* ORVA3_IN_VERSION */
    const char *description;
    void *HostContext;  /* host: handed back to EndOfStream */
    void *hDllInstance; /* host: the library's handle */
    const char *FileExtensions;
    int32_t is_seekable;
    int32_t UsesOutputPlug; /* 1 */

    void (*Config)(void *parent);
    void (*About)(void *parent);
    void (*Init)(void);
    void (*Quit)(void);
    void (*GetFileInfo)(const char *file, char *title, int32_t *length_in_ms);
    int32_t (*InfoBox)(const char *file, void *parent);
    int32_t (*IsOurFile)(const char *fn); /* non-zero: the plugin takes the file whatever its name */

    int32_t (*Play)(const char *fn);
    void (*Pause)(void);
    void (*UnPause)(void);
    int32_t (*IsPaused)(void);
    void (*Stop)(void);

    int32_t (*GetLength)(void);                /* ms of the playing file */
    int32_t (*GetOutputTime)(void);            /* ms played */
    void (*SetOutputTime)(int32_t time_in_ms); /* a seek request */

    void (*SetVolume)(int32_t volume);
    void (*SetPan)(int32_t pan);

    /* host: visualisation hooks (no-ops) */
    void (*SAVSAInit)(int32_t maxlatency_in_ms, int32_t srate);
    void (*SAVSADeInit)(void);
    void (*SAAddPCMData)(void *PCMData, int32_t nch, int32_t bps, int32_t timestamp);
    int32_t (*SAGetMode)(void);
    int32_t (*SAAdd)(void *data, int32_t timestamp, int32_t csa);
    void (*VSAAddPCMData)(void *PCMData, int32_t nch, int32_t bps, int32_t timestamp);
    int32_t (*VSAGetMode)(int32_t *specNch, int32_t *waveNch);
    int32_t (*VSAAdd)(void *data, int32_t timestamp);
    void (*VSASetInfo)(int32_t srate, int32_t nch);

    /* host: DSP hooks */
    int32_t (*dsp_isactive)(void);
    int32_t (*dsp_dosamples)(int16_t *samples, int32_t numsamples, int32_t bps, int32_t nch, int32_t srate);

    void (*EQSet)(int32_t on, char data[10], int32_t preamp);
    void (*SetInfo)(int32_t bitrate, int32_t srate, int32_t stereo, int32_t synched); /* host */

    ORVA3_OutModule *outMod; /* host */

    /* host: the end of the stream (replaces the original window message) */
    void (*EndOfStream)(void *hostContext);
} ORVA3_InModule;

typedef ORVA3_InModule *(*ORVA3_InputGetModuleProc)(void);

#if defined(__cplusplus)
/* Head: int32 + 4 pointers, then FileExtensions, two int32, then 32 function pointers. */
static_assert(offsetof(ORVA3_InModule, FileExtensions) == 4 * sizeof(void *), "FileExtensions");
static_assert(offsetof(ORVA3_InModule, Config) == 5 * sizeof(void *) + 8, "Config follows two int32");
static_assert(offsetof(ORVA3_InModule, outMod) == offsetof(ORVA3_InModule, Config) + 30 * sizeof(void *),
              "outMod");
static_assert(sizeof(ORVA3_InModule) == offsetof(ORVA3_InModule, Config) + 32 * sizeof(void *), "block");
static_assert(sizeof(void *) != 4 || sizeof(ORVA3_InModule) == 156, "32-bit input module block");
static_assert(sizeof(void *) != 8 || sizeof(ORVA3_InModule) == 304, "64-bit input module block");
static_assert(offsetof(ORVA3_OutModule, Config) == 5 * sizeof(void *), "output module head");
static_assert(sizeof(ORVA3_OutModule) == 20 * sizeof(void *), "output module block");
#endif

#ifdef __cplusplus
}
#endif

#endif
