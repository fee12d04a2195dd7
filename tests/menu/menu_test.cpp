// The context menu's C interface over a player's files in private folders; a recorder script
// stands in for the player's executable.
#include "menu/orva3_menu.h"

#include "menutestsupport.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orva3;
using test::MenuSandbox;

namespace {

struct MenuDeleter {
    void operator()(orva3_menu *m) const { orva3_menu_destroy(m); }
};
using MenuPtr = std::unique_ptr<orva3_menu, MenuDeleter>;

MenuPtr menuFor(const QStringList &files)
{
    MenuPtr menu(orva3_menu_create());
    std::vector<QByteArray> bytes;
    std::vector<const char *> paths;
    for (const QString &f : files)
        bytes.push_back(f.toUtf8());
    for (const QByteArray &b : bytes)
        paths.push_back(b.constData());
    EXPECT_EQ(orva3_menu_initialize(menu.get(), paths.data(), int(paths.size())), 0);
    return menu;
}

struct Shown {
    std::vector<int> offsets;
    std::vector<std::string> texts;
};

Shown query(orva3_menu *menu)
{
    orva3_menu_entry entries[ORVA3_MENU_ENTRY_COUNT];
    const int n = orva3_menu_query(menu, entries, ORVA3_MENU_ENTRY_COUNT);
    Shown shown;
    for (int i = 0; i < n; ++i) {
        shown.offsets.push_back(entries[i].offset);
        shown.texts.push_back(entries[i].text);
    }
    return shown;
}

// Children of this process that ended and were never reaped.
int zombieChildren()
{
    int zombies = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid())
            ++zombies;
    }
    return zombies;
}

// A sandbox with a player whose executable is the recorder and whose lists know .mp3 and .pls.
struct RecordingPlayer {
    MenuSandbox box;
    QString recorder = box.makeRecorder(box.root + QStringLiteral("/recorder.sh"));
    RecordingPlayer()
    {
        box.useInThisProcess();
        box.writeRegistry(box.programPath(), recorder);
        box.writeShellInfo(QStringLiteral("*.wav;*.mp3;"), QStringLiteral("*.avi;"),
                           QStringLiteral("*.pls;*.m3u;"), QStringLiteral("*.wav;"));
    }
};

} // namespace

TEST(MenuInterface, ShowsWhatFitsAndStartsThePlayerOncePerFittingFileInOrder)
{
    RecordingPlayer player;
    test::FakeInstance running; // a player runs: every start is a hand-over
    ASSERT_TRUE(running.listening());
    const QString mp3 = player.box.root + QStringLiteral("/music/two  spaces.mp3");
    const QString pls = player.box.root + QStringLiteral("/music/list.pls");
    const QString txt = player.box.root + QStringLiteral("/music/notes.txt");
    MenuPtr menu = menuFor({mp3, pls, txt});

    const Shown shown = query(menu.get());
    EXPECT_EQ(shown.offsets, (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"O.R.V.A.3 PRO", "Воспроизвести", "Открыть плэйлист",
                                                     "Открыть в Редакторе тэгов", "Добавить к Data CD",
                                                     "Добавить к Audio CD"}));

    EXPECT_EQ(orva3_menu_invoke(menu.get(), ORVA3_MENU_PLAY), 1);
    EXPECT_EQ(player.box.recordedStarts(), (QList<QStringList>{{QStringLiteral("F"), mp3}}))
        << "one start, the path as one argument with both spaces";
    QFile::remove(player.box.recordLog());

    EXPECT_EQ(orva3_menu_invoke(menu.get(), ORVA3_MENU_TAGS), 3);
    EXPECT_EQ(player.box.recordedStarts(),
              (QList<QStringList>{
                  {QStringLiteral("T"), mp3}, {QStringLiteral("T"), pls}, {QStringLiteral("T"), txt}}));
    QFile::remove(player.box.recordLog());

    // Each command's letter; convert fits none of them (only .wav converts here).
    const struct {
        int offset;
        const char *letter;
        int starts;
    } letters[] = {{ORVA3_MENU_PLAYLIST, "P", 1},
                   {ORVA3_MENU_CONVERT, "E", 0},
                   {ORVA3_MENU_DATACD, "B", 3},
                   {ORVA3_MENU_AUDIOCD, "W", 3}};
    for (const auto &c : letters) {
        EXPECT_EQ(orva3_menu_invoke(menu.get(), c.offset), c.starts) << c.letter;
        const QList<QStringList> starts = player.box.recordedStarts();
        ASSERT_EQ(starts.size(), c.starts) << c.letter;
        for (const QStringList &s : starts)
            EXPECT_EQ(s.value(0), QLatin1String(c.letter));
        QFile::remove(player.box.recordLog());
    }

    for (int offset : {-1, 0, 7, 100})
        EXPECT_EQ(orva3_menu_invoke(menu.get(), offset), -1) << offset;
    EXPECT_TRUE(player.box.recordedStarts().isEmpty()) << "a refused offset starts nothing";
    EXPECT_EQ(zombieChildren(), 0) << "every start that ended was reaped";
}

