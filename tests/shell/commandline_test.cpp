/*
 * Checks the command-line path of a start. ParseCommandLine splits a line into a letter and an
 * argument, CommandLinesForArguments turns process arguments into such lines, and
 * CommandLineExecutor passes each letter to a CommandTarget. A recording target stands in for the
 * player and logs every call as text, so each test compares the whole sequence. The fixture
 * injects a clock that tests move by hand, which drives the snapshot and burst timing. The startup
 * tests cover DecideRole and how a first start writes its settings file.
 */
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "shell/startup/commandline.h"
#include "shell/startup/startup.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;

namespace {
// Records every operation the executor asks for; playlists are just an index here.
class RecordingTarget : public CommandTarget {
public:
    // Each call is appended in the order made; the tests compare the whole list.
    QStringList calls;
    // The executor writes -1 here when it clears the current playlist; ensurePlaylist() then fills
    // it in.
    int current = 0;
    bool ensureSucceeds = true;

    void save2Restore() override { calls << QStringLiteral("snapshot"); }
    int currentPlaylistIndex() const override { return current; }
    void setCurrentPlaylistIndex(int i) override
    {
        current = i;
        calls << QStringLiteral("current %1").arg(i);
    }
    bool ensurePlaylist() override
    {
        calls << QStringLiteral("ensure");
        // Only a negative index is replaced, so a playlist that is already current is kept.
        if (ensureSucceeds && current < 0)
            current = 7; // "Default"
        return ensureSucceeds;
    }
    void addFiles(const QStringList &f, bool mayPlay) override
    {
        // mayPlay false is logged as "(queued)", so the tests can tell which add may start
        // playback.
        calls << QStringLiteral("add ") + f.join(QLatin1Char('|')) +
                     (mayPlay ? QString() : QStringLiteral(" (queued)"));
    }
    void openPlaylistFile(const QString &p) override { calls << QStringLiteral("playlist ") + p; }
    void addFolder(const QString &f) override { calls << QStringLiteral("folder ") + f; }
    void setScanSubfolders(bool on) override { calls << QStringLiteral("subdirs %1").arg(on); }
    void openBurner(BurnerDiscKind k, const QString &f) override
    {
        // 'D' marks a data disc and 'A' any other kind.
        calls << QStringLiteral("burner %1 %2").arg(k == BurnerDiscKind::Data ? 'D' : 'A').arg(f);
    }
    void addToConverter(const QString &f) override { calls << QStringLiteral("convert ") + f; }
    void openTagEditor(const QString &f) override { calls << QStringLiteral("tags ") + f; }
    void applySkinPackage(const QString &p) override { calls << QStringLiteral("skin ") + p; }
    void sendAddonText(const QString &a, const QString &t) override
    {
        calls << QStringLiteral("addon %1: %2").arg(a, t);
    }
};

// The clock starts at 1,000,000 ms. The executor calls the lambda each time it needs the time, so
// tests move time by changing now. target and now are declared before exec, which refers to both
// from construction.
struct Fixture {
    RecordingTarget target;
    qint64 now = 1'000'000;
    CommandLineExecutor exec{target, [this] { return now; }};
};
} // namespace

TEST(CommandLine, Grammar)
{
    struct Case {
        const char *line;
        bool parses;
        char letter;
        const char *argument;
    } cases[] = {
        {"", false, 0, ""},
        {"F", false, 0, ""},                                           // no space: dropped
        {"AGENT", false, 0, ""},                                       // the agent word while a player runs
        {"F ", true, 'F', ""},                                         // F with an empty argument
        {"U /music/My Albums/x y", true, 'U', "/music/My Albums/x y"}, // spaces survive
        {"FOO bar", true, 'F', "O bar"}, // a longer first word counts by its first letter
        {"f /x", true, 'f', "/x"},       // parses, but lower case is no known letter
    };
    // From the cases: a line without a space is refused, and the argument starts at the third
    // character, so "FOO bar" gives 'F' and "O bar".
    for (const Case &c : cases) {
        const auto parsed = ParseCommandLine(QString::fromUtf8(c.line));
        ASSERT_EQ(parsed.has_value(), c.parses) << c.line;
        if (parsed) {
            EXPECT_EQ(parsed->letter, QLatin1Char(c.letter)) << c.line;
            EXPECT_EQ(parsed->argument, QString::fromUtf8(c.argument)) << c.line;
        }
    }
}

