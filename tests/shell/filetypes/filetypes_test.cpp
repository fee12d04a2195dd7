// The desktop integration: desktop entries, mimeapps.list, our MIME package, autostart, the
// backups of associations and their restore, and the new-file-type wizard, checked with the
// desktop's own tools (desktop-file-validate, gio) in private XDG folders.
#include "base/inifile.h"
#include "platform/instancechannel.h"
#include "platform/xdgdesktop.h"
#include "shell/filetypes/faform.h"
#include "shell/filetypes/menumodule.h"
#include "shell/filetypes/shellregistration.h"
#include "shell/startup/handover.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
namespace xdg = orva3::platform::xdg;

namespace {

// Runs a desktop tool; the test fails (not skips) when it is missing: setup-deps installs it.
QString tool(const QString &program, const QStringList &args, int *code = nullptr)
{
    QByteArray out, err;
    const int rc = test::runProgram(program, args, &out, &err, 30000);
    if (code)
        *code = rc;
    return QString::fromUtf8(out + err).trimmed();
}

// Fresh XDG folders for each test; the system's MIME database stays visible, its applications do
// not (so no installed player answers for a type).
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::haveTool(QStringLiteral("desktop-file-validate"))) << "desktop-file-utils missing";
        ASSERT_TRUE(test::haveTool(QStringLiteral("gio"))) << "libglib2.0-bin missing";
        ASSERT_TRUE(test::haveTool(QStringLiteral("update-mime-database"))) << "shared-mime-info missing";
        root = test::makeTempDir(QStringLiteral("desktop"));
        data = root + QStringLiteral("/data");
        config = root + QStringLiteral("/config");
        etc = root + QStringLiteral("/etc");
        backups = root + QStringLiteral("/Config");
        QDir().mkpath(backups);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(etc));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(systemData()));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    static QString systemData()
    {
        static const QString dir = [] {
            const QString d = test::makeTempDir(QStringLiteral("sysdata"));
            QFile::link(QStringLiteral("/usr/share/mime"), d + QStringLiteral("/mime"));
            return d;
        }();
        return dir;
    }

    // The desktop passes over entries whose program does not exist: ours is a link to true.
    ShellRegistration registration(QString program = {}) const
    {
        if (program.isEmpty())
            program = root + QStringLiteral("/opt/orva3/bin/orva3");
        if (!QFileInfo::exists(program)) {
            QDir().mkpath(QFileInfo(program).absolutePath());
            QFile::link(QStringLiteral("/bin/true"), program);
        }
        return ShellRegistration(program, backups, test::sourceDir() + QStringLiteral("/resources/icons"));
    }
    QString program() const { return root + QStringLiteral("/opt/orva3/bin/orva3"); }

    // Every desktop file under a folder passes desktop-file-validate without a word.
    void expectAllValid(const QString &folder) const
    {
        int count = 0;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            int code = 0;
            const QString said = tool(QStringLiteral("desktop-file-validate"), {file}, &code);
            EXPECT_EQ(code, 0) << file.toStdString() << ": " << said.toStdString();
            EXPECT_TRUE(said.isEmpty()) << file.toStdString() << ": " << said.toStdString();
            ++count;
        }
        EXPECT_GT(count, 0) << "no desktop files in " << folder.toStdString();
    }

    // "Default application for “audio/mpeg”: x.desktop" → "x.desktop" ("" when none).
    static QString gioDefault(const QString &mime)
    {
        const QString out = tool(QStringLiteral("gio"), {QStringLiteral("mime"), mime});
        const QString first = out.section(QLatin1Char('\n'), 0, 0);
        if (!first.startsWith(QLatin1String("Default application")))
            return {};
        return first.section(QStringLiteral(": "), 1).trimmed();
    }

    // Another player that held audio/mpeg before us (named in the system's mimeapps.list).
    void installFakePlayer() const
    {
        test::writeFile(data + QStringLiteral("/applications/fake-player.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Fake Player\nIcon=fake-icon\n"
                        "Exec=/bin/true %U\nMimeType=audio/mpeg;\nActions=enqueue;\n\n"
                        "[Desktop Action enqueue]\nName=Enqueue\nExec=/bin/true --enqueue %U\n");
        test::writeFile(etc + QStringLiteral("/mimeapps.list"),
                        "[Default Applications]\naudio/mpeg=fake-player.desktop;\n");
    }

    QString root, data, config, etc, backups;
};

} // namespace

