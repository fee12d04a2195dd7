/* Playlist reader/writer plugins.
 *
 * A playlist plugin is a shared object in Plugins/ that exports
 *     int ORVA3_PLAYLIST_GetHeader(ORVA3_PlsHeader *header);
 * which fills the header block (six function addresses) and returns non-zero. The host calls
 * the functions with the C calling convention; texts are zero-terminated UTF-8 and belong to
 * the side that filled them: a receiver copies them before the call or callback returns.
 *
 * Layout of ORVA3_MicroInfo (one playlist entry), little-endian:
 *   32-bit targets: FileName 0, Title 4, FileSize 8, Duration 12, Active 16, HasInfo 17,
 *                   padding 18-19; 20 bytes.
 *   64-bit targets: FileName 0, Title 8, FileSize 16, Duration 20, Active 24, HasInfo 25,
 *                   padding 26-31; 32 bytes.
 * Header block: six pointers in the order below (24 bytes on 32-bit, 48 bytes on 64-bit).
 */
#ifndef ORVA3_PLAYLIST_PLUGIN_H
#define ORVA3_PLAYLIST_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_PLAYLIST_ENTRY_POINT "ORVA3_PLAYLIST_GetHeader"

typedef struct ORVA3_MicroInfo {
    const char *FileName; /* path or internet address */
    const char *Title;    /* may be NULL (empty) */
    uint32_t FileSize;    /* bytes, low 32 bits */
    int32_t Duration;     /* milliseconds */
    uint8_t Active;       /* 1 enabled, 0 disabled */
    uint8_t HasInfo;      /* 1 when Title, FileSize and Duration are meaningful */
    uint8_t Reserved[2];  /* 0 */
} ORVA3_MicroInfo;

/* Called by a reader once per entry read; returns non-zero to go on. */
typedef int (*ORVA3_PlsAddEntry)(void *context, const ORVA3_MicroInfo *entry);
/* Called by a writer for entries 0, 1, 2 ... in turn; fills *entry, returns non-zero while
 * there was an entry to give. */
typedef int (*ORVA3_PlsNextEntry)(void *context, ORVA3_MicroInfo *entry);

typedef struct ORVA3_PlsHeader {
    /* Masks handled, each "*." + extension + ";". */
    const char *(*GetFilter)(void);
    const char *(*GetAuthor)(void);
    int (*CanWrite)(const char *fileName);
    int (*CanRead)(const char *fileName);
    int (*Write)(const char *fileName, ORVA3_PlsNextEntry next, void *context, int32_t count,
                 int absolutePaths);
    int (*Read)(const char *fileName, ORVA3_PlsAddEntry add, void *context);
} ORVA3_PlsHeader;

typedef int (*ORVA3_PlaylistGetHeaderProc)(ORVA3_PlsHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(void *) != 4 || sizeof(ORVA3_MicroInfo) == 20, "32-bit entry layout");
static_assert(sizeof(void *) != 8 || sizeof(ORVA3_MicroInfo) == 32, "64-bit entry layout");
static_assert(offsetof(ORVA3_MicroInfo, Active) == 2 * sizeof(void *) + 8, "Active offset");
static_assert(sizeof(ORVA3_PlsHeader) == 6 * sizeof(void *), "header block");
#endif

#ifdef __cplusplus
}
#endif

#endif
