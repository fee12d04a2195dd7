/*
 * Exercises the language layer: numbered messages with built-in fallback, widget-tree translation
 * from "[language]" keys, list-item translation from "[boxes]" keys, switching languages with the
 * choice saved to settings, and listing the available .lng files. Language::current() is one
 * shared instance, so each test opens the file it needs before checking, and several close it at
 * the end so later tests start with no file loaded. Built-in messages are numbered from 0 to
 * kMsgCount - 1.
 */
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/msgtable.h"
#include "base/settings.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orva3;

namespace {
// Builds a temporary folder with three language files on the first call only and returns the same
// path on every call, so all tests share these files. English.lng mixes key spellings ("NAme", the
// lower-case "qelmform.menu.caption") that are still expected to match. OnlyMsg.lng has messages
// but no captions and an ICON that is not hex. Russian.lng has only a "[MSG]" section.
QString config()
{
    static const QString dir = [] {
        const QString d = test::makeTempDir(QStringLiteral("Config"));
        test::writeFile(
            d + QStringLiteral("/English.lng"),
            "[FILE]\r\nNAme=English\r\nICON=0A0B\r\n[MSG]\r\n2=Enter the address\r\n76=Hotkey taken\r\n"
            "[language]\r\nQELMForm.Play.Caption=Play\r\nQELMForm.Play.Hint=Start playback\r\n"
            "qelmform.menu.caption=Menu\r\n[boxes]\r\nOptions.Kind.Items[1]=Second\r\n");
        test::writeFile(d + QStringLiteral("/OnlyMsg.lng"), "[FILE]\r\nICON=zz\r\n[MSG]\r\n76=Only this\r\n");
        test::writeFile(d + QStringLiteral("/Russian.lng"), "[MSG]\r\n2=из файла\r\n");
        return d;
    }();
    return dir;
}
} // namespace

TEST(Language, MsgFallsBackToTheBuiltInText)
{
    Language::current().open(config(), QStringLiteral("English.lng"));
    // Message 2 is in English.lng, so the file text wins. Message 3 is absent, so the built-in
    // text is returned, unless the caller passes its own default, which then replaces the built-in
    // one.
    EXPECT_EQ(Msg(2), QStringLiteral("Enter the address"));
    EXPECT_EQ(Msg(3), QStringLiteral("Выбери папку"));
    EXPECT_EQ(Msg(3, QStringLiteral("call-site default")), QStringLiteral("call-site default"));
    EXPECT_EQ(builtinMsg(21),
              QStringLiteral("Внимание! Эта операция приведет к удалению\r\nфайлов и с жесткого "
                             "диска! Продолжить?"));
    // kMsgCount - 1 is the last built-in message, and kMsgCount itself lies past the table, so it
    // gives an empty string rather than failing.
    EXPECT_EQ(builtinMsg(kMsgCount - 1),
              QStringLiteral("Что изменения вступили в силу, перезагрузите O.R.V.A"));
    EXPECT_TRUE(builtinMsg(kMsgCount).isEmpty());

    // A missing language file: Russian.lng is used for this run; a missing Russian.lng is empty.
    Language::current().open(config(), QStringLiteral("Klingon.lng"));
    // The requested file does not exist, so Russian.lng from the same folder is opened for this
    // run, and fileName() reports that fallback name.
    EXPECT_EQ(Language::current().fileName(), QStringLiteral("Russian.lng"));
    EXPECT_EQ(Msg(2), QStringLiteral("из файла"));
    // A fresh empty folder has neither file, so every lookup falls back to the built-in text.
    Language::current().open(test::makeTempDir(QStringLiteral("empty")), QStringLiteral("Klingon.lng"));
    EXPECT_EQ(Msg(2), builtinMsg(2));
}

TEST(Language, TranslateFormTwiceAndAfterASwitchToAFileWithoutCaptions)
{
    QWidget form;
    form.setObjectName(QStringLiteral("QELMForm"));
    auto *play = new QPushButton(QStringLiteral("Играть"), &form);
    play->setObjectName(QStringLiteral("Play"));
    auto *menu = new QMenu(QStringLiteral("Меню"), &form);
    menu->setObjectName(QStringLiteral("Menu"));
    // This label has no objectName, so no "<form>.<name>" key can be formed for it and its text
    // must survive.
    auto *unnamed = new QLabel(QStringLiteral("keep"), &form);

    Language::current().open(config(), QStringLiteral("English.lng"));
    // The second call checks that translating an already translated form gives the same result.
    // Caption keys set text or a menu title, and Hint keys set the tool tip.
    translateForm(&form);
    translateForm(&form);
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("Start playback"));
    EXPECT_EQ(menu->title(), QStringLiteral("Menu"));
    EXPECT_EQ(unnamed->text(), QStringLiteral("keep"));

    // The settings live in a folder of their own, so the language choice saved by switchLanguage
    // can be read back.
    Settings settings(test::makeTempDir(QStringLiteral("s")) + QStringLiteral("/orva3.ini"));
    switchLanguage(config(), QStringLiteral("OnlyMsg.lng"), settings);
    // OnlyMsg.lng has no "[language]" section, so no caption key is found and the widgets keep
    // their English text.
    translateForm(&form);
    EXPECT_EQ(play->text(), QStringLiteral("Play")); // the previous translation stays
    EXPECT_EQ(Msg(76), QStringLiteral("Only this"));
    EXPECT_EQ(settings.readString(QStringLiteral("MAIN"), QStringLiteral("LangFile")),
              QStringLiteral("OnlyMsg.lng"));

    Language::current().open(config(), QStringLiteral("English.lng"));
    // Only Items[1] has a "<form>.<control>.Items[<index>]" key, so index 0 keeps the given text
    // and index 1 is replaced.
    EXPECT_EQ(translateItems(QStringLiteral("Options"), QStringLiteral("Kind"),
                             {QStringLiteral("первый"), QStringLiteral("второй")}),
              (QStringList{QStringLiteral("первый"), QStringLiteral("Second")}));
}