// Exec arguments: quoted where the desktop entry rules ask, and read back to the same words.
TEST(DesktopEntryQuoting, ArgumentsSurviveQuotingAndEscaping)
{
    const struct {
        const char *argument;
        const char *quoted;
    } kCases[] = {
        {"/usr/bin/orva3", "/usr/bin/orva3"},
        {"/opt/my player/orva3", "\"/opt/my player/orva3\""},
        {"/opt/$HOME/`x`/orva3", "\"/opt/\\$HOME/\\`x\\`/orva3\""},
        {"/opt/a\"b\\c/orva3", "\"/opt/a\\\"b\\\\c/orva3\""},
        {"/opt/100%/orva3", "/opt/100%%/orva3"},
        {"/opt/it's;&|<>~*?#()/orva3", "\"/opt/it's;&|<>~*?#()/orva3\""},
        {"", "\"\""},
    };
    for (const auto &c : kCases) {
        const QString arg = QString::fromUtf8(c.argument);
        EXPECT_EQ(xdg::quoteExecArgument(arg), QString::fromUtf8(c.quoted)) << c.argument;
        const QString exec = xdg::execLine(arg, {QStringLiteral("F")}, QStringLiteral("%f"));
        // Through the file's own escaping and back.
        const auto words = xdg::splitExecLine(xdg::unescapeValue(xdg::escapeValue(exec)));
        ASSERT_TRUE(words) << c.argument;
        EXPECT_EQ(*words, QStringList({arg, QStringLiteral("F"), QStringLiteral("%f")})) << c.argument;
    }
    EXPECT_FALSE(xdg::splitExecLine(QStringLiteral("\"unterminated F")));
    EXPECT_EQ(xdg::unescapeValue(xdg::escapeValue(QStringLiteral(" lead\ttab\nline\\"))),
              QStringLiteral(" lead\ttab\nline\\"));
}

// The MIME types of an entry already there are carried into the rewritten entry. An escaped line
// break in one of them stays escaped, so it cannot add a line (a second Exec) to the new file.
TEST_F(DesktopTest, ListItemsReadBackStayEscaped)
{
    const QString path = root + QStringLiteral("/old.desktop");
    test::writeFile(path, "[Desktop Entry]\nType=Application\nExec=orva3 %f\n"
                          "MimeType=audio/mpeg;audio/x\\nExec=evil;\nCategories=Audio\\tX;\n");
    const auto old = xdg::readDesktopEntry(path);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->mimeTypes,
              QStringList({QStringLiteral("audio/mpeg"), QStringLiteral("audio/x\nExec=evil")}));
    const QString again = root + QStringLiteral("/again.desktop");
    ASSERT_TRUE(xdg::writeDesktopEntry(again, *old));
    EXPECT_FALSE(test::readFile(again).contains("\nExec=evil"));
    const auto reread = xdg::readDesktopEntry(again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->exec, QStringLiteral("orva3 %f"));
    EXPECT_EQ(reread->mimeTypes, old->mimeTypes);
    EXPECT_EQ(reread->categories, QStringList{QStringLiteral("Audio\tX")});
}

