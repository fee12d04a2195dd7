/*
 * Holds the process-wide dialog service behind a pointer that starts at a built-in service
 * declining every question, and falls back to it. showError and showInfo show Ok-only boxes
 * through whichever service is installed.
 */
#include "dialogs.h"

namespace orva3 {
namespace {
class CancellingDialogs final : public DialogService {
public:
    DialogButton message(const QString &, const QString &, DialogButtons buttons, DialogIcon) override
    {
        // Picks the most cautious answer the box offers: Cancel, then No, then Ok, and Abort when
        // none of those is among the buttons. Example: Yes|No returns No; Ok alone returns Ok.
        if (buttons & DialogButton::Cancel)
            return DialogButton::Cancel;
        if (buttons & DialogButton::No)
            return DialogButton::No;
        return buttons & DialogButton::Ok ? DialogButton::Ok : DialogButton::Abort;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QStringList chooseOpenFiles(const QString &, const QString &, const QList<FileFilter> &, bool,
                                int *) override
    {
        return {};
    }
    QString chooseSaveFile(const QString &, const QString &, const QString &, const QList<FileFilter> &,
                           int *) override
    {
        return {};
    }
};

CancellingDialogs g_cancelling;
DialogService *g_service = &g_cancelling;
} // namespace

DialogService &dialogs()
{
    return *g_service;
}

void setDialogService(DialogService *service)
{
    // Only the pointer is kept, so an installed service must stay alive until it is replaced.
    g_service = service ? service : &g_cancelling;
}

void showError(const QString &text, const QString &caption)
{
    dialogs().message(text, caption, DialogButton::Ok, DialogIcon::Error);
}

void showInfo(const QString &text, const QString &caption)
{
    dialogs().message(text, caption, DialogButton::Ok, DialogIcon::Information);
}

} // namespace orva3
