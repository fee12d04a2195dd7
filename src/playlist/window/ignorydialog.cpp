/*
 * Edits one ignore pattern list through a list box and an edit field, with every change going to
 * an IgnoreListEditor that holds the patterns, the selection and the current text. The widgets
 * only mirror it: each button or edit calls into the editor, then copies its state back. A key
 * filter on the edit field refuses typing while the editor says no text can be taken. Edit runs
 * the dialog modally and returns the editor's result however the dialog was closed.
 */
#include "playlist/window/ignorydialog.h"

#include "base/language.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva3 {

TIgnoryDialog::TIgnoryDialog(const QString &patternList, QWidget *parent)
    : QDialog(parent), m_editor(patternList)
{
    setObjectName(QStringLiteral("IgnoryDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *addedLabel = new QLabel(QStringLiteral("Добавленные:"), this);
    addedLabel->setObjectName(QStringLiteral("Label1"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("teCombobox1"));
    auto *currentLabel = new QLabel(QStringLiteral("Текущий:"), this);
    currentLabel->setObjectName(QStringLiteral("Label2"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    // The filter below sees the edit field's key presses before the field itself handles them.
    m_edit->installEventFilter(this);
    auto *newButton = new QPushButton(QStringLiteral("Новый"), this);
    newButton->setObjectName(QStringLiteral("TeButton3"));
    auto *deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    deleteButton->setObjectName(QStringLiteral("TeButton1"));
    layout->addWidget(addedLabel);
    layout->addWidget(m_list);
    layout->addWidget(currentLabel);
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(newButton);
    buttons->addWidget(deleteButton);
    layout->addLayout(buttons);

    connect(newButton, &QPushButton::clicked, this, &TIgnoryDialog::TeButton3Click);
    connect(deleteButton, &QPushButton::clicked, this, &TIgnoryDialog::TeButton1Click);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TIgnoryDialog::teCombobox1Click);
    // textEdited fires only on user edits, not on setText, so writing the stored text back into
    // the field does not call this handler again.
    connect(m_edit, &QLineEdit::textEdited, this, &TIgnoryDialog::TeComboBox1Enter);
    refreshList();
    translateForm(this);
}

QString TIgnoryDialog::Edit(const QString &patternList, QWidget *parent)
{
    TIgnoryDialog dialog(patternList, parent);
    dialog.exec();
    // exec's accept or reject code is not looked at; the editor's list is returned either way.
    return dialog.result();
}

void TIgnoryDialog::refreshList()
{
    // Clearing and refilling the list emits selection changes; the flag keeps teCombobox1Click
    // from taking them for clicks.
    m_updating = true;
    m_list->clear();
    m_list->addItems(m_editor.patterns());
    if (m_editor.selected() >= 0)
        m_list->setCurrentRow(m_editor.selected());
    m_edit->setText(m_editor.currentText());
    m_updating = false;
}

void TIgnoryDialog::TeButton3Click()
{
    m_editor.addPattern();
    refreshList();
}

void TIgnoryDialog::TeButton1Click()
{
    // A false result from deleteSelected only beeps; the list is rebuilt either way.
    if (!m_editor.deleteSelected())
        QApplication::beep();
    refreshList();
}

void TIgnoryDialog::teCombobox1Click()
{
    if (m_updating)
        return;
    m_editor.select(m_list->currentRow());
    m_edit->setText(m_editor.currentText());
}

void TIgnoryDialog::TeComboBox1Enter()
{
    // The editor may keep a different text from what was typed; the list item and the field then
    // show what it kept.
    const QString stored = m_editor.setCurrentText(m_edit->text());
    // With no selection the row is -1, item returns null and the list is left alone.
    if (QListWidgetItem *item = m_list->item(m_editor.selected()))
        item->setText(stored);
    // Setting the field only when the text differs keeps the user's cursor and undo history in the
    // usual case.
    if (stored != m_edit->text())
        m_edit->setText(stored);
}

bool TIgnoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress && !m_editor.canType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys that carry no text, such as arrows, still reach the field.
        if (!key->text().isEmpty()) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orva3
