/* info_taglib: a tag plugin (include/orva3/info_plugin.h) that reads and writes the tags of
 * Musepack, TrueAudio and Speex files through TagLib, for the tag editor and the playlists. The
 * TagLib half is a helper library, info_taglib/info_taglib_impl.so beside this file, loaded on
 * the first call that needs it, so a player that lists the plugin but never edits such a file
 * never maps TagLib. Only those three kinds are accepted: the formats of the player's own table
 * stay with the program's own plugin. */
#define _GNU_SOURCE
#include "orva3/info_plugin.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#define IMPL_ENTRY "info_taglib_impl_header"
typedef const TInfoHeader *(*ImplEntry)(void);

static const TInfoHeader *g_impl;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

static void loadImpl(void)
{
    Dl_info self;
    if (!dladdr((void *)&g_impl, &self) || !self.dli_fname)
        return;
    char path[4096];
    const char *slash = strrchr(self.dli_fname, '/');
    const int folder = slash ? (int)(slash - self.dli_fname) : 0;
    if (snprintf(path, sizeof path, "%.*s/info_taglib/info_taglib_impl.so", folder, self.dli_fname) >=
        (int)sizeof path)
        return;
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL); /* never closed */
    ImplEntry entry = lib ? (ImplEntry)dlsym(lib, IMPL_ENTRY) : NULL;
    if (entry)
        g_impl = entry();
    else
        fprintf(stderr, "info_taglib: cannot load %s: %s\n", path, dlerror());
}

static const TInfoHeader *impl(void)
{
    pthread_once(&g_once, loadImpl);
    return g_impl;
}

static int ours(const char *file)
{
    const char *dot = file ? strrchr(file, '.') : NULL;
    if (!dot || strchr(dot, '/'))
        return 0;
    return !strcasecmp(dot, ".mpc") || !strcasecmp(dot, ".tta") || !strcasecmp(dot, ".spx");
}

static const char *GetAuthor(void)
{
    return "ORVA3 developers (TagLib)";
}

static const char *GetName(void)
{
    return "TagLib tags (Musepack, TrueAudio, Speex)";
}

static int32_t CanWrite(const char *file)
{
    return ours(file);
}

static int32_t RemoveTags(const char *file)
{
    return ours(file) && impl() ? impl()->RemoveTags(file) : 0;
}

static int32_t WriteTags(const char *file, const TORVA3Info *info)
{
    return ours(file) && impl() ? impl()->WriteTags(file, info) : 0;
}

static int32_t ReadTags(const char *file, TORVA3Info *info)
{
    return ours(file) && impl() ? impl()->ReadTags(file, info) : 0;
}

static const char *GetTemplates(void)
{
    return "";
}

static int32_t GetFullInfo(const char *file, TFullInfo *info)
{
    return ours(file) && impl() ? impl()->GetFullInfo(file, info) : 0;
}

__attribute__((visibility("default"))) void ORVA3_INFO_GetHeader2(TInfoHeader *header)
{
    const TInfoHeader h = {GetAuthor, GetName,  CanWrite,     CanWrite, RemoveTags,
                           WriteTags, ReadTags, GetTemplates, NULL,     GetFullInfo};
    *header = h;
}
