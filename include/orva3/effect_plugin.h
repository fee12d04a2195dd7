/* Sound effect plugins.
 *
 * An effect plugin is a shared object in Plugins/ that exports
 *     void ORVA3_Effect_GetHeader2(ORVA3_EffectHeader *header);
 * which fills the header block (five function addresses). The host calls every function with
 * the C calling convention. Texts are zero-terminated UTF-8 strings that belong to the side that
 * returned them: the receiver copies them before its next call into that side.
 *
 * An effect is addressed by (plugin index in the host's list, effect index in the plugin). Its
 * ten parameters are bytes 0-100 (the range of the host's sliders); what each one means is the
 * effect's business. A slot that an effect does not use should have the hint "N/A".
 *
 * Layout: the header block is five pointers (20 bytes on 32-bit targets, 40 on 64-bit), an entry
 * eight pointers (32 or 64 bytes), ORVA3_EffectParams ten bytes with no padding.
 */
#ifndef ORVA3_EFFECT_PLUGIN_H
#define ORVA3_EFFECT_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_EFFECT_ENTRY_POINT "ORVA3_Effect_GetHeader2"
#define ORVA3_EFFECT_PARAM_COUNT 10

typedef struct ORVA3_EffectParams {
    uint8_t Values[ORVA3_EFFECT_PARAM_COUNT]; /* each 0-100 */
} ORVA3_EffectParams;

/* One effect of a plugin: eight slots, filled by the plugin's GetEffect. */
typedef struct ORVA3_EffectEntry {
    /* Moves the effect to this channel (the host calls it when playback starts). */
    void (*Attach)(uint32_t channel);
    void (*GetDefaults)(ORVA3_EffectParams *out);
    void (*GetValues)(ORVA3_EffectParams *out);
    /* One hint per parameter: fills ten text pointers. */
    void (*GetHints)(const char *out[ORVA3_EFFECT_PARAM_COUNT]);
    /* Stores the values and applies them. */
    void (*SetValues)(const ORVA3_EffectParams *in);
    void (*SetEnabled)(uint8_t enabled); /* 0 or 1 */
    uint8_t (*IsEnabled)(void);
    const char *(*GetName)(void);
} ORVA3_EffectEntry;

/* A DSP routine: interleaved stereo float frames at the channel's rate, processed in place. It
 * runs on the host's mixing thread with the channel locked; it must not block and must not call
 * HostSetDSP or HostRemoveDSP for its own channel. */
typedef void (*ORVA3_EffectDSPProc)(uint32_t dsp, uint32_t channel, float *buffer, int32_t frames,
                                    void *user);
/* Installs a DSP routine on the channel (user value NULL, priority 0); 0 on failure. */
typedef uint32_t (*ORVA3_HostSetDSP)(uint32_t channel, ORVA3_EffectDSPProc proc);
/* Removes it again; non-zero on success. */
typedef int32_t (*ORVA3_HostRemoveDSP)(uint32_t channel, uint32_t dsp);

/* The plugin: five slots in this order. */
typedef struct ORVA3_EffectHeader {
    const char *(*GetAuthor)(void);
    const char *(*GetPluginName)(void);
    uint8_t (*GetEffectCount)(void);
    void (*GetEffect)(uint8_t index, ORVA3_EffectEntry *entry);
    /* Called once, right after loading. */
    void (*InitHost)(ORVA3_HostSetDSP setDSP, ORVA3_HostRemoveDSP removeDSP);
} ORVA3_EffectHeader;

typedef void (*ORVA3_EffectGetHeaderProc)(ORVA3_EffectHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_EffectParams) == 10, "ten parameter bytes");
static_assert(sizeof(ORVA3_EffectHeader) == 5 * sizeof(void *), "header block");
static_assert(sizeof(void *) != 4 || sizeof(ORVA3_EffectHeader) == 20, "32-bit header block");
static_assert(sizeof(ORVA3_EffectEntry) == 8 * sizeof(void *), "entry block");
static_assert(offsetof(ORVA3_EffectEntry, GetName) == 7 * sizeof(void *), "GetName is slot 7");
static_assert(offsetof(ORVA3_EffectHeader, InitHost) == 4 * sizeof(void *), "InitHost is slot 4");
#endif

#ifdef __cplusplus
}
#endif

#endif
