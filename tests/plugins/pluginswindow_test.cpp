// The plugins window driven through its components: the folder's plugins by category, loading
// and unloading into the registries and the visualisation list, the details of a loaded plugin,
// hiding the standard plugins, and loading everything.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "base/settings.h"
#include "converter/encoderregistry.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "plugins/visplugins.h"
#include "plugins/window/pluginsform.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace orva3;
using namespace orva3::plugins;
using namespace orva3::test;

// Takes the URLs the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

namespace {

class PluginsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new temporary home, so files and settings written by one test are not
        // seen by the next.
        home = makeTempDir(QStringLiteral("pwhome"));
        // The variable must be set before paths::reset(), which rebuilds the cached paths from the
        // new home; in the other order the paths would still point at the previous test's folder.
        qputenv("ORVA3_HOME", home.toUtf8());
        paths::reset();
        paths::setReadOnly(false);
        // The Plugins folder is created before the copies, and copy() ignores a failed
        // QFile::copy, so a missing fixture shows up later only as a missing list line.
        QDir().mkpath(home + QStringLiteral("/Plugins"));
        // Eight .so files and one .svp end up in the folder, but the "all kinds" list expects
        // seven of them: nothing.so and notes.so are left out of every category.
        for (const char *f : {"encoder.so", "effect.so", "addon.so", "radio.so", "info_new.so", "nothing.so"})
            copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR), f);
        copy(QStringLiteral(ORVA3_HOST_FIXTURE_DIR), "vis_own.so");
        copy(QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR), "scope.svp");
        writeFile(home + QStringLiteral("/Plugins/notes.so"), "not a library");
        // StdName=1 is stored in advance so HidingStandardPluginsHasItsOwnKey can check that the
        // window neither reads nor rewrites this key.
        writeFile(paths::settingsPath(), "[SYSTEM]\r\nStdName=1\r\n");
        // Global options are reset so that an allPlg switched on by an earlier test does not reach
        // this one.
        options() = Options();
        // The engine is a singleton that an earlier test may have left initialised, so it is freed
        // before init.
        audio::Engine::instance().free();
        audio::OutputSpec spec;
        // Null output lets the engine start without an audio device.
        spec.kind = audio::OutputSpec::Null;
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        player = std::make_unique<TPlayer>();
        player->Vis().SetPluginLoader(MakeVisPluginLoader());
        // The built-in visualisation is registered under the program's path, and builtIn() expects
        // its line to show that file name.
        player->Vis().RegisterBuiltIn(paths::programPath());
        // The registries cannot load a visualisation themselves, so names are handed to the
        // player's host. The lambda captures this and uses player, which is why TearDown destroys
        // the form before the player.
        registries.loadVisual = [this](const QString &name) { return player->Vis().AddVisPlugin(name); };
        settings = std::make_unique<Settings>(paths::settingsPath());
        // The form is built last because it takes the registries, the player and the settings, and
        // its loaded list is already filled when a test starts.
        form = std::make_unique<TPluginsForm>(registries, player.get(), *settings);
    }
    void TearDown() override
    {
        // The form goes first because it holds references to the registries, the player and the
        // settings.
        form.reset();
        // Index 0 is unloaded for as long as count() is positive, so each loop ends only when its
        // registry is empty.
        for (RegistryBase *r : {registries.registry(kKindEffect), registries.registry(kKindPlaylist)})
            while (r->count() > 0)
                r->Unload(0);
        // The player is released before the engine is freed.
        player.reset();
        audio::Engine::instance().free();
    }
    void copy(const QString &dir, const char *name)
    {
        QFile::copy(dir + QLatin1Char('/') + QLatin1String(name),
                    home + QStringLiteral("/Plugins/") + QLatin1String(name));
    }
    QStringList folderList() const
    {
        QStringList out;
        // Texts come in display order, so comparisons against these lists also check the order.
        for (int i = 0; i < form->FolderList->count(); ++i)
            out << form->FolderList->item(i)->text();
        return out;
    }
    // "name|module" per line of the loaded list.
    QStringList loadedList() const
    {
        QStringList out;
        for (int i = 0; i < form->LoadedList->topLevelItemCount(); ++i)
            out << form->LoadedList->topLevelItem(i)->text(0) + QLatin1Char('|') +
                       form->LoadedList->topLevelItem(i)->text(1);
        return out;
    }
    void selectFolder(const QStringList &files)
    {
        form->FolderList->clearSelection();
        // Names that are not in the list are ignored without error, so a typo only shows up as a
        // failed expectation later on.
        for (int i = 0; i < form->FolderList->count(); ++i)
            if (files.contains(form->FolderList->item(i)->text()))
                form->FolderList->item(i)->setSelected(true);
    }
    void selectLoaded(const QString &module)
    {
        form->LoadedList->clearSelection();
        for (int i = 0; i < form->LoadedList->topLevelItemCount(); ++i)
            if (form->LoadedList->topLevelItem(i)->text(1) == module)
                form->LoadedList->topLevelItem(i)->setSelected(true);
    }
    // A real mouse click goes through the button's own signal path, the same way a user's click
    // would.
    void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The built-in visualisation's line: a standard plugin (its module is the program's file).
    static QString builtIn()
    {
        // Only the program's file name is kept, not its folder; for example, a program at
        // /opt/x/orva3 gives "O.R.V.A. 3 PRO|orva3".
        return QStringLiteral("O.R.V.A. 3 PRO|") + QFileInfo(paths::programPath()).fileName();
    }
    // The converter's built-in codecs: standard encoder plugins, listed first.
    static QStringList builtInCodecs()
    {
        QStringList out;
        // A codec counts as built-in when its FileName equals the program's file name; a plugin
        // codec carries its library name, such as encoder.so, so it is left out.
        for (const converter::EncPluginPtr &c : converter::EncoderRegistry::instance().entries())
            if (c->FileName == QFileInfo(paths::programPath()).fileName())
                out << c->name() + QLatin1Char('|') + c->FileName;
        return out;
    }

    QString home;
    std::unique_ptr<TPlayer> player;
    PluginRegistries registries;
    std::unique_ptr<Settings> settings;
    // Declared last, so the form would also be destroyed first by default; TearDown resets it
    // explicitly so the engine is freed only after it.
    std::unique_ptr<TPluginsForm> form;
};

