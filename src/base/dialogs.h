#pragma once
// The dialog service: every message box, input box and file or folder question the program asks
// goes through it. The application installs the widget implementation; tests install a
// scripted one (base/scripteddialogs.h) that answers from a queue and records what was asked.

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

namespace orva3 {

enum class DialogButton {
    None = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    YesToAll = 0x100,
    NoToAll = 0x200,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

enum class DialogIcon { None, Information, Warning, Error, Question };

struct FileFilter {
    QString description; // "Аудио файлы"
    QString patterns;    // "*.mp3;*.ogg"
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Shows text with the given buttons; returns the button pressed (Cancel, or the only
    // button, when the box is closed without one).
    virtual DialogButton message(const QString &text, const QString &caption, DialogButtons buttons,
                                 DialogIcon icon) = 0;
    // Asks for one line of text; nothing when the user cancels.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt,
                                         const QString &initial) = 0;
    // Asks for a folder; "" when the user cancels.
    virtual QString chooseFolder(const QString &caption, const QString &start) = 0;
    // Asks for files to open; empty when the user cancels. selectedFilter is in and out.
    virtual QStringList chooseOpenFiles(const QString &caption, const QString &folder,
                                        const QList<FileFilter> &filters, bool multiple,
                                        int *selectedFilter = nullptr) = 0;
    // Asks for a file name to save to; "" when the user cancels.
    virtual QString chooseSaveFile(const QString &caption, const QString &folder, const QString &name,
                                   const QList<FileFilter> &filters, int *selectedFilter = nullptr) = 0;
};

// The installed service (never null: a service that answers Cancel to everything until the
// application installs its own).
DialogService &dialogs();
// Installs a service (not owned); nullptr puts the cancelling one back.
void setDialogService(DialogService *service);

// Shorthands for the common boxes.
void showError(const QString &text, const QString &caption = {});
void showInfo(const QString &text, const QString &caption = {});

} // namespace orva3
