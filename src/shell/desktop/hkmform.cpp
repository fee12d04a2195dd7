/*
 * Maps hotkey slot numbers to command texts and builds the dialog that picks a command and a key.
 * Ok checks the key against HotkeyTable: at once for an immediate backend, or by a request whose
 * answer arrives through resolved(). EditHotkey runs the dialog and applies the result so that the
 * slot's old key is given up only once the new one is granted.
 */
#include "hkmform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "platform/hotkeykeys.h"
#include "shell/desktop/hotkeytable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva3::shell {

QString hotkeyCommandName(int slot, const QStringList &drives)
{
    // Slots 1–25 use messages 111–135; slot 1 gives Msg(111).
    if (slot >= 1 && slot <= 25)
        return Msg(110 + slot);
    if (slot >= 26 && slot <= 31) {
        // Slots 26–31 come in pairs per drive. An even offset gives message 136 and an odd one
        // message 137, followed by the drive name. Slot 29: offset 3, drive 1, Msg(137) +
        // drives[1].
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
    // At most three drives. With two drives the list has 25 + 4 = 29 entries.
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
    // Entry i is the command of slot i + 1, which OkClick relies on.
    ComboBox1->addItems(shell::hotkeyCommandNames(drives));
    (new QVBoxLayout(GroupBox1))->addWidget(ComboBox1);

    GroupBox2 = new QGroupBox(QStringLiteral(" Горячая клавиша "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->addItems(platform::hotkeyKeyNames());
    ComboBox2->setEditText(QStringLiteral("Ctrl+Alt+C"));
    Trigger = new QLabel(GroupBox2);
    Trigger->setObjectName(QStringLiteral("Trigger"));
    // Hidden until OpenEdit finds that the desktop's description differs from the key's name.
    Trigger->hide();
    auto *keyLayout = new QVBoxLayout(GroupBox2);
    keyLayout->addWidget(ComboBox2);
    keyLayout->addWidget(Trigger);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &THKMForm::OkClick);
    // Only the answer to the request Ok is waiting for counts. It re-enables Ok and then either
    // accepts the dialog or shows the refusal and keeps it open.
    connect(&m_table, &HotkeyTable::resolved, this, [this](int slot, uint32_t value, bool ok) {
        if (!m_waitSlot || slot != m_waitSlot || value != m_waitValue)
            return;
        m_waitSlot = 0;
        Button1->setEnabled(true);
        if (ok)
            granted(value, slot);
        else
            refused();
    });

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
    // Clamped so that a slot of 0 or less selects the first command.
    ComboBox1->setCurrentIndex(std::max(0, slot - 1));
    const QString name = platform::hotkeyToText(m_table.slot(slot).hotkey);
    ComboBox2->setEditText(name);
    const QString shown = m_table.keyText(slot);
    Trigger->setText(shown);
    // keyText returns the bare name unless the desktop's description differs, so the label shows
    // only then.
    Trigger->setVisible(shown != name);
}

void THKMForm::refused()
{
    // Only a message; the dialog stays open for another choice.
    dialogs().message(Msg(76), windowTitle(), DialogButton::Yes, DialogIcon::Warning);
}

void THKMForm::granted(uint32_t value, int command)
{
    m_value = value;
    m_command = command;
    accept();
}

void THKMForm::OkClick()
{
    // While a request is pending, further clicks are ignored.
    if (m_waitSlot)
        return;
    const uint32_t value = platform::textToHotkey(ComboBox2->currentText());
    const int command = ComboBox1->currentIndex() + 1;
    // A value of 0 (text that is no key) skips this branch and is refused below.
    if (value && m_table.deferred()) {
        // The desktop's answer decides, and may take a while (the user may be asked there).
        const int holder = m_table.slotOfKey(value);
        // A key held by another slot is refused without asking the desktop.
        if (holder && holder != m_editSlot)
            return refused();
        // The edited slot's own key: granted without a request when the slot is active or the
        // command changes. Editing slot 10 and choosing command 12 gives holder 10, which is
        // granted, and EditHotkey then moves the key. An inactive slot keeping its command is
        // asked again.
        if (holder && (m_table.slot(holder).active || command != holder))
            return granted(value, command); // the edited slot's own key: the caller moves it
        switch (m_table.Request(value, command)) {
        case HotkeyTable::Grant::Granted:
            return granted(value, command);
        case HotkeyTable::Grant::Refused:
            return refused();
        case HotkeyTable::Grant::Pending:
            // Remembered so that the resolved handler can match the answer.
            m_waitSlot = command;
            m_waitValue = value;
            Button1->setEnabled(false);
            return;
        }
    }
    // The key of the slot being edited counts as available: it is that slot's to give up.
    if (!value || !m_table.IsAvailable(value, m_editSlot))
        return refused();
    // With an immediate backend only availability is checked here; EditHotkey registers the key
    // through Assign.
    granted(value, command);
}

void THKMForm::done(int result)
{
    // Closing by any route while waiting withdraws the request. A granted answer clears m_waitSlot
    // before accept, so it is not cancelled.
    if (m_waitSlot) {
        // Closed while the desktop was asked: the question is withdrawn.
        m_table.CancelRequest(m_waitSlot);
        m_waitSlot = 0;
        Button1->setEnabled(true);
    }
    QDialog::done(result);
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
    // A new hotkey, or the same command: Assign releases the slot's previous key only when the new
    // one is granted.
    if (!slot || slot == target)
        return table.Assign(value, target);
    // Another command for the edited slot's key: the key moves; else the old slot's key goes
    // once the new one is granted.
    if (table.slot(slot).hotkey == value) {
        // The same key for another command. It is removed first because slotOfKey would otherwise
        // make Assign refuse the target, and it is put back on the old slot if the target is
        // refused.
        table.Remove(slot);
        if (table.Assign(value, target))
            return true;
        table.Assign(value, slot);
        return false;
    }
    // A different key: the new one is assigned first and the old slot is cleared only after that
    // succeeds.
    if (!table.Assign(value, target))
        return false;
    table.Remove(slot);
    return true;
}

} // namespace orva3::shell
