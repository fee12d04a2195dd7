/* Visualisation plugins of the program's own kind.
 *
 * A visualisation plugin is a shared object in Plugins/ that exports
 *     void ORVA3_Visual_GetHeader(ORVA3_VisHeader *header);
 * which fills the header block (seven function addresses). Every function is called with the C
 * calling convention on the host's user-interface thread, never two at once.
 *
 * Each frame the host computes ORVA3_VisData from what is playing (a 200-band spectrum of a
 * 4096-point FFT and the left channel's level) and calls Render with a canvas of 32-bit pixels
 * to draw into. The canvas belongs to the host: it is valid during the call only.
 *
 * The host calls Init(100, 100) once after loading, Resize whenever the drawing area's size is
 * given (before frames of a new size), Clicked on a mouse press in the drawing area and Command
 * with a text (the playing title) when it changes. Deinit is never called: a plugin stays loaded
 * until the program ends. A visualisation removed from the list and added again keeps its state.
 *
 * Layout: the header block is seven pointers (28 bytes on 32-bit targets, 56 on 64-bit);
 * ORVA3_VisData is 1024 signed 32-bit values (4096 bytes); ORVA3_VisCanvas is a pointer and
 * three 32-bit values.
 */
#ifndef ORVA3_VISUAL_PLUGIN_H
#define ORVA3_VISUAL_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_VISUAL_ENTRY_POINT "ORVA3_Visual_GetHeader"
#define ORVA3_VIS_VALUES 1024
#define ORVA3_VIS_BANDS 200
#define ORVA3_VIS_LEVEL 200 /* index of the level value */

/* Values 0-199: the spectrum bands, low to high (band 0 is always 0; a loud tone gives values in
 * the thousands). Value 200: the left channel's peak level, 0-32768. The rest: 0. */
typedef struct ORVA3_VisData {
    int32_t Values[ORVA3_VIS_VALUES];
} ORVA3_VisData;

/* Pixels are 0x00RRGGBB (the top byte is ignored), rows top to bottom, Stride pixels apart. */
typedef struct ORVA3_VisCanvas {
    uint32_t *Pixels;
    int32_t Width;
    int32_t Height;
    int32_t Stride;
} ORVA3_VisCanvas;

/* The plugin: seven slots in this order. */
typedef struct ORVA3_VisHeader {
    const char *(*GetName)(void); /* UTF-8, copied by the host */
    void (*Init)(int32_t width, int32_t height);
    int32_t (*Render)(const ORVA3_VisData *data, ORVA3_VisCanvas *canvas);
    void (*Deinit)(void);
    int32_t (*Clicked)(int32_t x, int32_t y);
    void (*Resize)(int32_t width, int32_t height);
    void (*Command)(const char *text); /* UTF-8, valid during the call */
} ORVA3_VisHeader;

typedef void (*ORVA3_VisGetHeaderProc)(ORVA3_VisHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_VisData) == 4096, "1024 values");
static_assert(sizeof(ORVA3_VisHeader) == 7 * sizeof(void *), "header block");
static_assert(sizeof(void *) != 4 || sizeof(ORVA3_VisHeader) == 28, "32-bit header block");
static_assert(offsetof(ORVA3_VisHeader, Render) == 2 * sizeof(void *), "Render is slot 2");
static_assert(offsetof(ORVA3_VisHeader, Command) == 6 * sizeof(void *), "Command is slot 6");
static_assert(offsetof(ORVA3_VisCanvas, Width) == sizeof(void *), "canvas layout");
static_assert(sizeof(ORVA3_VisCanvas) == sizeof(void *) + 12 + (sizeof(void *) == 8 ? 4 : 0), "canvas block");
#endif

#ifdef __cplusplus
}
#endif

#endif
