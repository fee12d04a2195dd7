/* A stand-in for the context-menu module: its registration state is a file beside the log that
   FAKE_MENU_LOG names, and every call is appended to that log. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int note(const char *what)
{
    const char *log = getenv("FAKE_MENU_LOG");
    FILE *f = log ? fopen(log, "a") : NULL;
    if (!f)
        return 1;
    fprintf(f, "%s\n", what);
    fclose(f);
    return 0;
}

static void statePath(char *out, size_t size)
{
    const char *log = getenv("FAKE_MENU_LOG");
    snprintf(out, size, "%s.on", log ? log : "/nonexistent");
}

int DllRegisterServer(void)
{
    char path[4096];
    statePath(path, sizeof path);
    FILE *f = fopen(path, "w");
    if (f)
        fclose(f);
    return note("register");
}

int DllUnregisterServer(void)
{
    char path[4096];
    statePath(path, sizeof path);
    unlink(path);
    return note("unregister");
}

int orva3_menu_registered(void)
{
    char path[4096];
    statePath(path, sizeof path);
    return access(path, F_OK) == 0 ? 1 : 0;
}
