/*
 * Tests the skin script interpreter from two sides: the free parsing helpers on their own, and
 * whole statements run against a real widget tree. The fixture builds two top-level forms,
 * QELMForm and PLSForm, registers both as application components, and opens a package built from
 * hand-made bytes. It then hands that package to the interpreter and registers QELMForm's command
 * table. Most tests run script text through RunScript and check widgets, counters or the
 * interpreter's lists afterwards. TearDown resets the interpreter and flushes deferred deletes
 * before the forms are destroyed.
 */
#include "packagebytes.h"
#include "skins/script/componentowner.h"
#include "skins/script/scriptsyntax.h"
#include "skins/script/skinscript.h"
#include "testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace orva3::skins;
using orva3::CommandTable;
using orva3::offerCommandTable;
using namespace orva3::skins::script;
using namespace orva3::skins::testing;

// Lets gtest print a QString as quoted text in failure messages instead of as raw bytes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A button that names its skin element, as skinned controls do.
class SkinnedButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    using QPushButton::QPushButton;
    // SkinDataName is a declared Qt property, so CHANGEPROPERTY and GETPROPERTY can reach it by
    // name like any built-in property.
    QString skinDataName() const { return m_name; }
    void setSkinDataName(const QString &n) { m_name = n; }

private:
    QString m_name;
};

// Keeps the last text passed to replaceRules, so FormCommands can check that CHANGERISIZE
// delivered the package's ORVA3RURESIZE entry.
class FakeResizer : public LayoutRuleHolder {
    Q_OBJECT
public:
    using LayoutRuleHolder::LayoutRuleHolder;
    void replaceRules(const QString &rules) override { this->rules = rules; }
    QString rules;
};

// Encodes a solid w×h image as BMP bytes for a package entry; Glyph.bmp uses 8×6, which is the
// size ScriptObjects expects back from LOADBMPPROP.
QByteArray bmpBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

// A script that raises its own event from the bottom of 60 nested calls.
QByteArray deepLoopScript()
{
    // Each run of this script nests 60 PLUS calls before it reaches the CLICKEVENT that raises
    // DEEP again, so call frames pile up much faster than run depth; the test bounds clicks by
    // kMaxCallFrames / 60 + 1.
    QByteArray text = "CHANGEPROPERTY(\"QELMForm.Out\",\"Caption\",";
    for (int i = 0; i < 60; ++i)
        text += "PLUS(\"1\",";
    text += "IF(CLICKEVENT(\"QELMFORM.PLAYCLICK\"),CLICKEVENT(\"SCRIPT.DEEP\"),\"0\")";
    // 60 parentheses close the PLUS calls, and the extra ")" closes CHANGEPROPERTY before the ";".
    text += QByteArray(60, ')') + ");";
    return text;
}

// Short UTF-8 to QString helper, used so non-ASCII test text such as the Cyrillic caption
// survives.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

class SkinScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form's object name is the first part of every QELMForm path; lookups are
        // case-insensitive, so both "qelmform" and "QELMFORM" find it.
        main = std::make_unique<QWidget>();
        main->setObjectName(S("QELMForm"));
        play = new SkinnedButton(main.get());
        play->setObjectName(S("Play"));
        // (5, 6) is the baseline position that StatementsEndAtSemicolons restores before each case
        // and that ResetForNewPackage must bring back.
        play->setGeometry(5, 6, 30, 20);
        out = new QLabel(S("<unset>"), main.get());
        out->setObjectName(S("Out"));
        panel = new QWidget(main.get());
        panel->setObjectName(S("Panel1"));
        panel->setGeometry(100, 0, 200, 100);
        auto *container = new QWidget(panel); // unnamed: not a component, transparent
        // Deep sits under Panel1 through an unnamed container, yet its path is QELMForm.Deep;
        // PathsFollowOwnership expects QELMForm.Panel1.Deep to fail.
        deep = new QLabel(container);
        deep->setObjectName(S("Deep"));
        volumebar = new QWidget(main.get());
        volumebar->setObjectName(S("Volumebar"));
        // Marking Volumebar as composite makes it the owner of its children, so Thumb resolves
        // only as QELMForm.Volumebar.Thumb and not as QELMForm.Thumb.
        ownership::markComposite(volumebar);
        thumb = new QWidget(volumebar);
        thumb->setObjectName(S("Thumb"));
        // PopupMenu1 is the one target on which RUNMENU shows something; Resizer1 below is the
        // CHANGERISIZE target.
        popup = new QMenu(main.get());
        popup->setObjectName(S("PopupMenu1"));
        resizer = new FakeResizer(main.get());
        resizer->setObjectName(S("Resizer1"));

        // A second top-level form gives CHANGEPARENT a target in another form, and gives CREATEOBJ
        // a parent (PlayList) that a test later deletes.
        pls = std::make_unique<QWidget>();
        pls->setObjectName(S("PLSForm"));
        playList = new QWidget(pls.get());
        playList->setObjectName(S("PlayList"));
        playList->setGeometry(0, 0, 300, 300);

        // Only registered top-level components start a path, which is why a bare "Play" resolves
        // to nothing.
        ownership::addApplicationComponent(main.get());
        ownership::addApplicationComponent(pls.get());

        package = std::make_shared<TO3SPackage>();
        // The entries are, in order: the rollup script, resize rules, a real bitmap, a non-image
        // entry, and the scripts used by the event and hostile-script tests; the count field comes
        // from the list size.
        QBuffer buffer;
        buffer.setData(packageBytes(
            "O3SN",
            {{"ORVA3ROLLUP", "ChangeProperty(\"QELMForm.Play\",\"Visible\",\"False\");"},
             {"ORVA3RURESIZE", "<Play(-28:20:0:0)>"},
             {"Glyph.bmp", bmpBytes(8, 6)},
             {"NotBmp", "plain text"},
             {"CountAndRebind",
              "CLICKEVENT(\"QELMFORM.PLAYCLICK\");REGISTER_EVENT(\"CountAndRebind\",\"EVT\");"},
             {"Loop", "CLICKEVENT(\"QELMFORM.PLAYCLICK\");CLICKEVENT(\"SCRIPT.LOOP\");"},
             {"Fan",
              "CLICKEVENT(\"SCRIPT.FAN\");CLICKEVENT(\"SCRIPT.FAN\");CLICKEVENT(\"QELMFORM.PLAYCLICK\");"},
             {"DeepLoop", deepLoopScript()},
             {"First", "CLICKEVENT(\"QELMFORM.FIRST\");"},
             {"Second", "CLICKEVENT(\"QELMFORM.SECOND\");"}}));
        buffer.open(QIODevice::ReadOnly);
        // A fatal failure here stops the test body, so no test runs against a package that failed
        // to open.
        ASSERT_TRUE(package->OpenPackage(buffer));
        // The package is set after it opens; ADDSCRIPT, LOADBMPPROP and CHANGERISIZE read their
        // entries from it.
        script.setPackage(package);
        // PlayClick counts clicks, while FIRST and SECOND append digits to order, so the order in
        // which event bindings run can be read as a string like "212".
        mainCommands.add(S("PlayClick"), [this] { ++playClicks; });
        mainCommands.add(S("FIRST"), [this] { order += u'1'; });
        mainCommands.add(S("SECOND"), [this] { order += u'2'; });
        // After this, CLICKEVENT("QELMFORM.PLAYCLICK") and RunWindowCommand reach mainCommands,
        // with form and command names matched case-insensitively.
        script.windowCommands().registerWindow(S("QELMForm"), nullptr, mainCommands);
    }

    void TearDown() override
    {
        // Undoes control moves, frees script objects and clears bindings while main and pls still
        // exist; the members are destroyed only after TearDown returns.
        script.ResetForNewPackage();
        // Script objects are freed with deferred deletion, so this flush destroys them before the
        // next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The caption a value expression gives, through a real statement.
    QString value(const QString &expression)
    {
        // Resetting first means a statement that never runs shows "<unset>" rather than the
        // previous case's caption.
        out->setText(S("<unset>"));
        // The expression becomes CHANGEPROPERTY's third argument, and the label text is read back;
        // for example, PLUS("2",MINUS("10","3")) yields "9".
        script.RunScript(S("CHANGEPROPERTY(\"QELMForm.Out\",\"Caption\",") + expression + S(");"));
        return out->text();
    }

    std::unique_ptr<QWidget> main, pls;
    SkinnedButton *play = nullptr;
    QLabel *out = nullptr, *deep = nullptr;
    QWidget *panel = nullptr, *volumebar = nullptr, *thumb = nullptr, *playList = nullptr;
    QMenu *popup = nullptr;
    FakeResizer *resizer = nullptr;
    // The same package is shared with the interpreter by setPackage.
    std::shared_ptr<TO3SPackage> package;
    SkinScriptInterpreter script;
    int playClicks = 0;
    QString order;
    CommandTable mainCommands;
};

} // namespace

