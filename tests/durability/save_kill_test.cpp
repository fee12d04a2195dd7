// Saves killed with SIGKILL at random points, and saves on a full disk: the target must always
// be the old or the new content, whole. orva3-tool does the real save in a child process.
#include "testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orva3;

namespace {

QString toolPath()
{
    return test::binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Starts the tool; fileSizeLimit > 0 makes every write past that size fail like a full disk
// (SIGXFSZ ignored, so the write returns an error instead of killing the child).
pid_t spawnTool(const QStringList &args, const QString &errFile, rlim_t fileSizeLimit = 0)
{
    std::vector<std::string> storage{toolPath().toStdString()};
    for (const QString &a : args)
        storage.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string err = errFile.toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::dup2(fd, 1);
        }
        if (fileSizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A save path: the target file, its old content, and the tool arguments that save the new one.
struct SaveCase {
    QString name;
    QString target;
    QByteArray oldBytes;
    QStringList args;
    rlim_t fullDiskLimit; // smaller than the new content
    QByteArray fullDiskMessage;
};

// Files beside the target that no save put there (the folder may hold other files of the program).
QStringList filesBeside(const SaveCase &c)
{
    QStringList names = QDir(QFileInfo(c.target).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(c.target).fileName());
    return names;
}

QStringList &baseline()
{
    static QStringList names;
    return names;
}

QStringList leftovers(const SaveCase &c)
{
    QStringList names = filesBeside(c);
    for (const QString &known : baseline())
        names.removeAll(known);
    return names;
}

// Puts the old content back; what earlier kills left beside it stays for the next save to clean.
void restore(const SaveCase &c)
{
    test::writeFile(c.target, c.oldBytes);
}

// Runs the save once whole (for the new content and its duration), then kills it at random
// points over that duration; every time the target must hash to the old or the new content.
void killDuringSave(const SaveCase &c, int kills)
{
    const QString errFile = test::makeTempDir(QStringLiteral("err")) + QStringLiteral("/err.txt");
    test::writeFile(c.target, c.oldBytes);
    baseline() = filesBeside(c);
    const QByteArray oldHash = hashOf(c.target);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(waitExit(spawnTool(c.args, errFile)), 0)
        << c.name.toStdString() << ": " << test::readFile(errFile).constData();
    const qint64 wholeUs = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
    const QByteArray newHash = hashOf(c.target);
    ASSERT_NE(oldHash, newHash) << c.name.toStdString() << ": the save changed nothing";

    std::mt19937 random(27);
    std::uniform_int_distribution<qint64> delay(0, wholeUs + wholeUs / 4);
    int sawOld = 0, sawNew = 0;
    std::set<QString> leftoverNames;
    for (int i = 0; i < kills; ++i) {
        restore(c);
        const pid_t pid = spawnTool(c.args, errFile);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        waitExit(pid);
        const QByteArray now = hashOf(c.target);
        ASSERT_TRUE(now == oldHash || now == newHash)
            << c.name.toStdString() << ": the target is neither the old nor the new content after kill " << i;
        (now == oldHash ? sawOld : sawNew)++;
        for (const QString &name : leftovers(c))
            leftoverNames.insert(name);
    }
    // What the kills left is cleaned by the next save.
    const bool lastKillLeftSome = !leftovers(c).isEmpty();
    ASSERT_EQ(waitExit(spawnTool(c.args, errFile)), 0) << c.name.toStdString();
    EXPECT_EQ(hashOf(c.target), newHash) << c.name.toStdString();
    EXPECT_EQ(leftovers(c), QStringList()) << c.name.toStdString() << ": the next save left these";
    std::printf("%s: %d kills over %lld us, old %d, new %d, distinct leftover temporary files %lld%s\n",
                qPrintable(c.name), kills, static_cast<long long>(wholeUs), sawOld, sawNew,
                static_cast<long long>(leftoverNames.size()),
                lastKillLeftSome ? ", cleaned by the next save" : "");
}

// On a full disk the save fails with a message and a non-zero exit, and the old file stays.
void fullDiskSave(const SaveCase &c)
{
    const QString errFile = test::makeTempDir(QStringLiteral("err")) + QStringLiteral("/err.txt");
    test::writeFile(c.target, c.oldBytes);
    baseline() = filesBeside(c);
    const QByteArray oldHash = hashOf(c.target);
    const int code = waitExit(spawnTool(c.args, errFile, c.fullDiskLimit));
    const QByteArray err = test::readFile(errFile);
    EXPECT_GT(code, 0) << c.name.toStdString() << ": " << err.constData();
    EXPECT_TRUE(err.contains(c.fullDiskMessage)) << c.name.toStdString() << ": " << err.constData();
    EXPECT_EQ(hashOf(c.target), oldHash) << c.name.toStdString();
    EXPECT_EQ(leftovers(c), QStringList()) << c.name.toStdString();
}

QString settingsFilePath()
{
    QByteArray out, err;
    test::runProgram(
        toolPath(),
        {QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("NONE"), QStringLiteral("NONE")},
        &out, &err);
    const int of = err.lastIndexOf(" of ");
    return QString::fromUtf8(err.mid(of + 4)).trimmed();
}

SaveCase settingsCase()
{
    // A settings file of a long-used program: many sections, long lists.
    QByteArray old;
    for (int s = 0; s < 200; ++s) {
        old += "[SECTION" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 40; ++k)
            old += "KEY" + QByteArray::number(k) + "=value " + QByteArray::number(s * 100 + k) + "\n";
    }
    return {QStringLiteral("settings"),
            settingsFilePath(),
            old,
            {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("MAIN"),
             QStringLiteral("LASTDIR"), QStringLiteral("/home/user/Music/New")},
            4096,
            "cannot write"};
}

SaveCase playlistCase()
{
    // 10,000 entries; addresses are kept by the reader whether or not they answer.
    QByteArray in = "#EXTM3U\n";
    for (int i = 0; i < 10000; ++i)
        in += "#EXTINF:" + QByteArray::number(180 + i % 100) + ",Artist " + QByteArray::number(i % 97) +
              " - Title " + QByteArray::number(i) + "\nhttp://radio.example/music/track" +
              QByteArray::number(i) + ".mp3\n";
    const QString input =
        test::writeFile(test::makeTempDir(QStringLiteral("in")) + QStringLiteral("/big.m3u"), in);
    const QString target = test::makeTempDir(QStringLiteral("lists")) + QStringLiteral("/saved.pls");
    return {QStringLiteral("playlist convert"),
            target,
            QByteArray("[playlist]\nNumberOfEntries=0\nVersion=2\n"),
            {QStringLiteral("playlist"), QStringLiteral("convert"), input, target},
            64 * 1024,
            "cannot write"};
}

// A 20 MB MP3 whose 2 MB ID3v2 tag (a large private frame, as cover art makes) is larger than
// the writer keeps in place, so every tag write rebuilds the whole file; an ID3v1 tag at the end.
QByteArray bigMp3()
{
    const int privSize = 2 * 1024 * 1024;
    auto bytes4 = [](int a, int b, int c, int d) {
        QByteArray out(4, '\0');
        out[0] = char(a), out[1] = char(b), out[2] = char(c), out[3] = char(d);
        return out;
    };
    auto be32 = [&](int v) { return bytes4(v >> 24, v >> 16, v >> 8, v); };
    auto syncsafe = [&](int v) { return bytes4((v >> 21) & 127, (v >> 14) & 127, (v >> 7) & 127, v & 127); };
    QByteArray frames = "TIT2" + be32(4) + QByteArray(2, '\0') + "\0Old";
    frames += "PRIV" + be32(privSize) + QByteArray(2, '\0') + "orva3.test" + '\0' +
              QByteArray(privSize - 11, '\x5a');
    QByteArray mp3 = "ID3\3\0\0" + syncsafe(frames.size()) + frames;
    QByteArray mpegFrame(417, '\0'); // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
    mpegFrame[0] = char(0xFF), mpegFrame[1] = char(0xFB), mpegFrame[2] = char(0x90),
    mpegFrame[3] = char(0x00);
    while (mp3.size() < 20 * 1024 * 1024)
        mp3 += mpegFrame;
    QByteArray v1 =
        "TAG" + QByteArray("Old").leftJustified(30, '\0') + QByteArray(90, '\0') + QByteArray(4, '\0');
    v1.append(char(12));
    return mp3 + v1.left(128);
}

SaveCase mp3Case()
{
    const QString target = test::makeTempDir(QStringLiteral("music")) + QStringLiteral("/song.mp3");
    return {QStringLiteral("ID3v2 rebuild"),
            target,
            bigMp3(),
            {QStringLiteral("tags"), QStringLiteral("--set"), QStringLiteral("title=New title"), target},
            4 * 1024 * 1024,
            "song.mp3"};
}

// A FLAC file of noise (about 5 MB), made by ffmpeg; its tags are written through TagLib.
SaveCase flacCase()
{
    const QString folder = test::makeTempDir(QStringLiteral("flac"));
    const QString made = test::makeTempDir(QStringLiteral("made")) + QStringLiteral("/noise.flac");
    test::runProgram(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("anoisesrc=d=30:a=0.3"),
                      QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-metadata"),
                      QStringLiteral("title=Old"), made});
    const QString target = folder + QStringLiteral("/noise.flac");
    return {QStringLiteral("FLAC tags"),
            target,
            test::readFile(made),
            {QStringLiteral("tags"), QStringLiteral("--set"), QStringLiteral("title=New title"), target},
            1024 * 1024,
            "noise.flac"};
}

} // namespace

TEST(Durability, FlacTagsKilled)
{
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg makes the FLAC file";
    const SaveCase c = flacCase();
    ASSERT_GT(c.oldBytes.size(), 1024 * 1024);
    killDuringSave(c, 40);
    fullDiskSave(c);
}

TEST(Durability, TagRebuildKilled)
{
    const SaveCase c = mp3Case();
    killDuringSave(c, 40);
    fullDiskSave(c);
}

TEST(Durability, SettingsSaveKilled)
{
    const SaveCase c = settingsCase();
    ASSERT_FALSE(c.target.isEmpty());
    killDuringSave(c, 40);
    fullDiskSave(c);
}

TEST(Durability, PlaylistSaveKilled)
{
    const SaveCase c = playlistCase();
    killDuringSave(c, 40);
    fullDiskSave(c);
}
