#pragma once
// A dialog service for tests: answers from queues filled by the test and records every
// question, so a test can check what the user would have seen.

#include "base/dialogs.h"

#include <QList>

namespace orva3 {

class ScriptedDialogs final : public DialogService {
public:
    struct Asked {
        enum Kind { Message, Input, Folder, OpenFiles, SaveFile } kind;
        QString caption;
        QString text; // message text or prompt
        DialogButtons buttons;
        DialogIcon icon = DialogIcon::None;
    };

    // Installs itself for its lifetime.
    ScriptedDialogs() { setDialogService(this); }
    ~ScriptedDialogs() override { setDialogService(nullptr); }

    // Answers, used in order; when a queue is empty the question is cancelled.
    QList<DialogButton> buttonAnswers;
    QList<std::optional<QString>> inputAnswers;
    QStringList folderAnswers;
    QList<QStringList> openAnswers;
    QStringList saveAnswers;

    QList<Asked> asked;
    QStringList messages() const; // texts of the message boxes shown, in order

    DialogButton message(const QString &text, const QString &caption, DialogButtons buttons,
                         DialogIcon icon) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &initial) override;
    QString chooseFolder(const QString &caption, const QString &start) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &folder,
                                const QList<FileFilter> &filters, bool multiple,
                                int *selectedFilter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &name,
                           const QList<FileFilter> &filters, int *selectedFilter) override;
};

} // namespace orva3
