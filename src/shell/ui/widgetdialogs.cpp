#include "widgetdialogs.h"

#include "shell/startup/handover.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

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
    {DialogButton::All, QMessageBox::YesAll},
    {DialogButton::YesToAll, QMessageBox::YesToAll},
    {DialogButton::NoToAll, QMessageBox::NoToAll},
};

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? kApplicationTitle : caption;
}
} // namespace

QString filterString(const QList<FileFilter> &filters)
{
    QStringList lines;
    for (const FileFilter &f : filters) {
        QString patterns = f.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        lines << QStringLiteral("%1 (%2)").arg(f.description, patterns);
    }
    return lines.join(QStringLiteral(";;"));
}

int filterIndex(const QList<FileFilter> &filters, const QString &chosen)
{
    const QStringList lines = filterString(filters).split(QStringLiteral(";;"));
    return int(lines.indexOf(chosen));
}

DialogButton WidgetDialogs::message(const QString &text, const QString &caption, DialogButtons buttons,
                                    DialogIcon icon)
{
    QMessageBox box(QApplication::activeWindow());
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
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const ButtonMap &b : kButtons)
        if (b.qt == pressed)
            return b.ours;
    return buttons & DialogButton::Cancel ? DialogButton::Cancel : DialogButton::None;
}

std::optional<QString> WidgetDialogs::input(const QString &caption, const QString &prompt,
                                            const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), captionOr(caption), prompt,
                                               QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

QString WidgetDialogs::chooseFolder(const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), captionOr(caption), start);
}

QStringList WidgetDialogs::chooseOpenFiles(const QString &caption, const QString &folder,
                                           const QList<FileFilter> &filters, bool multiple,
                                           int *selectedFilter)
{
    const QString filter = filterString(filters);
    QString chosen = selectedFilter ? filter.split(QStringLiteral(";;")).value(*selectedFilter) : QString();
    QStringList files;
    if (multiple)
        files = QFileDialog::getOpenFileNames(QApplication::activeWindow(), captionOr(caption), folder,
                                              filter, &chosen);
    else if (const QString one = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                              captionOr(caption), folder, filter, &chosen);
             !one.isEmpty())
        files << one;
    if (selectedFilter && !files.isEmpty())
        *selectedFilter = filterIndex(filters, chosen);
    return files;
}

QString WidgetDialogs::chooseSaveFile(const QString &caption, const QString &folder, const QString &name,
                                      const QList<FileFilter> &filters, int *selectedFilter)
{
    const QString filter = filterString(filters);
    QString chosen = selectedFilter ? filter.split(QStringLiteral(";;")).value(*selectedFilter) : QString();
    const QString file = QFileDialog::getSaveFileName(QApplication::activeWindow(), captionOr(caption),
                                                      folder + QLatin1Char('/') + name, filter, &chosen);
    if (selectedFilter && !file.isEmpty())
        *selectedFilter = filterIndex(filters, chosen);
    return file;
}

} // namespace orva3::shell