TEST(ScriptSyntax, SplittingAndCallParsing)
{
    // at is the index findDelimiter should return, or -1 when the delimiter is never found at the
    // top level.
    struct Split {
        const char *text;
        char delimiter;
        qsizetype at;
    } splits[] = {
        {"A(\"x\");B();", ';', 6},
        {"A(\";\");", ';', 6},
        {"A(\"(\");", ';', -1}, // quoted "(" still counts
        {"\"a\",\"b\")", ',', 3},
        {"F(\"a\",\"b\")", ',', -1},
        {"F(\"a\",\"b\"))", ')', 9},
        {"no delimiter", ';', -1},
        {";", ';', 0},
    };
    // Delimiters inside quotes are skipped, but parentheses count even inside quotes, so A("(")
    // never returns to depth zero and never finds its ";". A comma inside F(...) is not at the top
    // level.
    for (const Split &s : splits)
        EXPECT_EQ(findDelimiter(QString::fromUtf8(s.text), char16_t(s.delimiter)), s.at) << s.text;

    // parseCall splits off the name before the first "(" and the argument texts. The last argument
    // runs up to the ")" that findDelimiter returns, so a nested call in last place loses its own
    // ")", as in the MINUS cases.
    struct Parse {
        const char *statement;
        const char *name;
        QStringList args;
    } parses[] = {
        {"CHANGEPROPERTY(\"F.B\",\"Left\",\"28\")",
         "CHANGEPROPERTY",
         {S("\"F.B\""), S("\"Left\""), S("\"28\"")}},
        {"PLUS(\"2\",MINUS(\"10\",\"3\"))", "PLUS", {S("\"2\""), S("MINUS(\"10\",\"3\"")}},
        {"IF(EQUAL(\"a\",\"a\"),\"x\",\"y\")", "IF", {S("EQUAL(\"a\",\"a\")"), S("\"x\""), S("\"y\"")}},
        {"MINUS(\"10\",\"3\"", "MINUS", {S("\"10\""), S("\"3\"")}}, // a nested call without its ")"
        {"PLUS(\"1\",5)", "PLUS", {S("\"1\"")}},                    // "5)" is too short
        {"SET(\"a\",\"\")", "SET", {S("\"a\""), S("\"\"")}},
        {"\nCMD(\"a\")", "\nCMD", {S("\"a\"")}},
        {"NOARGS()", "NOARGS", {}},
        {"A(,\"x\")", "A", {S(",\"x\"")}},
        {"no parenthesis", "", {S("no parenthesis")}},
    };
    for (const Parse &p : parses) {
        const ScriptCall call = parseCall(QString::fromUtf8(p.statement));
        EXPECT_EQ(call.name, QString::fromUtf8(p.name)) << p.statement;
        EXPECT_EQ(call.args, p.args) << p.statement;
    }
    // reduceArgument keeps the text between the first two quotes; an unclosed quote or no quote
    // gives a null QString.
    EXPECT_EQ(reduceArgument(u"x\"abc\"def\"g\""), S("abc"));
    EXPECT_EQ(reduceArgument(u"\"open"), QString());
    EXPECT_EQ(reduceArgument(u"none"), QString());
}

TEST_F(SkinScript, StatementsEndAtSemicolons)
{
    struct Case {
        const char *script;
        int left, top;
    } cases[] = {
        {"ChangeProperty(\"QELMForm.Play\",\"Left\",\"28\");", 28, 6},
        {"ChangeProperty(\"QELMForm.Play\",\"Left\",\"28\")", 5, 6}, // no ";": never runs
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"28\");;CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"9\")"
         ";",
         28, 6},
        {"\nCHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"28\");CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"9\")"
         ";",
         5, 9},
        {"ChangePRoperty(\"qelmform.PLAY\",\"left\",\"28\");", 28, 6},
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"x\");CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"9\");",
         5, 9},
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\");CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"9\");", 5, 9},
        {"CHANGEPROPERTY(\"QELMForm.Nobody\",\"Left\",\"1\");CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"9\")"
         ";",
         5, 9},
        {"NOSUCHCOMMAND(\"a\");CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\" 28\");", 28, 6},
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"$1C\");", 28, 6},
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"28 \");", 5, 6},
        {"CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"\"28\"\");", 5, 6}, // reduced to an empty text
    };
    // Traced cases: ";;" ends the run at the empty statement, so Top stays 6. A leading newline
    // makes "\nCHANGEPROPERTY" an unknown name, yet the next statement still runs. A failing
    // statement does not stop later ones. " 28" and "$1C" (hex 28) are accepted, while "28 " is
    // rejected.
    for (const Case &c : cases) {
        play->setGeometry(5, 6, 30, 20);
        script.RunScript(QString::fromUtf8(c.script));
        EXPECT_EQ(play->x(), c.left) << c.script;
        EXPECT_EQ(play->y(), c.top) << c.script;
    }
}

