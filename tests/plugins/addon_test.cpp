// Add-ons through their host: Init and the menu item, the component and script routines with
// ids that go stale, "M" (asks once), Test/Handle, Final in list order, and the notification
// example against a real notification daemon.
#include "base/apppaths.h"
#include "plugins/addon/addonhost.h"
#include "plugins/pluginregistries.h"
#include "skins/script/componentowner.h"
#include "testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace orva3;
using namespace orva3::plugins;
using namespace orva3::test;

// A component with an object property, as skinned controls have (a picture, a font …).
class Holder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QObject *Helper READ helper)
public:
    // Returns null once the object m_helper pointed to has been destroyed, because QPointer clears
    // itself; the component routine test uses this to get a property that holds no object.
    QObject *helper() const { return m_helper; }
    QPointer<QObject> m_helper;
};

namespace {

// Each test gets its own home folder with copies of the fixture modules under Plugins, a form
// registered as an application component that holds a menu, a menu item, a label and a Holder, and
// a fresh registry with an add-on host on top of it.
class Addons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ORVA3_HOME points at a new temp folder and paths::reset() follows it, so path lookups
        // made after this line see the new home and not one cached earlier.
        home = makeTempDir(QStringLiteral("addonhome"));
        qputenv("ORVA3_HOME", home.toUtf8());
        paths::reset();
        QDir().mkpath(home + QStringLiteral("/Plugins"));
        // The copies land in the new home's Plugins folder, where Load finds the bare file names
        // it is given.
        QFile::copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/addon.so"), plugin("addon.so"));
        QFile::copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/nothing.so"), plugin("nothing.so"));
        for (const char *f : {"addon_a.so", "addon_b.so"})
            QFile::copy(QStringLiteral(ORVA3_HOST_FIXTURE_DIR "/") + QLatin1String(f), plugin(f));
        // The fixture module reads these variables; clearing them keeps a menu path, script or log
        // set by an earlier test from reaching this one.
        qunsetenv("ORVA3_FIXTURE_ADDON_MENU");
        qunsetenv("ORVA3_FIXTURE_ADDON_SCRIPT");
        qunsetenv("ORVA3_FIXTURE_ADDON_LOG");

        form = new QWidget;
        form->setObjectName(QStringLiteral("TestForm"));
        // Registering the form lets dotted paths that start with "TestForm" resolve to it and to
        // its named children, as the menu paths and AddonComponent calls below use them.
        skins::ownership::addApplicationComponent(form);
        menu = new QMenu(form);
        menu->setObjectName(QStringLiteral("TestMenu"));
        // The menu starts with this single action, so counts of 1 and 2 later show whether an
        // add-on item was added or removed.
        item = menu->addAction(QStringLiteral("Existing"));
        item->setObjectName(QStringLiteral("TestItem"));
        // The caption is 21 characters long, the length the component routine test expects back
        // whatever the buffer size.
        title = new QLabel(QStringLiteral("Artist - A long title"), form);
        title->setObjectName(QStringLiteral("Title"));
        holder = new Holder;
        // The holder is parented after construction, so deleting the form also deletes it.
        holder->setParent(form);
        holder->setObjectName(QStringLiteral("Holder"));
        registries = std::make_unique<PluginRegistries>();
        // The callback collects every script the host is asked to run, so tests can check what an
        // add-on's Init sent.
        host = std::make_unique<AddonHost>(*registries, [this](const QString &s) { scripts << s; });
    }
    void TearDown() override
    {
        // The host is destroyed while the form and the menus it may have put items into still
        // exist; deleting the form then deletes all its children.
        host.reset();
        delete form;
    }
    QString plugin(const char *name) const
    {
        return home + QStringLiteral("/Plugins/") + QLatin1String(name);
    }
    // What the fixture counted: 0 commands, 1 clicks, 2 handled, 3 inits.
    int count(const char *file, int which)
    {
        // RTLD_NOLOAD returns a handle only for a module already in the process, so reading a
        // count never loads the fixture, and dlclose balances the extra reference; -100 means the
        // module is not loaded and -101 that it has no counter export.
        void *m = dlopen(plugin(file).toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!m)
            return -100;
        auto read = reinterpret_cast<int (*)(int)>(dlsym(m, "fixtureAddonCount"));
        const int v = read ? read(which) : -101;
        dlclose(m);
        return v;
    }
    QString lastText(const char *file)
    {
        // Uses the same non-loading dlopen as count and reports "(not loaded)" when the module is
        // absent.
        void *m = dlopen(plugin(file).toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!m)
            return QStringLiteral("(not loaded)");
        auto read = reinterpret_cast<const char *(*)()>(dlsym(m, "fixtureAddonLastText"));
        const QString v = QString::fromUtf8(read());
        dlclose(m);
        return v;
    }

    QString home;
    QWidget *form = nullptr;
    QMenu *menu = nullptr;
    QAction *item = nullptr;
    QLabel *title = nullptr;
    Holder *holder = nullptr;
    QStringList scripts;
    std::unique_ptr<PluginRegistries> registries;
    std::unique_ptr<AddonHost> host;
};

