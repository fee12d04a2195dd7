/* Sonique-style visualisation plugins (".svp").
 *
 * Such a plugin is a shared object in Plugins/ (usually named *.svp) that exports
 *     ORVA3_SvpModule *QueryModule(void);
 * returning a module record it owns for the life of the process. The host calls its functions
 * with the C calling convention on the user-interface thread, never two at once. The plugin reads
 * no sound itself: before each Render the host fills ORVA3_SvpData from what is playing.
 *
 * Order of calls: QueryModule and Initialize once, when the file is first added; then Render per
 * frame (the size may change between frames), Clicked on a mouse press. Deinit is never called
 * (the plugin stays loaded until the program ends); SaveSettings, OpenSettings and
 * ReceiveQueryInterface are not called by this host and may be NULL.
 *
 * Layout (fixed-size types): ORVA3_SvpData is 4 + 2 * 512 + 2 * 256 = 1540 bytes; the module
 * record is two 32-bit values at its start (with the pointer's padding after Version on 64-bit
 * targets) followed by pointers.
 */
#ifndef ORVA3_SONIQUE_PLUGIN_H
#define ORVA3_SONIQUE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_SVP_ENTRY_POINT "QueryModule"
#define ORVA3_SVP_WAVEFORM 512
#define ORVA3_SVP_SPECTRUM 256

/* What the plugin wants filled (lRequired); the host fills both in any case. */
#define ORVA3_SVP_WANTS_WAVEFORM 0x1u
#define ORVA3_SVP_WANTS_SPECTRUM 0x2u

/* One frame of sound: Waveform[channel] holds the last 512 samples of that channel as 0-255
 * (128 = silence); Spectrum[channel] 256 magnitudes, low to high, 0-255. MillSec counts
 * milliseconds since the plugin was initialised. */
typedef struct ORVA3_SvpData {
    uint32_t MillSec;
    uint8_t Waveform[2][ORVA3_SVP_WAVEFORM];
    uint8_t Spectrum[2][ORVA3_SVP_SPECTRUM];
} ORVA3_SvpData;

typedef struct ORVA3_SvpModule {
    uint32_t Version;
    const char *PluginName; /* UTF-8 */
    uint32_t lRequired;     /* ORVA3_SVP_WANTS_* */
    void (*Initialize)(void);
    /* Draws one frame into Video: width × height pixels of 0x00RRGGBB, rows Pitch pixels
     * apart. The pixels hold the previous frame (or black); non-zero means "drawn". */
    int32_t (*Render)(uint32_t *Video, int32_t Width, int32_t Height, int32_t Pitch,
                      const ORVA3_SvpData *Data);
    int32_t (*SaveSettings)(const char *FileName);
    int32_t (*OpenSettings)(const char *FileName);
    int32_t (*Deinit)(void);
    int32_t (*Clicked)(int32_t X, int32_t Y, int32_t Buttons);
    int32_t (*ReceiveQueryInterface)(void *Query);
} ORVA3_SvpModule;

typedef ORVA3_SvpModule *(*ORVA3_SvpQueryModuleProc)(void);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_SvpData) == 1540, "sound frame");
static_assert(offsetof(ORVA3_SvpData, Spectrum) == 4 + 2 * 512, "spectrum after the waveform");
static_assert(offsetof(ORVA3_SvpModule, PluginName) == sizeof(void *), "name after the version");
static_assert(offsetof(ORVA3_SvpModule, Initialize) == 3 * sizeof(void *), "functions after lRequired");
static_assert(sizeof(ORVA3_SvpModule) == 10 * sizeof(void *), "module record");
#endif

#ifdef __cplusplus
}
#endif

#endif