TEST_F(SkinScript, ValueCommands)
{
    play->setGeometry(28, 6, 30, 20);
    struct Case {
        const char *expression;
        const char *value;
    } cases[] = {
        {"IF(EQUAL(\"a\",\"a\"),\"yes\",\"no\")", "yes"},
        {"IF(EQUAL(\"a\",\"A\"),\"yes\",\"no\")", "no"},
        {"IF(INVERT(\"FALSE\"),\"yes\",\"no\")", "no"}, // INVERT answers "TRUE", IF wants "True"
        {"IF(\"true\",\"yes\",\"no\")", "no"},
        {"INVERT(\"true\")", "FALSE"},
        {"INVERT(\"anything\")", "TRUE"},
        {"PLUS(\"2\",MINUS(\"10\",\"3\"))", "9"},
        {"PLUS(\"2147483647\",\"1\")", "-2147483648"},
        {"MINUS(\"-5\",\"$10\")", "-21"},
        {"ABOVE(\"3\",\"2\")", "True"},
        {"BELOW(\"3\",\"2\")", "False"},
        {"EQUAL(\"x\",\"x\")", "True"},
        {"GETPROPERTY(\"QELMForm.Play\",\"Left\")", "28"},
        {"GETPROPERTY(\"QELMForm.Play\",\"Visible\")", "True"},
        {"GETPROPERTY(\"QELMForm.Nobody\",\"Caption\")", ""},
        {"IF(ABOVE(GETPROPERTY(\"QELMForm.Play\",\"Width\"),\"20\"),\"wide\",\"narrow\")", "wide"},
        // A failing nested call keeps its own text, reduced to its first quoted text.
        {"PLUS(\"a\",\"1\")", "a"},
        {"PLUS(\"1\",5)", "1"},
        {"GETPROPERTY(\"QELMForm.Play\",\"NoSuchProperty\")", "QELMForm.Play"},
        {"UNKNOWN(\"x\")", ""},
        {"\"lit\"er\"al\"", "lit"},
    };
    // IF compares its condition with "True" exactly, so INVERT's upper-case "TRUE" and a
    // lower-case "true" both pick the else branch. Arithmetic wraps at 32 bits (2147483647 + 1
    // gives -2147483648), and "$10" is hex 16, so -5 - 16 = -21. A failing call leaves its own
    // first quoted text, as with PLUS("a","1") giving "a".
    for (const Case &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), QString::fromUtf8(c.value)) << c.expression;
    // Visible reflects the widget's current state rather than a value the script set before.
    play->hide();
    EXPECT_EQ(value(S("GETPROPERTY(\"QELMForm.Play\",\"Visible\")")), S("False"));
}

