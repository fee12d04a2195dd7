// The playlist window driven through its named components: mouse and keys on the list, the
// menus and buttons, dropped files, the scan message; the model behind it is the real one over
// the player double.
#include "modeltest.h"

#include "platform/opticaldrives.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"

#include <QDesktopServices>
#include <QItemSelection>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace orva3;
using namespace orva3::test;

namespace {

// Each test gets a fresh playlist window attached to the fixture's model, shown at a fixed size so
// rows have real rectangles to click, with the window's outgoing requests collected in requests.
class WindowTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The option is cleared before the window exists and is attached to the model.
        options().autoPlay = false;
        form = std::make_unique<forms::TPLSForm>();
        form->attachModel(model);
        form->resize(360, 480);
        // The window must be sized and shown before visualItemRect returns usable rectangles for
        // textAt and checkAt and before mouse events land on rows.
        form->show();
        recordSignals();
    }
    void TearDown() override
    {
        // The window goes first, so it never outlives the model the base tears down.
        form.reset();
        ModelTest::TearDown();
    }

    // The window's requests to other windows, by short names, in order.
    void recordSignals()
    {
        forms::TPLSForm *f = form.get();
        // Each connection below copies add, which appends a short name to the fixture's requests;
        // the list is cleared only by the tests themselves.
        auto add = [this](const QString &name) { requests << name; };
        QObject::connect(f, &forms::TPLSForm::toggleEqualizerRequested,
                         [add] { add(QStringLiteral("equalizer")); });
        QObject::connect(f, &forms::TPLSForm::toggleMediaLibraryRequested,
                         [add] { add(QStringLiteral("library")); });
        QObject::connect(f, &forms::TPLSForm::togglePlaylistRequested,
                         [add] { add(QStringLiteral("playlist")); });
        QObject::connect(f, &forms::TPLSForm::internetRadioRequested,
                         [add] { add(QStringLiteral("radio")); });
        QObject::connect(f, &forms::TPLSForm::openUrlRequested, [add] { add(QStringLiteral("url")); });
        QObject::connect(f, &forms::TPLSForm::optionsRequested,
                         [add](int page) { add(QStringLiteral("options%1").arg(page)); });
        QObject::connect(f, &forms::TPLSForm::fileInfoRequested,
                         [add](int row) { add(QStringLiteral("info%1").arg(row)); });
        // Files are reduced to base names joined by commas, so a request for b.mp3 records
        // "tags:b".
        QObject::connect(f, &forms::TPLSForm::tagEditorRequested, [add](const QStringList &files) {
            QStringList names;
            for (const QString &file : files)
                names << QFileInfo(file).completeBaseName();
            add(QStringLiteral("tags:") + names.join(u','));
        });
        QObject::connect(f, &forms::TPLSForm::fileInfoRefreshRequested,
                         [add](int row) { add(QStringLiteral("refresh%1").arg(row)); });
        // One signal carries both directions; its flag picks "previous" or "next".
        QObject::connect(f, &forms::TPLSForm::nextTrackRequested, [add](bool backward) {
            add(backward ? QStringLiteral("previous") : QStringLiteral("next"));
        });
    }

    // Base names of the model's rows; the texts of the model's rows and of the list's rows.
    QStringList names() const
    {
        QStringList out;
        // Rows are read in the model's order, so a reorder or removal shows up as a changed list
        // of names.
        for (const TPlaylistRow &r : model.rows())
            out << QFileInfo(r.entry->Micro.FileName).completeBaseName();
        return out;
    }
    QStringList modelTexts() const
    {
        QStringList out;
        for (const TPlaylistRow &r : model.rows())
            out << r.text;
        return out;
    }
    QStringList shownTexts() const
    {
        QStringList out;
        // The texts come from the list widget itself, so comparing them with modelTexts checks
        // that the view was rebuilt after a change.
        for (int i = 0; i < form->PlayList->count(); ++i)
            out << form->PlayList->item(i)->text();
        return out;
    }
    bool shownChecked(int row) const { return form->PlayList->item(row)->checkState() == Qt::Checked; }

    QWidget *viewport() const { return form->PlayList->viewport(); }
    // A point on a row's text, and one on its check mark.
    QPoint textAt(int row) const
    {
        const QRect r = form->PlayList->visualItemRect(form->PlayList->item(row));
        // 60 pixels in from the row's left edge lands on the text, past the check mark that
        // checkAt hits at 9 pixels.
        return QPoint(r.left() + 60, r.center().y());
    }
    QPoint checkAt(int row) const
    {
        const QRect r = form->PlayList->visualItemRect(form->PlayList->item(row));
        return QPoint(r.left() + 9, r.center().y());
    }
    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, textAt(row));
    }
    // What the platform sends for a double click: a click, then the double click.
    void doubleClick(int row)
    {
        // A real double click arrives as a click followed by the double click, so both are sent
        // and the window must cope with the selection changing first.
        click(row);
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, textAt(row));
    }
    QAction *action(QMenu *menu, const QString &caption) const
    {
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                return a;
        // A caption not found fails the test and names it before returning nullptr.
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return nullptr;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys are sent to the list widget, so the window's key table is exercised from the list
        // as the user would reach it.
        QTest::keyClick(form->PlayList, Qt::Key(k), mods);
    }
    // Full path of a fixture file given without its extension, in the form the player double
    // records openings.
    QString base(const QString &name) { return dir + u'/' + name + QStringLiteral(".mp3"); }

    QStringList requests;
    std::unique_ptr<forms::TPLSForm> form;
};

