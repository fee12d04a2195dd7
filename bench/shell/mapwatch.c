// Starts a program and reports when its first top-level window is mapped on the X server in
// DISPLAY (MapNotify on the root window's substructure), then optionally samples its memory.
//
//   mapwatch [-t TIMEOUT_MS] [-i IDLE_MS] [-p PLAY_MS] [-w FILE] [-W WAIT_MS] [-l LOG] [-n NAME] -- PROGRAM
//   ARGS...
//
// -l: the program's standard output and error go to LOG (default /dev/null).
// -n: also wait for the first top-level window titled NAME (named_map_ms); idle and playing then
//     count from that window's map.
// -i: sample VmRSS/PSS of the program's process tree IDLE_MS after the map.
// -p: sample again PLAY_MS after playback started; playback starts when FILE (-w) first holds
//     more than a header, otherwise at the map. -W: give up waiting for FILE after WAIT_MS and
//     sample at once, marked play_started=0.
// The program runs in a process group of its own and is stopped (TERM, then KILL) at the end.
// Output: one line of key=value pairs; times in ms from just before the spawn.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms)
{
    if (ms <= 0)
        return;
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

// Reads "Key:   123 kB" from a /proc file; -1 when absent.
static long proc_kb(pid_t pid, const char *file, const char *key)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, file);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    size_t klen = strlen(key);
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, key, klen) == 0 && line[klen] == ':') {
            value = strtol(line + klen + 1, NULL, 10);
            break;
        }
    }
    fclose(f);
    return value;
}

// The process and its descendants (through /proc/PID/task/TID/children).
static int collect_tree(pid_t pid, pid_t *out, int cap, int n)
{
    if (n >= cap)
        return n;
    out[n++] = pid;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *d = opendir(path);
    if (!d)
        return n;
    struct dirent *e;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.')
            continue;
        char cpath[300];
        snprintf(cpath, sizeof cpath, "/proc/%d/task/%s/children", (int)pid, e->d_name);
        FILE *f = fopen(cpath, "r");
        if (!f)
            continue;
        int child;
        while (fscanf(f, "%d", &child) == 1)
            n = collect_tree(child, out, cap, n);
        fclose(f);
    }
    closedir(d);
    return n;
}

static void sample(pid_t pid, const char *tag)
{
    pid_t tree[64];
    int n = collect_tree(pid, tree, 64, 0);
    long rss = 0, pss = 0, anon = 0, threads = 0;
    for (int i = 0; i < n; ++i) {
        long r = proc_kb(tree[i], "status", "VmRSS");
        long a = proc_kb(tree[i], "status", "RssAnon");
        long t = proc_kb(tree[i], "status", "Threads");
        long p = proc_kb(tree[i], "smaps_rollup", "Pss");
        rss += r > 0 ? r : 0;
        anon += a > 0 ? a : 0;
        pss += p > 0 ? p : 0;
        threads += t > 0 ? t : 0;
    }
    printf(" %s_rss_kb=%ld %s_pss_kb=%ld %s_anon_kb=%ld %s_procs=%d %s_threads=%ld", tag, rss, tag, pss, tag,
           anon, tag, n, tag, threads);
}

static long file_size(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (long)st.st_size : -1;
}

static pid_t g_child;

static void stop_child(void)
{
    if (g_child <= 0)
        return;
    kill(-g_child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(g_child, NULL, WNOHANG) == g_child) {
            kill(-g_child, SIGKILL); // leftovers of the group, if any
            g_child = 0;
            return;
        }
        sleep_ms(10);
    }
    kill(-g_child, SIGKILL);
    waitpid(g_child, NULL, 0);
    g_child = 0;
}