TEST_F(SkinScript, PropertiesConvertByType)
{
    struct Case {
        const char *path, *property, *text;
        bool changes;
        const char *readBack;
    } cases[] = {
        {"QELMForm.Play", "Enabled", "false", true, "False"},
        {"QELMForm.Play", "Enabled", "TRUE", true, "True"},
        {"QELMForm.Play", "Enabled", "1", false, "True"},
        {"QELMForm.Play", "focusPolicy", "strongfocus", true, "StrongFocus"},
        {"QELMForm.Play", "focusPolicy", "sideways", false, "StrongFocus"},
        {"QELMForm.Out", "alignment", "[AlignRight,alignvcenter]", true, "AlignRight,AlignVCenter"},
        {"QELMForm.Out", "alignment", "AlignLeft", true, "AlignLeft"},
        {"QELMForm.Out", "alignment", "[AlignNowhere]", false, "AlignLeft"},
        {"QELMForm.Play", "Tag", "$10", true, "16"},
        {"QELMForm.Play", "Tag", "sixteen", false, "16"},
        {"QELMForm.Play", "Hint", "Play (Space)", true, "Play (Space)"},
        {"QELMForm.Play", "SkinDataName", "play", true, "play"},
        {"QELMForm.Play", "Width", "abc", false, "30"},
        {"QELMForm.Play", "Visible", "maybe", false, "True"},
        {"QELMForm.Play", "Caption", "", true, ""},
        {"QELMForm.Play", "Caption", "Тест", true, "Тест"},
    };
    for (const Case &c : cases) {
        // Cases run in sequence on the same widgets, so each case's before value is the previous
        // case's after value. For example, "1" for Enabled is rejected and leaves the "True" set
        // by the case before it.
        const QString before = value(S("GETPROPERTY(\"%1\",\"%2\")").arg(S(c.path), S(c.property)));
        script.RunScript(S("CHANGEPROPERTY(\"%1\",\"%2\",\"%3\");").arg(S(c.path), S(c.property), S(c.text)));
        const QString after = value(S("GETPROPERTY(\"%1\",\"%2\")").arg(S(c.path), S(c.property)));
        if (c.changes)
            EXPECT_EQ(after, S(c.readBack)) << c.property << " = " << c.text;
        else
            EXPECT_EQ(after, before) << c.property << " = " << c.text;
    }
    // Checked directly on the widget as well: the enum key took effect, "$10" stored 16 in Tag,
    // and Hint landed in the tool tip.
    EXPECT_EQ(play->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(play->property("Tag").toInt(), 16);
    EXPECT_EQ(play->toolTip(), S("Play (Space)"));
}

TEST_F(SkinScript, PathsFollowOwnership)
{
    struct Case {
        const char *path;
        QObject *expected;
    } cases[] = {
        {"QELMForm", main.get()},
        {"qelmform", main.get()},
        {"QELMForm.Play", play},
        {"QELMFORM.PLAY", play},
        {"QELMForm.Deep", deep},
        {"QELMForm.Panel1.Deep", nullptr}, // owned by the form, not the panel
        {"QELMForm.Volumebar.Thumb", thumb},
        {"QELMForm.Thumb", nullptr}, // a composite owns its parts
        {"PLSForm.PlayList", playList},
        {"QELMForm.PlayList", nullptr},
        {"XQELMForm.Play", nullptr},
        {"Play", nullptr},
        {"QELMForm.", nullptr},
        {"", nullptr},
    };
    // The path follows registered ownership rather than the widget parent chain, and both the form
    // and component names compare case-insensitively.
    for (const Case &c : cases)
        EXPECT_EQ(ownership::findComponent(QString::fromUtf8(c.path)), c.expected) << c.path;
    EXPECT_EQ(ownership::componentPath(thumb), S("QELMForm.Volumebar.Thumb"));

    // Moving a control does not change its owner: its path stays, and a new package puts it back.
    script.RunScript(
        S("CHANGEPARENT(\"QELMForm.Play\",\"PLSForm.PlayList\");"
          "CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"50\");"
          "CHANGEPARENT(\"QELMForm.Play\",\"QELMForm.Panel1\");"
          "CHANGEPARENT(\"QELMForm.Panel1\",\"QELMForm.Deep\");")); // into its own descendant: refused
    // Play ends under Panel1, and the later move of Panel1 into its own descendant Deep was
    // refused, so Panel1 stays under the form.
    EXPECT_EQ(play->parentWidget(), panel);
    // Left 50 was applied while Play sat in PLSForm, addressed by its unchanged QELMForm.Play
    // path, and it carried over into Panel1.
    EXPECT_EQ(play->geometry(), QRect(50, 6, 30, 20));
    EXPECT_FALSE(play->isHidden());
    EXPECT_EQ(panel->parentWidget(), main.get());
    EXPECT_EQ(script.movedControls().size(), 2);
    // Reparenting does not give Play a path under its new form.
    EXPECT_EQ(ownership::findComponent(u"PLSForm.Play"), nullptr);
    script.ResetForNewPackage();
    EXPECT_EQ(play->parentWidget(), main.get());
    // The reset restores the geometry from before the first move, (5, 6), not the Left of 50 set
    // in between.
    EXPECT_EQ(play->geometry(), QRect(5, 6, 30, 20));
    EXPECT_FALSE(play->isHidden());
    EXPECT_TRUE(script.movedControls().isEmpty());
    EXPECT_FALSE(ownership::hasExplicitOwner(play));
}

TEST_F(SkinScript, ScriptObjects)
{
    script.RunScript(S("CREATEOBJ(\"QELMForm.Panel1\",\"B\",\"MyBtn\",\"QELMFORM.PLAYCLICK\");"
                       "CREATEOBJ(\"QELMForm.Panel1\",\"Button\",\"mybtn\",\"QELMFORM.OTHER\");"
                       "CREATEOBJ(\"QELMForm.Panel1\",\"label\",\"MyLabel\",\"\");"
                       "CREATEOBJ(\"QELMForm\",\"B\",\"Play\",\"\");"     // the form has a Play already
                       "CREATEOBJ(\"QELMForm\",\"B\",\"Bad Name\",\"\");" // not a component name
                       "CREATEOBJ(\"QELMForm\",\"X\",\"Other\",\"\");"    // unknown kind
                       "CREATEOBJ(\"QELMForm.PopupMenu1x\",\"B\",\"Lost\",\"\");"
                       "CREATEOBJ(\"QELMForm.Panel1\",\"B\",\"Short\");")); // too few arguments
    // Only MyBtn and MyLabel are created. The others fail on a case-insensitive duplicate (mybtn),
    // a clash with the existing Play, a name with a space, an unknown kind, a missing parent, or
    // too few arguments.
    ASSERT_EQ(script.scriptObjects().size(), 2);
    auto *button = qobject_cast<QPushButton *>(ownership::findComponent(u"QELMForm.Panel1.MyBtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), panel);
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_NE(qobject_cast<QLabel *>(ownership::findComponent(u"qelmform.panel1.mylabel")), nullptr);
    int buttonsInPanel = 0;
    for (QObject *c : panel->children())
        buttonsInPanel += qobject_cast<QPushButton *>(c) != nullptr;
    // The refused duplicate did not leave a second button behind in the panel.
    EXPECT_EQ(buttonsInPanel, 1);
    EXPECT_EQ(ownership::findComponent(u"QELMForm.Play"), play);

    // The fourth CREATEOBJ argument wires the click to QELMForm's PlayClick command.
    button->click();
    EXPECT_EQ(playClicks, 1);

    // A bitmap from the package goes into the button's Glyph.
    script.RunScript(S("LOADBMPPROP(\"QELMForm.Panel1.MyBtn\",\"Glyph\",\"GLYPH.BMP\");"));
    EXPECT_EQ(button->property("Glyph").value<QPixmap>().size(), QSize(8, 6));
    script.RunScript(S("LOADBMPPROP(\"QELMForm.Panel1.MyBtn\",\"Glyph\",\"NotBmp\");"));
    // A non-image entry leaves the earlier glyph in place, while a missing entry, traced below,
    // clears it to a null pixmap.
    EXPECT_EQ(button->property("Glyph").value<QPixmap>().size(), QSize(8, 6));
    script.RunScript(S("LOADBMPPROP(\"QELMForm.Panel1.MyBtn\",\"Glyph\",\"Missing\");"));
    EXPECT_TRUE(button->property("Glyph").value<QPixmap>().isNull());

    QPointer<QWidget> freed = button;
    // FREEOBJ takes the bare object name, matched case-insensitively, and drops the entry from
    // scriptObjects at once; the widget itself is only deleted later.
    script.RunScript(S("FREEOBJ(\"MYBTN\");"));
    EXPECT_EQ(script.scriptObjects().size(), 1);
    EXPECT_EQ(ownership::findComponent(u"QELMForm.Panel1.MyBtn"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());
    // The name is free again.
    script.RunScript(S("CREATEOBJ(\"QELMForm.Panel1\",\"B\",\"MyBtn\",\"\");"));
    EXPECT_EQ(script.scriptObjects().size(), 2);

    // A control that died with its parent frees its name.
    script.RunScript(S("CREATEOBJ(\"PLSForm.PlayList\",\"L\",\"Orphan\",\"\");"));
    ASSERT_EQ(script.scriptObjects().size(), 3);
    delete playList;
    // Deleting PlayList destroyed Orphan with it, so the name is free again; the count stays 3 and
    // the new Orphan lives in Panel1.
    script.RunScript(S("CREATEOBJ(\"QELMForm.Panel1\",\"L\",\"Orphan\",\"\");"));
    ASSERT_EQ(script.scriptObjects().size(), 3);
    EXPECT_EQ(script.scriptObjects().last().control->parentWidget(), panel);

    QPointer<QWidget> label = script.scriptObjects().first().control;
    script.ResetForNewPackage();
    // The reset schedules script objects for deletion; the flush is what makes label null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(script.scriptObjects().isEmpty());
    EXPECT_TRUE(label.isNull());
    EXPECT_EQ(ownership::findComponent(u"QELMForm.Panel1.MyBtn"), nullptr);
}

TEST_F(SkinScript, EventsAndWindowCommands)
{
    // The default skin's way: a named script from the package bound to an event.
    script.RunScript(
        S("ADDSCRIPT(\"ORVA3ROLLUP\",\"ORVA3ROLLUP\");REGISTER_EVENT(\"ORVA3ROLLUP\",\"ORVA3.ROLLUP\");"
          "ChangeProperty(\"QELMForm.Play\",\"SkinDataName\",\"play\");"
          "ChangeProperty(\"QELMForm.Play\",\"Left\",\"28\");"
          "ChangeProperty(\"QELMForm.Play\",\"Visible\",\"True\");"));
    EXPECT_EQ(play->skinDataName(), S("play"));
    EXPECT_FALSE(play->isHidden());
    // Event names match case-insensitively; raising an event that has no bindings does nothing.
    script.RaiseScriptEvent(S("orva3.rollup"));
    EXPECT_TRUE(play->isHidden());
    script.RaiseScriptEvent(S("nobody.listens"));

    // Bindings run in order; several per event; CLICKEVENT with SCRIPT raises the event.
    script.RunScript(
        S("ADDSCRIPT(\"First\",\"one\");ADDSCRIPT(\"Second\",\"two\");ADDSCRIPT(\"Second\",\"one\");"
          "REGISTER_EVENT(\"two\",\"Ev\");REGISTER_EVENT(\"one\",\"EV\");REGISTER_EVENT(\"TWO\",\"ev\");"
          "CLICKEVENT(\"Script.ev\");"));
    // Bindings run in registration order: "two" runs Second (2), "one" runs First (1) because a
    // second ADDSCRIPT under "one" does not replace it, and "TWO" runs Second again (2).
    EXPECT_EQ(order, S("212")); // "one" stays the first script added under that name
    script.RunWindowCommand(S("qelmform.playclick"));
    EXPECT_EQ(playClicks, 1);

    // Bindings added while an event runs are not run by it.
    script.RunScript(
        S("ADDSCRIPT(\"CountAndRebind\",\"CountAndRebind\");REGISTER_EVENT(\"CountAndRebind\",\"EVT\");"));
    playClicks = 0;
    script.RaiseScriptEvent(S("EVT"));
    // The first raise runs only the original binding, which clicks once and registers a second
    // binding to EVT; the second raise runs both, for 1 + 2 = 3 clicks.
    EXPECT_EQ(playClicks, 1);
    script.RaiseScriptEvent(S("EVT"));
    EXPECT_EQ(playClicks, 3);

    // A tool window offers its table and is found by its object name, only while it exists;
    // unknown windows and commands do nothing.
    int tagAdds = 0;
    CommandTable tagCommands;
    tagCommands.add(S("AddClikc"), [&] { ++tagAdds; });
    {
        QWidget tagEditor;
        tagEditor.setObjectName(S("TAgEditor"));
        // The table is found through the widget's object name, case-insensitively, as the
        // "TAGEDITOR.ADDCLIKC" call shows.
        offerCommandTable(&tagEditor, tagCommands);
        script.RunScript(S("CLICKEVENT(\"TAGEDITOR.ADDCLIKC\");CLICKEVENT(\"TAGEDITOR.NOPE\");"));
        EXPECT_EQ(tagAdds, 1);
    }
    script.RunScript(
        S("CLICKEVENT(\"TAGEDITOR.ADDCLIKC\");CLICKEVENT(\"NOWINDOW.PLAYCLICK\");CLICKEVENT(\"QELMFORM\");"));
    // Once tagEditor is gone, its commands no longer run. An unknown window, or a window name with
    // no command part, clicks nothing either, so playClicks stays 3.
    EXPECT_EQ(tagAdds, 1);
    EXPECT_EQ(playClicks, 3);

    script.ResetForNewPackage();
    EXPECT_TRUE(script.namedScripts().isEmpty());
    EXPECT_TRUE(script.eventBindings().isEmpty());
    script.RaiseScriptEvent(S("EVT"));
    // After the reset, EVT has no bindings left, so raising it changes nothing.
    EXPECT_EQ(playClicks, 3);
}

TEST_F(SkinScript, FormCommands)
{
    script.RunScript(S("SETMAXWH(\"QELMForm\",\"300\",\"0\");SETMAXWH(\"QELMForm.Panel1\",\"10\",\"10\");"
                       "CHANGERISIZE(\"QELMForm.Resizer1\",\"ignored\");CHANGERISIZE(\"QELMForm.Play\");"
                       "RUNMENU(\"QELMForm.Play\");"));
    // A height of 0 leaves the form's maximum height at QWIDGETSIZE_MAX; on Panel1, no change to
    // the maximum width is seen.
    EXPECT_EQ(main->maximumWidth(), 300);
    EXPECT_EQ(main->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(panel->maximumWidth(), QWIDGETSIZE_MAX);
    // The resizer receives the package's ORVA3RURESIZE text whatever the second argument says;
    // CHANGERISIZE and RUNMENU aimed at Play have no effect checked here.
    EXPECT_EQ(resizer->rules, S("<Play(-28:20:0:0)>"));
    EXPECT_FALSE(popup->isVisible());
    script.RunScript(S("RUNMENU(\"QELMForm.PopupMenu1\");"));
    EXPECT_TRUE(popup->isVisible());
    // Hidden again so the popup does not stay open after the test.
    popup->hide();
}

TEST_F(SkinScript, HostileScriptsStayBounded)
{
    // Self-raising events stop at the nesting limit.
    script.RunScript(S("ADDSCRIPT(\"Loop\",\"Loop\");REGISTER_EVENT(\"Loop\",\"LOOP\");"));
    script.RaiseScriptEvent(S("LOOP"));
    // Each LOOP run clicks once and raises LOOP again, so the click count equals the nesting limit
    // exactly.
    EXPECT_EQ(playClicks, SkinScriptInterpreter::kMaxRunDepth);

    // Two bindings that each raise their event twice would run 4^16 times; the budget stops them.
    playClicks = 0;
    script.RunScript(
        S("ADDSCRIPT(\"Fan\",\"Fan\");REGISTER_EVENT(\"Fan\",\"FAN\");REGISTER_EVENT(\"Fan\",\"FAN\");"));
    script.RaiseScriptEvent(S("FAN"));
    EXPECT_GT(playClicks, 0);
    EXPECT_LT(playClicks, SkinScriptInterpreter::kStatementBudget);
    // The budget belongs to one outside call: the next one runs normally.
    script.RunScript(S("CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"44\");"));
    EXPECT_EQ(play->x(), 44);

    // Calls in progress across nested scripts are capped too, so the stack stays bounded.
    playClicks = 0;
    script.RunScript(S("ADDSCRIPT(\"DeepLoop\",\"DeepLoop\");REGISTER_EVENT(\"DeepLoop\",\"DEEP\");"));
    script.RaiseScriptEvent(S("DEEP"));
    EXPECT_GT(playClicks, 1);
    // Each DEEP run stacks about 60 frames before raising DEEP again, so the frame cap, not the
    // run depth, ends the chain.
    EXPECT_LE(playClicks, SkinScriptInterpreter::kMaxCallFrames / 60 + 1);

    // Deep nesting fails at the limit and the levels above go on with the text they keep.
    QString nested;
    for (int i = 0; i < 10000; ++i)
        nested += S("PLUS(\"1\",");
    nested += S("\"1\"") + QString(10000, u')');
    // With 10000 nested PLUS calls the innermost levels fail at the limit; the outer levels still
    // add to the text they keep, so the caption is an integer greater than 1.
    const QString result = value(nested);
    bool isNumber = false;
    EXPECT_GT(result.toInt(&isNumber), 1) << result.left(40).toStdString();
    EXPECT_TRUE(isNumber);

    const char *broken[] = {
        "CHANGEPROPERTY(\"QELMForm.Out\",\"Caption\",\"open;",
        "CHANGEPROPERTY(\"QELMForm.Out\",\"Caption\",\"a\"));))));",
        "((((((((((;))))))))));\"\"\"\";",
        "CHANGEPROPERTY(((\"QELMForm.Out\",,,\"Caption\",,\"x\");",
        ")(;)(;,,;\";",
        "IF(IF(IF(\"True\",\"True\"),\"x\"),\"y\",\"z\");",
    };
    // These texts carry no expectations: each runs once followed by a valid statement and once
    // alone, and the test requires only that RunScript returns.
    for (const char *b : broken) {
        script.RunScript(QString::fromUtf8(b) + S("CHANGEPROPERTY(\"QELMForm.Play\",\"Top\",\"1\");"));
        script.RunScript(QString::fromUtf8(b));
    }
    // A long script of real statements runs through (under the budget).
    QString longScript;
    for (int i = 0; i < 20000; ++i)
        longScript += S("CHANGEPROPERTY(\"QELMForm.Play\",\"Tag\",\"%1\");").arg(i);
    // 20000 statements fit within the statement budget, so the last Tag written, 19999, is what
    // remains.
    script.RunScript(longScript);
    EXPECT_EQ(play->property("Tag").toInt(), 19999);
}

TEST_F(SkinScript, TraceOfFailedStatementsIsOptIn)
{
    // Redirects file descriptor 2 to a temporary file while run executes, then restores it and
    // returns what was written; flushing before each swap keeps buffered output with the right
    // target.
    auto captureStderr = [](const std::function<void()> &run) {
        const QString path = orva3::test::makeTempDir(S("trace")) + S("/stderr.txt");
        std::fflush(stderr);
        const int saved = dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
        run();
        std::fflush(stderr);
        dup2(saved, 2);
        ::close(saved);
        return orva3::test::readFile(path);
    };
    const QString bad = S("CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"x\");");
    qunsetenv("ORVA3_SCRIPT_TRACE");
    // A fresh interpreter with no package is enough, since the failure is the non-integer "x" for
    // Left; with the variable unset nothing reaches stderr, and with it set to "1" a trace line
    // appears.
    EXPECT_TRUE(captureStderr([&] { SkinScriptInterpreter().RunScript(bad); }).isEmpty());
    qputenv("ORVA3_SCRIPT_TRACE", "1");
    const QByteArray traced = captureStderr([&] { SkinScriptInterpreter().RunScript(bad); });
    qunsetenv("ORVA3_SCRIPT_TRACE");
    EXPECT_TRUE(traced.contains("skin script:")) << traced.toStdString();
    EXPECT_TRUE(traced.contains("not an integer")) << traced.toStdString();
}

#include "script_test.moc"