// What a start hands over for its arguments: letter commands as they stand, bare paths (what a
// file manager or a shell passes) as "F" and "U" lines with absolute paths.
TEST(CommandLine, BarePathsBecomeFileAndFolderLines)
{
    // root serves as the working directory that relative arguments are resolved against.
    const QString root = test::makeTempDir(QStringLiteral("bare"));
    test::writeFile(root + QStringLiteral("/a song.mp3"), "x");
    test::writeFile(root + QStringLiteral("/b.mp3"), "x");
    test::writeFile(root + QStringLiteral("/F"), "x"); // a file named like a letter
    QDir().mkpath(root + QStringLiteral("/Albums/One"));
    const struct {
        QStringList arguments;
        QStringList lines;
    } cases[] = {
        {{}, {QString()}},
        {{QStringLiteral("F"), QStringLiteral("/music/x.mp3")}, {QStringLiteral("F /music/x.mp3")}},
        {{QStringLiteral("F"), root + QStringLiteral("/b.mp3")},
         {QStringLiteral("F ") + root + QStringLiteral("/b.mp3")}},
        {{root + QStringLiteral("/b.mp3")}, {QStringLiteral("F ") + root + QStringLiteral("/b.mp3")}},
        {{QStringLiteral("b.mp3")}, {QStringLiteral("F ") + root + QStringLiteral("/b.mp3")}}, // relative
        {{QStringLiteral("./Albums/One/")}, {QStringLiteral("U ") + root + QStringLiteral("/Albums/One")}},
        {{QStringLiteral("a"), QStringLiteral("song.mp3")},
         {QStringLiteral("F ") + root + QStringLiteral("/a song.mp3")}},
        {{QStringLiteral("b.mp3"), QStringLiteral("Albums")},
         {QStringLiteral("F ") + root + QStringLiteral("/b.mp3"),
          QStringLiteral("U ") + root + QStringLiteral("/Albums")}},
        {{QStringLiteral("b.mp3"), QStringLiteral("missing.mp3")}, {QStringLiteral("b.mp3 missing.mp3")}},
        {{QStringLiteral("F")},
         {QStringLiteral("F ") + root + QStringLiteral("/F")}}, // no argument: the file
        {{QStringLiteral("AGENT")}, {QStringLiteral("AGENT")}},
    };
    // From the cases: no arguments give one empty line, and a folder loses its trailing slash.
    // Loose words are joined with a space to match "a song.mp3". If any path is missing, the
    // joined arguments become one line as they stand. "F" alone is a path, because a letter needs
    // an argument after it.
    for (const auto &c : cases)
        EXPECT_EQ(CommandLinesForArguments(c.arguments, root), c.lines)
            << c.arguments.join(u' ').toStdString();
}

