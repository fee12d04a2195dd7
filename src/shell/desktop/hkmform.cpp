#include "hkmform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "platform/hotkeykeys.h"
#include "shell/desktop/hotkeytable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva3::shell {

QString hotkeyCommandName(int slot, const QStringList &drives)
{
    if (slot >= 1 && slot <= 25)
        return Msg(110 + slot);
    if (slot >= 26 && slot <= 31) {
        const int drive = (slot - 26) / 2;
        if (drive >= drives.size())
            return {};
        return Msg((slot - 26) % 2 == 0 ? 136 : 137) + drives[drive];
    }
    return {};
}

QStringList hotkeyCommandNames(const QStringList &drives)
{
    QStringList names;
    for (int slot = 1; slot <= 25; ++slot)
        names << hotkeyCommandName(slot, drives);
    for (int d = 0; d < std::min<int>(3, int(drives.size())); ++d)
        names << hotkeyCommandName(26 + 2 * d, drives) << hotkeyCommandName(27 + 2 * d, drives);
    return names;
}

} // namespace orva3::shell

namespace orva3::forms {

THKMForm::THKMForm(HotkeyTable &table, const QStringList &drives, QWidget *parent)
    : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("HKMForm"));
    setWindowTitle(QStringLiteral("Hot Keys"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Команда плэйера "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(shell::hotkeyCommandNames(drives));
    (new QVBoxLayout(GroupBox1))->addWidget(ComboBox1);

    GroupBox2 = new QGroupBox(QStringLiteral(" Горячая клавиша "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->addItems(platform::hotkeyKeyNames());
    ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+C"));
    (new QVBoxLayout(GroupBox2))->addWidget(ComboBox2);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &THKMForm::OkClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button1);
    layout->addLayout(row);
    translateForm(this);
}

void THKMForm::OpenNew()
{
    m_editSlot = 0;
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setEditText(ComboBox2->itemText(0));
}

void THKMForm::OpenEdit(int slot)
{
    m_editSlot = slot;
    ComboBox1->setCurrentIndex(std::max(0, slot - 1));
    ComboBox2->setEditText(platform::hotkeyToText(m_table.slot(slot).hotkey));
}

void THKMForm::OkClick()
{
    const uint32_t value = platform::textToHotkey(ComboBox2->currentText());
    // The key of the slot being edited counts as available: it is that slot's to give up.
    if (!value || !m_table.IsAvailable(value, m_editSlot)) {
        dialogs().message(Msg(76), windowTitle(), DialogButton::Yes, DialogIcon::Warning);
        return;
    }
    m_value = value;
    m_command = ComboBox1->currentIndex() + 1;
    accept();
}

} // namespace orva3::forms

namespace orva3::shell {

bool EditHotkey(HotkeyTable &table, const QStringList &drives, int slot, QWidget *parent)
{
    forms::THKMForm form(table, drives, parent);
    if (slot)
        form.OpenEdit(slot);
    else
        form.OpenNew();
    if (form.exec() != QDialog::Accepted)
        return false;
    const int target = form.command();
    const uint32_t value = form.value();
    if (!slot || slot == target)
        return table.Assign(value, target);
    // Another command for the edited slot's key: the key moves; else the old slot's key goes
    // once the new one is granted.
    if (table.slot(slot).hotkey == value) {
        table.Remove(slot);
        if (table.Assign(value, target))
            return true;
        table.Assign(value, slot);
        return false;
    }
    if (!table.Assign(value, target))
        return false;
    table.Remove(slot);
    return true;
}

} // namespace orva3::shell
