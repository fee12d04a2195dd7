#include "playerstarter.h"

#include "base/logging.h"
#include "platform/instancechannel.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orva3::menu {
namespace {

bool channelAnswers()
{
    return platform::probeInstance(kPlayerTitle);
}

void pause(long microseconds)
{
    timespec ts{0, microseconds * 1000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// True when pid has ended (and is reaped) or is not ours to wait for.
bool reaped(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r != 0; // r < 0: ECHILD (SIGCHLD ignored by the host: the system reaps it)
}

} // namespace

PlayerStarter::~PlayerStarter()
{
    for (pid_t pid : m_running)
        reaped(pid);
}

pid_t PlayerStarter::spawn(const QList<QByteArray> &arguments, bool detach)
{
    const QByteArray program = QFile::encodeName(m_executable);
    std::vector<QByteArray> bytes{program};
    for (const QByteArray &a : arguments)
        bytes.push_back(a);
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // The children start with default signal handling and an empty mask, whatever the host
    // (a file manager) set for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detach) {
        // The player outlives the file manager's session and reads nothing from its input.
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

void PlayerStarter::waitFor(pid_t pid, bool channelAnsweredBefore, int limitMs)
{
    // A descriptor that becomes readable when the child ends wakes us at that moment; without
    // one (an old kernel) we look at growing intervals.
#ifdef SYS_pidfd_open
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    QElapsedTimer timer;
    timer.start();
    long step = 200; // microseconds
    while (!reaped(pid)) {
        if ((!channelAnsweredBefore && channelAnswers()) || timer.elapsed() > limitMs) {
            m_running << pid; // it became the player (or hangs): leave it, never wait for it
            break;
        }
        if (pidfd >= 0) {
            // While a player may come up, its channel is probed every few milliseconds.
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, channelAnsweredBefore ? 100 : 5);
        } else {
            pause(step);
            step = std::min(step * 2, 5000L);
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
}

int PlayerStarter::startAll(const QList<QList<QByteArray>> &argumentLists)
{
    if (m_executable.isEmpty())
        return 0;
    int starts = 0;
    bool playerFails = false; // a bare start never answered: the starts go on without one
    for (const QList<QByteArray> &arguments : argumentLists) {
        // Checked before every file: a player closed half-way is started again the same way.
        bool answered = channelAnswers();
        if (!answered && !playerFails) {
            if (const pid_t player = spawn({}, true); player > 0)
                waitFor(player, false, kPlayerWaitMs);
            answered = channelAnswers();
            playerFails = !answered;
        }
        const pid_t pid = spawn(arguments, !answered);
        if (pid <= 0) {
            // The file manager shows nothing; the reason is left in the log.
            qCWarning(lcMenu).noquote() << "cannot start" << m_executable;
            continue;
        }
        ++starts;
        waitFor(pid, answered, answered ? kMessengerWaitMs : kPlayerWaitMs);
    }
    return starts;
}

} // namespace orva3::menu