// A program in a folder with every awkward character still gives a valid entry that gio reads.
TEST_F(DesktopTest, EntryOfAnAwkwardProgramPathValidates)
{
    const QString program = root + QStringLiteral("/bin dir $x `q` \"d\" it's/orva3");
    const ShellRegistration reg = registration(program);
    ASSERT_TRUE(reg.WriteAssociation(reg.FileTypeRecord(3)));
    expectAllValid(data + QStringLiteral("/applications"));
    const auto entry = xdg::readDesktopEntry(xdg::userDesktopEntryPath(QStringLiteral("orva3-play.desktop")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(*xdg::splitExecLine(entry->exec),
              QStringList({program, QStringLiteral("F"), QStringLiteral("%f")}));
    EXPECT_EQ(gioDefault(QStringLiteral("audio/mpeg")), QStringLiteral("orva3-play.desktop"));
}

// Editing mimeapps.list changes the one key and keeps every other line and group as it was.
TEST_F(DesktopTest, MimeAppsEditsKeepTheRestOfTheFile)
{
    const QByteArray original = "# my associations\n"
                                "[Default Applications]\n"
                                "text/plain=vim.desktop;\n"
                                "\n"
                                "[Removed Associations]\n"
                                "audio/mpeg=bad.desktop;\n"
                                "\n"
                                "[Added Associations]\n"
                                "audio/mpeg=other.desktop;\n";
    test::writeFile(xdg::userMimeAppsPath(), original);
    ASSERT_TRUE(
        xdg::setDefaultApplication(QStringLiteral("audio/mpeg"), QStringLiteral("orva3-play.desktop")));
    EXPECT_EQ(QString::fromUtf8(test::readFile(xdg::userMimeAppsPath())),
              QStringLiteral("# my associations\n"
                             "[Default Applications]\n"
                             "text/plain=vim.desktop;\n"
                             "audio/mpeg=orva3-play.desktop;\n"
                             "\n"
                             "[Removed Associations]\n"
                             "audio/mpeg=bad.desktop;\n"
                             "\n"
                             "[Added Associations]\n"
                             "audio/mpeg=orva3-play.desktop;other.desktop;\n"));
    ASSERT_TRUE(xdg::removeApplication(QStringLiteral("audio/mpeg"), QStringLiteral("orva3-play.desktop")));
    EXPECT_EQ(test::readFile(xdg::userMimeAppsPath()), original);
}

// A hand-edited file may repeat a key or a group. An edit leaves one line of the key, so
// no stale repeat names an application the user has just removed (or hides the new default
// from a reader that takes the last line).
TEST_F(DesktopTest, MimeAppsEditsDropRepeatedKeys)
{
    test::writeFile(xdg::userMimeAppsPath(), "[Default Applications]\n"
                                             "audio/mpeg=a.desktop;\n"
                                             "audio/mpeg=other.desktop;orva3-play.desktop;\n"
                                             "[Added Associations]\n"
                                             "audio/mpeg=orva3-play.desktop;\n"
                                             "[Default Applications]\n"
                                             "audio/mpeg=orva3-play.desktop;\n"
                                             "video/mp4=b.desktop;\n");
    const QString type = QStringLiteral("audio/mpeg");
    const QString ours = QStringLiteral("orva3-play.desktop");
    ASSERT_TRUE(xdg::setDefaultApplication(type, ours));
    EXPECT_EQ(xdg::userDefaultApplications(type), QStringList{ours});
    ASSERT_TRUE(xdg::removeApplication(type, ours));
    EXPECT_TRUE(xdg::userDefaultApplications(type).isEmpty());
    EXPECT_EQ(test::readFile(xdg::userMimeAppsPath()), QByteArray("[Default Applications]\n"
                                                                  "[Added Associations]\n"
                                                                  "[Default Applications]\n"
                                                                  "video/mp4=b.desktop;\n"));
}

// Associating: our entries validate, gio sees us as the default, and the backup holds what each
// extension opened in before: the other player (from the system's list) for .mp3 — kept by the
// first of the two .mp3 entries — and nothing for .wav. Restoring gives .mp3 back to the other
// player and leaves .wav associated with nobody.
TEST_F(DesktopTest, AssociateBacksUpAndRestoreGivesBack)
{
    installFakePlayer();
    ASSERT_EQ(gioDefault(QStringLiteral("audio/mpeg")), QStringLiteral("fake-player.desktop"));
    const ShellRegistration reg = registration();
    QList<bool> checked(kFileTypeCount, false);
    for (int i : {0, 3, 19, 20, 24})
        checked[i] = true;
    QList<int> progress;
    const QString name = reg.Associate(checked, [&](const QString &, int percent) { progress << percent; });
    EXPECT_EQ(progress, QList<int>({3, 12, 60, 63, 75}));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(reg.Backups(), QStringList{name});
    EXPECT_EQ(name.size(), 16); // hhmmssddMMyy.cfg

    expectAllValid(data + QStringLiteral("/applications"));
    EXPECT_EQ(gioDefault(QStringLiteral("audio/mpeg")), QStringLiteral("orva3-play.desktop"));
    EXPECT_EQ(gioDefault(QStringLiteral("audio/x-wav")), QStringLiteral("orva3-play.desktop"));
    EXPECT_EQ(gioDefault(QStringLiteral("application/x-orva3-o3sp")), QStringLiteral("orva3-skin.desktop"));
    // The audio CD class is offered for audio discs with its two verbs, never made the default.
    const auto cd = xdg::readDesktopEntry(xdg::userDesktopEntryPath(QStringLiteral("orva3-audiocd.desktop")));
    ASSERT_TRUE(cd);
    EXPECT_EQ(cd->exec, program() + QStringLiteral(" A %u"));
    ASSERT_EQ(cd->actions.size(), 1);
    EXPECT_EQ(cd->actions[0].name, QStringLiteral("Rip with O.R.V.A."));
    EXPECT_EQ(cd->actions[0].exec, program() + QStringLiteral(" R %u"));
    EXPECT_TRUE(QString::fromUtf8(test::readFile(xdg::userMimeAppsPath()))
                    .contains(QStringLiteral("x-content/audio-cdda=orva3-audiocd.desktop;")));
    EXPECT_TRUE(xdg::userDefaultApplications(QStringLiteral("x-content/audio-cdda")).isEmpty());

    const IniFile backup(backups + QLatin1Char('/') + name);
    EXPECT_EQ(backup.readSection(QStringLiteral("RESTOREEXT")),
              QStringList({QStringLiteral(".wav"), QStringLiteral(".mp3"), QStringLiteral(".o3sp")}));
    const struct {
        const char *key;
        const char *value;
    } kBackup[] = {
        {"Point.mp3Folder", "fake-player.desktop"},
        {"Point.mp3Icons", "fake-icon"},
        {"Point.mp3FileNAme", "Fake Player"},
        {"Point.mp3ExeComCount", "2"},
        {"Point.mp3ComNameCount", "2"},
        {"Point.mp3CommandsCount", "2"},
        {"Point.mp3ExeCom1", "/bin/true %U"},
        {"Point.mp3ExeCom2", "/bin/true --enqueue %U"},
        {"Point.mp3ComName1", "Fake Player"},
        {"Point.mp3ComName2", "Enqueue"},
        {"Point.mp3Commands1", "open"},
        {"Point.mp3Commands2", "enqueue"},
        {"Point.mp3Mime", "audio/mpeg"},
        {"Point.wavFolder", ""},
        {"Point.wavExeComCount", "0"},
        {"Point.o3spFolder", ""},
        {"Point.o3spMime", "application/x-orva3-o3sp"},
    };
    for (const auto &b : kBackup) {
        EXPECT_TRUE(backup.valueExists(QStringLiteral("RESTORE"), QLatin1String(b.key))) << b.key;
        EXPECT_EQ(backup.readString(QStringLiteral("RESTORE"), QLatin1String(b.key)),
                  QString::fromUtf8(b.value))
            << b.key;
    }

    ASSERT_TRUE(reg.Restore(name));
    EXPECT_EQ(gioDefault(QStringLiteral("audio/mpeg")), QStringLiteral("fake-player.desktop"));
    EXPECT_NE(gioDefault(QStringLiteral("audio/x-wav")), QStringLiteral("orva3-play.desktop"));
    EXPECT_TRUE(xdg::userDefaultApplications(QStringLiteral("audio/x-wav")).isEmpty());
    EXPECT_FALSE(reg.Restore(QStringLiteral("000000010100.cfg"))); // no such backup
}

// Extensions that share a MIME type (.mpe/.mpeg/.mpg/.vob, .avi/.divx, .mod/.mtm) share its
// default: each of their backup records keeps the other player, and restoring gives every such
// type back to it, also from a backup whose later records name us (as older backups did).
TEST_F(DesktopTest, RestoreGivesBackTypesSeveralExtensionsShare)
{
    const char *kShared[] = {"video/mpeg", "video/x-msvideo", "audio/x-mod"};
    test::writeFile(data + QStringLiteral("/applications/fake-player.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Fake Player\nExec=/bin/true %U\n"
                    "MimeType=video/mpeg;video/x-msvideo;audio/x-mod;\n");
    test::writeFile(etc + QStringLiteral("/mimeapps.list"),
                    "[Default Applications]\nvideo/mpeg=fake-player.desktop;\n"
                    "video/x-msvideo=fake-player.desktop;\naudio/x-mod=fake-player.desktop;\n");
    const ShellRegistration reg = registration();
    const QString name = reg.Associate(QList<bool>(kFileTypeCount, true));
    ASSERT_FALSE(name.isEmpty());
    for (const char *mime : kShared)
        EXPECT_EQ(gioDefault(QLatin1String(mime)), QStringLiteral("orva3-play.desktop")) << mime;

    const QString path = backups + QLatin1Char('/') + name;
    const IniFile backup(path);
    for (const char *ext : {".mpe", ".mpeg", ".mpg", ".vob", ".avi", ".divx", ".mod", ".mtm"})
        EXPECT_EQ(backup.readString(QStringLiteral("RESTORE"),
                                    QStringLiteral("Point%1Folder").arg(QLatin1String(ext))),
                  QStringLiteral("fake-player.desktop"))
            << ext;

    ASSERT_TRUE(reg.Restore(name));
    for (const char *mime : kShared)
        EXPECT_EQ(gioDefault(QLatin1String(mime)), QStringLiteral("fake-player.desktop")) << mime;

    // A backup whose later record of a type names our own entry.
    reg.Associate(QList<bool>(kFileTypeCount, true));
    backup.writeString(QStringLiteral("RESTORE"), QStringLiteral("Point.mpgFolder"),
                       QStringLiteral("orva3-play.desktop"));
    ASSERT_TRUE(reg.Restore(name));
    EXPECT_EQ(gioDefault(QStringLiteral("video/mpeg")), QStringLiteral("fake-player.desktop"));
}

// Without a Config folder nothing is backed up; the types are associated all the same.
TEST_F(DesktopTest, AssociateWithoutConfigFolderTakesNoBackup)
{
    QDir(backups).removeRecursively();
    const ShellRegistration reg = registration();
    QList<bool> checked(kFileTypeCount, false);
    checked[3] = true;
    EXPECT_EQ(reg.Associate(checked), QString());
    EXPECT_FALSE(QFileInfo::exists(backups));
    EXPECT_EQ(gioDefault(QStringLiteral("audio/mpeg")), QStringLiteral("orva3-play.desktop"));
}

// An extension the system does not know becomes a type of ours: a fresh process's MIME database
// (gio's) names it, with our icon.
TEST_F(DesktopTest, UnknownExtensionGetsOurOwnType)
{
    const ShellRegistration reg = registration();
    const struct {
        const char *ext, *category, *mime;
    } kTypes[] = {
        {".mp3", "audio", "audio/mpeg"},
        {".MP3", "audio", "audio/mpeg"},
        {".umx", "audio", "audio/x-orva3-umx"},
        {".~S~", "application", "application/x-orva3-s"}, // not the backup files' "*~"
        {".m2v", "video", "video/x-orva3-m2v"},
    };
    for (const auto &t : kTypes)
        EXPECT_EQ(ShellRegistration::MimeTypeFor(QLatin1String(t.ext), QLatin1String(t.category)),
                  QLatin1String(t.mime))
            << t.ext;
    const TTypeInfo skin = reg.FileTypeRecord(20);
    EXPECT_EQ(skin.MimeType, QStringLiteral("application/x-orva3-o3sp"));
    EXPECT_EQ(skin.Description, QStringLiteral("O.R.V.A. 3 o3sp File"));
    ASSERT_TRUE(reg.WriteAssociation(skin));
    const QString file =
        test::writeFile(root + QStringLiteral("/Blue.o3sp"), QByteArray("\x01\x02\x03\x00\xff", 5));
    const QString info =
        tool(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                     QStringLiteral("standard::content-type,standard::icon"), file});
    EXPECT_TRUE(info.contains(QStringLiteral("standard::content-type: application/x-orva3-o3sp")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("orva3-skin"))) << info.toStdString();
    EXPECT_TRUE(QFile::exists(xdg::iconPath(QStringLiteral("mimetypes"), QStringLiteral("orva3-skin"))));
    EXPECT_TRUE(QFile::exists(xdg::iconPath(QStringLiteral("apps"), QStringLiteral("orva3"))));
    const QList<xdg::OwnMimeType> package = xdg::readMimePackage(QStringLiteral("orva3"));
    ASSERT_EQ(package.size(), 1);
    EXPECT_EQ(package[0].globs, QStringList{QStringLiteral("*.o3sp")});
    EXPECT_EQ(package[0].comment, QStringLiteral("O.R.V.A. 3 o3sp File"));
}

// Folder verbs: both entries or none; turning them off removes both even when one is missing.
TEST_F(DesktopTest, FolderVerbsOnAndOff)
{
    const ShellRegistration reg = registration();
    EXPECT_FALSE(reg.FolderVerbsRegistered());
    reg.SetFolderVerbs(true);
    EXPECT_TRUE(reg.FolderVerbsRegistered());
    expectAllValid(data + QStringLiteral("/applications"));
    const QString added =
        tool(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("inode/directory")});
    EXPECT_TRUE(added.contains(QStringLiteral("orva3-folder-current.desktop"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("orva3-folder-add.desktop"))) << added.toStdString();
    const auto current =
        xdg::readDesktopEntry(xdg::userDesktopEntryPath(QStringLiteral("orva3-folder-current.desktop")));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->name, QStringLiteral("add current dir to O.R.V.A."));
    EXPECT_EQ(current->exec, program() + QStringLiteral(" C %f"));

    QFile::remove(xdg::userDesktopEntryPath(QStringLiteral("orva3-folder-add.desktop")));
    EXPECT_FALSE(reg.FolderVerbsRegistered());
    reg.SetFolderVerbs(false);
    EXPECT_FALSE(QFile::exists(xdg::userDesktopEntryPath(QStringLiteral("orva3-folder-current.desktop"))));
    EXPECT_FALSE(QFile::exists(xdg::userDesktopEntryPath(QStringLiteral("orva3-folder-add.desktop"))));
    EXPECT_FALSE(tool(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("inode/directory")})
                     .contains(QStringLiteral("orva3-")));
}

