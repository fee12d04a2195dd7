/* Internet radio directory plugins.
 *
 * A radio plugin is a shared object in Plugins/ listed in the settings section "RADIO" that
 * exports
 *     void ORVA3_Radio_GetHeader(ORVA3_RadioHeader *header);
 * which fills the header block (five function addresses). The host calls every function with
 * the C calling convention.
 *
 * Texts are zero-terminated. The host reads them as UTF-8 and, when they are not valid UTF-8, as
 * Windows-1251. A text belongs to the side that passed it: the host copies the four texts of a
 * station and the progress text before the callback returns.
 *
 * Threads: the host calls Scan on a worker thread of its own and waits for it to return; the
 * plugin may call the two callbacks from that thread or from threads of its own, but only while
 * Scan runs. Stop is called from the host's user-interface thread while Scan runs (the plugin
 * should let Scan return soon afterwards) and may also be called when no scan runs.
 *
 * Station addresses must be stream addresses (http, https, mms, mmsh, rtsp, ftp with a host);
 * the host drops anything else, local paths and "file:" addresses included. Names lose their
 * control characters.
 *
 * Layout: ORVA3_RadioInfo is four pointers (16 bytes on 32-bit targets, 32 on 64-bit); the
 * header block is five pointers (20 or 40 bytes).
 */
#ifndef ORVA3_RADIO_PLUGIN_H
#define ORVA3_RADIO_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_RADIO_ENTRY_POINT "ORVA3_Radio_GetHeader"

/* One station. */
typedef struct ORVA3_RadioInfo {
    const char *Genre;   /* the genre's display name */
    const char *Name;    /* the station's name */
    const char *Address; /* the stream's address */
    const char *Extra;   /* free text; not used by the host (may be NULL) */
} ORVA3_RadioInfo;

/* Progress of a scan: percent 0-100 and a short status text. */
typedef void (*ORVA3_RadioProgress)(int32_t percent, const char *text);
/* One station found. */
typedef void (*ORVA3_RadioAddStation)(const ORVA3_RadioInfo *station);

typedef struct ORVA3_RadioHeader {
    const char *(*GetAuthor)(void);
    const char *(*GetName)(void);
    const char *(*GetDescription)(void);
    /* Fills the directory: returns when the scan has finished or was stopped. */
    void (*Scan)(ORVA3_RadioProgress progress, ORVA3_RadioAddStation addStation);
    void (*Stop)(void);
} ORVA3_RadioHeader;

typedef void (*ORVA3_RadioGetHeaderProc)(ORVA3_RadioHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_RadioInfo) == 4 * sizeof(void *), "station record");
static_assert(sizeof(ORVA3_RadioHeader) == 5 * sizeof(void *), "header block");
#endif

#ifdef __cplusplus
}
#endif

#endif
