#ifndef ORVA3_MENU_H
#define ORVA3_MENU_H
/*
 * The file-manager context menu of the player, as a small C library (liborva3_menu.so).
 *
 * A menu object holds one selection. Its entries are the top entry "O.R.V.A.3 PRO" (offset 0)
 * and the six commands (offsets 1-6): play, open as playlist, convert, edit tags, add to a data
 * disc, add to an audio disc. The first three show only when some selected file's extension is
 * in the player's lists; the last three always show. Invoking a command starts the player once
 * per fitting file, in selection order, with "<letter> <path>" as two arguments.
 *
 * The library finds the player through the per-user registry store the player writes at every
 * start (PATH: the program path its files hang off; EXE: the executable to start), and reads the
 * player's settings, language file and extension lists from there. Texts are UTF-8.
 *
 * DllRegisterServer writes the menus of the file managers (a KDE service menu, Nemo actions, a
 * nautilus-python extension) under $XDG_DATA_HOME; their entries run the helper orva3-menu.
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_MENU_EXPORT __attribute__((visibility("default")))

/* Offsets of the entries. */
#define ORVA3_MENU_TOP 0
#define ORVA3_MENU_PLAY 1
#define ORVA3_MENU_PLAYLIST 2
#define ORVA3_MENU_CONVERT 3
#define ORVA3_MENU_TAGS 4
#define ORVA3_MENU_DATACD 5
#define ORVA3_MENU_AUDIOCD 6
#define ORVA3_MENU_ENTRY_COUNT 7

typedef struct orva3_menu orva3_menu;

typedef struct orva3_menu_entry {
    int offset;       /* 0 = the top entry, 1-6 = a command */
    const char *verb; /* the helper's name of the command ("play", ...); "" for the top entry */
    char letter;      /* the command letter the player gets ('F', ...); 0 for the top entry */
    const char *text; /* caption; owned by the menu, valid until its next query or destroy */
    const char *help; /* status-bar help; same lifetime */
} orva3_menu_entry;

ORVA3_MENU_EXPORT orva3_menu *orva3_menu_create(void);
ORVA3_MENU_EXPORT void orva3_menu_destroy(orva3_menu *menu);

/* Replaces the selection with count full paths, in the order given, as the file system names
 * the files (UTF-8 as a rule; any other bytes are passed on to the player untouched). Returns 0,
 * or -1 (selection left empty) when count is 0 or an argument is missing. */
ORVA3_MENU_EXPORT int orva3_menu_initialize(orva3_menu *menu, const char *const *paths, int count);

/* Builds the menu for the selection: reloads the texts and lists, then fills entries (at most
 * capacity) with the shown entries in menu order, the top entry first. Returns how many entries
 * show, or -1 without a menu. */
ORVA3_MENU_EXPORT int orva3_menu_query(orva3_menu *menu, orva3_menu_entry *entries, int capacity);

/* Starts the player for the entry's files. Returns how many starts were made (a start that
 * fails is not reported), or -1 when the offset is outside 1-6. */
ORVA3_MENU_EXPORT int orva3_menu_invoke(orva3_menu *menu, int offset);

/* Copies the help text of offset 0-6 into buffer: never more than size bytes, always terminated
 * when size > 0, cut at a character boundary. Returns the full text's length in bytes (as
 * snprintf does), or -1 (buffer untouched) for another offset. */
ORVA3_MENU_EXPORT int orva3_menu_command_string(orva3_menu *menu, int offset, char *buffer, size_t size);

/* The offset of a helper verb ("play", "playlist", "convert", "tags", "datacd", "audiocd"), or -1. */
ORVA3_MENU_EXPORT int orva3_menu_offset_of(const char *verb);

/* Registration of the file managers' menus; 0 = success. */
ORVA3_MENU_EXPORT int DllRegisterServer(void);
ORVA3_MENU_EXPORT int DllUnregisterServer(void);
/* 0 when no menu object is alive (the library may be unloaded), else 1. */
ORVA3_MENU_EXPORT int DllCanUnloadNow(void);
/* 1 when every menu file registration writes is in place, else 0. */
ORVA3_MENU_EXPORT int orva3_menu_registered(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVA3_MENU_H */
