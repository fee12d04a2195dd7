// The real windows in another language: with the shipped English file no menu item, caption or
// hint of the main, playlist, equalizer and media library windows stays Russian, and no hint is
// lost on the way.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/settings.h"
#include "player/effects/window/equaform.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "skins/chooser/skinform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"

#include "testenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using orva3::audio::Engine;

namespace {

bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\u0400-\u04FF]"));
    return text.contains(cyrillic);
}

// Every object of a window that shows a text or a hint: its widgets and the actions of its menus.
QList<QObject *> textObjects(QWidget *form)
{
    QList<QObject *> out;
    for (QWidget *w : form->findChildren<QWidget *>())
        out << w;
    for (QMenu *menu : form->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !out.contains(a))
                out << a;
    return out;
}

// A path a person can read in a failure message: the window, the menus above, the text.
QString describe(QObject *o)
{
    QStringList parts;
    for (QObject *p = o; p; p = p->parent())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
    if (auto *a = qobject_cast<QAction *>(o))
        parts << QStringLiteral("\"%1\"").arg(a->text());
    return parts.join(QLatin1Char('/'));
}

// The text a user reads on the object, if it has one.
QString shownText(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->menu() ? a->menu()->title() : a->text();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    return {};
}

// Is the object something the user can see in its window (an action: in its menu)?
bool visibleItem(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isVisible();
    auto *w = static_cast<QWidget *>(o);
    return !w->isHidden() && w->isVisibleTo(w->window());
}

QString explicitHint(QObject *o)
{
    // An action without a hint of its own reports its text as tool tip; that is not a hint.
    if (auto *a = qobject_cast<QAction *>(o)) {
        const QString tip = a->toolTip();
        return tip == QString(a->text()).remove(QLatin1Char('&')) ? QString() : tip;
    }
    return static_cast<QWidget *>(o)->toolTip();
}

// Whether each text object of the four long-lived windows has a hint, in creation order.
using HintMap = QList<QList<bool>>;

class LanguageWindowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QFile::remove(paths::settingsPath());
        QDir(paths::configFolder()).removeRecursively();
        QDir().mkpath(paths::configFolder());
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
        QFile::copy(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"),
                    paths::configFolder() + QStringLiteral("/English.lng"));
        skins::TSkinManager::instance().resetForTests();
    }
    void TearDown() override
    {
        window.reset();
        Engine::instance().free();
        Language::current().close();
    }
    void start(const QString &languageFile)
    {
        window.reset();
        Engine::instance().free();
        Language::current().open(paths::configFolder(), languageFile);
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        window->equalizerForm(); // made on first request, as when the user opens them
        window->mediaLibraryForm();
        QCoreApplication::processEvents(); // each window translates itself once created
    }
    QList<QWidget *> forms() const
    {
        return {window->form(), window->playlistForm(), window->equalizerForm(), window->mediaLibraryForm()};
    }
    QList<QWidget *> menuWindows() const { return {window->form(), window->playlistForm()}; }
    HintMap hints() const
    {
        HintMap out;
        for (QWidget *form : forms()) {
            out.append(QList<bool>());
            for (QObject *o : textObjects(form))
                out.back() << !explicitHint(o).isEmpty();
        }
        return out;
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

// Both ways to English: the setting read at start, and the switch while the windows are open.
TEST_P(LanguageWindowsTest, EnglishLeavesNoRussianMenuItemAndKeepsEveryHint)
{
    const bool switchWhileOpen = GetParam();
    start(QStringLiteral("Russian.lng"));
    const HintMap before = hints();
    for (QWidget *form : forms()) // hints show over a window the user is not working in too
        EXPECT_TRUE(form->testAttribute(Qt::WA_AlwaysShowToolTips)) << qPrintable(form->objectName());
    for (QWidget *form : menuWindows())
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
            if (!visibleItem(b) || !b->text().isEmpty())
                continue;
            EXPECT_FALSE(b->toolTip().isEmpty()) << qPrintable(describe(b)) << " has no hint";
            EXPECT_TRUE(hasCyrillic(b->toolTip())) << qPrintable(describe(b)); // built-in texts are Russian
        }

    if (switchWhileOpen) {
        switchLanguage(paths::configFolder(), QStringLiteral("English.lng"), Settings::instance());
        // After a switch every form is told to translate itself again.
        for (QWidget *form : forms()) {
            skins::SkinMessageEvent translate(kMsgTranslate, 0, 0);
            QCoreApplication::sendEvent(form, &translate);
        }
    } else {
        start(QStringLiteral("English.lng"));
    }

    for (QWidget *form : forms())
        for (QObject *o : textObjects(form)) {
            EXPECT_FALSE(hasCyrillic(shownText(o))) << qPrintable(describe(o));
        }
    for (qsizetype f = 0; f < forms().size(); ++f) {
        const QList<QObject *> objects = textObjects(forms()[f]);
        ASSERT_EQ(objects.size(), before[f].size());
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const QString hint = explicitHint(objects[i]);
            EXPECT_TRUE(!before[f][i] || !hint.isEmpty())
                << qPrintable(describe(objects[i])) << " lost its hint";
            EXPECT_FALSE(hasCyrillic(hint)) << qPrintable(describe(objects[i])) << ": " << qPrintable(hint);
        }
    }
    EXPECT_EQ(window->form()->Play->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(window->playlistForm()->AddBtn->toolTip(), QStringLiteral("Add to playlist"));
}

INSTANTIATE_TEST_SUITE_P(AtStartAndBySwitch, LanguageWindowsTest, ::testing::Bool());

// The skin chooser translates itself when it is made: no Russian caption or label is left.
TEST(LanguageSkinChooser, EnglishReachesEveryCaption)
{
    QDir().mkpath(paths::configFolder());
    QFile::copy(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"),
                paths::configFolder() + QStringLiteral("/English.lng"));
    Language::current().open(paths::configFolder(), QStringLiteral("English.lng"));
    skins::TSkinForm chooser(nullptr, [] {});
    for (QObject *o : textObjects(&chooser))
        EXPECT_FALSE(hasCyrillic(shownText(o)))
            << qPrintable(describe(o)) << ": " << qPrintable(shownText(o));
    Language::current().close();
}
