// Registration of the file managers' menus, through the library loaded with dlopen as the player
// loads it. The files written are read back with GLib's key-file reader (what Nemo reads them
// with) and Exec lines split with its shell rules; the Nautilus extension runs against stand-ins
// of the Nautilus module.
#include "menutestsupport.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orva3;
using test::MenuSandbox;

namespace {

// One copy of the library, loaded by path (a copy elsewhere is a library of its own).
struct MenuLibrary {
    // The dlopen handle, null when loading failed; no destructor closes it, so a loaded library
    // stays mapped for the rest of the process.
    void *handle = nullptr;
    // Entry points looked up by name: the register and unregister calls return 0 on success, and
    // `registered` answers 1 when the menus are in place and 0 when they are not, as the tests
    // below expect.
    int (*registerServer)() = nullptr;
    int (*unregisterServer)() = nullptr;
    int (*registered)() = nullptr;

    explicit MenuLibrary(const QString &path)
    {
        // RTLD_NOW resolves every symbol at load time, so a library with an unresolved reference
        // fails here and `dlerror()` explains why. RTLD_LOCAL keeps its symbols out of the global
        // namespace shared with other copies.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // On failure every pointer stays null, so `ok()` is false and the caller's assertion
        // prints `dlerror()`.
        if (!handle)
            return;
        registerServer = reinterpret_cast<int (*)()>(dlsym(handle, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<int (*)()>(dlsym(handle, "DllUnregisterServer"));
        registered = reinterpret_cast<int (*)()>(dlsym(handle, "orva3_menu_registered"));
    }
    // All four must be present; a library missing any one export is treated as not loaded.
    bool ok() const { return handle && registerServer && unregisterServer && registered; }
};

// A function-local static: the build tree's library is loaded once, on the first call, and every
// test that calls this shares that one handle.
MenuLibrary &buildLibrary()
{
    static MenuLibrary library(test::appDir() + QStringLiteral("/liborva3_menu.so"));
    return library;
}

struct KeyFile {
    // Created with the object and freed in the destructor; a failed load still leaves a valid,
    // empty key file to query.
    GKeyFile *file = g_key_file_new();
    bool loaded = false;
    explicit KeyFile(const QString &path)
    {
        GError *error = nullptr;
        // `loaded` is false when GLib could not read or parse the file. The message is reported as
        // a non-fatal failure, so callers still ASSERT on `loaded` before reading keys.
        loaded =
            g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, &error);
        if (error) {
            ADD_FAILURE() << path.toStdString() << ": " << error->message;
            g_error_free(error);
        }
    }
    ~KeyFile() { g_key_file_free(file); }
    // Returns the key's value with GLib's key-file escapes (such as `\s` and `\\`) already undone.
    // A missing group or key records a test failure and yields an empty string, so the comparison
    // that follows fails instead of crashing.
    QString value(const char *group, const char *key) const
    {
        GError *error = nullptr;
        gchar *v = g_key_file_get_string(file, group, key, &error);
        if (error) {
            ADD_FAILURE() << group << "/" << key << ": " << error->message;
            g_error_free(error);
            return {};
        }
        // Copied into a QString before GLib's buffer is freed.
        const QString out = QString::fromUtf8(v);
        g_free(v);
        return out;
    }
    // The Exec value split as a shell splits it (the quoting the Desktop Entry rules share).
    QStringList exec(const char *group) const;
};

// A command line split by the shell's quoting rules, as GLib splits it (no shell runs).
QStringList splitShellLine(const QString &text)
{
    const QByteArray line = text.toUtf8();
    gchar **argv = nullptr;
    GError *error = nullptr;
    QStringList out;
    // Fails on unbalanced quotes and also on an empty line, so a missing Exec value yields an
    // empty list plus a reported failure. For example `"/a b/orva3-menu" play %F` splits into `/a
    // b/orva3-menu`, `play` and `%F`.
    if (!g_shell_parse_argv(line.constData(), nullptr, &argv, &error)) {
        ADD_FAILURE() << line.constData() << ": " << (error ? error->message : "?");
        if (error)
            g_error_free(error);
        return out;
    }
    // GLib's argv is null-terminated; each word is copied before the whole vector is freed.
    for (gchar **a = argv; *a; ++a)
        out << QString::fromUtf8(*a);
    g_strfreev(argv);
    return out;
}

QStringList KeyFile::exec(const char *group) const
{
    // When the Exec key is missing, `value` reports one failure and the empty line then reports a
    // second.
    return splitShellLine(value(group, "Exec"));
}

// The order matches the expected Actions value and the captions list in the first test: caption i
// belongs to verb i.
const char *const kVerbs[] = {"play", "playlist", "convert", "tags", "datacd", "audiocd"};

// Eight paths: the KDE service menu, the Nautilus extension and one Nemo action per verb, in
// kVerbs order, so the last path is the audiocd action.
QStringList ourFiles(const MenuSandbox &box)
{
    QStringList files{box.data + QStringLiteral("/kio/servicemenus/orva3.desktop"),
                      box.data + QStringLiteral("/nautilus-python/extensions/orva3_menu.py")};
    for (const char *verb : kVerbs)
        files << box.data + QStringLiteral("/nemo/actions/orva3-%1.nemo_action").arg(QLatin1String(verb));
    return files;
}

// A player whose language file has texts that need escaping in every file format.
void writeLanguage(const MenuSandbox &box)
{
    box.writeRegistry(box.programPath(), {});
    // CRLF line endings, as in the player's own ini files. Caption 0 mixes a double quote, a
    // backslash, `$HOME`, backticks and a percent sign.
    test::writeFile(box.programPath() + QStringLiteral(".ini"), "[MAIN]\r\nLangFile=Test.lng\r\n");
    test::writeFile(box.home + QStringLiteral("/Config/Test.lng"),
                    "[CONTEXT]\r\n0=Play \"now\" \\ $HOME `x` 100%\r\n1=Open list\r\n2=Convert\r\n3=Tags\r\n"
                    "4=Data disc\r\n5=Audio disc\r\n6=Player menu\r\n7=Plays it\r\n");
}

} // namespace

TEST(MenuRegistration, WritesTheThreeFileManagersMenusAndRemovesThem)
{
    MenuLibrary &lib = buildLibrary();
    // `dlerror()` carries the loader's reason when `dlopen` failed.
    ASSERT_TRUE(lib.ok()) << dlerror();
    MenuSandbox box;
    box.useInThisProcess();
    writeLanguage(box);
    // Someone else's action beside ours stays.
    const QString foreign =
        test::writeFile(box.data + QStringLiteral("/nemo/actions/other.nemo_action"), "x");

    // Nothing is written yet in the fresh sandbox, so the library must report not registered.
    EXPECT_EQ(lib.registered(), 0);
    ASSERT_EQ(lib.registerServer(), 0);
    EXPECT_EQ(lib.registered(), 1);
    // The helper is expected beside the library that was loaded, here the build directory.
    const QString helper = test::appDir() + QStringLiteral("/orva3-menu");
    // Caption 0 after C unescaping; each file must give it back unchanged when read with its own
    // reader.
    const QString play = QStringLiteral("Play \"now\" \\ $HOME `x` 100%");
    const QStringList captions{play,
                               QStringLiteral("Open list"),
                               QStringLiteral("Convert"),
                               QStringLiteral("Tags"),
                               QStringLiteral("Data disc"),
                               QStringLiteral("Audio disc")};

    const QString service = box.data + QStringLiteral("/kio/servicemenus/orva3.desktop");
    {
        KeyFile kf(service);
        ASSERT_TRUE(kf.loaded);
        EXPECT_EQ(kf.value("Desktop Entry", "Type"), QStringLiteral("Service"));
        EXPECT_EQ(kf.value("Desktop Entry", "X-KDE-ServiceTypes"), QStringLiteral("KonqPopupMenu/Plugin"));
        EXPECT_EQ(kf.value("Desktop Entry", "MimeType"), QStringLiteral("all/allfiles;"));
        EXPECT_EQ(kf.value("Desktop Entry", "X-KDE-Submenu"), QStringLiteral("O.R.V.A.3 PRO"));
        EXPECT_EQ(kf.value("Desktop Entry", "Actions"),
                  QStringLiteral("play;playlist;convert;tags;datacd;audiocd;"));
        // Each action group is named `Desktop Action <verb>`. `%F` must survive as a separate
        // literal word for the file manager to replace.
        for (int i = 0; i < 6; ++i) {
            const QByteArray group = QByteArray("Desktop Action ") + kVerbs[i];
            EXPECT_EQ(kf.value(group.constData(), "Name"), captions[i]);
            EXPECT_EQ(kf.exec(group.constData()),
                      (QStringList{helper, QLatin1String(kVerbs[i]), QStringLiteral("%F")}));
        }
        // Value-initialised so a failed `stat` leaves no garbage mode bits behind.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(service).constData(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR) << "Plasma runs only executable service menus";
    }
    for (int i = 0; i < 6; ++i) {
        KeyFile kf(box.data +
                   QStringLiteral("/nemo/actions/orva3-%1.nemo_action").arg(QLatin1String(kVerbs[i])));
        ASSERT_TRUE(kf.loaded) << kVerbs[i];
        EXPECT_EQ(kf.value("Nemo Action", "Name"), QStringLiteral("O.R.V.A.3 PRO: ") + captions[i]);
        EXPECT_EQ(kf.value("Nemo Action", "Selection"), QStringLiteral("notnone"));
        EXPECT_EQ(kf.value("Nemo Action", "Extensions"), QStringLiteral("any;"));
        EXPECT_EQ(kf.exec("Nemo Action"),
                  (QStringList{helper, QLatin1String(kVerbs[i]), QStringLiteral("%F")}));
        // What Nemo runs: the paths put in place of %F within the quotes the action asks for,
        // then the line split by the shell rules.
        EXPECT_EQ(kf.value("Nemo Action", "Quote"), QStringLiteral("double"));
        // Two spaces, an apostrophe, `$HOME` and backticks. `g_shell_parse_argv` performs no
        // substitution, so inside double quotes these must come back exactly as written.
        const QStringList paths{QStringLiteral("/m/two  spaces.mp3"),
                                QStringLiteral("/m/don't $HOME `x`.mp3")};
        QString line = kf.value("Nemo Action", "Exec");
        // Mimics `Quote=double`: `/h/orva3-menu play %F` becomes `/h/orva3-menu play "/m/two
        // spaces.mp3" "/m/don't $HOME `x`.mp3"`, which splits into four words.
        line.replace(QStringLiteral("%F"),
                     QLatin1Char('"') + paths.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
        EXPECT_EQ(splitShellLine(line), (QStringList{helper, QLatin1String(kVerbs[i])} + paths));
    }
    // Only the play action's Comment is checked, against the language file's text for it.
    EXPECT_EQ(KeyFile(box.data + QStringLiteral("/nemo/actions/orva3-play.nemo_action"))
                  .value("Nemo Action", "Comment"),
              QStringLiteral("Plays it"));

    // desktop-file-validate knows no KDE service menus: it may report only what every one of them
    // has (a Service with MimeType=all/allfiles and Actions), nothing else.
    ASSERT_TRUE(test::haveTool(QStringLiteral("desktop-file-validate")));
    QByteArray out;
    test::runProgram(QStringLiteral("desktop-file-validate"), {service}, &out);
    // One reported problem per non-empty output line.
    QStringList problems = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Drops the three messages listed above; any other line is a real problem and is printed on
    // failure.
    problems.removeIf([](const QString &line) {
        return line.contains(QLatin1String("\"all\" is an unregistered media type")) ||
               line.contains(QLatin1String(
                   "key \"MimeType\" is present in group \"Desktop Entry\", but the type is \"Service\"")) ||
               line.contains(QLatin1String(
                   "key \"Actions\" is present in group \"Desktop Entry\", but the type is \"Service\""));
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // `doraise=True` turns a syntax error into an exception and a non-zero exit. `cfile` places
    // the bytecode in `__pycache__`, so the check after unregistering can see whether it is
    // removed.
    const QString extension = box.data + QStringLiteral("/nautilus-python/extensions/orva3_menu.py");
    QByteArray err;
    EXPECT_EQ(
        test::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import py_compile, sys; py_compile.compile(sys.argv[1], cfile=sys.argv[2], doraise=True)"),
             extension,
             box.data + QStringLiteral("/nautilus-python/extensions/__pycache__/orva3_menu.cpython-311.pyc")},
            nullptr, &err),
        0)
        << err.constData();

    // After removal `registered` must drop back to 0.
    ASSERT_EQ(lib.unregisterServer(), 0);
    EXPECT_EQ(lib.registered(), 0);
    for (const QString &f : ourFiles(box))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    // The `__pycache__` folder must be left empty, including the .pyc written at the step above.
    EXPECT_TRUE(QDir(box.data + QStringLiteral("/nautilus-python/extensions/__pycache__")).isEmpty())
        << "the compiled extension goes too";
    // The Nemo action written at the start of this test by someone else must survive, since only
    // our files may be deleted.
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "nothing but ours is removed";
    // A second removal with nothing in place still returns 0.
    EXPECT_EQ(lib.unregisterServer(), 0) << "removing what is not there succeeds";

    // One file missing: not registered; registering again puts it back.
    ASSERT_EQ(lib.registerServer(), 0);
    // Deletes only the audiocd Nemo action; `registered` must notice a single missing file.
    QFile::remove(ourFiles(box).last());
    EXPECT_EQ(lib.registered(), 0);
    ASSERT_EQ(lib.registerServer(), 0);
    EXPECT_EQ(lib.registered(), 1);
    // Cleanup; its return value is not checked here.
    lib.unregisterServer();
}

TEST(MenuRegistration, AHelperPathWithSpacesAndQuotesIsQuotedForEveryFileManager)
{
    MenuSandbox box;
    box.useInThisProcess();
    // The library and its helper installed under an awkward folder name.
    const QString folder = box.root + QStringLiteral("/my \"apps\" $dir");
    QDir().mkpath(folder);
    // The library and helper are copied side by side, because the library looks for its helper
    // relative to its own location.
    for (const char *name : {"liborva3_menu.so", "orva3-menu"})
        ASSERT_TRUE(QFile::copy(test::appDir() + QLatin1Char('/') + QLatin1String(name),
                                folder + QLatin1Char('/') + QLatin1String(name)));
    // Loaded from the copy, not through `buildLibrary()`, so the paths it writes come from this
    // awkward folder.
    MenuLibrary lib(folder + QStringLiteral("/liborva3_menu.so"));
    ASSERT_TRUE(lib.ok()) << dlerror();
    ASSERT_EQ(lib.registerServer(), 0);
    const QString helper = folder + QStringLiteral("/orva3-menu");
    // Splitting by shell rules must give back the raw path, one word despite the spaces and
    // quotes.
    EXPECT_EQ(
        KeyFile(box.data + QStringLiteral("/kio/servicemenus/orva3.desktop")).exec("Desktop Action tags"),
        (QStringList{helper, QStringLiteral("tags"), QStringLiteral("%F")}));
    EXPECT_EQ(
        KeyFile(box.data + QStringLiteral("/nemo/actions/orva3-datacd.nemo_action")).exec("Nemo Action"),
        (QStringList{helper, QStringLiteral("datacd"), QStringLiteral("%F")}));
    QByteArray out;
    // Parses the extension with Python's own parser and prints the value of the string assigned to
    // `HELPER`, so the literal is checked without running the module.
    EXPECT_EQ(test::runProgram(
                  QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import ast, sys\n"
                                  "tree = ast.parse(open(sys.argv[1], encoding='utf-8').read())\n"
                                  "print(next(n.value.value for n in tree.body if isinstance(n, ast.Assign)"
                                  " and n.targets[0].id == 'HELPER'))"),
                   box.data + QStringLiteral("/nautilus-python/extensions/orva3_menu.py")},
                  &out),
              0);
    // `trimmed` removes the newline that `print` adds.
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), helper);
    lib.unregisterServer();
}

