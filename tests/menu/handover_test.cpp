// The helper against the real player: a selection of 200 files reaches one player, in order,
// whether the player ran already or not.
#include "platform/instancechannel.h"

#include "menutestsupport.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orva3;
using test::MenuSandbox;

namespace {

// This is the same title FakeInstance uses; instanceSocketPath turns it into the socket that
// playerPid connects to.
const QString kTitle = QStringLiteral("O.R.V.A. 3 PRO");

// A tenth of a second of 16-bit stereo silence.
QByteArray silentWav()
{
    // There are 4410 frames of 4 bytes each (2 channels × 2 bytes), which is 17640 bytes and 0.1 s
    // at 44100 Hz.
    const quint32 dataBytes = 4410 * 4;
    QByteArray wav;
    // RIFF stores numbers little-endian: 0x11223344 is appended as 44 33 22 11.
    auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    wav += "RIFF";
    // The RIFF size counts everything after itself: 4 ("WAVE") + 8 + 16 (fmt chunk) + 8 (data
    // header) = 36, plus the samples.
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    // The fmt chunk holds PCM format 1, 2 channels, 44100 Hz, 176400 bytes per second, a block of
    // 4 bytes and 16 bits.
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(dataBytes);
    return wav + QByteArray(int(dataBytes), '\0');
}

// A sandbox set up for the real player: env is the system environment with the sandbox folders and
// headless audio and display overrides. The destructor ends whatever player is still listening.
struct PlayerBox {
    MenuSandbox box;
    // This relies on box being declared first, so box.root is set before this initializer runs.
    QString log = box.root + QStringLiteral("/commands.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    PlayerBox()
    {
        box.useInThisProcess();
        test::writeFile(box.home + QStringLiteral("/orva3.ini"), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
        // The registry PATH points at the sandbox program path, and EXE points at the real player
        // binary the helper will start.
        box.writeRegistry(box.programPath(), test::appDir() + QStringLiteral("/orva3"));
        // Only *.wav is listed as playable, so a play command must leave out any other extension.
        box.writeShellInfo(QStringLiteral("*.wav;"), {}, {}, {});
        env.insert(QStringLiteral("ORVA3_HOME"), box.home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), box.run);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), box.config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), box.data);
        // The player writes its commands to this file, which added() parses.
        env.insert(QStringLiteral("ORVA3_COMMAND_LOG"), log);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("ORVA3_AUDIO_OUT"), QStringLiteral("null"));
    }
    ~PlayerBox()
    {
        // The PID is found through the socket, not through a child handle, because the helper
        // started the player. After SIGTERM, the loop waits up to 10 s until kill(pid, 0) fails,
        // that is, until the process is gone.
        if (const pid_t pid = playerPid(); pid > 0) {
            ::kill(pid, SIGTERM);
            test::waitFor([pid] { return ::kill(pid, 0) != 0; }, 10000);
        }
    }

    // Runs the helper to its end; its exit code.
    int menu(const QStringList &args, qint64 *ms = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        // The player the helper starts keeps the helper's output: files, not pipes to wait on.
        p.setStandardOutputFile(box.root + QStringLiteral("/menu.out"), QIODevice::Append);
        p.setStandardErrorFile(box.root + QStringLiteral("/menu.err"), QIODevice::Append);
        QElapsedTimer timer;
        timer.start();
        p.start(test::appDir() + QStringLiteral("/orva3-menu"), args);
        // A run still alive after 120 s and a run that crashed both give -1, so neither can pass
        // as an exit code.
        if (!p.waitForFinished(120000))
            return -1;
        if (ms)
            *ms = timer.elapsed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The files the player added, in the order it added them.
    QStringList added() const
    {
        QStringList files;
        // Each "addFiles" line gives the text after its first ": ", kept in the order the lines
        // were written; the log builds up across players.
        const QList<QByteArray> lines = test::readFile(log).split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("addFiles "))
                files << QString::fromUtf8(line.mid(line.indexOf(": ") + 2));
        return files;
    }

    // The process listening on the player's channel (the peer of a connection to it).
    pid_t playerPid() const
    {
        const QByteArray path = QFile::encodeName(platform::instanceSocketPath(kTitle));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path plus its terminating NUL must fit in sun_path, hence >=. An empty or too-long
        // path gives -1.
        if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
            return -1;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        pid_t pid = -1;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            ucred cred{};
            socklen_t len = sizeof cred;
            // On Linux, SO_PEERCRED on a connection to a listening socket gives the credentials of
            // the process that called listen, which here is the player.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
                pid = cred.pid;
        }
        ::close(fd);
        return pid;
    }

    // The processes of the player's program running in this sandbox.
    QList<pid_t> players() const
    {
        QList<pid_t> found;
        // The program path is made canonical so it compares equal to the resolved /proc/<pid>/exe
        // link.
        const QString program = QFileInfo(test::appDir() + QStringLiteral("/orva3")).canonicalFilePath();
        // Environment entries in /proc/<pid>/environ are separated by NUL. Only processes carrying
        // this sandbox's ORVA3_HOME are counted, so players from other tests or sessions are
        // ignored.
        const QByteArray mark = "ORVA3_HOME=" + QFile::encodeName(box.home);
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            // Entries of /proc that are not numbers are skipped, as are processes running another
            // program.
            if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
                continue;
            if (test::readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(mark))
                found << pid;
        }
        return found;
    }
};

} // namespace

