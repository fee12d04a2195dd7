#pragma once
// The dialog service over Qt's standard dialogs, installed by the player at start-up.

#include "base/dialogs.h"

namespace orva3::shell {

class WidgetDialogs final : public DialogService {
public:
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

// "Аудио файлы (*.mp3 *.ogg)" lines of a Qt file dialog, and back.
QString filterString(const QList<FileFilter> &filters);
int filterIndex(const QList<FileFilter> &filters, const QString &chosen);

} // namespace orva3::shell
