/*
 * Interprets skin scripts: text of ';'-terminated statements, each a command call whose arguments
 * are quoted texts or further calls. RunScript, RaiseScriptEvent and RunWindowCommand are the
 * entry points, and each opens a Frame. runStatements hands every statement to evaluate, which
 * evaluates unquoted arguments as calls, strips quotes and dispatches through runCommand. Commands
 * change properties, load package entries as named scripts or bitmaps, bind events, create and
 * free buttons and labels, and reparent controls; created objects and moved controls are recorded
 * so ResetForNewPackage can undo them. Errors are thrown as ScriptError and end only the statement
 * they occur in.
 */
#include "skins/script/skinscript.h"

#include "base/textcodec.h"
#include "skins/script/componentowner.h"
#include "skins/script/scriptsyntax.h"
#include "skins/script/scriptvalues.h"

#include <QCursor>
#include <QImage>
#include <QMenu>

#include <cstdio>
#include <exception>

namespace orva3::skins::script {
namespace {

// Ends the statement (or, inside a nested call, that call) quietly.
struct ScriptError {
    QString why;
};

[[noreturn]] void raise(const QString &why)
{
    throw ScriptError{why};
}

// Checks only a minimum; each command reads just the arguments it needs and ignores any extra.
void needArgs(const QStringList &args, int n)
{
    if (args.size() < n)
        raise(QStringLiteral("needs %1 arguments, has %2").arg(n).arg(args.size()));
}

// Command results are quoted so that reduceArgument in the calling evaluate takes the text back
// out; an unquoted result such as {} reduces to empty.
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Mixed-case True or False, which is the exact text IF tests for.
QString truthText(bool b)
{
    return quoted(b ? QStringLiteral("True") : QStringLiteral("False"));
}

// Raises instead of returning, so a bad number ends the command before it acts.
qint32 integerArg(const QString &text)
{
    const auto v = parseInteger(text);
    if (!v)
        raise(QStringLiteral("'%1' is not an integer").arg(text));
    return *v;
}

// Component names follow identifier rules, as the classic component library enforced them.
bool isValidComponentName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace

// Entry into the interpreter from outside (or from a handler it called): the statement budget
// is shared by everything one outside call sets off.
class SkinScriptInterpreter::Frame {
public:
    // Only the outermost entry refills the budget, so a handler that calls back in, such as a
    // click running a script, draws on what is left.
    explicit Frame(SkinScriptInterpreter &s) : m_s(s)
    {
        if (m_s.m_entryDepth++ == 0)
            m_s.m_budget = kStatementBudget;
    }
    ~Frame() { --m_s.m_entryDepth; }

private:
    SkinScriptInterpreter &m_s;
};

// Tracing is on only when ORVA3_SCRIPT_TRACE is exactly 1.
SkinScriptInterpreter::SkinScriptInterpreter()
    : m_factory(std::make_unique<PlainScriptObjectFactory>()),
      m_trace(qEnvironmentVariableIntValue("ORVA3_SCRIPT_TRACE") == 1)
{}

SkinScriptInterpreter::~SkinScriptInterpreter()
{
    // Disposes created objects and restores moved controls before the members go away.
    ResetForNewPackage();
}

void SkinScriptInterpreter::setObjectFactory(std::unique_ptr<ScriptObjectFactory> factory)
{
    // A null factory brings back the plain Qt controls, so m_factory is never null.
    m_factory = factory ? std::move(factory) : std::make_unique<PlainScriptObjectFactory>();
}

void SkinScriptInterpreter::trace(const QString &statement, const QString &why) const
{
    if (!m_trace)
        return;
    // Statements longer than 200 characters are cut and marked with an ellipsis, and the line goes
    // straight to stderr as UTF-8.
    QString shown = statement.left(200);
    if (statement.size() > 200)
        shown += QStringLiteral("…");
    const QByteArray line = QStringLiteral("skin script: %1: %2\n").arg(shown, why).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

QByteArray SkinScriptInterpreter::packageEntry(QByteArrayView name, QByteArrayView suffix) const
{
    // With no package loaded the entry is empty, which callers treat like a missing one.
    return m_package ? m_package->findEntryBytes(name, suffix) : QByteArray();
}

QString SkinScriptInterpreter::namedScript(const QString &name) const
{
    // Returns the first match, ignoring case; an unknown name gives an empty text, which runs no
    // statements.
    for (const TScriptType &s : m_scripts)
        if (s.key.compare(name, Qt::CaseInsensitive) == 0)
            return s.text;
    return {};
}

void SkinScriptInterpreter::RunScript(const QString &text)
{
    Frame frame(*this);
    // Limits scripts that start scripts, such as an event whose script raises the same event; the
    // outer scripts keep running.
    if (m_runDepth >= kMaxRunDepth) {
        trace(text.left(80), QStringLiteral("scripts nested deeper than %1: not run").arg(kMaxRunDepth));
        return;
    }
    ++m_runDepth;
    runStatements(text);
    --m_runDepth;
}

void SkinScriptInterpreter::runStatements(const QString &textIn)
{
    const QString text = textIn; // the caller's text may be a list entry a statement clears
    QStringView rest(text);
    for (;;) {
        const qsizetype end = findDelimiter(rest, u';');
        // A last statement without its ';' is not run, and an empty statement stops the rest of
        // the text: "A();;B();" runs only A.
        if (end <= 0)
            return; // no ";" left, or ";;"
        const QString statement = rest.left(end).toString();
        rest = rest.mid(end + 1);
        // Checked before each statement; evaluate also spends one unit per nested call, so a
        // single statement can exhaust the budget midway.
        if (m_budget <= 0) {
            trace(statement,
                  QStringLiteral("statement budget of %1 spent: script stopped").arg(kStatementBudget));
            return;
        }
        // An error ends only this statement, and the loop goes on with the next.
        try {
            evaluate(statement, 0);
        } catch (const ScriptError &e) {
            trace(statement, e.why);
        } catch (const std::exception &e) {
            trace(statement, QString::fromLocal8Bit(e.what()));
        }
    }
}

QString SkinScriptInterpreter::evaluate(const QString &statement, int depth)
{
    if (depth > kMaxCallDepth)
        raise(QStringLiteral("calls nested deeper than %1").arg(kMaxCallDepth));
    // Calls nested inside scripts that events run inside other scripts share one stack.
    if (m_callFrames >= kMaxCallFrames)
        raise(QStringLiteral("more than %1 calls in progress").arg(kMaxCallFrames));
    // Each evaluate call costs one unit of budget, whether it is a top-level statement or a nested
    // argument.
    if (--m_budget < 0)
        raise(QStringLiteral("statement budget spent"));
    ++m_callFrames;
    // Leave decrements the frame count on every exit, thrown errors included.
    struct Leave {
        int &frames;
        ~Leave() { --frames; }
    } leave{m_callFrames};
    ScriptCall call = parseCall(statement);
    for (QString &arg : call.args) {
        // Only arguments that start with a double quote are literals. Anything else, including a
        // blank before the quote, is evaluated as a call; such a text with no "(" recurses on
        // itself, spending budget until a limit throws, and in the end yields an empty value.
        if (arg.startsWith(u'"'))
            continue;
        try {
            // A failed nested call keeps its raw text, which the reduction below turns into its
            // first quoted piece: a failing GETPROPERTY("Form1","Nope") becomes Form1. Only
            // top-level arguments are traced.
            arg = evaluate(arg, depth + 1);
        } catch (const ScriptError &e) {
            // The argument keeps its own text.
            if (depth == 0)
                trace(arg, e.why);
        }
    }
    // Every argument, literal or computed, is cut down to the text between its first two quotes:
    // "abc" gives abc, and an unquoted result gives empty.
    for (QString &arg : call.args)
        arg = reduceArgument(arg);
    // Command names match ignoring ASCII case.
    return runCommand(asciiUpper(call.name), call.args);
}

QString SkinScriptInterpreter::runCommand(const QString &name, const QStringList &a)
{
    using Handler = QString (SkinScriptInterpreter::*)(const QStringList &);
    struct Entry {
        const char16_t *name;
        Handler handler;
    };
    static const Entry kCommands[] = {
        {u"CHANGEPROPERTY", &SkinScriptInterpreter::cmdChangeProperty},
        {u"GETPROPERTY", &SkinScriptInterpreter::cmdGetProperty},
        {u"LOADBMPPROP", &SkinScriptInterpreter::cmdLoadBmpProp},
        {u"SETMAXWH", &SkinScriptInterpreter::cmdSetMaxWH},
        {u"ADDSCRIPT", &SkinScriptInterpreter::cmdAddScript},
        {u"REGISTER_EVENT", &SkinScriptInterpreter::cmdRegisterEvent},
        {u"CLICKEVENT", &SkinScriptInterpreter::cmdClickEvent},
        {u"CREATEOBJ", &SkinScriptInterpreter::cmdCreateObj},
        {u"FREEOBJ", &SkinScriptInterpreter::cmdFreeObj},
        {u"RUNMENU", &SkinScriptInterpreter::cmdRunMenu},
        {u"CHANGEPARENT", &SkinScriptInterpreter::cmdChangeParent},
        {u"CHANGERISIZE", &SkinScriptInterpreter::cmdChangeResize},
    };
    // Table names are upper case and name is already upper-cased, so the comparison is exact.
    for (const Entry &e : kCommands)
        if (name == QStringView(e.name))
            return (this->*e.handler)(a);

    if (name == u"PLUS" || name == u"MINUS") {
        needArgs(a, 2);
        const qint32 x = integerArg(a[0]);
        const qint32 y = integerArg(a[1]);
        // 32-bit arithmetic that wraps, as the classic integer type did.
        const quint32 r = name == u"PLUS" ? quint32(x) + quint32(y) : quint32(x) - quint32(y);
        // PLUS("2147483647","1") gives "-2147483648".
        return quoted(QString::number(qint32(r)));
    }
    if (name == u"INVERT") {
        needArgs(a, 1);
        // Any argument other than TRUE in some case, empty included, inverts to TRUE; both results
        // are upper case.
        return quoted(asciiUpper(a[0]) == u"TRUE" ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    }
    if (name == u"EQUAL") {
        needArgs(a, 2);
        // An exact, case-sensitive comparison of the reduced texts.
        return truthText(a[0] == a[1]);
    }
    if (name == u"ABOVE" || name == u"BELOW") {
        needArgs(a, 2);
        const qint32 x = integerArg(a[0]);
        const qint32 y = integerArg(a[1]);
        return truthText(name == u"ABOVE" ? x > y : x < y);
    }
    if (name == u"IF") {
        needArgs(a, 3);
        // Only the exact text True selects a[1], the form EQUAL, ABOVE and BELOW produce; anything
        // else selects a[2].
        return quoted(a[0] == u"True" ? a[1] : a[2]);
    }
    return {}; // unknown commands do nothing
}

QString SkinScriptInterpreter::cmdChangeProperty(const QStringList &a)
{
    needArgs(a, 3);
    QObject *c = ownership::findComponent(a[0]);
    // An unknown component is skipped without a trace, while a property that is missing or refuses
    // the text raises.
    if (!c)
        return {};
    QString why;
    if (!setPropertyText(c, a[1], a[2], &why))
        raise(why);
    return {};
}

QString SkinScriptInterpreter::cmdGetProperty(const QStringList &a)
{
    needArgs(a, 2);
    QObject *c = ownership::findComponent(a[0]);
    // An unknown component reads as an empty text, whereas an unknown property raises.
    if (!c)
        return quoted({});
    const auto text = propertyText(c, a[1]);
    if (!text)
        raise(QStringLiteral("no property %1").arg(a[1]));
    return quoted(*text);
}

QString SkinScriptInterpreter::cmdLoadBmpProp(const QStringList &a)
{
    needArgs(a, 3);
    QObject *c = ownership::findComponent(a[0]);
    if (!c)
        return {};
    // The third argument names the package entry and is taken as Latin-1.
    const QByteArray bytes = packageEntry(a[2].toLatin1());
    QImage picture;
    // A missing entry leaves picture null, which clears the property; an entry that is present but
    // not a BMP raises.
    if (!bytes.isEmpty()) {
        picture = QImage::fromData(bytes, "BMP");
        if (picture.isNull())
            raise(QStringLiteral("entry %1 is not a bitmap").arg(a[2]));
    }
    QString why;
    if (!setPictureProperty(c, a[1], picture, &why))
        raise(why);
    return {};
}

QString SkinScriptInterpreter::cmdSetMaxWH(const QStringList &a)
{
    needArgs(a, 3);
    auto *form = qobject_cast<QWidget *>(ownership::findComponent(a[0]));
    // Only top-level windows take limits; any other name is ignored.
    if (!form || !form->isWindow())
        return {};
    const qint32 w = integerArg(a[1]);
    const qint32 h = integerArg(a[2]);
    if (w < 0 || h < 0)
        raise(QStringLiteral("negative size limit"));
    // Zero means no limit, and larger values are capped at QWIDGETSIZE_MAX:
    // SETMAXWH("Form1","0","300") leaves the width free and caps the height at 300.
    form->setMaximumHeight(h == 0 ? QWIDGETSIZE_MAX : std::min(h, QWIDGETSIZE_MAX));
    form->setMaximumWidth(w == 0 ? QWIDGETSIZE_MAX : std::min(w, QWIDGETSIZE_MAX));
    return {};
}

QString SkinScriptInterpreter::cmdAddScript(const QStringList &a)
{
    needArgs(a, 2);
    // Lookups find the first script of a name and nothing removes one until the package
    // changes, so a later script of the same name is never reachable and is not kept.
    for (const TScriptType &s : std::as_const(m_scripts))
        if (s.key.compare(a[1], Qt::CaseInsensitive) == 0)
            return {};
    if (m_scripts.size() >= kMaxListSize)
        raise(QStringLiteral("too many named scripts"));
    // The body is read from the package entry named by a[0] and decoded when it is added, not when
    // it runs; the name goes into key and the body into text.
    m_scripts.append(TScriptType{a[1], {}, decodeLegacyText(packageEntry(a[0].toLatin1()))});
    return {};
}

QString SkinScriptInterpreter::cmdRegisterEvent(const QStringList &a)
{
    needArgs(a, 2);
    if (m_bindings.size() >= kMaxListSize)
        raise(QStringLiteral("too many event bindings"));
    // Binds event a[1] to script a[0] by name, so the script can be added later; duplicate
    // bindings are kept and each one runs.
    m_bindings.append(TScriptType{a[1], a[0], {}});
    return {};
}

QString SkinScriptInterpreter::cmdClickEvent(const QStringList &a)
{
    needArgs(a, 1);
    // a[0] takes the "Window.Command" form that RunWindowCommand splits.
    RunWindowCommand(a[0]);
    return {};
}

QString SkinScriptInterpreter::cmdCreateObj(const QStringList &a)
{
    needArgs(a, 4);
    auto *parent = qobject_cast<QWidget *>(ownership::findComponent(a[0]));
    if (!parent)
        return {};
    const QString &name = a[2];
    const QString key = asciiUpper(name);
    // Pruning first frees the names of controls that died with their window.
    pruneDeadObjects();
    for (const TVirtualObj &o : std::as_const(m_objects))
        if (asciiUpper(o.name) == key)
            return {};
    if (m_objects.size() >= kMaxListSize)
        raise(QStringLiteral("too many script objects"));
    const QString kind = asciiUpper(a[1]);
    QWidget *control = nullptr;
    // Only the first letter of the kind counts: "Button" and "B" make buttons, "Label" makes a
    // label, and anything else makes nothing.
    if (kind.startsWith(u'B')) {
        const QString clickText = a[3];
        // The click text is copied into the handler, so each click runs it through
        // RunWindowCommand exactly as it was given at creation.
        control = m_factory->createButton(parent, [this, clickText] { RunWindowCommand(clickText); });
    } else if (kind.startsWith(u'L')) {
        control = m_factory->createLabel(parent);
    } else {
        return {};
    }
    if (!control)
        return {};
    // Owned by the control it was created in, so its path is "Form.Parent.Name".
    ownership::setOwner(control, parent);
    // The owner is set before this check, so ownedComponents(parent) already lists the new
    // control, which the loop skips.
    bool taken = !isValidComponentName(name);
    for (QObject *other : ownership::ownedComponents(parent))
        if (other != control && other->objectName().compare(name, Qt::CaseInsensitive) == 0)
            taken = true;
    if (taken) {
        // A refused control is disposed before raising, so no unnamed control remains in the
        // parent.
        disposeScriptObject(control);
        raise(QStringLiteral("component name %1 refused").arg(name));
    }
    control->setObjectName(name);
    control->show();
    // Recorded so FREEOBJ and ResetForNewPackage can find and dispose it.
    m_objects.append(TVirtualObj{control, name, a[3]});
    return {};
}

QString SkinScriptInterpreter::cmdFreeObj(const QStringList &a)
{
    needArgs(a, 1);
    const QString key = asciiUpper(a[0]);
    pruneDeadObjects();
    for (qsizetype i = 0; i < m_objects.size(); ++i)
        if (asciiUpper(m_objects[i].name) == key) {
            // Copied out before removeAt, which ends the element's lifetime.
            QPointer<QWidget> control = m_objects[i].control;
            m_objects.removeAt(i);
            disposeScriptObject(control);
            return {};
        }
    return {};
}

QString SkinScriptInterpreter::cmdRunMenu(const QStringList &a)
{
    needArgs(a, 1);
    // Anything that is not a QMenu is ignored; the menu opens at the mouse pointer without
    // blocking.
    if (auto *menu = qobject_cast<QMenu *>(ownership::findComponent(a[0])))
        menu->popup(QCursor::pos());
    return {};
}

QString SkinScriptInterpreter::cmdChangeParent(const QStringList &a)
{
    needArgs(a, 2);
    auto *control = qobject_cast<QWidget *>(ownership::findComponent(a[0]));
    auto *newParent = qobject_cast<QWidget *>(ownership::findComponent(a[1]));
    if (!control || !newParent)
        return {};
    // Refused because a widget cannot become a child of itself or of its own descendant.
    if (control == newParent || control->isAncestorOf(newParent))
        raise(QStringLiteral("a control cannot move into itself"));
    if (m_moved.size() >= kMaxListSize)
        raise(QStringLiteral("too many moved controls"));
    // Records the parent, whether it had one, the bounds and the hidden state, so
    // restoreMovedControls can put the control back.
    TMovedControl moved{control,
                        control->parentWidget(),
                        control->parentWidget() != nullptr,
                        control->geometry(),
                        control->isHidden(),
                        false};
    // The owner stays what it was: dotted paths keep naming the control after the move.
    if (!ownership::hasExplicitOwner(control) && !ownership::isApplicationComponent(control)) {
        // The implicit owner is written as an explicit one, and ownerPinned marks this so the
        // restore turns it back to implicit.
        if (QObject *own = ownership::owner(control)) {
            ownership::setOwner(control, own);
            moved.ownerPinned = true;
        }
    }
    m_moved.append(moved);
    // QWidget::setParent hides the widget, so the recorded bounds and visibility are applied again
    // afterwards.
    control->setParent(newParent);
    control->setGeometry(moved.bounds);
    control->setVisible(!moved.wasHidden);
    return {};
}

QString SkinScriptInterpreter::cmdChangeResize(const QStringList &a)
{
    needArgs(a, 1);
    // Rules come from the package entry ORVA3 with suffix RURESIZE; components that are not rule
    // holders are ignored.
    if (auto *holder = qobject_cast<LayoutRuleHolder *>(ownership::findComponent(a[0])))
        holder->replaceRules(decodeLegacyText(packageEntry("ORVA3", "RURESIZE")));
    return {};
}

void SkinScriptInterpreter::RaiseScriptEvent(const QString &name)
{
    Frame frame(*this);
    // The count is taken first, so bindings registered while scripts run wait for the next event;
    // size is rechecked in case a script emptied the list.
    const qsizetype count = m_bindings.size();
    for (qsizetype i = 0; i < count && i < m_bindings.size(); ++i) {
        if (m_budget <= 0)
            return;
        // Copied because the script it runs may change m_bindings.
        const TScriptType binding = m_bindings[i];
        if (binding.key.compare(name, Qt::CaseInsensitive) == 0)
            RunScript(namedScript(binding.scriptName));
    }
}

void SkinScriptInterpreter::RunWindowCommand(const QString &text)
{
    Frame frame(*this);
    // Text without a dot does nothing. "Script.OnClose" raises the event ONCLOSE, "Main.Close"
    // goes to m_windows.run as MAIN and CLOSE, and only the first dot splits, so "A.B.C" gives
    // window A and command B.C.
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return;
    const QString window = asciiUpper(QStringView(text).left(dot));
    const QString command = asciiUpper(QStringView(text).mid(dot + 1));
    if (window == u"SCRIPT") {
        RaiseScriptEvent(command);
        return;
    }
    m_windows.run(window, command);
}

void SkinScriptInterpreter::pruneDeadObjects()
{
    // A control dies with its parent when a window closes; its name is free again.
    m_objects.removeIf([](const TVirtualObj &o) { return o.control.isNull(); });
}

void SkinScriptInterpreter::disposeScriptObject(QWidget *control)
{
    if (!control)
        return;
    // Deleted later: the control may be the button whose click is running this very script.
    // Until then it is out of sight and out of every owner's namespace.
    control->hide();
    control->setObjectName(QString());
    ownership::setOwner(control, nullptr);
    control->setParent(nullptr);
    control->deleteLater();
}

void SkinScriptInterpreter::restoreMovedControls()
{
    // Taken out of m_moved first, so the list is empty however the loop ends. It is walked newest
    // first, so a control moved twice ends with the parent it had before its first move.
    const QList<TMovedControl> moved = std::exchange(m_moved, {});
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        QWidget *control = it->control;
        if (!control)
            continue;
        if (it->previousParent || !it->hadParent)
            control->setParent(it->previousParent); // a parent destroyed since is not brought back
        control->setGeometry(it->bounds);
        control->setVisible(!it->wasHidden);
        // Undoes the pinning done by CHANGEPARENT.
        if (it->ownerPinned)
            ownership::setOwner(control, nullptr);
    }
}

void SkinScriptInterpreter::ResetForNewPackage()
{
    // Taken out with std::exchange, so m_objects is already empty while the controls are disposed.
    const QList<TVirtualObj> objects = std::exchange(m_objects, {});
    for (const TVirtualObj &o : objects)
        disposeScriptObject(o.control);
    restoreMovedControls();
    m_scripts.clear();
    m_bindings.clear();
}

} // namespace orva3::skins::script
