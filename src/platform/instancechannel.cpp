/*
 * Sender side of the single-instance channel: finds the per-user folder, accepting it only as a
 * real directory of this user with no group or other access, and connects to the socket named
 * after the title. probeInstance connects and closes; postToInstance writes one line and closes
 * without reading a reply.
 */
#include "instancechannel.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orva3::platform {
namespace {

bool ownedPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is refused.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Connects a SOCK_STREAM unix socket to path; returns the descriptor or -1.
int connectTo(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Staying below sun_path keeps a terminating null in the zeroed struct; the empty path that
    // instanceSocketPath returns on failure is refused here.
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, bytes.constData(), size_t(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString instanceFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/tmp/orva3-%1").arg(::getuid());
    const QString folder = runtime + QStringLiteral("/orva3");
    const QByteArray bytes = QFile::encodeName(folder);
    // An existing folder is accepted here and judged only by the ownership check on the inner one.
    if (::mkdir(QFile::encodeName(runtime).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return ownedPrivateFolder(bytes) ? folder : QString();
}

QString instanceSocketPath(const QString &title)
{
    const QString folder = instanceFolder();
    if (folder.isEmpty())
        return {};
    QString name = title;
    // Slashes are replaced so the title stays one name inside the folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + name;
}

bool probeInstance(const QString &title)
{
    const int fd = connectTo(instanceSocketPath(title));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool postToInstance(const QString &title, int message, qint64 param)
{
    const int fd = connectTo(instanceSocketPath(title));
    if (fd < 0)
        return false;
    // Message 5 with param 42 gives "5 42\n", five bytes; a partial write counts as failure, and
    // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE.
    const QByteArray line = QByteArray::number(message) + ' ' + QByteArray::number(param) + '\n';
    // A few bytes fit the socket buffer at once: this never waits for the receiver to read.
    const ssize_t written = ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return written == line.size();
}

} // namespace orva3::platform
