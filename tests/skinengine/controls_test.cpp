// The skinned controls stay usable with keyboard and mouse, and take their looks from the skin.
#include "shell/forms/formparts.h"
#include "shell/forms/mainform.h"
#include "skins/engine/skinmanager.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::skins;

namespace {

class SkinControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSkinManager::instance().resetForTests();
        ASSERT_TRUE(TSkinManager::instance().ApplyBuiltinPackage());
        main = std::make_unique<forms::TQELMForm>();
        main->show();
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override
    {
        main.reset();
        TSkinManager::instance().resetForTests();
    }
    std::unique_ptr<forms::TQELMForm> main;
};

} // namespace

TEST_F(SkinControls, TrackBarFollowsKeysAndMouse)
{
    TspSkinTrackBar *volume = main->Volumebar;
    volume->setValue(50);
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Right);
    EXPECT_EQ(volume->value(), 51);
    QTest::keyClick(volume, Qt::Key_End);
    EXPECT_EQ(volume->value(), 100);
    // A click off the thumb jumps there.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(6, volume->height() / 2));
    EXPECT_LE(volume->value(), 2);
    const QRect thumb = volume->thumbRect();
    EXPECT_GE(thumb.left(), 0);
    EXPECT_LE(thumb.right(), volume->width());
    // Vertical bars put the maximum at the top.
    auto *band = forms::trackBar(main.get(), "Band", Qt::Vertical, -150, 150, 150);
    band->resize(12, 92);
    EXPECT_EQ(band->thumbRect().top(), 0);
}

TEST_F(SkinControls, ButtonsAndCheckBoxesAnswerTheKeyboard)
{
    QSignalSpy clicked(main->Play, &QAbstractButton::clicked);
    main->Play->setFocus();
    QTest::keyClick(main->Play, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    main->randomtrack->setFocus();
    QTest::keyClick(main->randomtrack, Qt::Key_Space);
    EXPECT_TRUE(main->randomtrack->isChecked());
    QTest::mouseClick(main->randomtrack, Qt::LeftButton);
    EXPECT_FALSE(main->randomtrack->isChecked());
}

TEST_F(SkinControls, FocusIsDrawn)
{
    main->Stop->clearFocus();
    const QImage plain = main->Stop->grab().toImage();
    main->Stop->setFocus();
    ASSERT_TRUE(main->Stop->hasFocus());
    const QImage focused = main->Stop->grab().toImage();
    EXPECT_NE(plain, focused);
}

TEST_F(SkinControls, CheckListTogglesWithSpace)
{
    auto *list = forms::component<TspSkinCheckListBox>(main.get(), "List");
    list->resize(200, 100);
    list->addCheckedItem(QStringLiteral("one"), true);
    list->addCheckedItem(QStringLiteral("two"), true);
    list->show();
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list->viewport(), Qt::Key_Space);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
}

TEST_F(SkinControls, SkinDataNameChoosesTheLook)
{
    const QImage play = main->Play->grab().toImage();
    main->Play->setSkinDataName(QStringLiteral("stop"));
    EXPECT_NE(main->Play->grab().toImage(), play);
    // An element the skin lacks falls back to a plain face, still drawn.
    main->Play->setSkinDataName(QStringLiteral("no-such-element"));
    EXPECT_FALSE(main->Play->grab().toImage().isNull());
    // Scripts reach the classic properties.
    TSkinManager::instance().interpreter().RunScript(
        QStringLiteral("ChangeProperty(\"QELMForm.Play\",\"SkinDataName\",\"pause\");"
                       "ChangeProperty(\"QELMForm.InfoLabel\",\"Caption\",\"hello\");"));
    EXPECT_EQ(main->Play->skinDataName(), QStringLiteral("pause"));
    EXPECT_EQ(main->InfoLabel->text(), QStringLiteral("hello"));
}