TEST_F(WindowTest, ShowsTheCurrentPlaylistAndTheNames)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3")});
    addList(QStringLiteral("B"), {file("c.mp3")});
    model.SelectPlaylist(0);
    EXPECT_EQ(shownTexts(), modelTexts());
    ASSERT_EQ(form->PlayLists->count(), 2);
    EXPECT_EQ(form->PlayLists->currentText(), QStringLiteral("A"));

    // Choosing a name alone does not switch; the choose button does, the arrows step.
    form->PlayLists->setCurrentIndex(1);
    EXPECT_EQ(model.CurrentList(), 0);
    form->okbtn->click();
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(shownTexts(), modelTexts());
    // With two lists the arrows wrap: next from list 1 goes to 0, and previous from 0 goes back to
    // 1.
    form->nextlist->click();
    EXPECT_EQ(model.CurrentList(), 0);
    form->Prevlist->click();
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(form->PlayLists->currentIndex(), 1);
    // Nothing has been scanned here, so the playlist total is zero in the
    // days:hours:minutes:seconds form.
    EXPECT_EQ(form->PLSInfo->text(), QStringLiteral("00:00:00:00"));
    // "Текущий" puts the drop-down back on the current playlist.
    form->PlayLists->setCurrentIndex(0);
    // The drop-down was moved to 0 while list 1 stays current; the command moves it back to 1.
    action(form->PlsMenu, QStringLiteral("Текущий"))->trigger();
    EXPECT_EQ(form->PlayLists->currentIndex(), 1);
}

TEST_F(WindowTest, DoubleClickAndEnterPlayAndVanishedFilesAreDisabled)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3"), file("c.mp3")});
    model.SelectPlaylist(0);
    // Openings from selecting the list are dropped so only this test's are counted.
    player.opened.clear();

    doubleClick(1);
    EXPECT_EQ(player.opened, QStringList{base("b")});
    EXPECT_EQ(model.CurrentEntry(), 1);

    // Return plays the selected row 2; the menu command opens once more, which makes three
    // openings.
    click(2);
    key(Qt::Key_Return);
    EXPECT_EQ(player.lastOpened(), base("c"));
    action(form->ListMenu, QStringLiteral("Проиграть"))->trigger();
    EXPECT_EQ(player.opened.size(), 3);

    // A file removed behind the playlist's back: playing it fails and disables its row.
    ASSERT_TRUE(QFile::remove(base("a")));
    doubleClick(0);
    EXPECT_EQ(player.opened.size(), 3) << "a missing file is never opened";
    // The failed play leaves the entry inactive and its check mark cleared.
    EXPECT_FALSE(model.rows()[0].entry->Micro.Active);
    EXPECT_FALSE(shownChecked(0));
}

TEST_F(WindowTest, CheckMarksAndEnableDisableCommands)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3"), file("c.mp3")});
    model.SelectPlaylist(0);
    // A click on the check mark toggles the entry's Active flag; a second click turns it back on.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, checkAt(1));
    EXPECT_FALSE(model.rows()[1].entry->Micro.Active);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, checkAt(1));
    EXPECT_TRUE(model.rows()[1].entry->Micro.Active);
    // Space toggles the current row's mark too.
    key(Qt::Key_Space);
    EXPECT_FALSE(model.rows()[1].entry->Micro.Active);

    click(0);
    // Rows 0 to 2 are selected, row 1 among them while already disabled; the menu commands act on
    // every selected row.
    click(2, Qt::ShiftModifier);
    action(form->ListMenu, QStringLiteral("Отключить"))->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(model.rows()[i].entry->Micro.Active) << i;
        EXPECT_FALSE(shownChecked(i)) << i;
    }
    action(form->ListMenu, QStringLiteral("Включить"))->trigger();
    EXPECT_TRUE(shownChecked(0) && shownChecked(1) && shownChecked(2));
}

TEST_F(WindowTest, DragSwapsRowsAndShiftSelectsSeveral)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3"), file("c.mp3"), file("d.mp3")});
    model.SelectPlaylist(0);
    // Entry 0 is made current so the test can check that it follows the dragged row.
    model.setCurrentEntry(0);

    // Press on row 0, move, release on row 2: rows 0 and 2 swap places while b stays in the
    // middle, giving c, b, a, d.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, textAt(0));
    QTest::mouseMove(viewport(), textAt(2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, textAt(2));
    EXPECT_EQ(names(), (QStringList{"c", "b", "a", "d"}));
    EXPECT_EQ(shownTexts(), modelTexts());
    EXPECT_EQ(model.CurrentEntry(), 2) << "the current entry follows its row";
    EXPECT_EQ(form->selectedRows(), QList<int>{2}) << "the dragged entry stays selected";

    // A press and release on one row swaps nothing; Shift extends the selection without a swap.
    click(1);
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(names(), (QStringList{"c", "b", "a", "d"}));
    EXPECT_EQ(form->selectedRows(), (QList<int>{1, 2, 3}));
    // A plain click goes back to one row.
    click(0);
    EXPECT_EQ(form->selectedRows(), QList<int>{0});
}

