// The ignore-list dialog through its named components.
#include "playlist/window/ignorydialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva3;

TEST(IgnoryDialog, EditsAndReturnsTheList)
{
    // The string holds two "$"-terminated patterns, so the list starts with two items.
    TIgnoryDialog dialog(QStringLiteral("*.txt$~*$"));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("teCombobox1"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("TeButton3"));
    auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("TeButton1"));
    ASSERT_TRUE(list && edit && add && remove);
    ASSERT_EQ(list->count(), 2);

    QTest::keyClicks(edit, QStringLiteral("zz"));
    EXPECT_EQ(edit->text(), QString()) << "typing is refused with no pattern selected";

    list->setCurrentRow(0);
    EXPECT_EQ(edit->text(), QStringLiteral("*.txt"));
    // Add appends an item and leaves a single space in the edit.
    add->click();
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(edit->text(), QStringLiteral(" "));
    edit->clear();
    // The edit collapses "**" to "*" and writes its text into the selected new item.
    QTest::keyClicks(edit, QStringLiteral("a**b"));
    EXPECT_EQ(edit->text(), QStringLiteral("a*b"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("a*b"));
    list->setCurrentRow(1);
    remove->click();
    // Removing row 1, "~*", leaves "*.txt" and "a*b". result joins them, each followed by "$".
    EXPECT_EQ(dialog.result(), QStringLiteral("*.txt$a*b$"));
}
