/* Add-on plugins.
 *
 * An add-on is a shared object in Plugins/ that exports
 *     void ORVA3_Addon_Header(ORVA3_AddonHeader *header);
 * which fills the header block (eight function addresses; a slot the add-on does not use is
 * NULL). Every function is called with the C calling convention on the program's
 * user-interface thread.
 *
 * Right after the header is read the host calls Init with its script routine and its
 * component routine. Through the out arguments the add-on may ask for a menu item: the host
 * creates an item with that caption under the menu (or menu item) at that component path, for
 * example "QELMForm.MainPopup", and calls the click routine when it is chosen. The item goes away
 * when the add-on is unloaded. A path that names no menu adds nothing.
 *
 * The shell command "M <file> <text>" hands text to Command of the add-on loaded from <file>
 * (loading it first when it is not loaded). Test and Handle form a chain: the first add-on whose
 * Test answers non-zero for a text Handles it. The chain gets the texts of "M" whose first word
 * names no add-on file ("M fx:play" offers "fx:play" to every loaded add-on in list order).
 * Final runs once for every loaded add-on, in list order, when the program ends. The library is
 * never unloaded.
 *
 * Texts are zero-terminated UTF-8. Texts the add-on returns (GetName, the out texts of Init)
 * must stay valid until the host's next call into the add-on; the host copies them. Texts the
 * host passes are valid during the call only.
 *
 * Objects (components and the objects their properties hold) are handed out as ids. An id stays
 * valid as long as its object lives; once the object is gone (a skin change destroys what a skin
 * script created, a window closes) the id names nothing and every use of it fails with -1. Ids
 * are never reused.
 *
 * Layout: the header block is eight pointers (32 bytes on 32-bit targets, where Init sits at
 * offset 20; 64 bytes on 64-bit).
 */
#ifndef ORVA3_ADDON_PLUGIN_H
#define ORVA3_ADDON_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA3_ADDON_ENTRY_POINT "ORVA3_Addon_Header"

typedef uint64_t ORVA3_ObjectId; /* 0: none */

/* Runs script as a skin script (statements such as ChangeProperty("QELMForm.Play","Left","28");).
 * Called from another thread, the script runs later on the user-interface thread. */
typedef void (*ORVA3_AddonRunScript)(const char *script);

/* Reads a component. path is a dotted component path ("QELMForm.Play") or "#<id>" for an object
 * handed out before.
 *  - property NULL or "": *object := the id of the component itself; result 0.
 *  - objectFlag non-zero: *object := the id of the object the property holds; result 0.
 *  - otherwise: the property's value as text (enumerations and sets by name) is written to
 *    value (at most valueSize bytes with the terminating zero); result: the text's full length
 *    in bytes, so a result >= valueSize means it was cut.
 * Result -1: no such component, property or object, a stale id, or a call from another thread
 * than the user-interface thread. object and value may be NULL when not needed. */
typedef int32_t (*ORVA3_AddonComponent)(const char *path, const char *property, int32_t objectFlag,
                                        char *value, int32_t valueSize, ORVA3_ObjectId *object);

/* The add-on's menu item was chosen. */
typedef void (*ORVA3_AddonClick)(void);

/* The add-on: eight slots in this order. */
typedef struct ORVA3_AddonHeader {
    const char *(*GetName)(void);
    const char *(*GetAuthor)(void);
    const char *(*GetInfo)(void);
    /* Executes text; non-zero when it was accepted. */
    int32_t (*Command)(const char *text);
    /* Non-zero when the add-on wants to handle text. */
    int32_t (*Test)(const char *text);
    /* Called once, right after the header was read. The add-on stores the routines it wants and
     * may set the three out arguments (all start as NULL). */
    void (*Init)(ORVA3_AddonRunScript runScript, ORVA3_AddonComponent component, const char **menuPath,
                 const char **caption, ORVA3_AddonClick *click);
    /* Handles a text its Test accepted; non-zero when handled. */
    int32_t (*Handle)(const char *text);
    /* The program ends. */
    void (*Final)(void);
} ORVA3_AddonHeader;

typedef void (*ORVA3_AddonGetHeaderProc)(ORVA3_AddonHeader *header);

#if defined(__cplusplus)
static_assert(sizeof(ORVA3_AddonHeader) == 8 * sizeof(void *), "header block");
static_assert(offsetof(ORVA3_AddonHeader, Init) == 5 * sizeof(void *), "Init is the sixth slot");
static_assert(sizeof(void *) != 4 || offsetof(ORVA3_AddonHeader, Init) == 20, "32-bit: Init at offset 20");
static_assert(sizeof(ORVA3_ObjectId) == 8, "64-bit ids");
#endif

#ifdef __cplusplus
}
#endif

#endif