int main(int argc, char **argv)
{
    double timeout = 20000, idle = -1, play = -1, wait_file = 15000;
    const char *watch_file = NULL;
    const char *log_file = "/dev/null";
    const char *want_name = NULL;
    int opt;
    while ((opt = getopt(argc, argv, "+t:i:p:w:W:l:n:")) != -1) {
        switch (opt) {
        case 't':
            timeout = atof(optarg);
            break;
        case 'i':
            idle = atof(optarg);
            break;
        case 'p':
            play = atof(optarg);
            break;
        case 'w':
            watch_file = optarg;
            break;
        case 'W':
            wait_file = atof(optarg);
            break;
        case 'n':
            want_name = optarg;
            break;
        case 'l':
            log_file = optarg;
            break;
        default:
            fprintf(stderr, "usage: mapwatch [-t ms] [-i ms] [-p ms] [-w file] [-W ms] [-l log] [-n name] -- "
                            "prog args\n");
            return 2;
        }
    }
    if (optind >= argc) {
        fprintf(stderr, "mapwatch: no program\n");
        return 2;
    }
    // A server that resets after its last client left refuses connections for a moment.
    Display *dpy = NULL;
    for (int attempt = 0; attempt < 100 && !(dpy = XOpenDisplay(NULL)); ++attempt)
        sleep_ms(20);
    if (!dpy) {
        fprintf(stderr, "mapwatch: cannot open display\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log_file, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const double t0 = now_ms();
    if (posix_spawn(&g_child, argv[optind], &files, &attr, argv + optind, environ) != 0) {
        fprintf(stderr, "mapwatch: cannot start %s\n", argv[optind]);
        return 2;
    }

    // Wait for the first MapNotify of a window that is a child of the root (a top-level) and,
    // with -n, for the first one whose WM_NAME is NAME.
    double mapped = -1, first_any = -1, named = -1;
    Window win = 0;
    int fd = ConnectionNumber(dpy);
    while (mapped < 0 || (want_name && named < 0)) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != MapNotify || ev.xmap.event != root)
                continue;
            double t = now_ms() - t0;
            if (first_any < 0)
                first_any = t;
            if (ev.xmap.override_redirect)
                continue;
            if (mapped < 0) {
                mapped = t;
                win = ev.xmap.window;
            }
            if (want_name && named < 0) {
                char *title = NULL;
                if (XFetchName(dpy, ev.xmap.window, &title) && title) {
                    if (strcmp(title, want_name) == 0)
                        named = t;
                    XFree(title);
                }
            }
        }
        if (mapped >= 0 && (!want_name || named >= 0))
            break;
        double left = timeout - (now_ms() - t0);
        int status;
        if (left <= 0 || waitpid(g_child, &status, WNOHANG) == g_child) {
            if (left <= 0)
                stop_child();
            g_child = 0;
            printf("ok=0 reason=%s\n", left <= 0 ? "timeout" : "exited");
            return 1;
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        poll(&pfd, 1, left < 50 ? (int)left + 1 : 50);
    }
    // Idle and playing count from the named window when there is one.
    const double map_abs = t0 + (want_name ? named : mapped);

    printf("ok=1 map_ms=%.3f first_any_ms=%.3f spawn_clock_ms=%.3f window=0x%lx", mapped, first_any, t0,
           (unsigned long)win);
    char *name = NULL;
    if (XFetchName(dpy, win, &name) && name) {
        for (char *c = name; *c; ++c)
            if (*c == ' ' || *c == '=')
                *c = '_';
        printf(" title=%s", name);
        XFree(name);
    }
    if (want_name)
        printf(" named_map_ms=%.3f", named);
    fflush(stdout);

    if (idle >= 0) {
        sleep_ms(map_abs + idle - now_ms());
        sample(g_child, "idle");
    }
    if (play >= 0) {
        double start = map_abs;
        if (watch_file) {
            double deadline = now_ms() + wait_file;
            while (file_size(watch_file) <= 4096 && now_ms() < deadline)
                sleep_ms(1);
            if (file_size(watch_file) <= 4096) {
                // Nothing played: sample now (WAIT_MS after the map) and say so.
                printf(" play_started=0");
                start = now_ms() - play;
            } else {
                start = now_ms();
                printf(" play_started=1 play_start_ms=%.1f", start - t0);
            }
        }
        sleep_ms(start + play - now_ms());
        sample(g_child, "play");
        if (watch_file)
            printf(" out_bytes=%ld", file_size(watch_file));
    }
    printf("\n");
    fflush(stdout);
    stop_child();
    XCloseDisplay(dpy);
    return 0;
}
