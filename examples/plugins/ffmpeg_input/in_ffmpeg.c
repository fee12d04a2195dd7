/* in_ffmpeg: an input plugin (include/orva3/input_plugin.h) that plays Musepack, TTA, AC-3,
 * DTS, Shorten and TAK files through FFmpeg: formats the player has no row of its own for, so
 * the plugin adds to what it plays and never takes a format from the player's own road (a
 * plugin is asked first). The FFmpeg half is a helper library,
 * in_ffmpeg/in_ffmpeg_codec.so beside this file, loaded on the first file the plugin reads, so
 * a player that lists the plugin but plays none of these files never maps FFmpeg. */
#define _GNU_SOURCE
#include "codec.h"
#include "orva3/input_plugin.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Makes winampGetInModule2 visible outside the shared object, since the host finds the module
   through that symbol. */
#define EXPORT __attribute__((visibility("default")))
/* The size of one decoded chunk: decodeLoop reads only once the output can take this many bytes. */
#define CHUNK_BYTES 8192

/* A tentative definition, so that loadCodec can take its address and decodeLoop can reach outMod
   before the filled-in definition at the end. */
static ORVA3_InModule g_module;

static pthread_once_t g_codecOnce = PTHREAD_ONCE_INIT;
static const InFfmpegCodec *g_codec;

/* Finds this shared object's own path through dladdr and builds the helper's path beside it:
   "/opt/p/Plugins/in_ffmpeg.so" gives "/opt/p/Plugins/in_ffmpeg/in_ffmpeg_codec.so". A name with
   no slash gives folder 0, so the path starts at the root directory. */
static void loadCodec(void)
{
    Dl_info self;
    if (!dladdr((void *)&g_module, &self) || !self.dli_fname)
        return;
    char path[4096];
    const char *slash = strrchr(self.dli_fname, '/');
    const int folder = slash ? (int)(slash - self.dli_fname) : 0;
    /* A path that would not fit in the buffer is given up, and g_codec stays NULL. */
    if (snprintf(path, sizeof path, "%.*s/in_ffmpeg/in_ffmpeg_codec.so", folder, self.dli_fname) >=
        (int)sizeof path)
        return;
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL); /* never closed */
    InFfmpegCodecEntry entry = lib ? (InFfmpegCodecEntry)dlsym(lib, IN_FFMPEG_CODEC_ENTRY) : NULL;
    /* On any failure g_codec stays NULL: play then returns 1, and getFileInfo falls back to the
       file's base name. */
    if (entry)
        g_codec = entry();
    else
        fprintf(stderr, "in_ffmpeg: cannot load %s: %s\n", path, dlerror());
}

/* pthread_once makes the load happen once, even across threads; a failed load is not tried again. */
static const InFfmpegCodec *codec(void)
{
    pthread_once(&g_codecOnce, loadCodec);
    return g_codec;
}

/* The file being played. The host calls one function at a time; the decoding thread shares
 * only the atomics with them. */
static struct {
    /* Non-NULL from a successful open until stop closes it; getLength reads it to tell whether a
       file is open. */
    void *decoder;
    InFfmpegFormat format;
    pthread_t thread;
    /* Set only after the thread was created, so stop joins and closes the output only then. */
    int running;
    /* The current path, empty when stopped; getFileInfo uses it when it is asked about no file. */
    char file[4096];
    atomic_int kill;
    atomic_int paused;
    /* Written by setOutputTime and taken by decodeLoop with an exchange, so each request is served
       once and a newer request replaces an unserved one. */
    atomic_llong seekMs; /* -1: none */
} g_play;

/* Each pass runs in this order: a pending seek, the end handling, waiting on pause or a full
   output, then one read and write. */
static void *decodeLoop(void *unused)
{
    (void)unused;
    static char buffer[CHUNK_BYTES];
    int ended = 0, announced = 0;
    while (!atomic_load(&g_play.kill)) {
        const long long seek = atomic_exchange(&g_play.seekMs, -1);
        if (seek >= 0) {
            codec()->seek(g_play.decoder, seek);
            /* Flush drops the audio already buffered from the old position. Clearing ended lets a
               seek made after the end play again. */
            g_module.outMod->Flush((int32_t)seek);
            ended = announced = 0;
        }
        if (ended) {
            /* EndOfStream is announced only once, and only after the output has played out what it
               holds. */
            if (!announced && !g_module.outMod->IsPlaying()) {
                announced = 1;
                g_module.EndOfStream(g_module.HostContext);
            }
            usleep(5000);
            continue;
        }
        /* Pausing only stops feeding the output. The loop polls every 1 ms until there is room for
           a whole chunk. */
        if (atomic_load(&g_play.paused) || g_module.outMod->CanWrite() < CHUNK_BYTES) {
            usleep(1000);
            continue;
        }
        const int32_t got = codec()->read(g_play.decoder, buffer, CHUNK_BYTES);
        /* A zero or negative read is taken as the end of the stream. */
        if (got <= 0) {
            ended = 1;
            continue;
        }
        g_module.outMod->Write(buffer, got);
    }
    return NULL;
}

static void about(void *parent)
{
    (void)parent;
}
static void init(void)
{
    /* A zeroed static would read as a seek to 0, so "no seek" must be set explicitly. */
    atomic_store(&g_play.seekMs, -1);
}
static void quit(void)
{}

