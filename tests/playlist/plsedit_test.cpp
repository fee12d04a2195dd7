// The playlist editor: its model over the playlist set, and the window's commands, keys and
// close question driven through QTest.
#include "base/language.h"
#include "modeltest.h"
#include "playlist/playlistio.h"
#include "playlist/plsedit/window/plsedit.h"
#include "playlist/tageditor/window/tageditor.h"
#include "testenv.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace orva3;
using orva3::forms::TPLSEdit;
using Side = PlsEditModel::Side;
using Removal = PlsEditModel::Removal;

namespace {

QStringList texts(const TPlaylistRows &rows)
{
    QStringList out;
    for (const TPlaylistRow &r : rows)
        out << r.text;
    return out;
}

QStringList files(const TPlaylistRows &rows)
{
    QStringList out;
    for (const TPlaylistRow &r : rows)
        out << QFileInfo(r.entry->Micro.FileName).fileName();
    return out;
}

} // namespace

class PlsEdit : public test::ModelTest {};

TEST_F(PlsEdit, TwoPlaylistFilesBecomeTwoLists)
{
    for (const char *n : {"a.mp3", "b.mp3", "c.mp3"})
        file(QString::fromLatin1(n));
    const QString a = test::writeFile(dir + QStringLiteral("/one.m3u"), "a.mp3\r\nb.mp3\r\n");
    const QString b = test::writeFile(dir + QStringLiteral("/two.m3u"), "c.mp3\r\n");
    addList(QStringLiteral("Default"), {file(QStringLiteral("x.mp3"))});
    PlsEditModel m(model);
    ASSERT_EQ(m.listNames(), QStringList{QStringLiteral("Default")});
    m.OpenPlaylistFiles({a, b});
    EXPECT_EQ(m.listNames(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("one.m3u"), QStringLiteral("two.m3u")}));
    EXPECT_EQ(m.chosen(), 2);
    EXPECT_EQ(files(m.rows(Side::Left)), QStringList{QStringLiteral("c.mp3")});
    m.choose(1);
    EXPECT_EQ(files(m.rows(Side::Left)), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_EQ(model.playlistCount(), 1) << "opened lists live in the editor only";
}

TEST_F(PlsEdit, RemovalsOnBothHalves)
{
    const QString here = file(QStringLiteral("here.mp3"));
    TPlaylistRows rows;
    for (const QString &p :
         {here, missing(QStringLiteral("gone.mp3")), QStringLiteral("http://radio.example/s"), here})
        rows.append({QFileInfo(p).fileName(), NewEntry(p)});
    rows[3].text = QStringLiteral("HERE.MP3"); // differs from row 0 in case only
    model.AddPlaylistFromList(QStringLiteral("L"), rows);
    PlsEditModel m(model);

    // Repeated: the first of the rows whose texts differ in case only stays.
    m.Remove(Side::Left, Removal::Repeated);
    EXPECT_EQ(texts(m.rows(Side::Left)),
              (QStringList{QStringLiteral("here.mp3"), QStringLiteral("gone.mp3"), QStringLiteral("s")}));
    EXPECT_EQ(model.playlist(0)->rows.size(), 3) << "stored into the program's playlist";
    // Missing: internet addresses go too.
    m.Remove(Side::Left, Removal::Missing);
    EXPECT_EQ(texts(m.rows(Side::Left)), QStringList{QStringLiteral("here.mp3")});

    // The right half works with no list chosen, and every change marks it unsaved.
    m.choose(-1);
    m.Remove(Side::Left, Removal::All); // nothing while no list is chosen
    EXPECT_EQ(model.playlist(0)->rows.size(), 1);
    EXPECT_FALSE(m.unsaved());
    m.choose(0);
    m.MoveAll();
    m.MoveAll();
    EXPECT_TRUE(m.unsaved());
    m.choose(-1);
    m.Remove(Side::Right, Removal::Repeated);
    EXPECT_EQ(m.rows(Side::Right).size(), 1);
    m.rows(Side::Right)[0].entry->Micro.Active = false;
    m.Remove(Side::Right, Removal::Disabled);
    EXPECT_TRUE(m.rows(Side::Right).isEmpty());
}

TEST_F(PlsEdit, CopyOncePasteTwicePastesOnceAndEntriesAreShared)
{
    addList(QStringLiteral("L"), {file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))});
    PlsEditModel m(model);
    m.Copy(Side::Left, {1});
    m.Paste(Side::Right);
    m.Paste(Side::Right);
    ASSERT_EQ(m.rows(Side::Right).size(), 1);
    EXPECT_EQ(m.rows(Side::Right)[0].entry, model.playlist(0)->rows[1].entry);
    EXPECT_EQ(m.rows(Side::Right)[0].text, QStringLiteral("b.mp3")) << "no title: the file name";
    // A check mark set on one side is the entry's, wherever it is shown.
    m.SetActive(Side::Right, 0, false);
    EXPECT_FALSE(model.playlist(0)->rows[1].entry->Micro.Active);
    // Moving the whole list keeps each row's own mark.
    m.MoveAll();
    ASSERT_EQ(m.rows(Side::Right).size(), 3);
    EXPECT_TRUE(m.rows(Side::Right)[1].entry->Micro.Active);
    EXPECT_FALSE(m.rows(Side::Right)[2].entry->Micro.Active);
}