TEST(CommandLine, LettersReachTheirOperations)
{
    // subDir true is the value that C and U set back after scanning, as the expected "subdirs 1"
    // at their ends shows.
    options().addInNew = false;
    options().subDir = true;
    const QString dir = test::makeTempDir(QStringLiteral("cmd"));
    const QString file = test::writeFile(dir + QStringLiteral("/song.mp3"), "x");
    test::writeFile(dir + QStringLiteral("/skin.o3sp"), "x");
    test::writeFile(dir + QStringLiteral("/Track01.cda"), "x");
    test::writeFile(dir + QStringLiteral("/.Track02.cda"), "x"); // hidden: any attributes count

    struct Case {
        QString line;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("E ") + file, {QStringLiteral("convert ") + file}},
        {QStringLiteral("T ") + file, {QStringLiteral("tags ") + file}},
        {QStringLiteral("B ") + file, {QStringLiteral("burner D ") + file}},
        {QStringLiteral("W /no/such/file"), {QStringLiteral("burner A ")}},
        {QStringLiteral("C ") + dir,
         {QStringLiteral("ensure"), QStringLiteral("subdirs 0"), QStringLiteral("folder ") + dir,
          QStringLiteral("subdirs 1")}},
        {QStringLiteral("U ") + dir,
         {QStringLiteral("ensure"), QStringLiteral("subdirs 1"), QStringLiteral("folder ") + dir,
          QStringLiteral("subdirs 1")}},
        {QStringLiteral("M vis.so show  me"), {QStringLiteral("addon vis.so: show  me")}},
        {QStringLiteral("S ") + dir + QStringLiteral("/skin.o3s"),
         {QStringLiteral("skin ") + dir + QStringLiteral("/skin.o3sp")}},
        {QStringLiteral("S ") + dir + QStringLiteral("/skin.o3sp"),
         {QStringLiteral("skin ") + dir + QStringLiteral("/skin.o3sp")}},
        {QStringLiteral("S ") + file, {}},
        {QStringLiteral("Z anything"), {}},
        {QStringLiteral("f ") + file, {}},
    };
    for (const Case &c : cases) {
        // A fresh fixture per case keeps each call list separate.
        Fixture fx;
        fx.exec.ExecuteCommandLine(c.line);
        EXPECT_EQ(fx.target.calls, c.expected) << c.line.toStdString();
    }

    Fixture fx;
    fx.exec.ExecuteCommandLine(QStringLiteral("R ") + dir + QLatin1Char('/'));
    // Sorted because the test does not fix the order files are found in. Only the two .cda files
    // are sent, the hidden one included.
    fx.target.calls.sort();
    EXPECT_EQ(fx.target.calls,
              (QStringList{QStringLiteral("convert ") + dir + QStringLiteral("/.Track02.cda"),
                           QStringLiteral("convert ") + dir + QStringLiteral("/Track01.cda")}));
}

TEST(CommandLine, SnapshotRuleAndIncomingPlaylist)
{
    options().addInNew = true;
    Fixture fx;
    // A burst of F commands takes one snapshot; a gap of more than 8.64 s takes another.
    fx.exec.ExecuteCommandLine(QStringLiteral("F /a.mp3"));
    fx.now += 8640;
    fx.exec.ExecuteCommandLine(QStringLiteral("F /b.mp3"));
    // The gap must exceed 8640 ms: the second F, exactly 8640 ms later, takes no snapshot, but the
    // P after 8641 ms more does.
    fx.now += 8641;
    fx.exec.ExecuteCommandLine(QStringLiteral("P /list.m3u"));
    EXPECT_EQ(fx.target.calls,
              (QStringList{QStringLiteral("snapshot"), QStringLiteral("current -1"), QStringLiteral("ensure"),
                           QStringLiteral("add /a.mp3"), QStringLiteral("current -1"),
                           QStringLiteral("ensure"), QStringLiteral("add /b.mp3"), QStringLiteral("snapshot"),
                           QStringLiteral("playlist /list.m3u")}));

    // No playlist can be made current: the old index comes back and the file is dropped.
    Fixture failing;
    // When ensure fails, the index from before the call, 3, is restored and the file is not added.
    failing.target.current = 3;
    failing.target.ensureSucceeds = false;
    failing.exec.ExecuteCommandLine(QStringLiteral("F /c.mp3"));
    EXPECT_EQ(failing.target.current, 3);
    EXPECT_FALSE(failing.target.calls.contains(QStringLiteral("add /c.mp3")));

    // "A" switches only when a playlist was current.
    Fixture none;
    none.target.current = -1;
    // With no playlist current, A makes no call at all.
    none.exec.ExecuteCommandLine(QStringLiteral("A /nowhere/"));
    EXPECT_TRUE(none.target.calls.isEmpty());

    // Files handed over moments apart play from the first; a later double click plays again.
    Fixture burst;
    burst.exec.ExecuteCommandLine(QStringLiteral("F /1.mp3"));
    burst.now += 40;
    burst.exec.ExecuteCommandLine(QStringLiteral("F /2.mp3"));
    burst.now += CommandLineExecutor::kBurstGapMs;
    // This F comes kBurstGapMs after the previous one but 40 ms more after the first, and it is
    // still queued. So the gap is measured from the previous command.
    burst.exec.ExecuteCommandLine(QStringLiteral("F /3.mp3"));
    burst.now += CommandLineExecutor::kBurstGapMs + 1;
    burst.exec.ExecuteCommandLine(QStringLiteral("F /4.mp3"));
    QStringList adds;
    for (const QString &call : std::as_const(burst.target.calls))
        if (call.startsWith(QLatin1String("add ")))
            adds << call;
    EXPECT_EQ(adds, (QStringList{QStringLiteral("add /1.mp3"), QStringLiteral("add /2.mp3 (queued)"),
                                 QStringLiteral("add /3.mp3 (queued)"), QStringLiteral("add /4.mp3")}));

    // Set back to true afterwards because options() is shared with later tests.
    options().addInNew = false;
    Fixture off;
    off.exec.ExecuteCommandLine(QStringLiteral("F /d.mp3"));
    EXPECT_EQ(off.target.calls, (QStringList{QStringLiteral("snapshot"), QStringLiteral("add /d.mp3")}));
    options().addInNew = true;
}

