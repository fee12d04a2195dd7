#pragma once
// TIgnoryDialog: edits one ignore list of the folder scan (file names or folder names).

#include "playlist/ignorelisteditor.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace orva3 {

class TIgnoryDialog : public QDialog {
    Q_OBJECT
public:
    TIgnoryDialog(const QString &patternList, QWidget *parent = nullptr);

    // Shows the dialog modally; closing it in any way returns the edited list.
    static QString Edit(const QString &patternList, QWidget *parent = nullptr);
    QString result() const { return m_editor.result(); }

    void TeButton3Click();   // "Новый"
    void TeButton1Click();   // "Удалить"
    void teCombobox1Click(); // a click in the list
    void TeComboBox1Enter(); // the edit field changed

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshList();
    IgnoreListEditor m_editor;
    QListWidget *m_list;
    QLineEdit *m_edit;
    bool m_updating = false;
};

} // namespace orva3
