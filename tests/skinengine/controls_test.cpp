// The skinned controls stay usable with keyboard and mouse, and take their looks from the skin.
#include "shell/forms/mainform.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/formparts.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinnedform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::skins;

namespace {

class SkinControls : public ::testing::Test {
protected:
    // Each test starts from the built-in skin with the main window shown and made active, so that
    // key clicks reach the focused controls.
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
        // The window is destroyed before the manager is reset.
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
    // Right steps the value by 1, and End jumps to the maximum, 100.
    QTest::keyClick(volume, Qt::Key_Right);
    EXPECT_EQ(volume->value(), 51);
    QTest::keyClick(volume, Qt::Key_End);
    EXPECT_EQ(volume->value(), 100);
    // A click off the thumb jumps there.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(6, volume->height() / 2));
    EXPECT_LE(volume->value(), 2);
    // Even at the far end, the thumb stays inside the bar's width.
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
    // Space on a focused button clicks it exactly once. On the check box, Space checks it, and a
    // mouse click then unchecks it.
    QTest::keyClick(main->Play, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    main->randomtrack->setFocus();
    QTest::keyClick(main->randomtrack, Qt::Key_Space);
    EXPECT_TRUE(main->randomtrack->isChecked());
    QTest::mouseClick(main->randomtrack, Qt::LeftButton);
    EXPECT_FALSE(main->randomtrack->isChecked());
}

// Activating a skinned window must not hand its keys to a button, a slider or a drop-down (Space
// would press the button, the arrows would move the slider): the window's list gets them, or the
// window itself; a click still gives a slider or a drop-down the keys.
TEST_F(SkinControls, ActivatingAWindowLeavesTheKeysOffItsControls)
{
    QWidget *focus = QApplication::focusWidget();
    // After the fixture activates the main window, focus is on nothing or on the window itself,
    // not on one of its controls.
    EXPECT_TRUE(focus == nullptr || focus == main.get()) << focus->metaObject()->className();

    QWidget window;
    forms::button(&window, "Button");
    forms::checkBox(&window, "Check", QStringLiteral("on"), false);
    auto *bar = forms::trackBar(&window, "Bar", Qt::Horizontal, 0, 100, 50);
    auto *combo = forms::component<TspSkinComboBox>(&window, "Combo");
    auto *list = forms::component<TspSkinListBox>(&window, "List");
    // Stacks the direct children 24 pixels apart so each one can be clicked at (3, 3) without
    // overlap.
    int y = 0;
    for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        w->setGeometry(0, y, 120, 20);
        y += 24;
    }
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation hands the keys to the list, even though it was created last.
    EXPECT_EQ(QApplication::focusWidget(), list);

    for (QWidget *clicked : {static_cast<QWidget *>(bar), static_cast<QWidget *>(combo)}) {
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(QApplication::focusWidget(), clicked) << clicked->objectName().toStdString();
        // A click on the combo may open its popup; closing it stops the popup from taking the next
        // click.
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    }
}

TEST_F(SkinControls, FocusIsDrawn)
{
    main->Stop->clearFocus();
    const QImage plain = main->Stop->grab().toImage();
    main->Stop->setFocus();
    ASSERT_TRUE(main->Stop->hasFocus());
    // The two grabs must differ, so gaining focus changes how the button is drawn.
    const QImage focused = main->Stop->grab().toImage();
    EXPECT_NE(plain, focused);
}

TEST_F(SkinControls, CheckListTogglesWithSpace)
{
    // Both rows start checked. Space on the viewport toggles only the current row, row 1.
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
    // A name missing from the skin still produces a non-null drawing.
    EXPECT_FALSE(main->Play->grab().toImage().isNull());
    // Scripts reach the classic properties.
    TSkinManager::instance().interpreter().RunScript(
        QStringLiteral("ChangeProperty(\"QELMForm.Play\",\"SkinDataName\",\"pause\");"
                       "ChangeProperty(\"QELMForm.InfoLabel\",\"Caption\",\"hello\");"));
    EXPECT_EQ(main->Play->skinDataName(), QStringLiteral("pause"));
    EXPECT_EQ(main->InfoLabel->text(), QStringLiteral("hello"));
}

TEST_F(SkinControls, FrameDragsByCaptionAndRunsItsObjects)
{
    TspDynamicSkinForm *frame = main->skinForm();
    // objectAt returns the name of the skin object under a window point, or an empty string where
    // there is none.
    EXPECT_EQ(frame->objectAt(QPoint(60, 10)), QStringLiteral("caption"));
    EXPECT_EQ(frame->objectAt(QPoint(main->width() - 18, 10)), QStringLiteral("close"));
    EXPECT_EQ(frame->objectAt(QPoint(60, 90)), QString());
    QStringList downs;
    QObject::connect(frame, &TspDynamicSkinForm::skinObjectMouseDown,
                     [&](const QString &n) { downs.append(n); });
    // Builds a mouse event at a window point. Press and release carry LeftButton as the button
    // that changed; moves carry none.
    auto send = [&](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(main->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &e);
    };
    main->move(100, 100);
    const QPoint start = main->pos();
    send(QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    // The window moves under the mouse, so every move is given in the window's new coordinates.
    const QPoint global = main->mapToGlobal(QPoint(60, 10)) + QPoint(30, 20);
    QMouseEvent move(QEvent::MouseMove, QPointF(main->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &move);
    send(QEvent::MouseButtonRelease, main->mapFromGlobal(global), Qt::NoButton);
    EXPECT_EQ(main->pos(), start + QPoint(30, 20));
    EXPECT_EQ(downs, QStringList{QStringLiteral("caption")});
    // The roll-up object rolls the window up.
    const QPoint rollup(main->width() - 38, 10);
    send(QEvent::MouseButtonPress, rollup, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, rollup, Qt::NoButton);
    EXPECT_TRUE(frame->isRolledUp());
    EXPECT_EQ(main->height(), 24);
}