TEST_F(PluginsWindow, CategoriesListTheFolderByKind)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("O.R.V.A. Plugin Control"));
    EXPECT_TRUE(form->isModal());
    // Index 0 is the "all kinds" entry, followed by nine categories of plugin.
    ASSERT_EQ(form->CategoryBox->count(), 10);
    EXPECT_EQ(form->CategoryBox->itemText(0), QStringLiteral("(Все виды)"));
    // Only some categories are checked; category 2 has no file in the folder and must give an
    // empty list, and category 3 shows that .so and .svp visualisations share a category.
    const struct {
        int category;
        QStringList files;
    } cases[] = {
        {0,
         {QStringLiteral("addon.so"), QStringLiteral("effect.so"), QStringLiteral("encoder.so"),
          QStringLiteral("info_new.so"), QStringLiteral("radio.so"), QStringLiteral("vis_own.so"),
          QStringLiteral("scope.svp")}},
        {1, {QStringLiteral("encoder.so")}},
        {2, {}},
        {3, {QStringLiteral("vis_own.so"), QStringLiteral("scope.svp")}},
        {9, {QStringLiteral("addon.so")}},
    };
    for (const auto &c : cases) {
        // Changing the index refills FolderList at once, so it can be read on the next line.
        form->CategoryBox->setCurrentIndex(c.category);
        EXPECT_EQ(folderList(), c.files) << form->CategoryBox->itemText(c.category).toStdString();
    }
    // A first look: the standard plugins, the built-in codecs and visualisation.
    EXPECT_GE(builtInCodecs().size(), 2) << "the WAV writer and the decoder are always there";
    EXPECT_TRUE(builtInCodecs().contains(QStringLiteral("ORVA WAV Encoder|orva3")));
    // Before anything is loaded, the list holds the built-in codecs followed by the built-in
    // visualisation.
    EXPECT_EQ(loadedList(), builtInCodecs() + QStringList(builtIn()));
}