// Every key of the window's table runs its command. Each case starts from the same state:
// playlist "A" of 13 rows (row 2 missing, row 3 a repeat of row 1, row 5 disabled) is current,
// its row 1 is current and selected, and the previous playlist is "B".
TEST_F(WindowTest, KeyTable)
{
    const QStringList rowsA{"a", "b", "m", "b", "c", "d", "f", "g", "h", "i", "j", "k", "l"};
    // Every case starts from a rebuilt state, since earlier keys delete lists, reorder rows and
    // leave openings and requests behind.
    auto reset = [&] {
        while (model.playlistCount() > 0)
            model.DeletePlaylist(0);
        QStringList paths;
        for (const QString &n : rowsA)
            paths << (n == u'm' ? missing(QStringLiteral("m.mp3")) : file(n + QStringLiteral(".mp3")));
        addList(QStringLiteral("A"), paths);
        addList(QStringLiteral("B"), {file("x.mp3")});
        // Selecting B and then A leaves B as the previous list, which Alt+B returns to.
        model.SelectPlaylist(1);
        model.SelectPlaylist(0);
        model.rows()[5].entry->Micro.Active = false;
        // Called after row 5's Active flag is changed directly on the row.
        model.StoreBack();
        model.setCurrentEntry(1);
        // Row 1 starts with its info marked as read, so the Ctrl+T case can see the flag cleared.
        model.rows()[1].entry->InfoRead = true;
        // The random source always returns its top value, n - 1; the Ctrl+U case checks only that
        // the rows are a new order of the same names.
        model.setRandom([](int n) { return n - 1; });
        form->PlayList->setCurrentRow(1);
        player.opened.clear();
        player.closes = 0;
        dialogs.asked.clear();
        // Every input dialog answers "*j.mp3": it is the find pattern matching only j, and as a
        // playlist name it ends up as "j.mp3" after the * is dropped. The open dialog answers
        // y.mp3, which Ctrl+A adds as a row and Ctrl+O opens as a playlist of that name.
        dialogs.inputAnswers = {QStringLiteral("*j.mp3")};
        dialogs.openAnswers = {{file("y.mp3")}};
        requests.clear();
    };
    // rowsA with the given indices dropped, order kept: without({2}) removes "m".
    auto without = [&](std::initializer_list<int> gone) {
        QStringList want;
        for (int i = 0; i < rowsA.size(); ++i)
            if (std::find(gone.begin(), gone.end(), i) == gone.end())
                want << rowsA[i];
        return want;
    };
    // Only the first dialog shown is checked, by its kind and caption.
    auto asked = [&](ScriptedDialogs::Asked::Kind kind, const QString &caption) {
        return !dialogs.asked.isEmpty() && dialogs.asked.first().kind == kind &&
               dialogs.asked.first().caption == caption;
    };
    // True when exactly that one file was opened and its row became current.
    auto playedAt = [&](const QString &name, int row) {
        return player.opened == QStringList{base(name)} && model.CurrentEntry() == row;
    };
    // Exactly two messages are expected: the match naming the full path of j, then the
    // search-finished message. The file-name search's prefix ends in a quote, so that message
    // closes the quote before the question.
    auto found = [&](const QString &prefix) {
        const QStringList m = dialogs.messages();
        return m.size() == 2 &&
               m[0] == prefix + base("j") +
                           (prefix.endsWith(u'"') ? QStringLiteral("\". Закончить поиск?")
                                                  : QStringLiteral(". Закончить поиск?")) &&
               m[1] == QStringLiteral("Поиск завершен");
    };
    using K = Qt::KeyboardModifiers;
    const K none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
            shift = Qt::ShiftModifier;
    struct Case {
        const char *what;
        int key;
        K mods;
        std::function<bool()> done;
    };
    // Ten back from row 1 of 13 wraps to row 4 (1 - 10 + 13), which is c; ten forward reaches row
    // 11, k. Ctrl+C is expected to close the player once, Alt+C only to empty the list and its
    // view. A plain letter with no modifier must reach no command.
    const std::vector<Case> cases{
        {"Ctrl+A add files", Qt::Key_A, ctrl, [&] { return names().size() == 14 && names().last() == u"y"; }},
        {"Ctrl+B first", Qt::Key_B, ctrl, [&] { return playedAt(QStringLiteral("a"), 0); }},
        {"Alt+B previous playlist", Qt::Key_B, alt,
         [&] { return model.CurrentList() == 1 && player.lastOpened() == base("x"); }},
        {"Ctrl+C clear", Qt::Key_C, ctrl, [&] { return model.rowCount() == 0 && player.closes == 1; }},
        {"Alt+C clear", Qt::Key_C, alt,
         [&] { return model.rowCount() == 0 && form->PlayList->count() == 0; }},
        {"Ctrl+D all but selected", Qt::Key_D, ctrl, [&] { return names() == QStringList{"b"}; }},
        {"Ctrl+E last", Qt::Key_E, ctrl, [&] { return playedAt(QStringLiteral("l"), 12); }},
        {"Shift+E missing", Qt::Key_E, shift, [&] { return names() == without({2}); }},
        {"Alt+E equalizer", Qt::Key_E, alt, [&] { return requests == QStringList{"equalizer"}; }},
        {"Ctrl+F folder", Qt::Key_F, ctrl,
         [&] { return asked(ScriptedDialogs::Asked::Folder, QStringLiteral("Выбери папку")); }},
        {"Shift+F find by text", Qt::Key_F, shift, [&] { return found(QStringLiteral("Найден трек:")); }},
        {"Ctrl+Shift+F find by file name", Qt::Key_F, ctrl | shift,
         [&] { return found(QStringLiteral("Найден трек: \"")); }},
        {"Ctrl+I radio", Qt::Key_I, ctrl, [&] { return requests == QStringList{"radio"}; }},
        {"Alt+I reverse", Qt::Key_I, alt,
         [&] {
             QStringList r = rowsA;
             std::reverse(r.begin(), r.end());
             return names() == r && shownTexts() == modelTexts();
         }},
        {"Alt+K delete playlist", Qt::Key_K, alt,
         [&] { return model.playlistCount() == 1 && model.CurrentList() == -1 && player.closes > 0; }},
        {"Alt+M library", Qt::Key_M, alt, [&] { return requests == QStringList{"library"}; }},
        {"Ctrl+N new playlist", Qt::Key_N, ctrl,
         [&] {
             return asked(ScriptedDialogs::Asked::Input, QStringLiteral("Введите имя плэйлиста")) &&
                    model.playlistCount() == 3 && model.CurrentList() == 2;
         }},
        {"Shift+O disabled", Qt::Key_O, shift, [&] { return names() == without({5}); }},
        {"Ctrl+O open playlist", Qt::Key_O, ctrl,
         [&] { return model.playlistCount() == 3 && model.playlistNames().last() == u"y.mp3"; }},
        {"Ctrl+P open playlist", Qt::Key_P, ctrl,
         [&] { return model.playlistCount() == 3 && model.CurrentList() == 2; }},
        {"Alt+P playlist window", Qt::Key_P, alt, [&] { return requests == QStringList{"playlist"}; }},
        {"Shift+R repeats", Qt::Key_R, shift, [&] { return names() == without({3}); }},
        {"Alt+R rename", Qt::Key_R, alt,
         [&] {
             return asked(ScriptedDialogs::Asked::Input, QStringLiteral("Переименование плэйлиста")) &&
                    model.playlistNames().first() == u"j.mp3";
         }},
        {"Ctrl+S save", Qt::Key_S, ctrl, [&] { return asked(ScriptedDialogs::Asked::SaveFile, QString()); }},
        {"Ctrl+T tag editor", Qt::Key_T, ctrl,
         [&] { return requests == QStringList{"tags:b"} && !model.rows()[1].entry->InfoRead; }},
        {"Ctrl+U shuffle", Qt::Key_U, ctrl,
         [&] {
             QStringList sorted = names();
             sorted.sort();
             QStringList want = rowsA;
             want.sort();
             return sorted == want && names() != rowsA && shownTexts() == modelTexts();
         }},
        {"Alt+U address", Qt::Key_U, alt, [&] { return requests == QStringList{"url"}; }},
        {"Del selected", Qt::Key_Delete, none, [&] { return names() == without({1}); }},
        {"Enter plays", Qt::Key_Return, none, [&] { return playedAt(QStringLiteral("b"), 1); }},
        {"F1 previous", Qt::Key_F1, none, [&] { return requests == QStringList{"previous"}; }},
        {"F2 next", Qt::Key_F2, none, [&] { return requests == QStringList{"next"}; }},
        {"Ctrl+F1 ten back", Qt::Key_F1, ctrl, [&] { return playedAt(QStringLiteral("c"), 4); }},
        {"Ctrl+F2 ten forward", Qt::Key_F2, ctrl, [&] { return playedAt(QStringLiteral("k"), 11); }},
        {"F4 file information", Qt::Key_F4, none, [&] { return requests == QStringList{"info1"}; }},
        {"a letter alone is the list's", Qt::Key_A, none,
         [&] { return requests.isEmpty() && dialogs.asked.isEmpty() && names() == rowsA; }},
    };
    for (const Case &c : cases) {
        reset();
        ASSERT_EQ(names(), rowsA);
        ASSERT_EQ(form->selectedRows(), QList<int>{1});
        // The key goes to the list widget with the case's modifiers; the failure text shows rows,
        // requests and openings.
        key(c.key, c.mods);
        EXPECT_TRUE(c.done()) << c.what << ": rows " << names().join(u' ').toStdString() << "; requests "
                              << requests.join(u' ').toStdString() << "; opened "
                              << player.opened.join(u' ').toStdString();
        // Whatever the key changed, the list widget must show the model's rows afterwards.
        EXPECT_EQ(shownTexts(), modelTexts()) << c.what;
    }
    // The main window forwards the keys it does not take.
    reset();
    // handleKey tells whether the window took the key: Alt+E is in the table, Ctrl+Z is not, and
    // Del is left to the list.
    EXPECT_TRUE(form->handleKey(Qt::Key_E, Qt::AltModifier));
    EXPECT_FALSE(form->handleKey(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(form->handleKey(Qt::Key_Delete, Qt::NoModifier)) << "only letters: Del acts in the list";
    // The letter table works anywhere in the window; Del does not remove rows from the drop-down.
    QTest::keyClick(form->PlayLists, Qt::Key_Delete);
    EXPECT_EQ(names(), rowsA);
    QTest::keyClick(form->PlayLists, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(requests, (QStringList{"equalizer", "library"}));

    // Under a Cyrillic layout Alt+"У" is Alt+E: the letter on the same key (XKB key code 26).
    requests.clear();
    // Press and release are both sent so the list sees a whole keystroke.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // The event carries the Cyrillic letter's key, not Qt::Key_E, so the window can only tie
        // it to E through the native key code.
        QKeyEvent cyrillic(type, 0x0423, Qt::AltModifier, 26, 0, 0, QStringLiteral("у"));
        QCoreApplication::sendEvent(form->PlayList, &cyrillic);
    }
    EXPECT_EQ(requests, QStringList{"equalizer"});
}

TEST_F(WindowTest, FindAsksForEachMatchUntilTheUserStops)
{
    auto row = [&](const QString &text, const QString &name) {
        // Rows are built with explicit texts so the search by title sees the bracketed texts, not
        // file names.
        TPlaylistRow r{text, NewEntry(file(name))};
        return r;
    };
    model.AddPlaylistFromList(QStringLiteral("A"),
                              {row(QStringLiteral("[01:00] Intro "), "intro.mp3"),
                               row(QStringLiteral("[03:25] Love Song "), "love.mp3"),
                               row(QStringLiteral("[02:00] Lovely Day "), "lovely.mp3")});
    model.SelectPlaylist(0);
    player.opened.clear();

    dialogs.inputAnswers = {QStringLiteral("*love*")};
    // No at the first match goes on to the next; Yes at the second ends the search; the final Yes
    // answers the question whether to play it.
    dialogs.buttonAnswers = {DialogButton::No, DialogButton::Yes, DialogButton::Yes};
    action(form->FindMenu, QStringLiteral("Поиск по заголовку"))->trigger();
    EXPECT_EQ(dialogs.asked.first().caption, QStringLiteral("Поиск трека"));
    EXPECT_EQ(dialogs.asked.first().text, QStringLiteral("Что ищем? (* - неизвестная часть фразы)"));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Найден трек:[03:25] Love Song . Закончить поиск?"),
                           QStringLiteral("Найден трек:[02:00] Lovely Day . Закончить поиск?"),
                           QStringLiteral("Воспроизвести его?"), QStringLiteral("Поиск завершен")}));
    EXPECT_EQ(player.opened, QStringList{dir + QStringLiteral("/lovely.mp3")});
    // The played match, row 2, is also left selected.
    EXPECT_EQ(form->selectedRows(), QList<int>{2});

    // The row text starts with the bracket: love* matches nothing.
    dialogs.asked.clear();
    dialogs.inputAnswers = {QStringLiteral("love*")};
    action(form->FindMenu, QStringLiteral("Поиск по заголовку"))->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Поиск завершен")});

    // By file name; Yes then No ends the search without playing. A cancelled input asks nothing more.
    dialogs.asked.clear();
    // The pattern matches dir + "/love.mp3" regardless of letter case; the nullopt answer is used
    // by the second search below, as a cancelled input.
    dialogs.inputAnswers = {QStringLiteral("*/LOVE.mp3"), std::nullopt};
    dialogs.buttonAnswers = {DialogButton::Yes, DialogButton::No};
    action(form->FindMenu, QStringLiteral("Поиск по имени файла"))->trigger();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Найден трек: \"") + dir +
                               QStringLiteral("/love.mp3\". Закончить поиск?"),
                           QStringLiteral("Воспроизвести его?"), QStringLiteral("Поиск завершен")}));
    // No to the question whether to play keeps the count at the single earlier opening.
    EXPECT_EQ(player.opened.size(), 1);
    dialogs.asked.clear();
    action(form->FindMenu, QStringLiteral("Поиск по имени файла"))->trigger();
    // After the cancelled input only the input dialog itself was recorded.
    EXPECT_EQ(dialogs.asked.size(), 1);
}