TEST(MenuHandOver, TwoHundredFilesReachOnePlayerInOrder)
{
    PlayerBox player;
    const QByteArray wav = silentWav();
    QStringList selection, want;
    for (int i = 0; i < 200; ++i) {
        // One name with two spaces in a row, one with quotes and a dollar: they arrive intact.
        const QString name = i == 7    ? QStringLiteral("two  spaces %1.wav")
                             : i == 42 ? QStringLiteral("\"quoted\" $HOME %1.wav")
                                       : QStringLiteral("track %1.wav");
        const QString path = test::writeFile(
            player.box.root + QStringLiteral("/music/") + name.arg(i, 3, 10, QLatin1Char('0')), wav);
        selection << path;
        want << path;
        // notes.txt is put into the selection after file 100 but not into want; since only *.wav
        // plays, the player must never receive it.
        if (i == 100)
            selection << test::writeFile(player.box.root + QStringLiteral("/music/notes.txt"), "x");
    }
    ASSERT_EQ(player.players(), QList<pid_t>{}) << "no player runs yet";

    qint64 ms = 0;
    ASSERT_EQ(player.menu(QStringList{QStringLiteral("play")} + selection, &ms), 0)
        << test::readFile(player.box.root + QStringLiteral("/menu.err")).constData();
    ASSERT_TRUE(test::waitFor([&] { return player.added().size() >= 200; }, 60000))
        << player.added().size() << " files arrived";
    EXPECT_EQ(player.added(), want) << "the .txt file does not fit play";
    const pid_t pid = player.playerPid();
    ASSERT_GT(pid, 0);
    // Exactly one player may be left, so every other start must have handed its files over and
    // ended.
    EXPECT_EQ(player.players(), QList<pid_t>{pid}) << "one player, the others handed over and ended";
    std::cout << "200 files handed over in " << ms << " ms\n";

    // With the player running, a later selection is appended in order to the same player.
    const QStringList more{want[7], want[42], want[0]};
    ASSERT_EQ(player.menu(QStringList{QStringLiteral("play")} + more), 0);
    ASSERT_TRUE(test::waitFor([&] { return player.added().size() >= 203; }, 30000));
    // The log still holds the first 200 entries, so only the new tail is compared.
    EXPECT_EQ(player.added().mid(200), more);
    EXPECT_EQ(player.players(), QList<pid_t>{pid});

    // The player closed: the next selection starts a new one, again in order.
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(test::waitFor([pid] { return ::kill(pid, 0) != 0; }, 10000));
    const QStringList last{want[199], want[7], want[1]};
    ASSERT_EQ(player.menu(QStringList{QStringLiteral("play")} + last), 0);
    ASSERT_TRUE(test::waitFor([&] { return player.added().size() >= 206; }, 30000));
    // The new player writes to the same log, so its entries start at index 203.
    EXPECT_EQ(player.added().mid(203), last);
    const pid_t second = player.playerPid();
    EXPECT_NE(second, pid);
    EXPECT_EQ(player.players(), QList<pid_t>{second});
}

TEST(MenuHandOver, HelperUsage)
{
    PlayerBox player;
    // Wrong command, no files: a usage error and no start.
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("play")},
                                    QStringList{QStringLiteral("dance"), QStringLiteral("/m/a.wav")}})
        EXPECT_EQ(player.menu(args), 2) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(player.players(), QList<pid_t>{});

    // --query prints the entries that fit; it starts nothing.
    QProcess p;
    p.setProcessEnvironment(player.env);
    // The upper-case .WAV must match the lower-case *.wav list. The playlist and convert lists are
    // empty here, so those entries must not appear.
    p.start(test::appDir() + QStringLiteral("/orva3-menu"),
            {QStringLiteral("--query"), QStringLiteral("/m/a.WAV"), QStringLiteral("--query")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // SkipEmptyParts drops the empty piece left after the final newline.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("play"), QStringLiteral("tags"), QStringLiteral("datacd"),
                           QStringLiteral("audiocd")}));
    EXPECT_EQ(player.players(), QList<pid_t>{});
}