// The three media handlers: each is the default of its x-content type while on, and only then.
TEST_F(DesktopTest, MediaHandlersOnAndOff)
{
    const ShellRegistration reg = registration();
    using AP = ShellRegistration::AutoPlay;
    const struct {
        AP which;
        const char *mime;
        const char *id;
        const char *exec;
    } kHandlers[] = {
        {AP::Music, "x-content/audio-player", "orva3-autoplay-music.desktop", " U %f"},
        {AP::AudioCD, "x-content/audio-cdda", "orva3-autoplay-cdda.desktop", " R %u"},
        {AP::BlankDisc, "x-content/blank-dvd", "orva3-autoplay-blank.desktop", " B %u"},
    };
    for (const auto &h : kHandlers) {
        EXPECT_FALSE(reg.AutoPlayRegistered(h.which)) << h.id;
        reg.SetAutoPlay(h.which, true);
        EXPECT_TRUE(reg.AutoPlayRegistered(h.which)) << h.id;
        EXPECT_EQ(gioDefault(QLatin1String(h.mime)), QLatin1String(h.id));
        const auto entry = xdg::readDesktopEntry(xdg::userDesktopEntryPath(QLatin1String(h.id)));
        ASSERT_TRUE(entry) << h.id;
        EXPECT_EQ(entry->exec, program() + QLatin1String(h.exec));
    }
    expectAllValid(data + QStringLiteral("/applications"));
    EXPECT_EQ(gioDefault(QStringLiteral("x-content/blank-cd")),
              QStringLiteral("orva3-autoplay-blank.desktop"));
    for (const auto &h : kHandlers) {
        reg.SetAutoPlay(h.which, false);
        EXPECT_FALSE(reg.AutoPlayRegistered(h.which)) << h.id;
        EXPECT_NE(gioDefault(QLatin1String(h.mime)), QLatin1String(h.id));
    }
    // Switching one off leaves another program's default alone.
    xdg::setDefaultApplication(QStringLiteral("x-content/audio-player"), QStringLiteral("other.desktop"));
    reg.SetAutoPlay(AP::Music, false);
    EXPECT_EQ(xdg::userDefaultApplications(QStringLiteral("x-content/audio-player")),
              QStringList{QStringLiteral("other.desktop")});
}

