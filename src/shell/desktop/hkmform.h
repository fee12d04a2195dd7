#pragma once
// THKMForm ("Hot Keys"): the small dialog that picks a command and a key for a new hotkey or
// changes an existing one. Ok converts the typed text to a hotkey value and keeps the dialog
// open with message 76 when the key is no key or is taken. Where the desktop answers later (the
// portal), Ok asks for the key and the dialog waits, Ok disabled, for the answer.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace orva3::shell {
class HotkeyTable;
}

namespace orva3::forms {

using shell::HotkeyTable;

class THKMForm : public QDialog {
    Q_OBJECT
public:
    // drives: the names of the CD drives (at most three are offered).
    THKMForm(HotkeyTable &table, const QStringList &drives, QWidget *parent = nullptr);

    // "Новая": both lists at their first entries.
    void OpenNew();
    // "Редактировать": the slot's key text and command.
    void OpenEdit(int slot);

    // After Ok: the hotkey value and the command (slot) number.
    uint32_t value() const { return m_value; }
    int command() const { return m_command; }
    // The slot edited (0 for a new hotkey).
    int editedSlot() const { return m_editSlot; }

    void OkClick();
    // True while Ok waits for the desktop's answer.
    bool waiting() const { return m_waitSlot != 0; }

    QGroupBox *GroupBox1, *GroupBox2;
    QComboBox *ComboBox1; // commands
    QComboBox *ComboBox2; // keys
    QLabel *Trigger;      // how the desktop triggers the edited key, when it says otherwise
    QPushButton *Button1;

    void done(int result) override;

private:
    void refused();
    void granted(uint32_t value, int command);

    HotkeyTable &m_table;
    uint32_t m_value = 0;
    int m_command = 0;
    int m_editSlot = 0;
    int m_waitSlot = 0; // the slot whose request Ok waits for
    uint32_t m_waitValue = 0;
};

} // namespace orva3::forms

namespace orva3::shell {

// The command names of the dialog and the options page: slots 1–25, then open and close for
// each drive given (at most three).
QStringList hotkeyCommandNames(const QStringList &drives);
// The text of one slot's command ("" for none, as slots 32 and 33, or a drive not present).
QString hotkeyCommandName(int slot, const QStringList &drives);

// Runs the dialog for a new hotkey (slot 0) or to edit slot, and applies the result to the
// table: the old key goes only when the new one is granted. True when something changed.
bool EditHotkey(HotkeyTable &table, const QStringList &drives, int slot, QWidget *parent = nullptr);

} // namespace orva3::shell
