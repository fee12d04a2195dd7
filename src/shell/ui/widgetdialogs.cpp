#include "widgetdialogs.h"

#include "base/dialogfolders.h"
#include "shell/startup/handover.h"
#include "skins/engine/skinpalette.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace orva3::shell {
namespace {
struct ButtonMap {
    DialogButton ours;
    QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {DialogButton::Ok, QMessageBox::Ok},
    {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Yes, QMessageBox::Yes},
    {DialogButton::No, QMessageBox::No},
    {DialogButton::Abort, QMessageBox::Abort},
    {DialogButton::Retry, QMessageBox::Retry},
    {DialogButton::Ignore, QMessageBox::Ignore},
    // Qt's YesAll is another name of YesToAll: an answer maps back to the button that was asked
    // for, YesToAll first.
    {DialogButton::YesToAll, QMessageBox::YesToAll},
    {DialogButton::NoToAll, QMessageBox::NoToAll},
    {DialogButton::All, QMessageBox::YesAll},
};

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? kApplicationTitle : caption;
}

// Deletes its dialog at the end of the scope, unless the window the dialog belonged to already
// took it along.
struct DialogOwner {
    QPointer<QDialog> dialog;
    ~DialogOwner() { delete dialog.data(); }
};

bool isOrdinaryWindow(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && !w->isMinimized() &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

// The window a dialog belongs to, so that it is never shown behind the program's windows: the
// active one; else a stay-on-top one of ours (full screen), which would cover any other; else the
// main window or any window that shows. A box with no parent may open behind them all.
QWidget *dialogParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *fallback = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!isOrdinaryWindow(w))
            continue;
        if (w->windowFlags() & Qt::WindowStaysOnTopHint)
            return w;
        if (!fallback || w->objectName() == QLatin1String("QELMForm"))
            fallback = w;
    }
    return fallback;
}

// Raised and given the focus once it shows: a window manager may keep a new window under the
// one that is active elsewhere. The start-up picture stays above every window, so it goes.
void bringForward(QDialog &dialog)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::SplashScreen && w->isVisible())
            w->hide();
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
}
} // namespace

int inputBoxWidth(const QWidget &box, const QString &caption)
{
    // The title bar's font is the desktop's: the dialog's own font in bold is near it. The window
    // buttons and the icon take about four title heights beside the text.
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int wanted = metrics.horizontalAdvance(caption) + 4 * (metrics.height() + 12);
    return std::clamp(wanted, 360, 900);
}

QPalette dialogPalette(const QWidget *over)
{
    return skins::skinPalette(skins::skinDataNear(over), QApplication::palette());
}

QString filterString(const QList<FileFilter> &filters)
{
    QStringList lines;
    for (const FileFilter &f : filters) {
        QString patterns = f.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Many descriptions name their patterns already ("… (*.eq3)"): say them once, space
        // separated, as the file dialog reads them.
        QString description = f.description.trimmed();
        QString named = description;
        named.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString own = QStringLiteral("(%1)").arg(patterns);
        if (named.endsWith(own))
            description.chop(own.size());
        else
            description += QLatin1Char(' ');
        lines << description + own;
    }
    return lines.join(QStringLiteral(";;"));
}

int filterIndex(const QList<FileFilter> &filters, const QString &chosen)
{
    const QStringList lines = filterString(filters).split(QStringLiteral(";;"));
    return int(lines.indexOf(chosen));
}

void WidgetDialogs::closeAllAndRefuse()
{
    m_refusing = true;
    // Innermost first; each rejected dialog hides, which makes the next one the active modal one.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide(); // refused to close: hiding still ends its modality
    }
}

