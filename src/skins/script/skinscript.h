#pragma once
// The skin script interpreter. Skins carry small scripts of statements such as
//   ChangeProperty("QELMForm.Play","Left","28");REGISTER_EVENT("ORVA3ROLLUP","ORVA3.ROLLUP");
// that rearrange the windows' components (addressed by dotted ownership paths, see
// componentowner.h), bind named scripts to the program's events, create extra buttons and
// labels, and invoke the windows' commands.
//
// Every failure inside a statement ends that statement quietly and the next one runs; with
// ORVA3_SCRIPT_TRACE=1 in the environment each failure is written to stderr.
//
// Work is bounded, whatever the script: calls nest at most kMaxCallDepth deep inside one
// statement and kMaxCallFrames deep in all, scripts run from scripts (events raising events)
// at most kMaxRunDepth deep, one
// outside call runs at most kStatementBudget statements and nested calls in all, and the lists
// that scripts fill are capped.

#include "skins/package/o3spackage.h"
#include "skins/script/scriptobjects.h"
#include "skins/script/windowcommands.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace orva3::skins::script {

// A named script (key = script name, text) or an event binding (key = event name, scriptName).
struct TScriptType {
    QString key;
    QString scriptName;
    QString text;
};

// A control created by a script; key = upper-cased name.
struct TVirtualObj {
    QPointer<QWidget> control;
    QString name;
    QString clickText;
};

// A control a script moved to another parent, with where it was before.
struct TMovedControl {
    QPointer<QWidget> control;
    QPointer<QWidget> previousParent;
    bool hadParent = false;
    QRect bounds;
    bool wasHidden = false;
    bool ownerPinned = false; // its owner was made explicit for the move
};

class SkinScriptInterpreter {
public:
    static constexpr int kMaxCallDepth = 64;
    static constexpr int kMaxRunDepth = 16;
    static constexpr int kMaxCallFrames = 256; // calls in progress across nested scripts
    static constexpr int kStatementBudget = 200000;
    static constexpr int kMaxListSize = 10000;

    SkinScriptInterpreter();
    // Destroys the script objects and puts moved controls back.
    ~SkinScriptInterpreter();
    SkinScriptInterpreter(const SkinScriptInterpreter &) = delete;
    SkinScriptInterpreter &operator=(const SkinScriptInterpreter &) = delete;

    // The applied package, where ADDSCRIPT, LOADBMPPROP and CHANGERISIZE read entries.
    void setPackage(std::shared_ptr<const TO3SPackage> package) { m_package = std::move(package); }
    // Makes the controls of CREATEOBJ; plain Qt controls until the skin engine sets its own.
    void setObjectFactory(std::unique_ptr<ScriptObjectFactory> factory);
    WindowCommandRegistry &windowCommands() { return m_windows; }

    // Runs the statements of text in order. A statement ends at ";"; an empty statement (";;")
    // or a final statement without its ";" ends the script.
    void RunScript(const QString &text);
    // Runs, in binding order, the script bound to each binding of that event (any case) that
    // existed when the event was raised.
    void RaiseScriptEvent(const QString &name);
    // "WINDOW.COMMAND": "SCRIPT.<event>" raises a script event; otherwise the registered window
    // runs its command. Unknown windows and commands do nothing.
    void RunWindowCommand(const QString &text);

    // A new package is being applied: script objects are destroyed, moved controls go back to
    // their previous parent and then their previous bounds (the latest move undone first),
    // named scripts and event bindings are emptied.
    void ResetForNewPackage();

    const QList<TScriptType> &namedScripts() const { return m_scripts; }
    const QList<TScriptType> &eventBindings() const { return m_bindings; }
    const QList<TVirtualObj> &scriptObjects() const { return m_objects; }
    const QList<TMovedControl> &movedControls() const { return m_moved; }
    // The first named script of that name (any case); empty when none.
    QString namedScript(const QString &name) const;

private:
    class Frame;
    QString evaluate(const QString &statement, int depth);
    QString runCommand(const QString &upperName, const QStringList &args);
    void runStatements(const QString &text);
    void trace(const QString &statement, const QString &why) const;
    QByteArray packageEntry(QByteArrayView name, QByteArrayView suffix = {}) const;
    void disposeScriptObject(QWidget *control);
    void pruneDeadObjects();
    void restoreMovedControls();

    QString cmdChangeProperty(const QStringList &a);
    QString cmdGetProperty(const QStringList &a);
    QString cmdLoadBmpProp(const QStringList &a);
    QString cmdSetMaxWH(const QStringList &a);
    QString cmdAddScript(const QStringList &a);
    QString cmdRegisterEvent(const QStringList &a);
    QString cmdClickEvent(const QStringList &a);
    QString cmdCreateObj(const QStringList &a);
    QString cmdFreeObj(const QStringList &a);
    QString cmdRunMenu(const QStringList &a);
    QString cmdChangeParent(const QStringList &a);
    QString cmdChangeResize(const QStringList &a);

    std::shared_ptr<const TO3SPackage> m_package;
    std::unique_ptr<ScriptObjectFactory> m_factory;
    WindowCommandRegistry m_windows;
    QList<TScriptType> m_scripts;
    QList<TScriptType> m_bindings;
    QList<TVirtualObj> m_objects;
    QList<TMovedControl> m_moved;

    bool m_trace = false;
    int m_runDepth = 0;   // RunScript nesting
    int m_callFrames = 0; // evaluate() frames on the stack
    int m_entryDepth = 0; // nesting of the public entry points
    int m_budget = kStatementBudget;
};

} // namespace orva3::skins::script
