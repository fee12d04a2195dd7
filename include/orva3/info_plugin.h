/* Tag ("info") plugins: read, write and remove the tags of audio files, rename files by
 * templates, and describe a file's stream.
 *
 * An info plugin is a shared object in Plugins/ listed in the settings section "INF PLG" that
 * exports
 *     void ORVA3_INFO_GetHeader2(TInfoHeader *header);
 * (ten slots), or the older
 *     void ORVA3_INFO_GetHeader(TInfoHeader *header);
 * whose header has only the first nine slots (no GetFullInfo; the host clears the tenth).
 * The host calls every function with the C calling convention, on its user-interface thread.
 *
 * Texts are zero-terminated UTF-8 (the host reads invalid UTF-8 as Windows-1251). A text
 * belongs to the side that passed it: texts the plugin puts into a TORVA3Info or TFullInfo, and
 * the texts its GetAuthor, GetName and GetTemplates return, must stay valid until the plugin's
 * next call; the host copies them before that. Texts the host passes are valid during the call.
 * A text pointer may be NULL, which reads as an empty text.
 *
 * Results of type int32_t are Boolean: 0 is false, anything else true.
 *
 * Layout (native pointers): TORVA3Info is five pointers, a byte and padding, a pointer (28 bytes
 * on 32-bit targets, 56 on 64-bit); the header block is ten pointers (40 or 80 bytes).
 */
#ifndef ORVA3_INFO_PLUGIN_H
#define ORVA3_INFO_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_INFO_ENTRY_POINT "ORVA3_INFO_GetHeader"
#define ORVA3_INFO_ENTRY_POINT2 "ORVA3_INFO_GetHeader2"

/* The ID3v1 genre number that means "no genre" (GenreText applies). */
#define ORVA3_INFO_NO_GENRE 255
/* The largest file list a template run receives. */
#define ORVA3_INFO_MAX_TEMPLATE_FILES 65025

/* The tags exchanged with a plugin. */
typedef struct TORVA3Info {
    const char *Title;
    const char *Album;
    const char *Artist;
    const char *Year;
    const char *Comment;
    uint8_t GenreNumber; /* ID3v1 genre number; 0 means that GenreText applies */
    uint8_t Reserved[3];
    const char *GenreText;
} TORVA3Info;

/* A file's tags and stream. */
typedef struct TFullInfo {
    TORVA3Info Info;
    int32_t BitRate;     /* kbit/s */
    int32_t SampleRate;  /* Hz */
    int32_t Duration;    /* ms */
    int32_t Compression; /* percent */
    int32_t Channels;
    int64_t DecodedSize; /* bytes of the decoded sound */
    int64_t DiskSize;    /* bytes on disk */
    const char *Encoder; /* the encoder's name */
} TFullInfo;

/* Progress of a template run, 0-100. */
typedef void (*TInfoProgress)(int32_t percent);
/* The host's tag reader (the first plugin that reads the file). */
typedef int32_t (*TInfoReadTags)(const char *file, TORVA3Info *info);

typedef struct TInfoHeader {
    const char *(*GetAuthor)(void);
    const char *(*GetName)(void);
    int32_t (*CanWrite)(const char *file);
    int32_t (*CanRemove)(const char *file);
    /* True when the tags were removed (or there were none). */
    int32_t (*RemoveTags)(const char *file);
    /* True when the tags were written. */
    int32_t (*WriteTags)(const char *file, const TORVA3Info *info);
    /* Fills a cleared record; true when the plugin read the file's tags. */
    int32_t (*ReadTags)(const char *file, TORVA3Info *info);
    /* The template names, each followed by "|" ("" when the plugin has none). */
    const char *(*GetTemplates)(void);
    /* Runs template number over count files (at most ORVA3_INFO_MAX_TEMPLATE_FILES). */
    void (*RunTemplate)(int32_t number, const char *const *files, int32_t count, TInfoProgress progress,
                        TInfoReadTags readTags);
    /* Fills a cleared record; true when the plugin knows the file. Absent (NULL) with the
     * older entry point. */
    int32_t (*GetFullInfo)(const char *file, TFullInfo *info);
} TInfoHeader;

typedef void (*TInfoGetHeaderProc)(TInfoHeader *header);

#if defined(__cplusplus)
static_assert(offsetof(TORVA3Info, GenreNumber) == 5 * sizeof(void *), "tag record: genre number");
static_assert(offsetof(TORVA3Info, GenreText) == 6 * sizeof(void *), "tag record: genre text");
static_assert(sizeof(TORVA3Info) == 7 * sizeof(void *), "tag record");
static_assert(offsetof(TFullInfo, BitRate) == sizeof(TORVA3Info), "full record: bit rate");
static_assert(offsetof(TFullInfo, DecodedSize) % 8 == 0, "full record: 64-bit sizes aligned");
static_assert(sizeof(TInfoHeader) == 10 * sizeof(void *), "header block");
#endif

#ifdef __cplusplus
}
#endif

#endif