DialogButton WidgetDialogs::message(const QString &text, const QString &caption, DialogButtons buttons,
                                    DialogIcon icon)
{
    if (m_refusing) {
        for (DialogButton safe :
             {DialogButton::Cancel, DialogButton::No, DialogButton::Abort, DialogButton::Ok})
            if (buttons & safe)
                return safe;
        return DialogButton::None;
    }
    // On the heap: the window it belongs to may go while it is open (a full-screen window closed
    // by the next track) and takes its children along; exec() then returns as rejected.
    auto *boxPointer = new QMessageBox(dialogParent());
    const DialogOwner owner{boxPointer};
    QMessageBox &box = *boxPointer;
    box.setPalette(dialogPalette(box.parentWidget()));
    box.setWindowTitle(captionOr(caption));
    box.setText(text);
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                                   QMessageBox::Warning, QMessageBox::Critical,
                                                   QMessageBox::Question};
    box.setIcon(kIcons[int(icon)]);
    QMessageBox::StandardButtons qtButtons;
    for (const ButtonMap &b : kButtons)
        if (buttons & b.ours)
            qtButtons |= b.qt;
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::Ok);
    bringForward(box);
    const auto pressed = QMessageBox::StandardButton(box.exec());
    if (!owner.dialog)
        return buttons & DialogButton::Cancel ? DialogButton::Cancel : DialogButton::None;
    for (const ButtonMap &b : kButtons)
        if (b.qt == pressed && (buttons & b.ours))
            return b.ours;
    return buttons & DialogButton::Cancel ? DialogButton::Cancel : DialogButton::None;
}

std::optional<QString> WidgetDialogs::input(const QString &caption, const QString &prompt,
                                            const QString &initial)
{
    if (m_refusing)
        return std::nullopt;
    auto *dialogPointer = new QInputDialog(dialogParent());
    const DialogOwner owner{dialogPointer};
    QInputDialog &dialog = *dialogPointer;
    dialog.setPalette(dialogPalette(dialog.parentWidget()));
    dialog.setWindowTitle(captionOr(caption));
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    // Room for an address or a path without scrolling at once, and for the whole caption beside
    // the title bar's buttons. The box's layout sets its size from its contents, so the line
    // takes the width.
    if (auto *line = dialog.findChild<QLineEdit *>()) {
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        line->setMinimumWidth(inputBoxWidth(dialog, dialog.windowTitle()) - margins.left() - margins.right());
    }
    bringForward(dialog);
    if (dialog.exec() != QDialog::Accepted || !owner.dialog)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetDialogs::chooseFolder(const QString &caption, const QString &start)
{
    if (m_refusing)
        return {};
    const QString purpose = QStringLiteral("folder|") + caption;
    const QString folder = QFileDialog::getExistingDirectory(dialogParent(), captionOr(caption),
                                                             dialogStartFolder(purpose, start));
    rememberDialogFolder(purpose, folder, true);
    return folder;
}

QStringList WidgetDialogs::chooseOpenFiles(const QString &caption, const QString &folder,
                                           const QList<FileFilter> &filters, bool multiple,
                                           int *selectedFilter)
{
    if (m_refusing)
        return {};
    const QString filter = filterString(filters);
    QString chosen = selectedFilter ? filter.split(QStringLiteral(";;")).value(*selectedFilter) : QString();
    const QString purpose = QStringLiteral("open|") + caption + QLatin1Char('|') + filter;
    const QString start = dialogStartFolder(purpose, folder);
    QStringList files;
    if (multiple)
        files = QFileDialog::getOpenFileNames(dialogParent(), captionOr(caption), start, filter, &chosen);
    else if (const QString one =
                 QFileDialog::getOpenFileName(dialogParent(), captionOr(caption), start, filter, &chosen);
             !one.isEmpty())
        files << one;
    rememberDialogFolder(purpose, files.value(0), false);
    if (selectedFilter && !files.isEmpty())
        *selectedFilter = filterIndex(filters, chosen);
    return files;
}

QString WidgetDialogs::chooseSaveFile(const QString &caption, const QString &folder, const QString &name,
                                      const QList<FileFilter> &filters, int *selectedFilter)
{
    if (m_refusing)
        return {};
    const QString filter = filterString(filters);
    QString chosen = selectedFilter ? filter.split(QStringLiteral(";;")).value(*selectedFilter) : QString();
    const QString purpose = QStringLiteral("save|") + caption + QLatin1Char('|') + filter;
    const QString file = QFileDialog::getSaveFileName(dialogParent(), captionOr(caption),
                                                      QDir(dialogStartFolder(purpose, folder)).filePath(name),
                                                      filter, &chosen);
    rememberDialogFolder(purpose, file, false);
    if (selectedFilter && !file.isEmpty())
        *selectedFilter = filterIndex(filters, chosen);
    return file;
}

} // namespace orva3::shell