// Start at log-on: where and whether the agent is meant, read back from the files; every change
// first removes both entries, so the system entry with the agent leaves no user entry behind.
TEST_F(DesktopTest, AutostartWhereAndAgent)
{
    const QString program = root + QStringLiteral("/my orva3/orva3");
    const ShellRegistration reg = registration(program);
    const QString user = xdg::userAutostartPath(QStringLiteral("orva3.desktop"));
    const QString system = etc + QStringLiteral("/autostart/orva3.desktop");
    const struct {
        int where;
        bool agent;
        bool userFile, systemFile;
    } kCases[] = {
        {1, false, true, false}, {1, true, true, false},  {2, true, false, true},
        {2, false, false, true}, {0, true, false, false},
    };
    reg.SetAutostart(1, false); // a user entry the system case must remove
    for (const auto &c : kCases) {
        reg.SetAutostart(c.where, c.agent);
        const ShellRegistration::Autostart got = reg.ReadAutostart();
        EXPECT_EQ(got.where, c.where) << c.where << c.agent;
        EXPECT_EQ(got.agent, c.where != 0 && c.agent) << c.where << c.agent;
        EXPECT_EQ(QFile::exists(user), c.userFile) << c.where << c.agent;
        EXPECT_EQ(QFile::exists(system), c.systemFile) << c.where << c.agent;
        if (c.where) {
            const QString file = c.where == 1 ? user : system;
            int code = 0;
            EXPECT_TRUE(tool(QStringLiteral("desktop-file-validate"), {file}, &code).isEmpty());
            EXPECT_EQ(code, 0);
            const auto entry = xdg::readDesktopEntry(file);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->exec, QLatin1Char('"') + program +
                                       (c.agent ? QStringLiteral("\" AGENT") : QStringLiteral("\"")));
        }
    }
    // Another program's entry, or ours with other arguments, is no start of ours.
    test::writeFile(user, "[Desktop Entry]\nType=Application\nName=X\nExec=/usr/bin/other\n");
    EXPECT_EQ(reg.ReadAutostart().where, 0);
    test::writeFile(user, "[Desktop Entry]\nType=Application\nName=X\nExec=\"" + program.toUtf8() +
                              "\" F /a.mp3\n");
    EXPECT_EQ(reg.ReadAutostart().where, 0);
    // The user's entry wins over the system's.
    reg.SetAutostart(2, false);
    test::writeFile(user, "[Desktop Entry]\nType=Application\nName=X\nExec=\"" + program.toUpper().toUtf8() +
                              "\" agent\n");
    const ShellRegistration::Autostart both = reg.ReadAutostart();
    EXPECT_EQ(both.where, 1);
    EXPECT_TRUE(both.agent);
}