// Rows removed in the editor from the current playlist: the playlist window's current entry
// stays on the same song.
TEST_F(PlsEdit, CurrentEntryStaysOnItsSong)
{
    QStringList paths;
    for (const char *n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        paths << file(QString::fromLatin1(n));
    addList(QStringLiteral("L"), paths);
    place(0, 2); // c.mp3
    const EntryPtr current = model.rows()[2].entry;
    PlsEditModel m(model);
    m.Remove(Side::Left, Removal::Selected, {0, 1});
    EXPECT_EQ(model.CurrentEntry(), 0);
    EXPECT_EQ(model.rows()[model.CurrentEntry()].entry, current);
    m.Remove(Side::Left, Removal::Unselected, {1}); // c goes, d stays
    EXPECT_EQ(model.CurrentEntry(), -1);
    EXPECT_EQ(files(model.rows()), QStringList{QStringLiteral("d.mp3")});

    // A playlist the playlist window deleted is no longer edited through the editor.
    model.DeletePlaylist(0);
    m.choose(0);
    EXPECT_TRUE(m.rows(Side::Left).isEmpty());
    m.AddFiles(Side::Left, {paths[0]});
    EXPECT_EQ(model.playlistCount(), 0);
}

TEST_F(PlsEdit, HandOverAndTheCloseQuestion)
{
    addList(QStringLiteral("L"), {file(QStringLiteral("a.mp3"))});
    TPLSEdit w(model);
    w.show();
    // Files added to the right half through the dialog: unreadable ones are left out.
    dialogs.openAnswers << QStringList{file(QStringLiteral("song.mp3"))};
    w.N2Click(1);
    ASSERT_EQ(w.ORVA3CheckList2->count(), 1);
    EXPECT_EQ(w.ORVA3CheckList2->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(w.model().unsaved());

    // Close, Yes, with an unusable name: the warning, and the window stays with its list.
    w.Edit1->setText(QStringLiteral("*?"));
    dialogs.buttonAnswers << DialogButton::Yes << DialogButton::Abort;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ORVA3CheckList2->count(), 1);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Имя не подходит для плэйлиста"));

    // "Добавить, не начиная воспроизведение" under a good name.
    w.Edit1->setText(QStringLiteral("Mix"));
    dialogs.buttonAnswers << DialogButton::Ok;
    w.N44Click();
    ASSERT_EQ(model.playlistCount(), 2);
    EXPECT_EQ(model.playlist(1)->name, QStringLiteral("Mix"));
    EXPECT_EQ(model.CurrentList(), -1) << "added without being selected";
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Плэйлист был добавлен"));
    EXPECT_FALSE(w.model().unsaved());
    EXPECT_TRUE(w.close());
}

TEST_F(PlsEdit, TheNameFieldIsWideEnoughToRead)
{
    TPLSEdit w(model);
    w.show();
    QCoreApplication::processEvents();
    // At least as wide as the button beside it, so a typed name can be read back.
    EXPECT_GE(w.Edit1->width(), w.Button1->sizeHint().width());
}

TEST_F(PlsEdit, KeysActOnTheFocusedHalf)
{
    addList(QStringLiteral("L"),
            {file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))});
    TPLSEdit w(model);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.ORVA3CheckList1->count(), 3);
    EXPECT_EQ(w.ORVA3CheckList1->item(0)->checkState(), Qt::Checked) << "marks from the entries";
    EXPECT_EQ(w.windowTitle(), QStringLiteral("O.R.V.A. Pls Editor"));

    // No half focused: copy does nothing.
    w.SpeedButton7->setFocus();
    w.SpeedButton7->click();
    EXPECT_EQ(w.model().clipboardCount(), 0);

    w.ORVA3CheckList1->setFocus();
    w.ORVA3CheckList1->item(1)->setSelected(true);
    QTest::keyClick(w.ORVA3CheckList1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(w.model().clipboardCount(), 1);
    w.ORVA3CheckList2->setFocus();
    QTest::keyClick(w.ORVA3CheckList2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.ORVA3CheckList2, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w.ORVA3CheckList2->count(), 1);
    EXPECT_EQ(w.ORVA3CheckList2->item(0)->text(), QStringLiteral("b.mp3"));

    // Del in the left half removes the selected row from the playlist itself.
    w.ORVA3CheckList1->setFocus();
    w.ORVA3CheckList1->clearSelection();
    w.ORVA3CheckList1->item(0)->setSelected(true);
    QTest::keyClick(w.ORVA3CheckList1, Qt::Key_Delete);
    EXPECT_EQ(files(model.playlist(0)->rows),
              (QStringList{QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));

    // Unchecking a row on the left unchecks the same entry on the right.
    w.ORVA3CheckList1->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.ORVA3CheckList2->item(0)->checkState(), Qt::Unchecked);

    // "Новый лист" with the proposed time name.
    dialogs.inputAnswers << std::optional<QString>(QStringLiteral("Fresh"));
    w.SpeedButton1->click();
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("Fresh"));
    EXPECT_EQ(w.ORVA3CheckList1->count(), 0);
    dialogs.buttonAnswers << DialogButton::No;
    EXPECT_TRUE(w.close());
}

// English.lng reaches both editors' captions, menu items and hints.
TEST_F(PlsEdit, EnglishTextsReachBothEditors)
{
    Language::current().open(test::sourceDir() + QStringLiteral("/resources/Config"),
                             QStringLiteral("English.lng"));
    TPLSEdit pls(model);
    forms::TTAgEditor tags;
    QCoreApplication::processEvents(); // each window translates itself once created
    EXPECT_EQ(pls.GroupBox2->title(), QStringLiteral("New playlist"));
    EXPECT_EQ(pls.findChild<QAction *>(QStringLiteral("N43"))->text(),
              QStringLiteral("Add and start playing"));
    EXPECT_EQ(pls.SpeedButton5->toolTip(), QStringLiteral("Move the selected rows"));
    EXPECT_EQ(tags.Button3->text(), QStringLiteral("Remove tag"));
    EXPECT_EQ(tags.GroupBox1->title(), QStringLiteral("Extra information"));
    Language::current().close();
}
