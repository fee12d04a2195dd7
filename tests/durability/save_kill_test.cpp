// Saves killed with SIGKILL at random points, and saves on a full disk: the target must always
// be the old or the new content, whole. orva3-tool does the real save in a child process, or
// durability_writer where the tool has no command for the writer.
#include "testenv.h"

#include "base/apppaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace orva3;

namespace {

QString toolPath()
{
    return test::binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

QString writerPath()
{
    return test::binaryDir() + QStringLiteral("/tests/durability/durability_writer");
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
// Output goes to errFile, or with errPipe >= 0 to that pipe (a file size limit applies to the
// child's own output files too).
pid_t spawnTool(const QString &program, const QStringList &args, const QString &errFile,
                rlim_t fileSizeLimit = 0, int errPipe = -1)
{
    std::vector<std::string> storage{program.toStdString()};
    for (const QString &a : args)
        storage.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string err = errFile.toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = errPipe >= 0 ? errPipe : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// A save path: the target file, its old content, and the arguments that save the new one.
struct SaveCase {
    QString name;
    QString target;
    QByteArray oldBytes;
    QStringList args;
    rlim_t fullDiskLimit; // smaller than the new content
    QByteArray fullDiskMessage;
    QString program = toolPath();
    int kills = 40; // fewer for the slow writers
    // For a writer whose new content differs from run to run (a time stamp in it): true when the
    // file is a whole new one. Otherwise the new content is the first whole run's, byte for byte.
    std::function<bool(const QString &)> wholeNew = {};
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
    // The whole run, watched for the moment the target changes: the kills fall before it (a
    // writer that has much to do after its save, or a slow start, would spread them thin).
    const auto identity = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(c.target).constData(), &st);
        return std::make_tuple(st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto before = identity();
    QElapsedTimer timer;
    timer.start();
    const pid_t whole = spawnTool(c.program, c.args, errFile);
    qint64 changedUs = -1;
    int status = 0;
    while (::waitpid(whole, &status, WNOHANG) == 0) {
        if (changedUs < 0 && identity() != before)
            changedUs = timer.nsecsElapsed() / 1000;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.name.toStdString() << ": " << test::readFile(errFile).constData();
    const qint64 wholeUs = std::max<qint64>(changedUs > 0 ? changedUs : timer.nsecsElapsed() / 1000, 1000);
    const QByteArray newHash = hashOf(c.target);
    ASSERT_NE(oldHash, newHash) << c.name.toStdString() << ": the save changed nothing";
    if (c.wholeNew) {
        ASSERT_TRUE(c.wholeNew(c.target)) << c.name.toStdString() << ": the check of a whole new file fails";
    }
    const auto isNew = [&](const QByteArray &hash) {
        return c.wholeNew ? hash != oldHash && c.wholeNew(c.target) : hash == newHash;
    };
    // Files a whole save makes beside the target besides it (a lock file, the settings an
    // automatic playlist save updates) are the program's own.
    for (const QString &name : filesBeside(c))
        if (!baseline().contains(name))
            baseline() << name;

    std::mt19937 random(27);
    std::uniform_int_distribution<qint64> delay(0, wholeUs + wholeUs / 4);
    int sawOld = 0, sawNew = 0;
    std::set<QString> leftoverNames;
    bool targetIsOld = false;
    for (int i = 0; i < kills; ++i) {
        if (!targetIsOld) // a kill that left the old content leaves nothing to put back
            restore(c);
        const pid_t pid = spawnTool(c.program, c.args, errFile);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        waitExit(pid);
        const QByteArray now = hashOf(c.target);
        ASSERT_TRUE(now == oldHash || isNew(now))
            << c.name.toStdString() << ": the target is neither the old nor the new content after kill " << i;
        targetIsOld = now == oldHash;
        (targetIsOld ? sawOld : sawNew)++;
        for (const QString &name : leftovers(c))
            leftoverNames.insert(name);
    }
    // What the kills left is cleaned by the next save.
    const bool lastKillLeftSome = !leftovers(c).isEmpty();
    ASSERT_EQ(waitExit(spawnTool(c.program, c.args, errFile)), 0) << c.name.toStdString();
    EXPECT_TRUE(isNew(hashOf(c.target))) << c.name.toStdString();
    EXPECT_EQ(leftovers(c), QStringList()) << c.name.toStdString() << ": the next save left these";
    std::printf(
        "%s: %d kills over the first %lld us, old %d, new %d, distinct leftover temporary files %lld%s\n",
        qPrintable(c.name), kills, static_cast<long long>(wholeUs), sawOld, sawNew,
        static_cast<long long>(leftoverNames.size()), lastKillLeftSome ? ", cleaned by the next save" : "");
}

// On a full disk the save fails with a message and a non-zero exit, and the old file stays.
void fullDiskSave(const SaveCase &c)
{
    test::writeFile(c.target, c.oldBytes);
    baseline() = filesBeside(c);
    const QByteArray oldHash = hashOf(c.target);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = spawnTool(c.program, c.args, QString(), c.fullDiskLimit, fds[1]);
    ::close(fds[1]);
    QByteArray err;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            err.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(fds[0]);
    const int code = waitExit(pid);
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

QByteArray manySettings();

SaveCase settingsCase()
{
    // A settings file of a long-used program: many sections, long lists.
    SaveCase c{QStringLiteral("settings"),
               settingsFilePath(),
               manySettings(),
               {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("MAIN"),
                QStringLiteral("LASTDIR"), QStringLiteral("/home/user/Music/New")},
               4096,
               "Недостаточно места на диске"};
    c.kills = 15;
    return c;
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
    SaveCase c{QStringLiteral("playlist convert"),
               target,
               QByteArray("[playlist]\nNumberOfEntries=0\nVersion=2\n"),
               {QStringLiteral("playlist"), QStringLiteral("convert"), input, target},
               64 * 1024,
               "Недостаточно места на диске"};
    c.kills = 20;
    return c;
}

// A 20 MB MP3 with an ID3v1 tag at the end. With a 2 MB private frame (as cover art makes) its
// ID3v2 tag is larger than the writer keeps, so every tag write rebuilds the tag; with a small
// tag and padding the new tag fits the old one's place ("in place"). Both are written beside the
// file and renamed over it: the same writer, whichever the size.
QByteArray bigMp3(int privSize, int padding, int size = 20 * 1024 * 1024)
{
    auto bytes4 = [](int a, int b, int c, int d) {
        QByteArray out(4, '\0');
        out[0] = char(a), out[1] = char(b), out[2] = char(c), out[3] = char(d);
        return out;
    };
    auto be32 = [&](int v) { return bytes4(v >> 24, v >> 16, v >> 8, v); };
    auto syncsafe = [&](int v) { return bytes4((v >> 21) & 127, (v >> 14) & 127, (v >> 7) & 127, v & 127); };
    QByteArray frames = "TIT2" + be32(4) + QByteArray(2, '\0') + "\0Old";
    if (privSize > 0)
        frames += "PRIV" + be32(privSize) + QByteArray(2, '\0') + "orva3.test" + '\0' +
                  QByteArray(privSize - 11, '\x5a');
    frames += QByteArray(padding, '\0');
    QByteArray mp3 = "ID3\3\0\0" + syncsafe(frames.size()) + frames;
    QByteArray mpegFrame(417, '\0'); // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
    mpegFrame[0] = char(0xFF), mpegFrame[1] = char(0xFB), mpegFrame[2] = char(0x90),
    mpegFrame[3] = char(0x00);
    while (mp3.size() < size)
        mp3 += mpegFrame;
    QByteArray v1 =
        "TAG" + QByteArray("Old").leftJustified(30, '\0') + QByteArray(90, '\0') + QByteArray(4, '\0');
    v1.append(char(12));
    return mp3 + v1.left(128);
}

SaveCase tagCase(const QString &name, const QString &fileName, const QByteArray &bytes, rlim_t fullDiskLimit)
{
    const QString target = test::makeTempDir(QStringLiteral("music")) + QLatin1Char('/') + fileName;
    return {name,
            target,
            bytes,
            {QStringLiteral("tags"), QStringLiteral("--set"), QStringLiteral("title=New title"), target},
            fullDiskLimit,
            "not enough disk space; the file is unchanged"};
}

SaveCase mp3RebuildCase()
{
    SaveCase c = tagCase(QStringLiteral("ID3v2 rebuild"), QStringLiteral("song.mp3"),
                         bigMp3(2 * 1024 * 1024, 0), 4 * 1024 * 1024);
    c.kills = 15;
    return c;
}

SaveCase mp3InPlaceCase()
{
    SaveCase c = tagCase(QStringLiteral("ID3v2 in place"), QStringLiteral("song.mp3"),
                         bigMp3(0, 4096, 5 * 1024 * 1024), 1024 * 1024);
    c.kills = 12;
    return c;
}

// A file of noise made by ffmpeg with the title "Old"; its tag is then written by the tool.
SaveCase encodedTagCase(const QString &name, const QString &fileName, const QStringList &codec, int seconds,
                        rlim_t fullDiskLimit, int kills)
{
    const QString made = test::makeTempDir(QStringLiteral("made")) + QLatin1Char('/') + fileName;
    test::runProgram(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("anoisesrc=d=%1:a=0.3").arg(seconds), QStringLiteral("-ac"),
                                 QStringLiteral("2")} +
                         codec + QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Old"), made});
    SaveCase c = tagCase(name, fileName, test::readFile(made), fullDiskLimit);
    c.kills = kills;
    return c;
}

SaveCase flacCase()
{
    SaveCase c =
        encodedTagCase(QStringLiteral("FLAC tags"), QStringLiteral("noise.flac"), {}, 30, 1024 * 1024, 20);
    c.fullDiskMessage = "not enough disk space"; // TagLib edits a copy: the copy is what fails
    return c;
}

SaveCase oggCase()
{
    return encodedTagCase(QStringLiteral("Ogg Vorbis tags"), QStringLiteral("noise.ogg"),
                          {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, 30, 128 * 1024, 15);
}

SaveCase wmaCase()
{
    return encodedTagCase(QStringLiteral("WMA tags"), QStringLiteral("noise.wma"),
                          {QStringLiteral("-c:a"), QStringLiteral("wmav2")}, 30, 128 * 1024, 15);
}

SaveCase opusCase()
{
    SaveCase c = encodedTagCase(QStringLiteral("Opus tags"), QStringLiteral("noise.opus"),
                                {QStringLiteral("-c:a"), QStringLiteral("libopus")}, 30, 128 * 1024, 15);
    c.fullDiskMessage = "not enough disk space";
    return c;
}

SaveCase m4aCase()
{
    SaveCase c = encodedTagCase(QStringLiteral("M4A tags"), QStringLiteral("noise.m4a"),
                                {QStringLiteral("-c:a"), QStringLiteral("aac")}, 30, 128 * 1024, 15);
    c.fullDiskMessage = "not enough disk space";
    return c;
}

// ---- The player's own files, written by durability_writer with the player's functions.

SaveCase writerCase(const QString &name, const QString &target, const QByteArray &old,
                    const QStringList &args, int kills, rlim_t fullDiskLimit = 4096)
{
    SaveCase c{name, target, old, args, fullDiskLimit, "Недостаточно места на диске"};
    c.program = writerPath();
    c.kills = kills;
    return c;
}

QByteArray manySettings()
{
    QByteArray old;
    for (int s = 0; s < 200; ++s) {
        old += "[SECTION" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 40; ++k)
            old += "KEY" + QByteArray::number(k) + "=value " + QByteArray::number(s * 100 + k) + "\n";
    }
    return old;
}

// The timer's and the exit's save of the settings file: Settings::save, the writer `settings
// set` uses too.
SaveCase periodicSettingsCase()
{
    return writerCase(QStringLiteral("settings periodic save"), paths::settingsPath(), manySettings(),
                      {QStringLiteral("settings-save")}, 12);
}

// The playlists' automatic save: one list of 10,000 entries into the Config folder (the same
// playlist writer as a playlist the user saves, which `playlist convert` runs).
SaveCase autosaveCase()
{
    const QString target = paths::configFolder() + QStringLiteral("/Big.pla");
    QDir().mkpath(paths::configFolder());
    return writerCase(QStringLiteral("playlist automatic save"), target, "1/home/user/Music/old.mp3\r\n",
                      {QStringLiteral("autosave"), QStringLiteral("Big"), QStringLiteral("10000"), target},
                      15, 64 * 1024);
}

SaveCase presetCase()
{
    const QString target = test::makeTempDir(QStringLiteral("presets")) + QStringLiteral("/mine.eq3");
    return writerCase(QStringLiteral("equalizer preset"), target, QByteArray(40, '\0'),
                      {QStringLiteral("preset"), target}, 15, 20);
}

SaveCase libraryCase()
{
    QByteArray old = "[MAIN]\r\nCount=3\r\n";
    for (int i = 1; i <= 3; ++i)
        old += "[EQ" + QByteArray::number(i) + "]\r\nPARAM=150150150150150150150150150150\r\nNAME=Old " +
               QByteArray::number(i) + "\r\n";
    QDir().mkpath(paths::configFolder());
    return writerCase(QStringLiteral("preset library"), paths::configFolder() + QStringLiteral("/EQLib.ini"),
                      old,
                      {QStringLiteral("library"), paths::configFolder() + QStringLiteral("/EQLib.ini"),
                       QStringLiteral("1000")},
                      10);
}

QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

SaveCase registryCase()
{
    QByteArray old;
    for (int k = 0; k < 300; ++k) {
        old += "[Software\\ORVA3\\Key" + QByteArray::number(k) + "]\n";
        for (int v = 0; v < 20; ++v)
            old += "Value " + QByteArray::number(v) + "=\"old " + QByteArray::number(k * 100 + v) + "\"\n";
    }
    QDir().mkpath(configHome() + QStringLiteral("/orva3"));
    return writerCase(QStringLiteral("registry store"), configHome() + QStringLiteral("/orva3/registry.ini"),
                      old, {QStringLiteral("registry"), QStringLiteral("1")}, 20);
}

SaveCase mimeappsCase()
{
    QByteArray old = "[Default Applications]\n";
    for (int i = 0; i < 3000; ++i)
        old += "application/x-other-" + QByteArray::number(i) + "=other.desktop\n";
    old += "[Added Associations]\naudio/x-test-0=other.desktop;\n";
    QDir().mkpath(configHome());
    return writerCase(QStringLiteral("mimeapps.list"), configHome() + QStringLiteral("/mimeapps.list"), old,
                      {QStringLiteral("mimeapps"), QStringLiteral("1")}, 20);
}

SaveCase desktopEntryCase()
{
    const QString target =
        test::makeTempDir(QStringLiteral("applications")) + QStringLiteral("/orva3.desktop");
    return writerCase(QStringLiteral("desktop entry"), target,
                      "[Desktop Entry]\nType=Application\nName=Old\n",
                      {QStringLiteral("desktop-entry"), target}, 12);
}

// ---- The burner's image file and the converter's output.

// A folder holding one file of 4 MB of distinct bytes, burnt to an ISO image. The image carries
// the time it was made, so a new image is recognised as whole by its structure: the primary
// volume descriptor, a volume size equal to the file's size, and the payload complete in it.
QByteArray payload()
{
    QByteArray bytes(4 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (char &b : bytes)
        b = char(random());
    return bytes;
}

bool isWholeIso(const QString &path, qint64 size)
{
    const QByteArray image = test::readFile(path);
    if (image.size() != size || image.size() < 34 * 1024 || image.mid(16 * 2048 + 1, 5) != "CD001")
        return false;
    const uchar *pvd = reinterpret_cast<const uchar *>(image.constData()) + 16 * 2048;
    const qint64 blocks = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | qint64(pvd[83]) << 24;
    static const QByteArray data = payload();
    return blocks * 2048 == image.size() && image.contains(data);
}

SaveCase burnerCase()
{
    const QString folder = test::makeTempDir(QStringLiteral("burn-in"));
    test::writeFile(folder + QStringLiteral("/payload.bin"), payload());
    const QString target = test::makeTempDir(QStringLiteral("images")) + QStringLiteral("/disc.iso");
    SaveCase c{QStringLiteral("burner image"),
               target,
               QByteArray("an old image, not an ISO at all"),
               {QStringLiteral("burn"), QStringLiteral("--iso"), target, QStringLiteral("--title"),
                QStringLiteral("NEW"), folder},
               1024 * 1024,
               "на диске нет места, начатый образ удалён"};
    c.kills = 12;
    // Every whole image has the size of the first one (same input, same layout).
    auto size = std::make_shared<qint64>(-1);
    c.wholeNew = [size](const QString &path) {
        if (*size < 0)
            *size = QFileInfo(path).size();
        return isWholeIso(path, *size);
    };
    return c;
}

// 30 s of 16-bit stereo noise at 44.1 kHz (5 MB), converted to WAV by the built-in encoder.
QByteArray noiseWav(int seconds)
{
    const int frames = 44100 * seconds;
    QByteArray data(frames * 4, '\0');
    std::mt19937 random(3);
    for (char &b : data)
        b = char(random() >> 20);
    auto le32 = [](quint32 v) {
        return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
    };
    auto le16 = [](quint16 v) { return QByteArray(1, char(v)) + char(v >> 8); };
    return "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
           le32(44100) + le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(quint32(data.size())) + data;
}

QString wavFormatIndex()
{
    QByteArray out;
    test::runProgram(toolPath(), {QStringLiteral("convert"), QStringLiteral("--list")}, &out);
    bool inWav = false;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith(' '))
            inWav = line.trimmed() == "ORVA WAV Encoder";
        else if (inWav && line.contains("44100 Hz  16 bit 2 Chan"))
            return QString::fromLatin1(line.trimmed().split(' ').first());
    }
    return {};
}

SaveCase converterCase()
{
    const QString source = test::writeFile(
        test::makeTempDir(QStringLiteral("convert-in")) + QStringLiteral("/tone.wav"), noiseWav(30));
    const QString out = test::makeTempDir(QStringLiteral("converted"));
    SaveCase c{QStringLiteral("converter output"),
               out + QStringLiteral("/tone.wav"),
               noiseWav(1),
               {QStringLiteral("convert"), QStringLiteral("--encoder"), QStringLiteral("ORVA WAV Encoder"),
                QStringLiteral("--format"), wavFormatIndex(), QStringLiteral("--out"), out, source},
               1024 * 1024,
               "на диске нет места, начатый файл удалён"};
    c.kills = 15;
    return c;
}

struct CaseMaker {
    const char *name;
    SaveCase (*make)();
    const char *needs; // a program the case's fixture needs, or nullptr
};

const CaseMaker kCases[] = {
    {"Settings", settingsCase, nullptr},
    {"SettingsPeriodic", periodicSettingsCase, nullptr},
    {"PlaylistUser", playlistCase, nullptr},
    {"PlaylistAutomatic", autosaveCase, nullptr},
    {"EqualizerPreset", presetCase, nullptr},
    {"PresetLibrary", libraryCase, nullptr},
    {"RegistryStore", registryCase, nullptr},
    {"MimeAppsList", mimeappsCase, nullptr},
    {"DesktopEntry", desktopEntryCase, nullptr},
    {"Id3v2Rebuild", mp3RebuildCase, nullptr},
    {"Id3v2InPlace", mp3InPlaceCase, nullptr},
    {"FlacTags", flacCase, "ffmpeg"},
    {"OggVorbisTags", oggCase, "ffmpeg"},
    {"WmaTags", wmaCase, "ffmpeg"},
    {"OpusTags", opusCase, "ffmpeg"},
    {"M4aTags", m4aCase, "ffmpeg"},
    {"BurnerImage", burnerCase, nullptr},
    {"ConverterOutput", converterCase, nullptr},
};

class SaveKilled : public ::testing::TestWithParam<CaseMaker> {};

} // namespace

TEST_P(SaveKilled, LeavesOldOrNewWholeAndAFullDiskSaysSo)
{
    if (GetParam().needs && !test::haveTool(QString::fromLatin1(GetParam().needs)))
        GTEST_SKIP() << GetParam().needs << " makes the fixture";
    const SaveCase c = GetParam().make();
    ASSERT_FALSE(c.target.isEmpty());
    ASSERT_FALSE(c.oldBytes.isEmpty());
    killDuringSave(c, c.kills);
    fullDiskSave(c);
}

INSTANTIATE_TEST_SUITE_P(Durability, SaveKilled, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CaseMaker> &info) {
                             return std::string(info.param.name);
                         });

// What killed saves left beside the settings, the playlists and presets and the registry store
// goes at the player's next start; a temporary file a live writer holds locked stays, however
// old, and so do files of other names.
TEST(StaleSaveFiles, GoAtThePlayersNextStartButNotALiveWritersOrOthers)
{
    const QString root = test::makeTempDir(QStringLiteral("nextstart"));
    const QString home = root + QStringLiteral("/home");
    const QString config = root + QStringLiteral("/config");
    QDir().mkpath(home + QStringLiteral("/Config"));
    QDir().mkpath(config + QStringLiteral("/orva3"));
    test::writeFile(home + QStringLiteral("/orva3.ini"), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");

    // Temporary files as the writers make them (mkstemp beside the target), half written.
    auto leftover = [](const QString &target) {
        QByteArray name = QFile::encodeName(target) + "~XXXXXX";
        const int fd = ::mkstemp(name.data());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "half", 4), 4);
        return std::make_pair(QFile::decodeName(name), fd);
    };
    QStringList stale;
    for (const QString &target :
         {home + QStringLiteral("/orva3.ini"), home + QStringLiteral("/Config/Big.pla"),
          home + QStringLiteral("/Config/EQLib.ini"), config + QStringLiteral("/orva3/registry.ini")}) {
        const auto [name, fd] = leftover(target);
        ::close(fd);
        stale << name;
    }
    // A writer still at work (this process, holding the lock as every writer does), its file
    // made long ago.
    const auto [live, liveFd] = leftover(home + QStringLiteral("/Config/Live.pla"));
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    // Not ours: names of other patterns, and one of our pattern for a file of a kind the player
    // does not save there (its target absent).
    const QStringList others{
        home + QStringLiteral("/Config/notes~1.txt"), home + QStringLiteral("/Config/mix~"),
        home + QStringLiteral("/Config/Big.pla.bak"), home + QStringLiteral("/Config/draft.txt~Ab12Cd")};
    for (const QString &other : others)
        test::writeFile(other, "the user's");
    const struct timeval longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const QString &name : stale + others + QStringList{live})
        ::utimes(QFile::encodeName(name).constData(), longAgo);

    QProcessEnvironment env = test::playerEnvironment(root); // home and config as made above
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("ORVA3_AUDIO_OUT"), QStringLiteral("null"));
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(test::binaryDir() + QStringLiteral("/src/app/orva3"), {});
    ASSERT_TRUE(player.waitForStarted(5000));
    const bool cleaned = test::waitFor([&] {
        for (const QString &name : std::as_const(stale))
            if (QFileInfo::exists(name))
                return false;
        return true;
    });
    const bool stillUp = player.state() == QProcess::Running;
    player.terminate();
    EXPECT_TRUE(player.waitForFinished(10000));
    ::close(liveFd);
    EXPECT_TRUE(stillUp) << player.readAllStandardError().constData();
    EXPECT_TRUE(cleaned) << "left: " << stale.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(live)) << "a live writer's file was taken";
    for (const QString &other : others)
        EXPECT_TRUE(QFileInfo::exists(other)) << other.toStdString();
}
