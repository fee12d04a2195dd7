#pragma once
// The dialog service over Qt's standard dialogs, installed by the player at start-up.

#include "base/dialogs.h"

#include <QPalette>

class QWidget;

namespace orva3::shell {

class WidgetDialogs final : public DialogService {
public:
    // The program is ending: every open modal dialog is rejected (so its nested event loop ends)
    // and from now on each request gets its "cancel" answer at once without showing anything.
    void closeAllAndRefuse();
    bool refusing() const { return m_refusing; }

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

private:
    bool m_refusing = false;
};

// The palette of message and input boxes shown over `over`: the applied skin's menu and list
// colours (taken from that window when it is skinned, else from the main window), so the boxes
// look like the dark skinned windows; the application's own palette when no skin is there.
QPalette dialogPalette(const QWidget *over);

// "Аудио файлы (*.mp3 *.ogg)" lines of a Qt file dialog, and back.
QString filterString(const QList<FileFilter> &filters);
int filterIndex(const QList<FileFilter> &filters, const QString &chosen);
// The least width of an input box: room for a path and for its whole caption in the title bar.
int inputBoxWidth(const QWidget &box, const QString &caption);

} // namespace orva3::shell