TEST(MenuInterface, ExtensionTestOfEachFile)
{
    RecordingPlayer player;
    const struct {
        const char *file;
        const char *list;
        bool shows;
    } cases[] = {
        {"/m/SONG.MP3", "*.mp3;", true},        // capitals against a lower-case list
        {"/m/song.mp3", "*.MP3;", true},        // and the other way round
        {"/m/song.Mp3", "*.wav;*.mP3;", true},  // anywhere in the list
        {"/m/README", "*.*;", false},           // no extension never passes, not even "*.*;"
        {"/m/dir.mp3/README", "*.mp3;", false}, // a dot in a folder name is no extension
        {"/m/song.mp3", "", false},             // an empty list never passes
        {"/m/song.mp", "*.mp3;", false},        // the whole extension up to the ';'
        {"/m/song.mp3", "*.mp3", false},        // a pattern without its ';'
        {"/m/a.tar.mp3", "*.mp3;", true},       // from the last dot
        {"/m/песня.mp3", "*.MP3;", true},       // the name's letters do not matter
        {"/m/song.ДЖ", "*.дж;", false},         // only a-z are raised
    };
    for (const auto &c : cases) {
        player.box.writeShellInfo(QString::fromUtf8(c.list), {}, {}, {});
        MenuPtr menu = menuFor({QString::fromUtf8(c.file)});
        const Shown shown = query(menu.get());
        const bool showsPlay =
            std::find(shown.offsets.begin(), shown.offsets.end(), 1) != shown.offsets.end();
        EXPECT_EQ(showsPlay, c.shows) << c.file << " against \"" << c.list << "\"";
        EXPECT_EQ(shown.offsets.back(), 6) << "the disc entries always show";
    }
}

TEST(MenuInterface, HelpTextsAreCutToTheBufferAtACharacterBoundary)
{
    RecordingPlayer player;
    MenuPtr menu = menuFor({QStringLiteral("/m/a.mp3")});
    query(menu.get());
    const std::string full = "Воспроизвести файл с помощью O.R.V.A."; // offset 1
    char buffer[128];
    EXPECT_EQ(orva3_menu_command_string(menu.get(), 1, buffer, sizeof buffer), int(full.size()));
    EXPECT_EQ(std::string(buffer), full);

    const struct {
        size_t size;
        const char *want;
    } cuts[] = {{1, ""}, {2, ""}, {3, "В"}, {4, "В"}, {5, "Во"}, {8, "Вос"}};
    for (const auto &c : cuts) {
        std::memset(buffer, 'x', sizeof buffer);
        orva3_menu_command_string(menu.get(), 1, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.want) << "size " << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past size " << c.size;
    }
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(orva3_menu_command_string(menu.get(), 0, buffer, 0),
              int(std::strlen("Контекстное меню O.R.V.A. 3 PRO")));
    EXPECT_EQ(buffer[0], 'x') << "size 0 writes nothing";
    EXPECT_EQ(orva3_menu_command_string(menu.get(), 6, buffer, sizeof buffer),
              int(std::strlen("Добавить файл к Audio-CD")));
    for (int offset : {-1, 7}) {
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(orva3_menu_command_string(menu.get(), offset, buffer, sizeof buffer), -1);
        EXPECT_EQ(buffer[0], 'x') << "buffer untouched for offset " << offset;
    }
}

TEST(MenuInterface, TextsComeFromTheLanguageTheSettingsName)
{
    RecordingPlayer player;
    MenuPtr menu = menuFor({QStringLiteral("/m/a.mp3")});
    // A named file that does not exist, and no Russian.lng either: the built-in texts.
    test::writeFile(player.box.programPath() + QStringLiteral(".ini"), "[MAIN]\r\nLangFile=Missing.lng\r\n");
    EXPECT_EQ(query(menu.get()).texts[1], "Воспроизвести");

    QString lng = QStringLiteral("[CONTEXT]\r\n");
    for (int i = 0; i <= 12; ++i)
        lng += QStringLiteral("%1=Text %1\r\n").arg(i);
    test::writeFile(player.box.home + QStringLiteral("/Config/Test.lng"), lng.toUtf8());
    test::writeFile(player.box.programPath() + QStringLiteral(".ini"), "[MAIN]\r\nLangFile=Test.lng\r\n");
    const Shown shown = query(menu.get());
    EXPECT_EQ(shown.texts,
              (std::vector<std::string>{"O.R.V.A.3 PRO", "Text 0", "Text 3", "Text 4", "Text 5"}));
    char help[64];
    orva3_menu_command_string(menu.get(), 0, help, sizeof help);
    EXPECT_STREQ(help, "Text 6");
    orva3_menu_command_string(menu.get(), 6, help, sizeof help);
    EXPECT_STREQ(help, "Text 12");

    // A language that translates only some keys keeps the built-in texts for the others.
    test::writeFile(player.box.home + QStringLiteral("/Config/Test.lng"), "[CONTEXT]\r\n3=Tags\r\n");
    EXPECT_EQ(query(menu.get()).texts,
              (std::vector<std::string>{"O.R.V.A.3 PRO", "Воспроизвести", "Tags", "Добавить к Data CD",
                                        "Добавить к Audio CD"}));
}

