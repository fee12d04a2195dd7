#pragma once
// Skin list box, check list, drop-down and scroll bar. Their elements are colours: "bg", "fg",
// "selbg", "selfg", "altbg" (every other row), "check" (check marks), plus "font"/"fontsize" and
// "rowheight"; scroll bars use "bg", "thumb" and "thumbhover".

#include "skins/engine/controls/skincontrol.h"

#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>

namespace orva3::skins {

class TspSkinScrollBar : public QScrollBar, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    explicit TspSkinScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TspSkinListBox : public QListWidget, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    explicit TspSkinListBox(QWidget *parent = nullptr);
    // A check list shows a check box in every row; Space and a click on the box toggle it.
    bool isCheckList() const { return m_checkList; }

protected:
    TspSkinListBox(QWidget *parent, bool checkList);
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_checkList = false;
};

class TspSkinCheckListBox : public TspSkinListBox {
    Q_OBJECT
public:
    explicit TspSkinCheckListBox(QWidget *parent = nullptr);
    // Adds a checkable row.
    QListWidgetItem *addCheckedItem(const QString &text, bool checked = true);
};

class TspSkinComboBox : public QComboBox, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    explicit TspSkinComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showPopup() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

} // namespace orva3::skins
