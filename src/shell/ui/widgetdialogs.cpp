#include "widgetdialogs.h"

#include "shell/startup/handover.h"
#include "skins/engine/skindata.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinnedform.h"
#include "skins/engine/skinpaint.h"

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

const skins::TspSkinData *skinDataNear(const QWidget *over)
{
    const auto *form = over ? qobject_cast<const skins::TSkinnedForm *>(over->window()) : nullptr;
    if (!form || !form->skinData())
        form = skins::TSkinManager::instance().formForKey(QStringLiteral("ORVA3"));
    if (!form || !form->skinData()) {
        form = nullptr;
        for (QWidget *w : skins::TSkinManager::instance().forms())
            if (const auto *skinned = qobject_cast<const skins::TSkinnedForm *>(w);
                skinned && skinned->skinData()) {
                form = skinned;
                break;
            }
    }
    return form ? form->skinData() : nullptr;
}
} // namespace

QPalette dialogPalette(const QWidget *over)
{
    const QPalette system = QApplication::palette();
    const skins::TspSkinData *data = skinDataNear(over);
    // The pop-up menu carries the skin's colours for a plain panel with text; without it the
    // skin says nothing a dialog could follow.
    const skins::SkinElement *menu = data ? data->ini().control(QStringLiteral("popupmenu")) : nullptr;
    if (!menu || !menu->colour(QStringLiteral("bg")))
        return system;
    const skins::SkinElement *list = data->ini().control(QStringLiteral("listbox"));
    if (!list)
        list = data->ini().control(QStringLiteral("combo"));
    auto pick = [data](const skins::SkinElement *e, const char *field, const QColor &def) {
        return skins::paint::elementColour(data, e, QString::fromLatin1(field), def);
    };
    const QColor window = pick(menu, "bg", system.color(QPalette::Window));
    const QColor text = pick(menu, "fg", pick(nullptr, "textcolor", system.color(QPalette::WindowText)));
    const QColor base = pick(list, "bg", window.darker(130));
    const QColor disabled = pick(menu, "disabled", text.darker(180));
    // Buttons stand a little out of the panel, the way the skin's own buttons do.
    const QColor button = window.lightness() < 128 ? window.lighter(125) : window.darker(110);

    QPalette p(button, window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, off ? disabled : text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, pick(list, "altbg", base.lighter(110)));
        p.setColor(g, QPalette::Text, off ? disabled : pick(list, "fg", text));
        p.setColor(g, QPalette::PlaceholderText, disabled);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, off ? disabled : text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Highlight, pick(menu, "selbg", system.color(QPalette::Highlight)));
        p.setColor(g, QPalette::HighlightedText, pick(menu, "selfg", Qt::white));
        p.setColor(g, QPalette::ToolTipBase, window);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::Link, pick(nullptr, "accent", system.color(QPalette::Link)));
    }
    return p;
}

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
    QMessageBox box(QApplication::activeWindow());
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
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const ButtonMap &b : kButtons)
        if (b.qt == pressed)
            return b.ours;
    return buttons & DialogButton::Cancel ? DialogButton::Cancel : DialogButton::None;
}

std::optional<QString> WidgetDialogs::input(const QString &caption, const QString &prompt,
                                            const QString &initial)
{
    if (m_refusing)
        return std::nullopt;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setPalette(dialogPalette(dialog.parentWidget()));
    dialog.setWindowTitle(captionOr(caption));
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    dialog.setMinimumWidth(360); // room for an address or a path without scrolling at once
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetDialogs::chooseFolder(const QString &caption, const QString &start)
{
    if (m_refusing)
        return {};
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), captionOr(caption), start);
}

QStringList WidgetDialogs::chooseOpenFiles(const QString &caption, const QString &folder,
                                           const QList<FileFilter> &filters, bool multiple,
                                           int *selectedFilter)
{
    if (m_refusing)
        return {};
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
    if (m_refusing)
        return {};
    const QString filter = filterString(filters);
    QString chosen = selectedFilter ? filter.split(QStringLiteral(";;")).value(*selectedFilter) : QString();
    const QString file = QFileDialog::getSaveFileName(QApplication::activeWindow(), captionOr(caption),
                                                      folder + QLatin1Char('/') + name, filter, &chosen);
    if (selectedFilter && !file.isEmpty())
        *selectedFilter = filterIndex(filters, chosen);
    return file;
}

} // namespace orva3::shell