TEST(MenuInterface, WhereThePlayerIs)
{
    // No PATH (the player never ran): only the entries for every file; nothing starts.
    {
        MenuSandbox box;
        box.useInThisProcess();
        MenuPtr menu = menuFor({QStringLiteral("/m/a.mp3")});
        EXPECT_EQ(query(menu.get()).offsets, (std::vector<int>{0, 4, 5, 6}));
        EXPECT_EQ(orva3_menu_invoke(menu.get(), ORVA3_MENU_TAGS), 0);
    }
    // No EXE: the program path itself is started.
    {
        MenuSandbox box;
        box.useInThisProcess();
        test::FakeInstance running;
        box.makeRecorder(box.programPath());
        box.writeRegistry(box.programPath(), {});
        box.writeShellInfo(QStringLiteral("*.mp3;"), {}, {}, {});
        MenuPtr menu = menuFor({QStringLiteral("/m/a.mp3")});
        EXPECT_EQ(orva3_menu_invoke(menu.get(), ORVA3_MENU_PLAY), 1);
        EXPECT_EQ(box.recordedStarts(),
                  (QList<QStringList>{{QStringLiteral("F"), QStringLiteral("/m/a.mp3")}}));
    }
}

TEST(MenuInterface, WithoutARunningPlayerThePlayerStartsFirstWithoutAFile)
{
    RecordingPlayer player; // nothing listens: the recorder never becomes a player
    MenuPtr menu = menuFor({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")});
    EXPECT_EQ(orva3_menu_invoke(menu.get(), ORVA3_MENU_PLAY), 2);
    EXPECT_EQ(player.box.recordedStarts(),
              (QList<QStringList>{{},
                                  {QStringLiteral("F"), QStringLiteral("/m/a.mp3")},
                                  {QStringLiteral("F"), QStringLiteral("/m/b.mp3")}}))
        << "the bare player start is tried once";
    EXPECT_EQ(zombieChildren(), 0);
}

TEST(MenuInterface, ObjectsAndSelections)
{
    EXPECT_EQ(DllCanUnloadNow(), 0);
    orva3_menu *menu = orva3_menu_create();
    EXPECT_EQ(DllCanUnloadNow(), 1) << "an object is alive";
    EXPECT_EQ(orva3_menu_initialize(menu, nullptr, 0), -1) << "no files";
    const char *withHole[] = {"/m/a.mp3", nullptr};
    EXPECT_EQ(orva3_menu_initialize(menu, withHole, 2), -1);
    orva3_menu_destroy(menu);
    EXPECT_EQ(DllCanUnloadNow(), 0);

    const struct {
        const char *verb;
        int offset;
    } verbs[] = {{"play", 1},   {"playlist", 2}, {"convert", 3}, {"tags", 4},
                 {"datacd", 5}, {"audiocd", 6},  {"PLAY", -1},   {"", -1}};
    for (const auto &v : verbs)
        EXPECT_EQ(orva3_menu_offset_of(v.verb), v.offset) << v.verb;
    EXPECT_EQ(orva3_menu_offset_of(nullptr), -1);
}

// The helper as a file manager runs it: relative paths are taken from its folder, and bytes that
// are not UTF-8 reach the player as they are.
TEST(MenuInterface, HelperPassesEveryPathAsTheFileSystemNamesIt)
{
    RecordingPlayer player;
    test::FakeInstance running;
    QProcess helper;
    helper.setWorkingDirectory(player.box.root);
    // QProcess takes QStrings: the odd bytes go through a shell's printf.
    helper.setProgram(QStringLiteral("/bin/sh"));
    helper.setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" tags \"rel/a b.mp3\" \"$(printf '/m/\\377.mp3')\" -x.mp3"),
         test::appDir() + QStringLiteral("/orva3-menu")});
    helper.start();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().constData();
    EXPECT_EQ(player.box.recordedStarts(),
              (QList<QStringList>{{QStringLiteral("T"), player.box.root + QStringLiteral("/rel/a b.mp3")},
                                  {QStringLiteral("T"), QStringLiteral("/m/\\xff.mp3")},
                                  {QStringLiteral("T"), player.box.root + QStringLiteral("/-x.mp3")}}));
}
