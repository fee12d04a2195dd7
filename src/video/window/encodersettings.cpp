/*
 * Builds a dialog with one editor row for each encoder option and turns the edited values back
 * into encoder settings. m_editors is filled in the same order as m_options, so a row index names
 * the same option in both lists; valueOf(), valid(), accept() and settings() all rely on this.
 * Flag and choice options get combo boxes, and every other kind gets a line edit. accept() closes
 * the dialog only when every row is valid, and settings() keeps only the values that are non-empty
 * and differ from the default.
 */
#include "encodersettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orva3::forms {

using audio::EncoderOption;

EncoderSettingsDialog::EncoderSettingsDialog(const QString &encoder, const QList<EncoderOption> &options,
                                             const audio::EncoderSettings &current, QWidget *parent)
    : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("EncoderSettings"));
    setWindowTitle(encoder);
    auto *layout = new QVBoxLayout(this);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (const EncoderOption &o : m_options) {
        QString value = o.defaultValue;
        // If `current` names an option twice, the last entry wins.
        for (const auto &[key, chosen] : current)
            if (key == o.name)
                value = chosen;
        QWidget *editor = nullptr;
        if (o.kind == EncoderOption::Kind::Choice || o.kind == EncoderOption::Kind::Flag) {
            auto *box = new QComboBox;
            // Flags become the choices "0" and "1", with empty help, so only the bare name is
            // shown.
            const QStringList choices = o.kind == EncoderOption::Kind::Flag
                                            ? QStringList{QStringLiteral("0\t"), QStringLiteral("1\t")}
                                            : o.choices;
            if (o.kind == EncoderOption::Kind::Flag && o.defaultValue == QLatin1String("auto"))
                box->addItem(QStringLiteral("auto"), QStringLiteral("auto"));
            for (const QString &c : choices) {
                // Choices have the form "name\thelp". The item data is the name alone, which is
                // what valueOf() returns.
                const QString name = c.section(QLatin1Char('\t'), 0, 0);
                const QString help = c.section(QLatin1Char('\t'), 1);
                box->addItem(help.isEmpty() ? name : name + QStringLiteral(" — ") + help, name);
            }
            // A value that matches none of the choices is appended as an item of its own, so
            // findData() below always finds a row to select.
            if (box->findData(value) < 0)
                box->addItem(value, value); // a default without a name of its own
            box->setCurrentIndex(box->findData(value));
            editor = box;
        } else {
            auto *line = new QLineEdit(value);
            line->setPlaceholderText(o.defaultValue.isEmpty() ? QStringLiteral("auto") : o.defaultValue);
            // Integer and Real options show their range, with up to 12 significant digits.
            if (o.kind != EncoderOption::Kind::Text)
                line->setToolTip(
                    QStringLiteral("%1 … %2").arg(o.minimum, 0, 'g', 12).arg(o.maximum, 0, 'g', 12));
            editor = line;
        }
        editor->setObjectName(o.name);
        auto *label = new QLabel(o.name);
        label->setToolTip(o.help);
        if (editor->toolTip().isEmpty())
            editor->setToolTip(o.help);
        else
            editor->setToolTip(o.help + QLatin1Char('\n') + editor->toolTip());
        form->addRow(label, editor);
        m_editors << editor;
    }
    // With no options, m_editors stays empty, so accept() always succeeds and settings() returns
    // nothing.
    if (m_options.isEmpty())
        form->addRow(new QLabel(QStringLiteral("—")));
    area->setWidget(page);
    layout->addWidget(area, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &EncoderSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EncoderSettingsDialog::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}

// Looks the editor up by its object name, which was set to the option name; the first match is
// returned.
QWidget *EncoderSettingsDialog::editor(const QString &option) const
{
    for (QWidget *w : m_editors)
        if (w->objectName() == option)
            return w;
    return nullptr;
}

QString EncoderSettingsDialog::valueOf(int row) const
{
    if (const auto *box = qobject_cast<QComboBox *>(m_editors[row]))
        return box->currentData().toString();
    // Any editor that is not a combo box was created as a line edit. Its text is trimmed, so text
    // of only spaces counts as empty.
    return qobject_cast<QLineEdit *>(m_editors[row])->text().trimmed();
}

bool EncoderSettingsDialog::valid(int row) const
{
    const EncoderOption &o = m_options[row];
    const QString v = valueOf(row);
    // Empty and default values are never checked, because settings() drops them.
    if (v.isEmpty() || v == o.defaultValue)
        return true;
    bool ok = false;
    double number = 0;
    if (o.kind == EncoderOption::Kind::Integer) {
        // Integers must parse whole, so "1.5" fails. The value is widened to double to compare it
        // with the limits.
        number = double(v.toLongLong(&ok));
    } else if (o.kind == EncoderOption::Kind::Real) {
        number = v.toDouble(&ok);
        ok = ok && std::isfinite(number);
    } else {
        // Text, Choice and Flag values are accepted as they are.
        return true;
    }
    return ok && number >= o.minimum && number <= o.maximum;
}

void EncoderSettingsDialog::accept()
{
    for (int row = 0; row < m_editors.size(); ++row) {
        auto *line = qobject_cast<QLineEdit *>(m_editors[row]);
        const bool ok = valid(row);
        // Only line edits are coloured. A valid row has its colour cleared.
        if (line)
            line->setStyleSheet(ok ? QString() : QStringLiteral("background: #ffd0d0; color: black;"));
        // Stops at the first invalid row and leaves the dialog open with focus on that row.
        if (!ok) {
            m_editors[row]->setFocus();
            return;
        }
    }
    QDialog::accept();
}

audio::EncoderSettings EncoderSettingsDialog::settings() const
{
    audio::EncoderSettings out;
    for (int row = 0; row < m_editors.size(); ++row) {
        const QString v = valueOf(row);
        // For example, an option whose default is "auto" and whose editor holds "auto" is left
        // out, while "2" is kept as {name, "2"}.
        if (!v.isEmpty() && v != m_options[row].defaultValue)
            out.append({m_options[row].name, v});
    }
    return out;
}

} // namespace orva3::forms