TEST(Startup, RoleDecision)
{
    // Wraps the fixed running flag into the callback that DecideRole expects.
    auto role = [](QStringList args, bool running) { return DecideRole(args, [=] { return running; }); };
    EXPECT_EQ(role({QStringLiteral("AGENT")}, false), ProcessRole::Agent);
    // AGENT makes an agent only when no instance runs. With one running, any arguments make a
    // messenger.
    EXPECT_EQ(role({QStringLiteral("AGENT")}, true), ProcessRole::Messenger);
    EXPECT_EQ(role({QStringLiteral("agent")}, false), ProcessRole::Player); // case-sensitive
    EXPECT_EQ(role({}, false), ProcessRole::Player);
    EXPECT_EQ(role({QStringLiteral("F"), QStringLiteral("/x")}, true), ProcessRole::Messenger);
}

TEST(Startup, FirstStartWritesTheTemplateOnlyWhenTheFileIsMissing)
{
    const QString home = test::makeTempDir(QStringLiteral("first"));
    qputenv("ORVA3_HOME", QFile::encodeName(home));
    paths::reset();
    InitialiseModules();
    // The file must match the template byte for byte.
    const QByteArray templ =
        test::readFile(test::sourceDir() + QStringLiteral("/resources/settings/orva3.ini.template"));
    ASSERT_FALSE(templ.isEmpty());
    EXPECT_EQ(test::readFile(home + QStringLiteral("/orva3.ini")), templ);
    EXPECT_FALSE(paths::isReadOnly());
    // Section and key names ignore case; the template lists the two shipped visualisations.
    EXPECT_EQ(
        IniFile(paths::settingsPath()).readInteger(QStringLiteral("visual"), QStringLiteral("count"), 0), 2);
    // A first start has the folder the user preset and the library are kept in.
    EXPECT_TRUE(QFileInfo(paths::configFolder()).isDir());

    // An existing file is never merged with the template.
    test::writeFile(home + QStringLiteral("/orva3.ini"), "[MAIN]\r\nLANGFILE=English.lng\r\n");
    // The second run finds the hand-written file, keeps it unchanged and takes the language from
    // it.
    InitialiseModules();
    EXPECT_EQ(test::readFile(home + QStringLiteral("/orva3.ini")),
              QByteArray("[MAIN]\r\nLANGFILE=English.lng\r\n"));
    EXPECT_EQ(Language::current().fileName(), QStringLiteral("English.lng")); // shipped with the program
    // The open language and the cached paths are dropped so later tests start without this home.
    Language::current().close();
    paths::reset();
}