TEST_F(PluginsWindow, LoadAndUnloadChangeTheRegistriesAndTheList)
{
    form->CategoryBox->setCurrentIndex(0);
    // Four plugins of four different kinds are selected, and one click loads all of them.
    selectFolder({QStringLiteral("addon.so"), QStringLiteral("vis_own.so"), QStringLiteral("encoder.so"),
                  QStringLiteral("effect.so")});
    click(form->LoadBtn);
    EXPECT_EQ(registries.Addons.count(), 1);
    EXPECT_EQ(registries.Encoders.count(), 1);
    EXPECT_EQ(registries.Effects.count(), 1);
    // Two visualisations are expected: the built-in one plus vis_own.so.
    ASSERT_EQ(player->Vis().VisualList().size(), 2);
    // The window's order: encoder (the built-in codecs first), visualisation, …, effect, add-on;
    // each plugin by the name it gives.
    EXPECT_EQ(loadedList(),
              builtInCodecs() + QStringList({QStringLiteral("Fixture encoder|encoder.so"), builtIn(),
                                             QStringLiteral("Fixture vis|vis_own.so"),
                                             QStringLiteral("Fixture effect|effect.so"),
                                             QStringLiteral("Fixture add-on|addon.so")}));
    // Loading rewrites a _shell.ini file beside the program.
    EXPECT_TRUE(QFile::exists(paths::programPath() + QStringLiteral("_shell.ini"))) << "file types rewritten";

    // Selecting a loaded line fills the detail labels immediately.
    selectLoaded(QStringLiteral("addon.so"));
    EXPECT_EQ(form->NameLabel->text(), QStringLiteral("Fixture add-on"));
    EXPECT_EQ(form->AuthorLabel->text(), QStringLiteral("fixture"));
    EXPECT_EQ(form->KindLabel->text(), QStringLiteral("O.R.V.A. Addon"));
    EXPECT_EQ(form->ModuleLabel->text(), QStringLiteral("addon.so"));
    EXPECT_FALSE(form->OptionsBtn->isEnabled()) << "options are for input plugins";

    // Two at once, of two kinds.
    form->LoadedList->clearSelection();
    // Lines are picked by module so that an add-on and a visualisation are unloaded in a single
    // click.
    for (int i = 0; i < form->LoadedList->topLevelItemCount(); ++i) {
        const QString module = form->LoadedList->topLevelItem(i)->text(1);
        form->LoadedList->topLevelItem(i)->setSelected(module == QStringLiteral("addon.so") ||
                                                       module == QStringLiteral("vis_own.so"));
    }
    click(form->UnloadBtn);
    EXPECT_EQ(registries.Addons.count(), 0);
    // The built-in visualisation is not selected, so it stays.
    EXPECT_EQ(player->Vis().VisualList().size(), 1);
    EXPECT_EQ(loadedList(),
              builtInCodecs() + QStringList({QStringLiteral("Fixture encoder|encoder.so"), builtIn(),
                                             QStringLiteral("Fixture effect|effect.so")}));

    // A visualisation unloaded and loaded again is back.
    form->CategoryBox->setCurrentIndex(3);
    selectFolder({QStringLiteral("vis_own.so")});
    click(form->LoadBtn);
    EXPECT_TRUE(loadedList().contains(QStringLiteral("Fixture vis|vis_own.so")));

    click(form->UnloadAllBtn);
    EXPECT_EQ(registries.Encoders.count(), 0);
    EXPECT_EQ(registries.Effects.count(), 0);
    EXPECT_TRUE(player->Vis().VisualList().isEmpty()) << "every listed line goes, the built-in one too";
    EXPECT_EQ(loadedList(), builtInCodecs()) << "but the built-in codecs: nothing could load them back";
}

TEST_F(PluginsWindow, HidingStandardPluginsHasItsOwnKey)
{
    EXPECT_FALSE(form->StdNameCheck->isChecked()) << "StdName is the playlists' option, not this one";
    EXPECT_EQ(loadedList(), builtInCodecs() + QStringList(builtIn()));
    // Checking the box hides every standard line; with nothing loaded from the folder, the list
    // becomes empty.
    click(form->StdNameCheck);
    EXPECT_TRUE(loadedList().isEmpty());
    EXPECT_TRUE(settings->readBool(QStringLiteral("SYSTEM"), QStringLiteral("HideStdPlugins"), false));
    EXPECT_TRUE(settings->readBool(QStringLiteral("SYSTEM"), QStringLiteral("StdName"), false))
        << "untouched";
    click(form->StdNameCheck);
    EXPECT_EQ(loadedList(), builtInCodecs() + QStringList(builtIn()));

    // The next window starts with the stored choice.
    click(form->StdNameCheck);
    // A second window built over the same settings reads HideStdPlugins when it is constructed.
    TPluginsForm again(registries, player.get(), *settings);
    EXPECT_TRUE(again.StdNameCheck->isChecked());
}