TEST_F(WindowTest, CopyToOneFolderAsksOnceForYesToAll)
{
    const QString target = makeTempDir(QStringLiteral("copy"));
    writeFile(target + QStringLiteral("/a.mp3"), "old");
    writeFile(target + QStringLiteral("/c.mp3"), "old");
    // The list also holds a missing file and a web address; neither shows up in the target.
    addList(QStringLiteral("A"),
            {writeFile(dir + QStringLiteral("/a.mp3"), "new a"),
             writeFile(dir + QStringLiteral("/b.mp3"), "new b"),
             writeFile(dir + QStringLiteral("/c.mp3"), "new c"), missing(QStringLiteral("gone.mp3")),
             QStringLiteral("http://radio.example/c.mp3")});
    model.SelectPlaylist(0);

    dialogs.folderAnswers = {target};
    // Yes to all at the first conflict, a, lets c be overwritten without a second question, so
    // only one message appears.
    dialogs.buttonAnswers = {DialogButton::YesToAll};
    action(form->MiscMenu, QStringLiteral("Все файлы в одну папку"))->trigger();
    EXPECT_EQ(dialogs.asked.first().kind, ScriptedDialogs::Asked::Folder);
    EXPECT_EQ(dialogs.asked.first().caption, QStringLiteral("Выбери папку"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Файл ") + target + QStringLiteral("/a.mp3") +
                                              QStringLiteral("существует заменить?")});
    EXPECT_EQ(dialogs.asked.last().buttons,
              DialogButton::Yes | DialogButton::No | DialogButton::NoToAll | DialogButton::YesToAll);
    EXPECT_EQ(readFile(target + QStringLiteral("/a.mp3")), "new a");
    EXPECT_EQ(readFile(target + QStringLiteral("/b.mp3")), "new b");
    EXPECT_EQ(readFile(target + QStringLiteral("/c.mp3")), "new c");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/gone.mp3")));

    // No to all keeps every existing file from there on; No keeps one and asks again.
    writeFile(target + QStringLiteral("/a.mp3"), "old");
    writeFile(target + QStringLiteral("/c.mp3"), "old");
    dialogs.asked.clear();
    dialogs.folderAnswers = {target};
    // No keeps the old a, while c, asked about again, is overwritten.
    dialogs.buttonAnswers = {DialogButton::No, DialogButton::Yes, DialogButton::Yes};
    action(form->MiscMenu, QStringLiteral("Все файлы в одну папку"))->trigger();
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(readFile(target + QStringLiteral("/a.mp3")), "old");
    EXPECT_EQ(readFile(target + QStringLiteral("/c.mp3")), "new c");
    writeFile(target + QStringLiteral("/a.mp3"), "old");
    writeFile(target + QStringLiteral("/c.mp3"), "old");
    dialogs.asked.clear();
    dialogs.folderAnswers = {target};
    // No to all at a also covers c without asking, so c keeps its old content.
    dialogs.buttonAnswers = {DialogButton::NoToAll};
    action(form->MiscMenu, QStringLiteral("Все файлы в одну папку"))->trigger();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(readFile(target + QStringLiteral("/c.mp3")), "old");

    // Copying into the files' own folder never overwrites a file with itself.
    dialogs.asked.clear();
    // The target is the files' own folder: nothing is reported and a keeps its content.
    dialogs.folderAnswers = {dir};
    dialogs.buttonAnswers = {DialogButton::YesToAll};
    action(form->MiscMenu, QStringLiteral("Все файлы в одну папку"))->trigger();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(readFile(dir + QStringLiteral("/a.mp3")), "new a");
}

