#pragma once
// Skin track bars, horizontal and vertical. The element gives the track (stretched along its
// length, its ends kept by "margins"), the filled part up to the thumb ("fill", same size as the
// track) and the thumb with hover and down states. A press off the thumb jumps there and drags;
// arrows, Page Up/Down, Home/End and the wheel work as on any slider.

#include "skins/engine/controls/skincontrol.h"

#include <QAbstractSlider>

namespace orva3::skins {

class TspSkinTrackBar : public QAbstractSlider, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(bool Transparent READ isTransparent WRITE setTransparent)
    Q_PROPERTY(bool Vertical READ isVertical WRITE setVertical)
public:
    explicit TspSkinTrackBar(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool isVertical() const { return orientation() == Qt::Vertical; }
    void setVertical(bool vertical);

    // The thumb's rect now (for tests and hit-testing).
    QRect thumbRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QSize thumbSize() const;
    int valueAt(const QPoint &pos) const;

    bool m_transparent = false;
    bool m_hover = false;
    bool m_dragging = false;
    int m_grabOffset = 0;
};

} // namespace orva3::skins