// Checks that an item from an add-on loaded before SetMenusReady is held back, is then placed
// under the menu its path names, and is removed when its add-on unloads.
TEST_F(Addons, MenuItemAppearsAtItsPathAndGoesAwayOnUnload)
{
    qputenv("ORVA3_FIXTURE_ADDON_MENU", "TestForm.TestMenu");
    qputenv("ORVA3_FIXTURE_ADDON_SCRIPT", "ChangeProperty(\"TestForm.Title\",\"Caption\",\"x\");");
    // Loaded before the windows exist: the item waits for them.
    ASSERT_EQ(registries->Addons.Load(QStringLiteral("addon.so")), kLoadOk);
    EXPECT_EQ(count("addon.so", 3), 1) << "Init ran";
    EXPECT_EQ(scripts, QStringList{QStringLiteral("ChangeProperty(\"TestForm.Title\",\"Caption\",\"x\");")});
    // No item exists yet because SetMenusReady has not been called.
    EXPECT_EQ(host->MenuItem(QStringLiteral("addon.so")), nullptr);
    host->SetMenusReady();
    QAction *added = host->MenuItem(QStringLiteral("addon.so"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(), QStringLiteral("Fixture add-on"));
    // The existing action plus the add-on's one.
    EXPECT_EQ(menu->actions().size(), 2);
    added->trigger();
    EXPECT_EQ(count("addon.so", 1), 1) << "the click routine ran";

    // An item under a menu item turns that item into a submenu.
    qputenv("ORVA3_FIXTURE_ADDON_MENU", "testform.testitem");
    ASSERT_EQ(registries->Addons.Load(QStringLiteral("addon_a.so")), kLoadOk);
    ASSERT_NE(item->menu(), nullptr);
    EXPECT_EQ(item->menu()->actions().size(), 1);
    // A path that names nothing adds nothing.
    qputenv("ORVA3_FIXTURE_ADDON_MENU", "TestForm.NoSuchMenu");
    ASSERT_EQ(registries->Addons.Load(QStringLiteral("addon_b.so")), kLoadOk);
    EXPECT_EQ(host->MenuItem(QStringLiteral("addon_b.so")), nullptr);

    QPointer<QAction> gone = added;
    // indexOf gets the name in upper case and still finds the add-on loaded as "addon.so";
    // unloading it deletes the QAction, which the QPointer then reports as null.
    ASSERT_TRUE(registries->Addons.Unload(registries->Addons.indexOf(QStringLiteral("ADDON.SO"))));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(menu->actions().size(), 1);
    ASSERT_TRUE(registries->Addons.Unload(registries->Addons.indexOf(QStringLiteral("addon_a.so"))));
    // The submenu made for addon_a stays on the item but is empty once its only entry is removed.
    EXPECT_TRUE(item->menu()->actions().isEmpty());
}

TEST_F(Addons, SendTextLoadsOnceAndAsksOnce)
{
    // Each row sends one text and states whether SendText accepts it and how many commands
    // addon.so has counted by then; the rows run in order, so each row depends on the ones before
    // it.
    const struct {
        const char *file;
        const char *text;
        bool accepted;
        int commandsAfter; // of addon.so
    } cases[] = {
        {"addon.so", "hello", true, 1},   // loaded by the command
        {"ADDON.SO", "again", true, 2},   // the loaded one, any case
        {"addon.so", "refuse", false, 3}, // refused: asked once, not loaded and asked again
        {"../Plugins/addon.so", "x", false, 3}, {"nothing.so", "x", false, 3}, {"missing.so", "x", false, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(host->SendText(QString::fromLatin1(c.file), QString::fromLatin1(c.text)), c.accepted)
            << c.file;
        EXPECT_EQ(count("addon.so", 0), c.commandsAfter) << c.file << ' ' << c.text;
    }
    // The refused text still reached the module: it is the last text the module recorded, and the
    // command count rose to 3 in that row.
    EXPECT_EQ(lastText("addon.so"), QStringLiteral("refuse"));
    // Only addon.so joined the list; the relative path, the non-add-on and the missing file added
    // nothing.
    EXPECT_EQ(registries->Addons.count(), 1);
    EXPECT_EQ(count("addon.so", 3), 1) << "initialised once";
}

TEST_F(Addons, TestPicksTheHandlerAndFinalRunsOnceInListOrder)
{
    const QString log = home + QStringLiteral("/final.log");
    qputenv("ORVA3_FIXTURE_ADDON_LOG", log.toUtf8());
    // addon_b is loaded first, so it leads the list; both modules write their Final to the same
    // log file.
    ASSERT_EQ(registries->Addons.Load(QStringLiteral("addon_b.so")), kLoadOk);
    ASSERT_EQ(registries->Addons.Load(QStringLiteral("addon_a.so")), kLoadOk);
    // The text counts as handled in addon_b, which is first in the list, and not in addon_a.
    EXPECT_TRUE(host->HandleText(QStringLiteral("fx:play")));
    EXPECT_EQ(count("addon_b.so", 2), 1) << "the first in list order";
    EXPECT_EQ(count("addon_a.so", 2), 0);
    // A text that no add-on handles makes HandleText return false.
    EXPECT_FALSE(host->HandleText(QStringLiteral("other")));
    // "M" whose first word names no add-on file: its whole text goes to the chain.
    EXPECT_TRUE(host->SendText(QStringLiteral("fx:next"), QStringLiteral("track")));
    EXPECT_EQ(count("addon_b.so", 2), 2);
    EXPECT_EQ(lastText("addon_b.so"), QStringLiteral("fx:next track"));
    // With empty text, the first word alone goes to the chain, which gives addon_b its third
    // handled text.
    EXPECT_TRUE(host->SendText(QStringLiteral("fx:stop"), QString()));
    EXPECT_EQ(count("addon_b.so", 2), 3);
    // nothing.so is a file in Plugins that is not accepted as an add-on, so SendText returns false
    // and addon_a still counts no handled text.
    EXPECT_FALSE(host->SendText(QStringLiteral("nothing.so"), QStringLiteral("x")));
    EXPECT_EQ(count("addon_a.so", 2), 0);
    host->FinalAll();
    // The second call adds nothing to the log, so the expected file has exactly one line per
    // add-on, in list order.
    host->FinalAll();
    EXPECT_EQ(readFile(log), QByteArray("Second\nFirst\n"));
}

TEST_F(Addons, ComponentRoutineReadsPropertiesAndIdsGoStale)
{
    // Eight bytes hold seven characters and the terminating zero.
    char buf[8];
    // The value is cut to the buffer; the result is its whole length.
    EXPECT_EQ(AddonComponent("TestForm.Title", "Caption", 0, buf, sizeof buf, nullptr), 21);
    // "Artist - A long title" cut to 7 characters plus the zero gives "Artist ", with the trailing
    // space kept.
    EXPECT_STREQ(buf, "Artist ");
    // An unknown property and an unknown path both return -1.
    EXPECT_EQ(AddonComponent("TestForm.Title", "NoSuchProperty", 0, buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(AddonComponent("TestForm.Nothing", "Caption", 0, buf, sizeof buf, nullptr), -1);

    uint64_t id = 0;
    // An empty property name with an id pointer asks only for the object's id and returns 0; a
    // null name below does the same.
    ASSERT_EQ(AddonComponent("TestForm.Title", "", 0, nullptr, 0, &id), 0);
    ASSERT_NE(id, 0u);
    uint64_t again = 0;
    AddonComponent("TESTFORM.TITLE", nullptr, 0, nullptr, 0, &again);
    EXPECT_EQ(again, id) << "one id per object";
    // An id written as "#" followed by its decimal digits is accepted in place of a path.
    const QByteArray byId = "#" + QByteArray::number(qulonglong(id));
    char caption[64];
    EXPECT_EQ(AddonComponent(byId.constData(), "Caption", 0, caption, sizeof caption, nullptr), 21);
    EXPECT_STREQ(caption, "Artist - A long title");

    // The object an object property holds, and nothing when it holds none.
    uint64_t helperId = 0;
    // Holder's Helper is still null here, so the lookup with 1 as the third argument returns -1.
    EXPECT_EQ(AddonComponent("TestForm.Holder", "Helper", 1, nullptr, 0, &helperId), -1);
    holder->m_helper = title;
    // Once the property holds the label, the id returned is the one the label already had, not a
    // new one.
    EXPECT_EQ(AddonComponent("TestForm.Holder", "Helper", 1, nullptr, 0, &helperId), 0);
    EXPECT_EQ(helperId, id);

    // A skin change or a closing window destroys the object: its id names nothing after, and a
    // new object never gets it.
    delete title;
    // After the label is deleted, its id fails both for reading a property and for asking for an
    // id.
    EXPECT_EQ(AddonComponent(byId.constData(), "Caption", 0, caption, sizeof caption, nullptr), -1);
    EXPECT_EQ(AddonComponent(byId.constData(), "", 0, nullptr, 0, &again), -1);
    auto *newcomer = new QLabel(QStringLiteral("new"), form);
    newcomer->setObjectName(QStringLiteral("Title"));
    // A new label at the same path gets an id different from the deleted one.
    AddonComponent("TestForm.Title", "", 0, nullptr, 0, &again);
    EXPECT_NE(again, id);
    // A "#" that is not followed by a number is refused.
    EXPECT_EQ(AddonComponent("#junk", "Caption", 0, caption, sizeof caption, nullptr), -1);
}

// The notification example against dunst on a private bus and display.
TEST_F(Addons, NotifyShowsTheTextThroughARealNotificationDaemon)
{
    // The test is skipped, not failed, when any of the three programs is not installed.
    for (const char *tool : {"dunst", "dbus-daemon", "Xvfb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " missing";
    // The notification example is copied next to the fixtures so SendText can find it by its bare
    // name.
    QFile::copy(QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR "/notify.so"), plugin("notify.so"));
    const QString dir = makeTempDir(QStringLiteral("notify"));
    const QString seen = dir + QStringLiteral("/seen.log");
    // The script appends its second and third arguments, joined by '|', to seen.log; the checks
    // below look for "|hello", so the body is passed third.
    writeFile(dir + QStringLiteral("/log.sh"),
              "#!/bin/sh\nprintf '%s|%s\\n' \"$2\" \"$3\" >> \"" + seen.toUtf8() + "\"\n");
    QFile::setPermissions(dir + QStringLiteral("/log.sh"), QFile::ReadOwner | QFile::ExeOwner);
    // The rule matches any summary and runs the script for each notification shown.
    writeFile(dir + QStringLiteral("/dunstrc"), "[seen]\n    summary = \"*\"\n    script = " +
                                                    (dir + QStringLiteral("/log.sh")).toUtf8() + "\n");

    QProcess xvfb, bus, dunst;
    // Stops the processes in the reverse of their start order and gives each up to three seconds;
    // it is called on every path out of the test once the programs have started.
    auto stop = [&] {
        for (QProcess *p : {&dunst, &bus, &xvfb})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(3000);
            }
    };
    // With -displayfd 1, Xvfb picks a free display and writes its number on standard output, so no
    // fixed display number can clash.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("320x240x24")});
    // --print-address=1 writes the new bus address on standard output, and --nofork keeps the
    // daemon as the child that QProcess watches.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QByteArray display, address;
    // Output can arrive in pieces, so both buffers collect data until each holds a full line, for
    // at most ten seconds.
    const bool up = waitFor(
        [&] {
            display += xvfb.readAllStandardOutput();
            address += bus.readAllStandardOutput();
            return display.contains('\n') && address.contains('\n');
        },
        10000);
    if (!up) {
        stop();
        GTEST_SKIP() << "no display or bus for the notification daemon";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Xvfb prints only the display number, so ':' is put in front of it to form a DISPLAY value.
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address.trimmed()));
    dunst.setProcessEnvironment(env);
    dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), dir + QStringLiteral("/dunstrc")});
    // The test process, where the add-on runs, has to use the same private bus as the daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    // The daemon owns its bus name a moment after it starts: retry until it takes one.
    bool shown = false;
    waitFor(
        [&] {
            // The wait also ends if dunst exits, so a daemon that fails to start does not use up
            // the whole ten seconds.
            if (dunst.state() == QProcess::NotRunning)
                return true;
            shown = host->SendText(QStringLiteral("notify.so"), QStringLiteral("hello"));
            return shown;
        },
        10000);
    if (dunst.state() == QProcess::NotRunning) {
        stop();
        GTEST_SKIP() << "dunst could not start: " << dunst.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(shown);
    // The script runs a moment after the notification is shown, so the file is polled.
    EXPECT_TRUE(waitFor([&] { return readFile(seen).contains("|hello"); }, 10000))
        << readFile(seen).toStdString();
    // With no title component the summary is the program's name.
    EXPECT_TRUE(readFile(seen).startsWith("O.R.V.A. 3|hello")) << readFile(seen).toStdString();
    // Final runs while the daemon is still up, before the processes are stopped.
    host->FinalAll();
    stop();
}

} // namespace

#include "addon_test.moc"