// The context-menu module: found through ORVA3_MENU_MODULE, registered and removed through its
// entry points, its state its own answer; a missing module does nothing.
TEST_F(DesktopTest, ContextMenuModuleEntryPoints)
{
    const QString log = root + QStringLiteral("/menu.log");
    qputenv("FAKE_MENU_LOG", QFile::encodeName(log));
    qputenv("ORVA3_MENU_MODULE", ORVA3_FAKE_MENU_MODULE);
    EXPECT_TRUE(MenuModuleAvailable());
    EXPECT_FALSE(MenuModuleRegistered());
    EXPECT_TRUE(SetMenuModuleRegistered(true));
    EXPECT_TRUE(MenuModuleRegistered());
    EXPECT_TRUE(SetMenuModuleRegistered(false));
    EXPECT_FALSE(MenuModuleRegistered());
    EXPECT_EQ(test::readFile(log), QByteArray("register\nunregister\n"));

    qputenv("ORVA3_MENU_MODULE", QFile::encodeName(root + QStringLiteral("/missing/liborva3_menu.so")));
    EXPECT_FALSE(MenuModuleAvailable());
    EXPECT_FALSE(SetMenuModuleRegistered(true));
    EXPECT_EQ(test::readFile(log), QByteArray("register\nunregister\n"));
    qunsetenv("ORVA3_MENU_MODULE");
}