// A window's own caption is "<form>.Caption", beside the keys of its components.
TEST(Language, WindowCaptionComesFromTheFormsOwnKey)
{
    const QString dir = test::makeTempDir(QStringLiteral("caption"));
    test::writeFile(dir + QStringLiteral("/Test.lng"),
                    "[language]\r\nEQLib.Caption=Equalizer library\r\nEQLib.Button1.Caption=Cancel\r\n");
    QWidget form;
    form.setObjectName(QStringLiteral("EQLib"));
    form.setWindowTitle(QStringLiteral("Библиотека"));
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &form);
    cancel->setObjectName(QStringLiteral("Button1"));
    // The form's own objectName plus ".Caption" sets the window title, while
    // "EQLib.Button1.Caption" sets the child button's text.
    Language::current().open(dir, QStringLiteral("Test.lng"));
    translateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Equalizer library"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // Closing leaves no language loaded for the tests that follow.
    Language::current().close();
}

TEST(Language, AKeyLeftEmptyKeepsTheTextBeforeIt)
{
    // A translation kit lists every key; the lines nobody filled in yet are empty.
    const QString kit = test::makeTempDir(QStringLiteral("kit"));
    test::writeFile(kit + QStringLiteral("/Kit.lng"),
                    "[language]\r\nQELMForm.Play.Caption=\r\nQELMForm.Play.Hint=\r\n"
                    "QELMForm.Stop.Hint=Halt\r\n[boxes]\r\nOptions.Kind.Items[0]=\r\n");
    QWidget form;
    form.setObjectName(QStringLiteral("QELMForm"));
    auto *play = new QPushButton(QStringLiteral("Играть"), &form);
    play->setObjectName(QStringLiteral("Play"));
    auto *stop = new QPushButton(&form);
    stop->setObjectName(QStringLiteral("Stop"));
    stop->setToolTip(QStringLiteral("Стоп"));

    // English is applied first, so Play holds "Play" and "Start playback" before the kit's empty
    // values are tried on it.
    Language::current().open(config(), QStringLiteral("English.lng"));
    translateForm(&form);
    Settings settings(kit + QStringLiteral("/orva3.ini"));
    // In Kit.lng a key that is present but has an empty value acts as missing. Stop has no English
    // key, so its Russian tool tip is replaced only by the kit's non-empty "Halt".
    switchLanguage(kit, QStringLiteral("Kit.lng"), settings);
    translateForm(&form);
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("Start playback"));
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Halt"));
    EXPECT_EQ(translateItems(QStringLiteral("Options"), QStringLiteral("Kind"), {QStringLiteral("первый")}),
              QStringList{QStringLiteral("первый")});
    Language::current().close();
}

TEST(Language, ListsLanguageFilesWithNameAndIcon)
{
    // Three files are in the shared folder. The second entry is OnlyMsg.lng, which has no "NAme"
    // key and so gets "No Name". The hex text of ICON comes back as raw bytes.
    const QList<LanguageInfo> list = listLanguages(config());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].fileName, QStringLiteral("English.lng"));
    EXPECT_EQ(list[0].name, QStringLiteral("English"));
    EXPECT_EQ(list[0].icon, QByteArray("\x0a\x0b"));
    EXPECT_EQ(list[1].name, QStringLiteral("No Name"));
    EXPECT_TRUE(list[1].icon.isEmpty()); // "zz" is no hexadecimal text
}

// The user's own Config folder (made by the first run for the playlists) does not hide the
// languages the installation ships.
TEST(Language, ShippedLanguagesAreListedBesideTheUsersConfigFolder)
{
    // ORVA3_HOME is saved and pointed at a fresh folder, and paths::reset() makes
    // paths::configFolder() recompute from it. Both are restored at the end so later tests see the
    // previous location.
    const QByteArray home = qgetenv("ORVA3_HOME");
    qputenv("ORVA3_HOME", QFile::encodeName(test::makeTempDir(QStringLiteral("langhome"))));
    paths::reset();
    ASSERT_TRUE(QDir().mkpath(paths::configFolder()));
    test::writeFile(paths::configFolder() + QStringLiteral("/Mine.lng"), "[FILE]\r\nNAme=Mine\r\n");
    QStringList files;
    for (const LanguageInfo &info : listLanguages(paths::configFolder()))
        files << info.fileName;
    // The user's Mine.lng appears together with English.lng and Russian.lng from the installation,
    // in this order.
    EXPECT_EQ(files, (QStringList{QStringLiteral("English.lng"), QStringLiteral("Mine.lng"),
                                  QStringLiteral("Russian.lng")}));
    qputenv("ORVA3_HOME", home);
    paths::reset();
}

TEST(Language, ShippedEnglishTranslatesEveryMessage)
{
    // Loads the English.lng from the source tree. Every message number must differ from its
    // built-in text and contain no Cyrillic letter, and a failure reports the message number.
    Language::current().open(test::sourceDir() + QStringLiteral("/resources/Config"),
                             QStringLiteral("English.lng"));
    for (int n = 0; n < kMsgCount; ++n) {
        const QString text = Msg(n);
        EXPECT_NE(text, builtinMsg(n)) << "message " << n << " is not translated";
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")))) << n;
    }
    Language::current().close();
}
