/* notify.so: an add-on that shows the playing title as a desktop notification (libnotify).
 * Its menu item "Уведомить о треке" in the main menu shows the title; "M notify.so <text>" shows
 * <text> under the title. The title is the main window's running line, read through the host's
 * component routine (the line's hint holds it whole). */
#include "orva3/addon_plugin.h"

#include <libnotify/notify.h>

#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static ORVA3_AddonComponent g_component;
static int g_ready;

static void currentTitle(char *out, size_t size)
{
    out[0] = 0;
    if (g_component) {
        const int32_t n = g_component("QELMForm.InfoLabel", "Hint", 0, out, (int32_t)size, NULL);
        if (n < 0)
            out[0] = 0;
    }
    if (!out[0])
        snprintf(out, size, "%s", "O.R.V.A. 3");
}

/* Non-zero when the notification server took it. */
static int show(const char *summary, const char *body)
{
    if (!g_ready)
        g_ready = notify_init("O.R.V.A. 3");
    if (!g_ready)
        return 0;
    NotifyNotification *n =
        notify_notification_new(summary, body && body[0] ? body : NULL, "audio-x-generic");
    GError *error = NULL;
    const gboolean shown = notify_notification_show(n, &error);
    if (error) {
        fprintf(stderr, "notify.so: %s\n", error->message);
        g_error_free(error);
    }
    g_object_unref(n);
    return shown ? 1 : 0;
}

static void click(void)
{
    char title[1024];
    currentTitle(title, sizeof title);
    show(title, NULL);
}

static const char *getName(void)
{
    return "Desktop notification";
}

static const char *getAuthor(void)
{
    return "O.R.V.A. examples";
}

static const char *getInfo(void)
{
    return "Shows the playing title as a desktop notification";
}

static int32_t command(const char *text)
{
    char title[1024];
    currentTitle(title, sizeof title);
    return show(title, text);
}

static void init(ORVA3_AddonRunScript runScript, ORVA3_AddonComponent component, const char **menuPath,
                 const char **caption, ORVA3_AddonClick *onClick)
{
    (void)runScript;
    g_component = component;
    *menuPath = "QELMForm.MainPopup";
    *caption = "Уведомить о треке";
    *onClick = click;
}

static void final(void)
{
    if (g_ready)
        notify_uninit();
    g_ready = 0;
}

EXPORT void ORVA3_Addon_Header(ORVA3_AddonHeader *header)
{
    memset(header, 0, sizeof *header);
    header->GetName = getName;
    header->GetAuthor = getAuthor;
    header->GetInfo = getInfo;
    header->Command = command;
    header->Init = init;
    header->Final = final;
}
