#pragma once
// TFAForm ("Новый тип файла"): a wizard that associates one more type of file with the player.
// Pages one at a time: the introduction; the extension and the type's name; the kind of file
// (audio, video, playlist); the command's name in the context menu; the icon (a file or our icon
// set, an index, a preview). "Далее" on the last page backs up the extension's association and
// registers the type, then the wizard closes; "Назад" goes back; "Отмена" closes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace orva3::shell {
class ShellRegistration;
struct TTypeInfo;
} // namespace orva3::shell

namespace orva3::forms {

class TFAForm : public QDialog {
    Q_OBJECT
public:
    explicit TFAForm(const shell::ShellRegistration &registration, QWidget *parent = nullptr);

    void NextClick();
    void BackClick();
    int pageIndex() const;
    static constexpr int kPageCount = 5;

    // The record the typed values make (what "Далее" on the last page registers).
    shell::TTypeInfo TypeRecord() const;

    QStackedWidget *Pages;
    QLineEdit *ExtEdit, *NameEdit, *CommandEdit, *IconEdit;
    QRadioButton *AudioType, *VideoType, *PlaylistType;
    QSpinBox *IconIndex;
    QLabel *IconPreview;
    QPushButton *IconBrowse, *BackBtn, *NextBtn, *CancelBtn;

private:
    void showPage(int index);
    void updatePreview();
    void registerType();

    const shell::ShellRegistration &m_registration;
};

} // namespace orva3::forms