TEST_F(WindowTest, RemovalCommandsKeepThePlayingEntry)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3"), file("c.mp3"), file("d.mp3")});
    model.SelectPlaylist(0);
    // c is playing from row 2 before row 0 is removed.
    doubleClick(2);
    ASSERT_EQ(model.CurrentEntry(), 2);
    const int closes = player.closes;
    click(0);
    action(form->RemoveMenu, QStringLiteral("Удалить выбранные"))->trigger();
    EXPECT_EQ(names(), (QStringList{"b", "c", "d"}));
    // Removing a shifts c from row 2 to row 1, and the current entry moves with it.
    EXPECT_EQ(model.CurrentEntry(), 1) << "still the playing entry";
    EXPECT_EQ(player.closes, closes) << "playback goes on";
    EXPECT_EQ(shownTexts(), modelTexts());
    EXPECT_TRUE(form->selectedRows().isEmpty()) << "the removed row's selection went with it";
    EXPECT_EQ(form->InfoPanel->text(), QStringLiteral("Размер:0 b  Файлов:3"));

    // Internet addresses are never missing; letter case does not make a file another.
    model.AddFiles(QStringList{QStringLiteral("http://radio.example/live"),
                               QStringLiteral("https://radio.example/live"),
                               missing(QStringLiteral("gone.mp3"))});
    action(form->RemoveMenu, QStringLiteral("Удалить не существующие"))->trigger();
    QStringList files;
    for (const TPlaylistRow &r : model.rows())
        files << r.entry->Micro.FileName;
    EXPECT_EQ(files.mid(3), (QStringList{QStringLiteral("http://radio.example/live"),
                                         QStringLiteral("https://radio.example/live")}))
        << "the missing local file went, both addresses stayed";
}

TEST_F(WindowTest, RepeatsIgnoreLetterCase)
{
    const QString upper = file("Song.mp3");
    // The second path differs from the first only in letter case and counts as a repeat; the first
    // one kept is "Song".
    addList(QStringLiteral("A"), {upper, dir + QStringLiteral("/song.mp3"), file("other.mp3")});
    model.SelectPlaylist(0);
    action(form->RemoveMenu, QStringLiteral("Удалить повторные треки"))->trigger();
    EXPECT_EQ(names(), (QStringList{"Song", "other"}));
    EXPECT_EQ(shownTexts(), modelTexts());
}