TEST_F(PluginsWindow, AllPluginsLoadsEverythingAndWarnsWhenSwitchedOff)
{
    // It is created before the clicks so the messages they cause are collected in
    // dialogs.messages().
    ScriptedDialogs dialogs;
    // One click sets the option, stores ALLPLG under SYSTEM and loads every plugin in the folder.
    click(form->AllPlgCheck);
    EXPECT_TRUE(options().allPlg);
    EXPECT_TRUE(settings->readBool(QStringLiteral("SYSTEM"), QStringLiteral("ALLPLG"), false));
    EXPECT_EQ(registries.Encoders.count(), 1);
    EXPECT_EQ(registries.Effects.count(), 1);
    EXPECT_EQ(registries.Radios.count(), 1);
    EXPECT_EQ(registries.Infos.count(), 1);
    EXPECT_EQ(registries.Addons.count(), 1);
    // Three visualisations: the built-in one, vis_own.so and scope.svp.
    EXPECT_EQ(player->Vis().VisualList().size(), 3);
    // With the built-in codecs and visualisation; every plugin by its name, none by its file.
    EXPECT_EQ(form->LoadedList->topLevelItemCount(), builtInCodecs().size() + 8);
    for (const char *name :
         {"Fixture encoder|encoder.so", "Fixture radio|radio.so", "Fixture info|info_new.so"})
        EXPECT_TRUE(loadedList().contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Unchecking shows exactly one message, Msg(100), and leaves the loaded plugins in place.
    click(form->AllPlgCheck);
    EXPECT_FALSE(options().allPlg);
    EXPECT_EQ(dialogs.messages(), QStringList{Msg(100)});
    EXPECT_EQ(registries.Encoders.count(), 1) << "nothing is unloaded";
}

TEST_F(PluginsWindow, SettingsButtonRunsTheOptionsCommand)
{
    int asked = 0;
    // The fourth argument is a callback that SettingsBtn runs; counting the calls checks one call
    // per click.
    TPluginsForm withOptions(registries, player.get(), *settings, [&] { ++asked; });
    click(withOptions.SettingsBtn);
    EXPECT_EQ(asked, 1);
    // Close finishes the dialog as accepted, not rejected.
    click(withOptions.CloseBtn);
    EXPECT_EQ(withOptions.result(), QDialog::Accepted);
}

TEST_F(PluginsWindow, DetailsNameTheAuthorAndKeepTheWidth)
{
    click(form->AllPlgCheck);
    // The width is taken after loading everything so that every line exists; selecting any line,
    // even one with a long description, must not change it.
    const int width = form->minimumSizeHint().width();
    for (int i = 0; i < form->LoadedList->topLevelItemCount(); ++i) {
        form->LoadedList->clearSelection();
        form->LoadedList->topLevelItem(i)->setSelected(true);
        EXPECT_EQ(form->minimumSizeHint().width(), width) << loadedList().value(i).toStdString();
    }
    selectLoaded(QStringLiteral("radio.so"));
    EXPECT_EQ(form->NameLabel->text(), QStringLiteral("Fixture radio"));
    EXPECT_EQ(form->AuthorLabel->text(), QStringLiteral("fixture"));
    selectLoaded(QStringLiteral("encoder.so"));
    EXPECT_EQ(form->InfoLabel->text(), QStringLiteral("Raw PCM for the tests"));
    form->LoadedList->clearSelection();
    form->LoadedList->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(form->ModuleLabel->text(), QStringLiteral("orva3"));
    EXPECT_FALSE(form->AuthorLabel->text().isEmpty()) << "a built-in codec names its author";
}

// Every button does something a user can see: "Опции" of a module without settings says so,
// "Скачать плагины !" says where plugins go and shows that folder.
TEST_F(PluginsWindow, OptionsAndDownloadAnswer)
{
    // input_edge.so arrives after SetUp, so it is loaded straight through the registries and the
    // form's list is refilled by hand.
    copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR), "input_edge.so");
    ASSERT_EQ(registries.LoadFile(QStringLiteral("input_edge.so")), kLoadOk);
    form->FillLoadedList();
    selectLoaded(QStringLiteral("input_edge.so"));
    ASSERT_TRUE(form->OptionsBtn->isEnabled());
    ScriptedDialogs dialogs;
    click(form->OptionsBtn);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("У этого плагина нет настроек.")});

    UrlCatcher opened;
    // file: URLs are sent to the catcher so no real file manager opens; the handler is removed
    // right after so later tests get the default behaviour.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    click(form->DownloadBtn);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Two messages are expected: the "no settings" message from Options, then the download
    // message.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages().last().contains(home + QStringLiteral("/Plugins")))
        << dialogs.messages().last().toStdString();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(home + QStringLiteral("/Plugins"))});
    // The input plugin is removed by the index that indexOf finds for its module name.
    registries.Inputs.Unload(registries.Inputs.indexOf(QStringLiteral("input_edge.so")));
}

} // namespace

namespace {
TEST_F(PluginsWindow, EnglishLanguageFileTranslatesTheWindow)
{
    // The language is opened before the window is built, because the texts are taken at
    // construction, and closed right after so other tests keep the default texts.
    Language::current().openFile(sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    TPluginsForm english(registries, player.get(), *settings);
    Language::current().close();
    EXPECT_EQ(english.LoadBtn->text(), QStringLiteral("Load"));
    EXPECT_EQ(english.UnloadAllBtn->text(), QStringLiteral("Unload all"));
    EXPECT_EQ(english.StdNameCheck->text(), QStringLiteral("Do not list the standard plugins"));
    EXPECT_EQ(english.CategoryBox->itemText(9), QStringLiteral("Add-ons"));
    EXPECT_EQ(english.LoadedList->headerItem()->text(1), QStringLiteral("Module"));
    // Translation changes the texts but keeps all ten categories.
    EXPECT_EQ(english.CategoryBox->count(), 10);
}
} // namespace

#include "pluginswindow_test.moc"
