#include "menutestsupport.h"

#include "platform/instancechannel.h"
#include "platform/registrystore.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orva3::test {

MenuSandbox::MenuSandbox()
    : root(makeTempDir(QStringLiteral("menu"))), home(root + QStringLiteral("/home")),
      config(root + QStringLiteral("/config")), data(root + QStringLiteral("/data")),
      run(root + QStringLiteral("/run"))
{
    for (const QString &dir : {home, config, data, run})
        QDir().mkpath(dir);
    // The runtime folder is owner-only (0700), as the XDG base-directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void MenuSandbox::useInThisProcess() const
{
    // qputenv changes this process's environment, which child processes started afterwards also
    // inherit.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
}

void MenuSandbox::writeRegistry(const QString &path, const QString &exe) const
{
    const platform::RegistryStore store(config + QStringLiteral("/orva3/registry.ini"));
    // PATH and EXE go under this key; an empty text skips its value, so tests can leave either one
    // out.
    const QString key = QStringLiteral("SoftWare\\Quorvane\\O.R.V.A. 3 PRO\\");
    if (!path.isEmpty())
        store.write(key, QStringLiteral("PATH"), path);
    if (!exe.isEmpty())
        store.write(key, QStringLiteral("EXE"), exe);
}

void MenuSandbox::writeShellInfo(const QString &audio, const QString &video, const QString &playlist,
                                 const QString &readable) const
{
    // Lines use CRLF, and the file is named after programPath() plus "_shell.ini".
    writeFile(
        programPath() + QStringLiteral("_shell.ini"),
        QStringLiteral("[PLAYABLE]\r\nAudio=%1\r\nVideo=%2\r\nplaylist=%3\r\n[ENCODER]\r\nReaded=%4\r\n")
            .arg(audio, video, playlist, readable)
            .toUtf8());
}

QString MenuSandbox::makeRecorder(const QString &path) const
{
    // The script passes the log path as argv[1] and the real arguments after it. Each argument is
    // turned back into its bytes and decoded with backslashreplace, so a byte 0xff is recorded as
    // the text "\xff". A start with no arguments records [], which recordedStarts returns as an
    // empty list.
    writeFile(path,
              QStringLiteral(
                  "#!/bin/sh\n"
                  "exec /usr/bin/python3 -c 'import json, os, sys\n"
                  "args = [os.fsencode(a).decode(\"utf-8\", \"backslashreplace\") for a in sys.argv[2:]]\n"
                  "with open(sys.argv[1], \"a\") as f: f.write(json.dumps(args) + \"\\n\")' "
                  "'%1' \"$@\"\n")
                  .arg(recordLog())
                  .toUtf8());
    // The recorder must be executable to be started as the player.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QList<QStringList> MenuSandbox::recordedStarts() const
{
    QList<QStringList> starts;
    const QList<QByteArray> lines = readFile(recordLog()).split('\n');
    for (const QByteArray &line : lines) {
        // Empty lines are skipped, including the one after the final newline.
        if (line.isEmpty())
            continue;
        QStringList args;
        const QJsonArray array = QJsonDocument::fromJson(line).array();
        for (const auto &v : array)
            args << v.toString();
        starts << args;
    }
    return starts;
}

FakeInstance::FakeInstance() : m_path(platform::instanceSocketPath(QStringLiteral("O.R.V.A. 3 PRO")))
{
    const QByteArray bytes = QFile::encodeName(m_path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An empty path or one too long for sun_path leaves m_fd at -1, so listening() reports false.
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof addr.sun_path)
        return;
    std::memcpy(addr.sun_path, bytes.constData(), size_t(bytes.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(bytes.constData());
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 64) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // The thread polls with a 50 ms timeout so it notices m_stop within about 50 ms. Each
    // connection is accepted and closed at once, so a probe's connect succeeds but nothing is ever
    // read.
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                if (const int c = ::accept(m_fd, nullptr, nullptr); c >= 0)
                    ::close(c);
        }
    });
}

FakeInstance::~FakeInstance()
{
    // The thread still uses m_fd, so it is stopped and joined before the socket is closed and its
    // file unlinked.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

QString appDir()
{
    return binaryDir() + QStringLiteral("/src/app");
}

} // namespace orva3::test
