/*
 * Each question is appended to the asked list before it is answered; the matching answer queue
 * then gives its front entry, and an empty queue gives the answer that cancels.
 */
#include "scripteddialogs.h"

namespace orva3 {

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    // Only message boxes count here; input prompts and file choosers recorded in asked are left
    // out.
    for (const Asked &a : asked)
        if (a.kind == Asked::Message)
            out << a.text;
    return out;
}

DialogButton ScriptedDialogs::message(const QString &text, const QString &caption, DialogButtons buttons,
                                      DialogIcon icon)
{
    asked.append({Asked::Message, caption, text, buttons, icon});
    if (!buttonAnswers.isEmpty())
        return buttonAnswers.takeFirst();
    // With no scripted button left, the most cautious button offered is chosen: Cancel, else No,
    // else Ok, else Abort. For example, Yes|No gives No.
    if (buttons & DialogButton::Cancel)
        return DialogButton::Cancel;
    if (buttons & DialogButton::No)
        return DialogButton::No;
    return buttons & DialogButton::Ok ? DialogButton::Ok : DialogButton::Abort;
}

std::optional<QString> ScriptedDialogs::input(const QString &caption, const QString &prompt, const QString &)
{
    asked.append({Asked::Input, caption, prompt, {}, DialogIcon::None});
    // An empty queue yields nullopt, the same as the user cancelling the input box.
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.takeFirst();
}

QString ScriptedDialogs::chooseFolder(const QString &caption, const QString &)
{
    asked.append({Asked::Folder, caption, {}, {}, DialogIcon::None});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QStringList ScriptedDialogs::chooseOpenFiles(const QString &caption, const QString &,
                                             const QList<FileFilter> &, bool, int *)
{
    asked.append({Asked::OpenFiles, caption, {}, {}, DialogIcon::None});
    return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
}

QString ScriptedDialogs::chooseSaveFile(const QString &caption, const QString &, const QString &,
                                        const QList<FileFilter> &, int *)
{
    asked.append({Asked::SaveFile, caption, {}, {}, DialogIcon::None});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

} // namespace orva3
