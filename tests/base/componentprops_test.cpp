/*
 * Checks how props maps classic property names onto Qt widgets and actions, with names matched
 * without regard to case. Caption becomes text, title or windowTitle depending on the kind of
 * object, and has no mapping on a line edit; Hint becomes toolTip. Left, Top, Width and Height set
 * the widget's rectangle, a string that parses as a number is accepted, Tag reads 0 until set, and
 * unknown names are refused. A property the class declares itself under the classic name is used
 * instead of the mapping.
 */
#include "base/componentprops.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orva3;

namespace {
// A control that declares a classic property itself: it wins over the standard mapping.
class Declared : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString &c) { m_caption = c; }
    // Read directly by DeclaredPropertyWins to see what setCaption stored.
    QString m_caption;
};
} // namespace

TEST(ComponentProps, ClassicNamesOnStandardWidgets)
{
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Play"), &form);
    auto *label = new QLabel(&form);
    auto *edit = new QLineEdit(&form);
    QMenu menu(QStringLiteral("File"));
    QAction action(QStringLiteral("Open"));

    EXPECT_EQ(props::resolve(button, u"caption"), QByteArray("text"));
    EXPECT_EQ(props::resolve(label, u"CAPTION"), QByteArray("text"));
    EXPECT_EQ(props::resolve(&menu, u"Caption"), QByteArray("title"));
    EXPECT_EQ(props::resolve(&action, u"Caption"), QByteArray("text"));
    EXPECT_EQ(props::resolve(&form, u"Caption"), QByteArray("windowTitle"));
    EXPECT_TRUE(props::resolve(edit, u"Caption").isEmpty());
    EXPECT_EQ(props::resolve(button, u"Hint"), QByteArray("toolTip"));

    ASSERT_TRUE(props::set(button, u"Left", 10));
    ASSERT_TRUE(props::set(button, u"top", QStringLiteral("20")));
    ASSERT_TRUE(props::set(button, u"Width", 30));
    ASSERT_TRUE(props::set(button, u"HEIGHT", 40));
    // The four values set one at a time add up to this rectangle; "20" was given as a string and
    // converted.
    EXPECT_EQ(button->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(props::get(button, u"width")->toInt(), 30);
    // A string that does not parse as a number is refused rather than set to 0.
    EXPECT_FALSE(props::set(button, u"Left", QStringLiteral("ten")));

    EXPECT_EQ(props::get(button, u"Tag")->toInt(), 0);
    ASSERT_TRUE(props::set(button, u"Tag", 7));
    EXPECT_EQ(props::get(button, u"tag")->toInt(), 7);

    EXPECT_FALSE(props::has(button, u"NoSuchThing"));
    EXPECT_FALSE(props::set(button, u"NoSuchThing", 1));
}

TEST(ComponentProps, DeclaredPropertyWins)
{
    Declared d;
    d.setWindowTitle(QStringLiteral("window"));
    ASSERT_TRUE(props::set(&d, u"caption", QStringLiteral("mine")));
    EXPECT_EQ(d.m_caption, QStringLiteral("mine"));
    // The window title is unchanged, so "caption" went to the declared property and not to
    // windowTitle.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("window"));
}

#include "componentprops_test.moc"
