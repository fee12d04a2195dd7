/* scope.svp: a Sonique-style stereo oscilloscope. The left channel is drawn in the upper half in
 * green, the right one in the lower half in orange; earlier frames fade out behind them. */
#include "orva3/sonique_plugin.h"

#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

static void initialize(void)
{}

static void plot(uint32_t *video, int32_t width, int32_t height, int32_t pitch, int x, int y, uint32_t colour)
{
    if (x >= 0 && x < width && y >= 0 && y < height)
        video[(size_t)y * (size_t)pitch + (size_t)x] = colour;
}

static int32_t render(uint32_t *video, int32_t width, int32_t height, int32_t pitch,
                      const ORVA3_SvpData *data)
{
    if (!video || width <= 0 || height <= 0)
        return 0;
    /* Fade what is there to a third of its brightness. */
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t *p = &video[(size_t)y * (size_t)pitch + (size_t)x];
            *p = (*p >> 2) & 0x3F3F3Fu;
        }
    const int half = height / 2;
    const uint32_t colours[2] = {0x40FF60u, 0xFFA030u};
    for (int c = 0; c < 2; ++c) {
        const int middle = c * half + half / 2;
        int lastY = middle;
        for (int32_t x = 0; x < width; ++x) {
            const int sample = data->Waveform[c][(size_t)x * ORVA3_SVP_WAVEFORM / (size_t)width] - 128;
            const int y = middle - sample * (half / 2 - 1) / 128;
            /* A vertical run joins this column to the last one. */
            const int from = x == 0 ? y : lastY;
            for (int yy = from < y ? from : y; yy <= (from < y ? y : from); ++yy)
                plot(video, width, height, pitch, x, yy, colours[c]);
            lastY = y;
        }
    }
    return 1;
}

static int32_t deinit(void)
{
    return 1;
}

static int32_t clicked(int32_t x, int32_t y, int32_t buttons)
{
    (void)x;
    (void)y;
    (void)buttons;
    return 0;
}

static ORVA3_SvpModule g_module = {
    1, "Stereo scope", ORVA3_SVP_WANTS_WAVEFORM, initialize, render, NULL, NULL, deinit, clicked, NULL,
};

EXPORT ORVA3_SvpModule *QueryModule(void)
{
    return &g_module;
}