TEST_F(WindowTest, SortReverseAndTheirViews)
{
    addList(QStringLiteral("A"), {file("ccccc.mp3"), file("a.mp3"), file("bbb.mp3"), file("dd.mp3")});
    model.SelectPlaylist(0);
    // The scan gives the rows durations, which sorting by length needs; the test waits until it
    // ends.
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    // Row 0, ccccc, is disabled before sorting; after the sort it is last and must still be
    // unchecked.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, checkAt(0));
    ASSERT_FALSE(model.rows()[0].entry->Micro.Active);
    action(form->SortMenu, QStringLiteral("По длинне"))->trigger();
    // The durations here follow the name lengths, so ascending order is a, dd, bbb, ccccc.
    EXPECT_EQ(shownTexts(),
              (QStringList{"[00:01] T-a ", "[00:02] T-dd ", "[00:03] T-bbb ", "[00:05] T-ccccc "}));
    EXPECT_FALSE(shownChecked(3)) << "the disabled entry stays disabled";
    EXPECT_TRUE(shownChecked(0));
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));

    // Four rows reverse exactly; five keep the middle one, and the current entry stays on its entry.
    model.setCurrentEntry(1);
    key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(names(), (QStringList{"ccccc", "bbb", "dd", "a"}));
    EXPECT_EQ(model.CurrentEntry(), 2);
    EXPECT_EQ(form->selectedRows(), QList<int>{2}) << "the current entry is shown";
    // With e appended the five rows are ccccc, bbb, dd, a, e; reversing keeps dd in the middle at
    // row 2 and moves the disabled ccccc to row 4.
    model.AddFiles(QStringList{file("e.mp3")});
    key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(names(), (QStringList{"e", "a", "dd", "bbb", "ccccc"}));
    EXPECT_EQ(model.CurrentEntry(), 2);
    EXPECT_EQ(shownTexts(), modelTexts());
    EXPECT_FALSE(shownChecked(4));
}

TEST_F(WindowTest, DeletingTheCurrentPlaylistClosesThePlayer)
{
    addList(QStringLiteral("A"), {file("a.mp3")});
    addList(QStringLiteral("B"), {file("b.mp3")});
    model.SelectPlaylist(0);
    const int closes = player.closes;
    // With its current list deleted the window shows no rows, the drop-down keeps B but selects
    // nothing, and the info panel is empty.
    action(form->PlsMenu, QStringLiteral("Удалить"))->trigger();
    EXPECT_GT(player.closes, closes);
    EXPECT_EQ(model.CurrentList(), -1);
    EXPECT_EQ(form->PlayList->count(), 0);
    EXPECT_EQ(form->PlayLists->count(), 1);
    EXPECT_EQ(form->PlayLists->currentIndex(), -1);
    EXPECT_EQ(form->InfoPanel->text(), QString());

    // The next "add" asks for a new playlist.
    dialogs.openAnswers = {{file("c.mp3")}};
    dialogs.inputAnswers = {QStringLiteral("New")};
    // With no current list, adding files asks for a name and creates "New" after "B".
    action(form->AddMenu, QStringLiteral("Файлы"))->trigger();
    EXPECT_EQ(model.playlistNames(), (QStringList{"B", "New"}));
    EXPECT_EQ(shownTexts(), modelTexts());
    EXPECT_EQ(form->PlayLists->currentText(), QStringLiteral("New"));

    // Renaming the playlist chosen in the drop-down keeps the drop-down on it.
    form->PlayLists->setCurrentIndex(0);
    dialogs.inputAnswers = {QStringLiteral("rock/pop*")};
    action(form->PlsMenu, QStringLiteral("Переименовать"))->trigger();
    EXPECT_EQ(form->PlayLists->currentText(), QStringLiteral("rockpop"));
    EXPECT_EQ(model.CurrentList(), 1);
}