// Backup names and the date they show.
TEST(BackupNames, DateOfABackup)
{
    EXPECT_EQ(ShellRegistration::BackupDate(QStringLiteral("123456131226.cfg")),
              QStringLiteral("12:34:56    13.12.26"));
    EXPECT_EQ(ShellRegistration::BackupDate(QStringLiteral("notadate.cfg")), QString());
    EXPECT_EQ(ShellRegistration::BackupStamp().size(), 12);
}

// The wizard: its pages in order with their defaults, back and forth, and "Далее" on the last
// page registers the typed type (a type of ours for an unknown extension) and closes.
TEST_F(DesktopTest, WizardRegistersANewType)
{
    const ShellRegistration reg = registration();
    auto *wizard = new forms::TFAForm(reg);
    QPointer<forms::TFAForm> guard(wizard);
    wizard->show();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Новый тип файла"));
    EXPECT_EQ(wizard->ExtEdit->text(), QStringLiteral(".mp3"));
    EXPECT_EQ(wizard->NameEdit->text(), QStringLiteral("O.R.V.A. MP3 File"));
    EXPECT_EQ(wizard->CommandEdit->text(), QStringLiteral("Open with O.R.V.A."));
    EXPECT_EQ(wizard->IconEdit->text(), reg.iconSet());
    EXPECT_TRUE(wizard->AudioType->isChecked());
    EXPECT_FALSE(wizard->BackBtn->isEnabled());

    wizard->NextBtn->click();
    EXPECT_EQ(wizard->pageIndex(), 1);
    wizard->ExtEdit->setText(QStringLiteral(".qzx"));
    wizard->NameEdit->setText(QStringLiteral("My QZX list"));
    wizard->NextBtn->click();
    wizard->PlaylistType->setChecked(true);
    wizard->NextBtn->click();
    wizard->CommandEdit->setText(QStringLiteral("Queue in O.R.V.A."));
    wizard->NextBtn->click();
    ASSERT_EQ(wizard->pageIndex(), forms::TFAForm::kPageCount - 1);
    wizard->IconIndex->setValue(3);
    EXPECT_FALSE(wizard->IconPreview->pixmap().isNull());
    wizard->BackBtn->click(); // back is back, also from the last page
    EXPECT_EQ(wizard->pageIndex(), 3);
    EXPECT_TRUE(xdg::readMimePackage(QStringLiteral("orva3")).isEmpty());
    wizard->NextBtn->click();
    wizard->NextBtn->click(); // registers and closes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    const QString id = QStringLiteral("orva3-type-qzx.desktop");
    expectAllValid(data + QStringLiteral("/applications"));
    const auto entry = xdg::readDesktopEntry(xdg::userDesktopEntryPath(id));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Queue in O.R.V.A."));
    EXPECT_EQ(entry->exec, program() + QStringLiteral(" P %f"));
    EXPECT_EQ(gioDefault(QStringLiteral("application/x-orva3-qzx")), id);
    const QList<xdg::OwnMimeType> package = xdg::readMimePackage(QStringLiteral("orva3"));
    ASSERT_EQ(package.size(), 1);
    EXPECT_EQ(package[0].comment, QStringLiteral("My QZX list"));
    EXPECT_EQ(package[0].icon, QStringLiteral("orva3-playlist"));
    // Backed up first.
    ASSERT_EQ(reg.Backups().size(), 1);
    const IniFile backup(backups + QLatin1Char('/') + reg.Backups().first());
    EXPECT_EQ(backup.readSection(QStringLiteral("RESTOREEXT")), QStringList{QStringLiteral(".qzx")});
}

