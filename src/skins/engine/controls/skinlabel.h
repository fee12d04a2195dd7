#pragma once
// Skin labels (text in the element's font, colour and alignment, over an optional background
// picture or colour) and skin panels (a background for a group of controls).

#include "skins/engine/controls/skincontrol.h"

#include <QLabel>
#include <QWidget>

namespace orva3::skins {

class TspSkinLabel : public QLabel, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool Transparent READ isTransparent WRITE setTransparent)
    Q_PROPERTY(QPixmap Picture READ picture WRITE setPicture)
public:
    QPixmap picture() const { return pixmap(); }
    void setPicture(const QPixmap &picture) { setPixmap(picture); }
    explicit TspSkinLabel(QWidget *parent = nullptr);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    // A text too wide for the label ends in "…" unless the label only clips it (a scrolling
    // line must show its characters as they are).
    void setElided(bool elided)
    {
        m_elided = elided;
        update();
    }
    // A text too wide for the label first takes a smaller font, down to minimumPixelSize, so
    // that it is shown whole where it can be (0: the skin's size only).
    void setShrinkToFit(int minimumPixelSize)
    {
        m_minimumFitSize = minimumPixelSize;
        update();
    }
    // The font and the text the label draws at its present size.
    QFont shownFont() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    bool m_transparent = false;
    bool m_elided = true;
    int m_minimumFitSize = 0;
};

class TspSkinPanel : public QWidget, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(bool Transparent READ isTransparent WRITE setTransparent)
public:
    explicit TspSkinPanel(QWidget *parent = nullptr);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_transparent = false;
};

// Draws an element's background (picture with margins, else "bg" colour, with "radius").
void drawElementBackground(QPainter &p, const QRect &r, const SkinControl &control);

} // namespace orva3::skins