/* "/m/a.b.mpc" gives "a.b"; ".hidden" stays ".hidden" because the dot is the name's first
   character. */
static void baseName(const char *file, char *title, size_t bytes)
{
    const char *slash = strrchr(file, '/');
    const char *name = slash ? slash + 1 : file;
    const char *dot = strrchr(name, '.');
    const int length = dot && dot > name ? (int)(dot - name) : (int)strlen(name);
    snprintf(title, bytes, "%.*s", length, name);
}

/* Length stays -1 unless the codec reports one; larger values are clamped to INT32_MAX. */
static void getFileInfo(const char *file, char *title, int32_t *lengthMs)
{
    const int current = !file || !*file;
    const char *name = current ? g_play.file : file;
    int64_t length = -1;
    if (title)
        title[0] = 0;
    const InFfmpegCodec *c = codec();
    if (c && *name)
        c->info(name, title, ORVA3_IN_TITLE_BYTES, &length);
    if (title && !title[0] && *name)
        baseName(name, title, ORVA3_IN_TITLE_BYTES);
    if (lengthMs)
        *lengthMs = length > INT32_MAX ? INT32_MAX : (int32_t)length;
}

static int32_t infoBox(const char *file, void *parent)
{
    (void)file;
    (void)parent;
    return 0;
}

static int32_t isOurFile(const char *fn)
{
    (void)fn;
    /* Returning 0 leaves the choice to the host's match on FileExtensions. */
    return 0; /* chosen by extension */
}

/* The thread is joined before Close, so Write is never called on a closed output. The decoder is
   closed only after the join. With nothing open, this only clears file. */
static void stop(void)
{
    if (g_play.running) {
        atomic_store(&g_play.kill, 1);
        pthread_join(g_play.thread, NULL);
        g_play.running = 0;
        g_module.outMod->Close();
    }
    if (g_play.decoder) {
        codec()->close(g_play.decoder);
        g_play.decoder = NULL;
    }
    g_play.file[0] = 0;
}

static int32_t play(const char *fn)
{
    /* Only one file plays at a time, so the previous one is stopped first. */
    stop();
    const InFfmpegCodec *c = codec();
    if (!c || !fn)
        return 1;
    /* Returns -1 for an unreadable file, 1 for other failures and 0 on success. */
    if (access(fn, R_OK) != 0)
        return -1;
    g_play.decoder = c->open(fn, &g_play.format);
    if (!g_play.decoder)
        return 1;
    if (g_module.outMod->Open(g_play.format.rate, g_play.format.channels, g_play.format.bits, -1, -1) < 0) {
        /* running is still 0, so stop closes only the decoder, not the output. */
        stop();
        return 1;
    }
    snprintf(g_play.file, sizeof g_play.file, "%s", fn);
    atomic_store(&g_play.kill, 0);
    atomic_store(&g_play.paused, 0);
    atomic_store(&g_play.seekMs, -1);
    if (pthread_create(&g_play.thread, NULL, decodeLoop, NULL) != 0) {
        /* stop will not close the output while running is 0, so the output opened above is closed
           here. */
        g_module.outMod->Close();
        stop();
        return 1;
    }
    g_play.running = 1;
    return 0;
}

static void pause_(void)
{
    atomic_store(&g_play.paused, 1);
}
static void unPause(void)
{
    atomic_store(&g_play.paused, 0);
}
static int32_t isPaused(void)
{
    return atomic_load(&g_play.paused);
}

static int32_t getLength(void)
{
    return g_play.decoder ? (int32_t)g_play.format.lengthMs : -1;
}

static int32_t getOutputTime(void)
{
    return g_play.running ? g_module.outMod->GetOutputTime() : 0;
}

static void setOutputTime(int32_t ms)
{
    /* Negative times become 0. The seek takes effect on the loop's next pass. */
    atomic_store(&g_play.seekMs, ms < 0 ? 0 : ms);
}
static void setVolume(int32_t v)
{
    (void)v;
}
static void setPan(int32_t p)
{
    (void)p;
}
static void eqSet(int32_t on, char data[10], int32_t preamp)
{
    (void)on;
    (void)data;
    (void)preamp;
}

static ORVA3_InModule g_module = {
    .version = ORVA3_IN_VERSION,
    .description = "FFmpeg input (Musepack, TTA, AC-3, DTS, Shorten, TAK)",
    .FileExtensions = "mpc;mp+;mpp\0Musepack audio\0tta\0True Audio\0ac3\0Dolby Digital (AC-3)\0"
                      "dts\0DTS audio\0shn\0Shorten audio\0tak\0TAK audio\0",
    .is_seekable = 1,
    .UsesOutputPlug = 1,
    .Config = NULL, /* nothing to set: the host says so */
    .About = about,
    .Init = init,
    .Quit = quit,
    .GetFileInfo = getFileInfo,
    .InfoBox = infoBox,
    .IsOurFile = isOurFile,
    .Play = play,
    .Pause = pause_,
    .UnPause = unPause,
    .IsPaused = isPaused,
    .Stop = stop,
    .GetLength = getLength,
    .GetOutputTime = getOutputTime,
    .SetOutputTime = setOutputTime,
    .SetVolume = setVolume,
    .SetPan = setPan,
    .EQSet = eqSet,
};

EXPORT ORVA3_InModule *winampGetInModule2(void)
{
    return &g_module;
}