// A file opened from the desktop reaches a running player as one argument, exactly: gio launches
// our entry (whose program sits in a folder with spaces, '$', '`' and quotes), that start hands
// the line to the player, and the player adds that very path.
TEST_F(DesktopTest, LaunchedFileArrivesIntact)
{
    const QString built = test::binaryDir() + QStringLiteral("/src/app/orva3");
    ASSERT_TRUE(QFile::exists(built));
    const QString folder = root + QStringLiteral("/bin $dir `x` \"q\"");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/orva3");
    ASSERT_TRUE(QFile::link(built, program));
    const QString music = root + QStringLiteral("/music");
    const QString file = test::writeFile(music + QStringLiteral("/a  b$`\".mp3"), QByteArray(64, 'x'));

    const QString home = root + QStringLiteral("/home");
    test::writeFile(home + QStringLiteral("/orva3.ini"), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
    const QString run = root + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString log = root + QStringLiteral("/commands.log");
    // The player and every start gio makes share these folders.
    qputenv("ORVA3_HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    qputenv("ORVA3_COMMAND_LOG", QFile::encodeName(log));
    qputenv("ORVA3_AUDIO_OUT", "null");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QProcess player;
    player.start(built, {});
    ASSERT_TRUE(player.waitForStarted(5000));
    const auto waitFor = [](const std::function<bool()> &cond) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 15000)
                return false;
            QThread::msleep(50);
        }
        return true;
    };
    // Up once its socket answers: a later start then hands over.
    ASSERT_TRUE(waitFor([&] { return platform::probeInstance(kApplicationTitle); }))
        << player.readAllStandardError().toStdString();

    const ShellRegistration reg = registration(program);
    ASSERT_TRUE(reg.WriteAssociation(reg.FileTypeRecord(3)));
    int code = 0;
    const QString said = tool(
        QStringLiteral("gio"),
        {QStringLiteral("launch"), xdg::userDesktopEntryPath(QStringLiteral("orva3-play.desktop")), file},
        &code);
    EXPECT_EQ(code, 0) << said.toStdString();
    const bool arrived = waitFor([&] {
        return QString::fromUtf8(test::readFile(log))
            .contains(QStringLiteral(": ") + file + QLatin1Char('\n'));
    });
    EXPECT_TRUE(arrived) << "log:\n" << test::readFile(log).toStdString();
    player.terminate();
    EXPECT_TRUE(player.waitForFinished(10000));
    for (const char *name : {"ORVA3_COMMAND_LOG", "ORVA3_AUDIO_OUT"})
        qunsetenv(name);
}