// An installed tree: the library in <prefix>/lib/orva3 finds its helper in <prefix>/bin and, when
// the player's folder has no such language, the language files in <prefix>/share/orva3/Config.
TEST(MenuRegistration, AnInstalledLibraryFindsItsHelperAndTheShippedLanguages)
{
    MenuSandbox box;
    box.useInThisProcess();
    // A prefix tree laid out as an install would be: `lib/orva3`, `bin` and `share/orva3/Config`.
    const QString prefix = box.root + QStringLiteral("/usr");
    QDir().mkpath(prefix + QStringLiteral("/lib/orva3"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    ASSERT_TRUE(QFile::copy(test::appDir() + QStringLiteral("/liborva3_menu.so"),
                            prefix + QStringLiteral("/lib/orva3/liborva3_menu.so")));
    ASSERT_TRUE(QFile::copy(test::appDir() + QStringLiteral("/orva3-menu"),
                            prefix + QStringLiteral("/bin/orva3-menu")));
    // LF line endings and a single caption: only the play action's Name is checked from this file.
    test::writeFile(prefix + QStringLiteral("/share/orva3/Config/Shipped.lng"),
                    "[CONTEXT]\n0=Shipped play\n");
    box.writeRegistry(box.programPath(), {});
    test::writeFile(box.programPath() + QStringLiteral(".ini"), "[MAIN]\r\nLangFile=Shipped.lng\r\n");

    MenuLibrary lib(prefix + QStringLiteral("/lib/orva3/liborva3_menu.so"));
    ASSERT_TRUE(lib.ok()) << dlerror();
    ASSERT_EQ(lib.registerServer(), 0);
    KeyFile kf(box.data + QStringLiteral("/kio/servicemenus/orva3.desktop"));
    // The player's folder has no `Shipped.lng`, so the caption comes from `share/orva3/Config`
    // under the prefix.
    EXPECT_EQ(kf.value("Desktop Action play", "Name"), QStringLiteral("Shipped play"));
    // `value(0)` yields an empty string if the Exec line failed to split, so the comparison fails
    // rather than crashing.
    EXPECT_EQ(kf.exec("Desktop Action play").value(0), prefix + QStringLiteral("/bin/orva3-menu"));

    // The player's own Config folder comes first.
    test::writeFile(box.home + QStringLiteral("/Config/Shipped.lng"), "[CONTEXT]\n0=Own play\n");
    // Registering again rewrites the existing files, now with the copy in the player's Config
    // folder.
    ASSERT_EQ(lib.registerServer(), 0);
    EXPECT_EQ(KeyFile(box.data + QStringLiteral("/kio/servicemenus/orva3.desktop"))
                  .value("Desktop Action play", "Name"),
              QStringLiteral("Own play"));
    // Removed before the helper goes, so the failing registration below starts from an empty data
    // folder.
    lib.unregisterServer();

    // Without its helper the library registers nothing.
    ASSERT_TRUE(QFile::remove(prefix + QStringLiteral("/bin/orva3-menu")));
    // A non-zero result, and the loop below checks that no partial set of files was left behind.
    EXPECT_NE(lib.registerServer(), 0);
    EXPECT_EQ(lib.registered(), 0);
    for (const QString &f : ourFiles(box))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
}

// The shipped English language translates the menu.
TEST(MenuRegistration, TheShippedEnglishTranslatesTheMenu)
{
    // No language file is written in this sandbox; `English.lng` must come from the shipped
    // languages.
    MenuLibrary &lib = buildLibrary();
    ASSERT_TRUE(lib.ok());
    MenuSandbox box;
    box.useInThisProcess();
    box.writeRegistry(box.programPath(), {});
    test::writeFile(box.programPath() + QStringLiteral(".ini"), "[MAIN]\r\nLangFile=English.lng\r\n");
    ASSERT_EQ(lib.registerServer(), 0);
    KeyFile kf(box.data + QStringLiteral("/kio/servicemenus/orva3.desktop"));
    EXPECT_EQ(kf.value("Desktop Action play", "Name"), QStringLiteral("Play"));
    EXPECT_EQ(kf.value("Desktop Action audiocd", "Name"), QStringLiteral("Add to Audio CD"));
    EXPECT_EQ(KeyFile(box.data + QStringLiteral("/nemo/actions/orva3-tags.nemo_action"))
                  .value("Nemo Action", "Comment"),
              QStringLiteral("Edit the tag in O.R.V.A."));
    lib.unregisterServer();
}

// The Nautilus extension against stand-ins of the gi modules: the entries it shows for a
// selection (asked of the real helper) and the argument list it runs.
TEST(MenuRegistration, NautilusExtensionShowsWhatFitsAndRunsTheHelperWithAnArgumentList)
{
    MenuLibrary &lib = buildLibrary();
    ASSERT_TRUE(lib.ok());
    MenuSandbox box;
    box.useInThisProcess();
    writeLanguage(box);
    box.writeShellInfo(QStringLiteral("*.mp3;"), {}, QStringLiteral("*.pls;"), {});
    ASSERT_EQ(lib.registerServer(), 0);

    const QString stub = test::sourceDir() + QStringLiteral("/tests/menu/nautilus_stub");
    QByteArray out, err;
    // The arguments are the stub folder, the written extension and the real helper. Exit status 0
    // means every check in the script passed; otherwise its stdout and stderr are printed.
    const int rc =
        test::runProgram(QStringLiteral("/usr/bin/python3"),
                         {test::sourceDir() + QStringLiteral("/tests/menu/check_nautilus_extension.py"), stub,
                          box.data + QStringLiteral("/nautilus-python/extensions/orva3_menu.py"),
                          test::appDir() + QStringLiteral("/orva3-menu")},
                         &out, &err);
    EXPECT_EQ(rc, 0) << out.constData() << "\n" << err.constData();
    // Cleanup; its return value is not checked here.
    lib.unregisterServer();
}
