/* vis_peaks: a visualisation of the program's own kind. The host's 200 spectrum bands are
 * drawn as 40 bars on a logarithmic scale (60 dB), each with a peak mark that holds for a moment
 * and then falls; a click switches between the green and the blue colour scheme. */
#include "orva3/visual_plugin.h"

#include <math.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

enum { kBars = 40, kBandsPerBar = ORVA3_VIS_BANDS / kBars, kPeakHold = 12 };

static float g_bar[kBars];  /* 0..1, what is drawn */
static float g_peak[kBars]; /* 0..1 */
static int g_hold[kBars];   /* frames the peak still holds */
static int g_scheme;

/* Band values reach about 80 * (0.15 j + 1) * magnitude: undo the host's tilt so every band
 * counts alike, then 60 dB below full scale is empty. */
static float barLevel(const ORVA3_VisData *data, int bar)
{
    double strongest = 0;
    for (int i = 0; i < kBandsPerBar; ++i) {
        const int band = bar * kBandsPerBar + i;
        const double magnitude = data->Values[band] / (80.0 * (0.15 * band + 1));
        if (magnitude > strongest)
            strongest = magnitude;
    }
    if (strongest <= 0)
        return 0;
    const double db = 20 * log10(strongest);
    const double level = (db + 60) / 60;
    return level < 0 ? 0 : level > 1 ? 1 : (float)level;
}

static uint32_t barColour(float height)
{
    const uint32_t strong = (uint32_t)(80 + 175 * height);
    return g_scheme ? (0x202000u | strong) : (strong << 8 | 0x200020u);
}

static const char *getName(void)
{
    return "Spectrum with peaks";
}

static void init(int32_t width, int32_t height)
{
    (void)width;
    (void)height;
    memset(g_bar, 0, sizeof g_bar);
    memset(g_peak, 0, sizeof g_peak);
    memset(g_hold, 0, sizeof g_hold);
}

static void fillRect(ORVA3_VisCanvas *c, int x0, int y0, int x1, int y1, uint32_t colour)
{
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (x1 > c->Width)
        x1 = c->Width;
    if (y1 > c->Height)
        y1 = c->Height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            c->Pixels[(size_t)y * (size_t)c->Stride + (size_t)x] = colour;
}

static int32_t render(const ORVA3_VisData *data, ORVA3_VisCanvas *c)
{
    if (!c->Pixels || c->Width <= 0 || c->Height <= 0)
        return 0;
    fillRect(c, 0, 0, c->Width, c->Height, 0x000000);
    for (int b = 0; b < kBars; ++b) {
        const float level = barLevel(data, b);
        /* Rise at once, fall gently. */
        g_bar[b] = level > g_bar[b] ? level : g_bar[b] * 0.85f + level * 0.15f;
        if (g_bar[b] >= g_peak[b]) {
            g_peak[b] = g_bar[b];
            g_hold[b] = kPeakHold;
        } else if (g_hold[b] > 0) {
            --g_hold[b];
        } else {
            g_peak[b] = g_peak[b] > 0.02f ? g_peak[b] - 0.02f : 0;
        }
        const int x0 = b * c->Width / kBars;
        const int x1 = (b + 1) * c->Width / kBars - 1;
        const int top = c->Height - (int)lroundf(g_bar[b] * (float)c->Height);
        fillRect(c, x0, top, x1, c->Height, barColour(g_bar[b]));
        if (g_peak[b] > 0) {
            const int peak = c->Height - 1 - (int)lroundf(g_peak[b] * (float)(c->Height - 2));
            fillRect(c, x0, peak - 1, x1, peak + 1, 0xFFFFFF);
        }
    }
    return 1;
}

static int32_t clicked(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    g_scheme = !g_scheme;
    return 1;
}

static void resize(int32_t width, int32_t height)
{
    (void)width;
    (void)height;
}

static void command(const char *text)
{
    (void)text;
}

EXPORT void ORVA3_Visual_GetHeader(ORVA3_VisHeader *header)
{
    header->GetName = getName;
    header->Init = init;
    header->Render = render;
    header->Deinit = NULL;
    header->Clicked = clicked;
    header->Resize = resize;
    header->Command = command;
}