TEST_F(WindowTest, DroppedMediaPlaylistsAndFolders)
{
    const QString a = file("a.mp3"), v = file("v.avi");
    // A playlist file naming a.mp3, dropped next to a.mp3 itself, an empty folder and a video
    // file.
    const QString m3u = writeFile(dir + QStringLiteral("/mix.m3u"), ("#EXTM3U\n" + a + "\n").toUtf8());
    QDir().mkpath(dir + QStringLiteral("/folder"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(m3u),
                  QUrl::fromLocalFile(dir + QStringLiteral("/folder")), QUrl::fromLocalFile(v)});
    QDragEnterEvent enter(QPoint(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent only after the enter event, and both must be accepted.
    QCoreApplication::sendEvent(viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The dropped media need a new list, whose name comes from the input answer; the playlist file
    // becomes a second list named after the file.
    dialogs.inputAnswers = {QStringLiteral("Dropped")};
    QDropEvent drop(QPointF(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The results are polled for, as they may arrive after the drop event returns.
    ASSERT_TRUE(waitFor([&] { return model.playlistCount() == 2; }));
    EXPECT_EQ(model.playlistNames(), (QStringList{"Dropped", "mix.m3u"}));
    EXPECT_EQ(model.CurrentList(), 0) << "the dropped playlist is not selected";
    EXPECT_EQ(names(), (QStringList{"a", "v"}));
    EXPECT_EQ(shownTexts(), modelTexts());
    EXPECT_EQ(form->PlayLists->count(), 2);
}

TEST_F(WindowTest, ScanMessageScansAndShowsProgressAndTotals)
{
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << file(QStringLiteral("s%1.mp3").arg(i));
    addList(QStringLiteral("A"), paths);
    model.SelectPlaylist(0);
    QStringList panel;
    QObject::connect(&model, &TPlaylistModel::infoPanelChanged, &model,
                     [&] { panel << form->InfoPanel->text(); });
    // The window receives the skin message that asks for a scan, as an event posted to it.
    QCoreApplication::postEvent(form.get(), new QEvent(skins::eventTypeOf(forms::kMsgScanPlaylist)));
    // The scan is done when all ten files were read through the player double and no scan runs.
    ASSERT_TRUE(waitFor([&] { return player.infoReads == 10 && !model.scanRunning(); }));
    // Halfway through, after five of ten files, the panel shows 50%.
    EXPECT_TRUE(panel.contains(QStringLiteral("Сканирую 50%"))) << panel.join(u'|').toStdString();
    EXPECT_EQ(form->InfoPanel->text(), QStringLiteral("Размер:19.5 Kb  Файлов:10"));
    // Each file lasts two seconds, as the first row shows, so ten give 20 seconds.
    EXPECT_EQ(form->PLSInfo->text(), QStringLiteral("00:00:00:20"));
    EXPECT_EQ(shownTexts().first(), QStringLiteral("[00:02] T-s0 "));
    EXPECT_EQ(shownTexts(), modelTexts());
}

TEST_F(WindowTest, InfoPanelShowsSizeAndCountWholeInTheBuiltinSkin)
{
    struct SkinReset {
        // The destructor resets the skin manager even when an ASSERT ends the test early.
        ~SkinReset() { skins::TSkinManager::instance().resetForTests(); } // the other tests run unskinned
    } reset;
    ASSERT_TRUE(skins::TSkinManager::instance().ApplyBuiltinPackage());
    form->resize(340, 170); // the skin's own size
    skins::TspSkinLabel *panel = form->InfoPanel;
    ASSERT_GT(panel->width(), 100);
    // Taken from PLSInfo; the panel's short text is expected to show at this same size.
    const int skinSize = form->PLSInfo->shownFont().pixelSize();
    // Totals of a few files up to a large folder; the last is the widest a list gets below 1 Gb.
    for (const char *text : {"Размер:1.0 Mb  Файлов:3", "Размер:45.3 Mb  Файлов:12",
                             "Размер:345.6 Mb  Файлов:120", "Размер:1023.9 Mb  Файлов:1234"}) {
        panel->setText(QString::fromUtf8(text));
        EXPECT_EQ(panel->shownText(), panel->text()) << text;
        EXPECT_LE(QFontMetrics(panel->shownFont()).horizontalAdvance(panel->text()), panel->width()) << text;
        EXPECT_GE(panel->shownFont().pixelSize(), 8) << text;
    }
    // What fits keeps the skin's size; the totals line itself stays as the model made it.
    panel->setText(QStringLiteral("Сканирую 50%"));
    EXPECT_EQ(panel->shownFont().pixelSize(), skinSize);
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3")});
    model.SelectPlaylist(0);
    // The totals line produced by the model for two files must also show whole.
    model.ShowTotals();
    EXPECT_EQ(panel->shownText(), panel->text());
    EXPECT_TRUE(panel->text().endsWith(QStringLiteral("Файлов:2"))) << panel->text().toStdString();
}

TEST_F(WindowTest, MenusReachTheOtherWindows)
{
    addList(QStringLiteral("A"), {file("a.mp3"), file("b.mp3")});
    model.SelectPlaylist(0);
    click(1);
    // The file info command for selected row 1 asks for a refresh and then the info window.
    action(form->MiscMenu, QStringLiteral("Инфо о файле"))->trigger();
    action(form->AddMenu, QStringLiteral("Inet радио"))->trigger();
    action(form->WindowMenu, QStringLiteral("Настройки"))->trigger();
    EXPECT_EQ(requests, (QStringList{"refresh1", "info1", "radio", "options2"}));
    EXPECT_EQ(form->skinForm()->systemMenu(), form->WindowMenu);
    EXPECT_TRUE(form->isVisible());
    action(form->WindowMenu, QStringLiteral("Спрятать"))->trigger();
    EXPECT_FALSE(form->isVisible());
    // Every letter shortcut the menus show is one the key table takes (the others are in KeyTable).
    for (QMenu *menu : form->findChildren<QMenu *>()) {
        for (QAction *a : menu->actions()) {
            const Qt::Key k = a->shortcut().isEmpty() ? Qt::Key_unknown : a->shortcut()[0].key();
            if (k >= Qt::Key_A && k <= Qt::Key_Z) {
                EXPECT_TRUE(form->handleKey(a->shortcut()[0].key(), a->shortcut()[0].keyboardModifiers()))
                    << a->text().toStdString();
            }
        }
    }
}

// A drive of the CD-ROM submenu adds its tracks to the current playlist, whatever AddInNew says.
TEST_F(WindowTest, AudioDiscGoesToTheCurrentPlaylist)
{
    // Both options are on, yet the disc's tracks still go to B, the current list.
    options().addInNew = true;
    options().stdName = true;
    addList(QStringLiteral("A"), {file("a.mp3")});
    addList(QStringLiteral("B"), {file("b.mp3")});
    model.SelectPlaylist(1);
    const QString disc = dir + QStringLiteral("/cdrom/");
    // Only visible .cda files count: .hidden.cda and notes.txt are skipped, and the tracks are
    // added in name order, whatever the order of writing.
    for (const char *name : {"Track02.cda", "Track01.cda", ".hidden.cda", "notes.txt"})
        writeFile(disc + QString::fromLatin1(name), QByteArray("RIFF"));
    form->AddAudioDisc(disc);
    EXPECT_EQ(model.playlistNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(model.CurrentList(), 1);
    EXPECT_EQ(modelTexts().size(), 3);
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("b"), QStringLiteral("Track01"), QStringLiteral("Track02")}));
    // A drive folder that does not exist adds no list and no rows.
    form->AddAudioDisc(dir + QStringLiteral("/empty-drive/")); // no disc: nothing changes
    EXPECT_EQ(model.playlistNames().size(), 2);
    EXPECT_EQ(modelTexts().size(), 3);
}

// Records what the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // QDesktopServices calls the handler by its method name "open", so the method has to be
    // Q_INVOKABLE.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

TEST_F(WindowTest, HtmlReportOpensInTheBrowserAndNamesItsCharset)
{
    addList(QStringLiteral("A"), {file("Песня.mp3")});
    model.SelectPlaylist(0);
    UrlRecorder desktop;
    // File URLs go to the recorder instead of the desktop while the handler is set.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    dialogs.saveAnswers = {dir + QStringLiteral("/report")};
    action(form->MiscMenu, QStringLiteral("Сгенерировать HTML страницу"))->trigger();
    // An empty list of save answers acts as a cancelled dialog.
    dialogs.saveAnswers = {}; // cancelled: nothing written, nothing opened
    action(form->MiscMenu, QStringLiteral("Сгенерировать HTML страницу"))->trigger();
    // The handler is removed before the recorder goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString report = dir + QStringLiteral("/report.html");
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(report)});
    const QByteArray html = readFile(report);
    // The charset must be named inside the head, before its closing tag.
    const qsizetype head = html.indexOf("</head>");
    EXPECT_GT(html.indexOf("charset=utf-8"), 0);
    EXPECT_LT(html.indexOf("charset=utf-8"), head);
    EXPECT_TRUE(html.contains(QStringLiteral("Песня").toUtf8()));
    // Waits until no scan runs before the fixture tears down.
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
}

TEST(BareWindow, CommandsWithoutAModelDoNothing)
{
    // Any dialog the window tried to show would be recorded here.
    ScriptedDialogs dialogs;
    // No model is attached; the one row is added straight to the list widget.
    forms::TPLSForm form; // as the skin viewer shows it
    form.PlayList->addCheckedItem(QStringLiteral("shown only"), true);
    // Every menu command is triggered; none may ask anything or change the shown row.
    for (QMenu *menu : form.findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            a->trigger();
    // The key is still taken by the table even without a model.
    EXPECT_TRUE(form.handleKey(Qt::Key_C, Qt::ControlModifier));
    QCoreApplication::postEvent(&form, new QEvent(skins::eventTypeOf(forms::kMsgScanPlaylist)));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.PlayList->count(), 1);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(WindowTest, HundredThousandRowsRemoveSelected)
{
    constexpr int kRows = 100000;
    TPlaylistRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Web addresses need no files on disk and never count as missing.
        const QString address = QStringLiteral("http://host/%1").arg(i);
        rows.append({address, NewEntry(address)});
    }
    model.AddPlaylistFromList(QStringLiteral("Big"), rows);
    model.SelectPlaylist(0);
    ASSERT_EQ(form->PlayList->count(), kRows);
    // Every even row selected, then "Удалить выбранные".
    QItemSelection selection;
    // Rows 0, 2, ..., 99998 go into one selection that is applied in one step.
    for (int i = 0; i < kRows; i += 2)
        selection.select(form->PlayList->model()->index(i, 0), form->PlayList->model()->index(i, 0));
    form->PlayList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    key(Qt::Key_Delete);
    ASSERT_EQ(model.rowCount(), kRows / 2);
    ASSERT_EQ(form->PlayList->count(), kRows / 2);
    for (int i : {0, 1, 777, kRows / 2 - 1}) {
        // Only odd rows remain, so row i holds address 2i + 1: row 777 is 1555 and the last row,
        // 49999, is 99999.
        EXPECT_EQ(model.rows()[i].entry->Micro.FileName, QStringLiteral("http://host/%1").arg(2 * i + 1));
        EXPECT_EQ(form->PlayList->item(i)->text(), model.rows()[i].text);
    }
    EXPECT_TRUE(form->selectedRows().isEmpty());
    EXPECT_EQ(form->InfoPanel->text(), QStringLiteral("Размер:0 b  Файлов:50000"));
}

TEST(OpticalDrives, KernelListMountsAndFallback)
{
    const QString root = makeTempDir(QStringLiteral("drives"));
    // The kernel list names sr1 before sr0; the mounts file has sr1 mounted at a path whose space
    // is escaped as \040.
    writeFile(root + QStringLiteral("/proc/sys/dev/cdrom/info"),
              "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\ndrive "
              "speed:\t\t24\t48\n");
    writeFile(root + QStringLiteral("/mounts"),
              "/dev/sda1 / ext4 rw 0 0\n/dev/sr1 /media/my\\040disc iso9660 ro 0 0\n");
    QList<platform::OpticalDrive> drives = platform::listOpticalDrives(
        root + QStringLiteral("/proc"), root + QStringLiteral("/sys"), root + QStringLiteral("/mounts"));
    // The drives come back as sr0 then sr1. sr0 is not mounted, so its location is its device
    // path; sr1's location is its mount point with the space restored and a trailing slash.
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].device, QStringLiteral("/dev/sr0"));
    EXPECT_EQ(drives[0].location(), QStringLiteral("/dev/sr0"));
    EXPECT_EQ(drives[1].name, QStringLiteral("sr1"));
    EXPECT_EQ(drives[1].location(), QStringLiteral("/media/my disc/"));

    // Without the kernel's list the sr block devices count; names that are not plain are skipped.
    const QString other = makeTempDir(QStringLiteral("drives2"));
    // A block folder for sr0 and one for sda, while the kernel list names only "../etc".
    QDir().mkpath(other + QStringLiteral("/sys/block/sr0"));
    QDir().mkpath(other + QStringLiteral("/sys/block/sda"));
    writeFile(other + QStringLiteral("/proc/sys/dev/cdrom/info"), "drive name:\t../etc\n");
    drives = platform::listOpticalDrives(other + QStringLiteral("/proc"), other + QStringLiteral("/sys"),
                                         other + QStringLiteral("/none"));
    // The one listed name is not plain and is dropped; since the list named something, the sr
    // block folders are not consulted.
    EXPECT_TRUE(drives.isEmpty()) << "a listed name that is not plain is dropped, and the list was not empty";
    // Without the kernel list the sr block folders are used: sr0 counts, sda does not.
    QFile::remove(other + QStringLiteral("/proc/sys/dev/cdrom/info"));
    drives = platform::listOpticalDrives(other + QStringLiteral("/proc"), other + QStringLiteral("/sys"),
                                         other + QStringLiteral("/none"));
    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].device, QStringLiteral("/dev/sr0"));
    // Nothing at either path yields no drives.
    EXPECT_TRUE(
        platform::listOpticalDrives(other + QStringLiteral("/nothing"), other + QStringLiteral("/nothing"))
            .isEmpty());
}

} // namespace

#include "window_test.moc"
