#pragma once
// Skin buttons and check boxes. A button's element gives a picture and the source rect of each
// state (normal, hover, down, disabled, checked); a check box's gives its box in the states off
// and on (with hover variants) and draws its caption beside the box.

#include "skins/engine/controls/skincontrol.h"

#include <QAbstractButton>
#include <QPixmap>

namespace orva3::skins {

class TspSkinButton : public QAbstractButton, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QPixmap Glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(bool Transparent READ isTransparent WRITE setTransparent)
public:
    explicit TspSkinButton(QWidget *parent = nullptr);

    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap &glyph);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_glyph;
    bool m_transparent = false;
    bool m_hover = false;
};

class TspSkinCheckBox : public QAbstractButton, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool Transparent READ isTransparent WRITE setTransparent)
public:
    explicit TspSkinCheckBox(QWidget *parent = nullptr);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_transparent = false;
    bool m_hover = false;
};

} // namespace orva3::skins
