#pragma once
// A skinned window: a borderless form drawn from its skin data (TspSkinData), with a frame
// component (TspDynamicSkinForm, named "SkinForm") that shapes the window by the mask, drags it
// by caption objects, rolls it up to the roll-up picture's height, reacts to the system objects
// (close, roll-up, minimise, system menu) and reports the skin object under the mouse; and two
// resizers holding the layout rules of the normal and the rolled-up state.

#include "skins/engine/resizer.h"
#include "skins/engine/skindata.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace orva3::skins {

class TSkinnedForm;

class TspDynamicSkinForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool RollUpState READ isRolledUp WRITE setRolledUp)
    Q_PROPERTY(bool Sizeable READ isSizeable WRITE setSizeable)
public:
    explicit TspDynamicSkinForm(TSkinnedForm *form);

    bool isRolledUp() const { return m_rolledUp; }
    void setRolledUp(bool rolledUp);
    bool isSizeable() const { return m_sizeable; }
    void setSizeable(bool sizeable) { m_sizeable = sizeable; }
    // The window's height in the normal state (remembered on every resize while not rolled up).
    int normalHeight() const { return m_normalHeight; }

    // The skin object at a point of the window ("" when none), and where an object is now.
    QString objectAt(const QPoint &pos) const;
    QRect objectRect(const QString &name) const;

    void setSystemMenu(QMenu *menu) { m_systemMenu = menu; }
    QMenu *systemMenu() const { return m_systemMenu; }

    // The window shape for the current size and state; empty = rectangular.
    QRegion currentMask() const;

Q_SIGNALS:
    void skinObjectMouseDown(const QString &name);
    void skinObjectMouseUp(const QString &name);
    void rollUpChanged(bool rolledUp);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TSkinnedForm;
    void paint();
    void mousePress(class QMouseEvent *e);
    void mouseMove(class QMouseEvent *e);
    void mouseRelease(class QMouseEvent *e);
    void runObject(const QString &name);
    void runTrayObject(const QString &name, bool released);
    // A system-menu object of a window without a system menu would do nothing: it is not there.
    bool isShown(const SkinElement &object) const;
    bool atResizeEdge(const QPoint &pos) const;

    TSkinnedForm *m_form;
    bool m_rolledUp = false;
    bool m_sizeable = false;
    int m_normalHeight = 0;
    QString m_hover, m_pressed;
    enum class Drag { None, Move, Resize } m_drag = Drag::None;
    QPoint m_dragOffset;
    QSize m_dragStartSize;
    QPoint m_dragStartGlobal;
    QPointer<QMenu> m_systemMenu;
};

class TSkinnedForm : public QWidget {
    Q_OBJECT
public:
    // skinKey: the key the window finds its entries under ("ORVA3", "PLAYLIST" ...). designSize:
    // the size the window has while it has no skin picture.
    TSkinnedForm(const QString &skinKey, const QString &formName, const QSize &designSize,
                 QWidget *parent = nullptr, Qt::WindowFlags extraFlags = {});
    ~TSkinnedForm() override;

    const QString &skinKey() const { return m_skinKey; }
    TspSkinData *skinData() const { return m_skinData; }
    TspDynamicSkinForm *skinForm() const { return m_frame; }
    TResizer *resizer() const { return m_resizer; }
    TResizer *rollUpResizer() const { return m_rollUpResizer; }

    // Applies the skin at a level: the skin-data entry, and at level 0 the window size, the
    // layout rules and the INIT script. Answers false when a layout rule line did not convert
    // (the rest of the step was skipped).
    bool ApplySkin(int level);
    // Applies the layout rules of the current state to the current size.
    void applyLayout();
    // The script events raised when the window rolls up and down ("" = none).
    void setRollEvents(const QString &rollUp, const QString &rollDown);

    // The window right below this one when this one's bottom was at bottom (stacking).
    QWidget *windowBelow(int bottom) const;

    // A skin object whose name contains "MINTOTRAY" (any case) runs this window command, on the
    // press or, with onRelease, on the release. Every window sends the player to the tray by
    // default ("QELMFORM.N4CLICK" on the press); "" turns the rule off.
    void setTrayObjectCommand(const QString &windowCommand, bool onRelease);
    static bool isTrayObject(const QString &objectName);

protected:
    // Called by derived classes at the end of their constructor, once their components exist:
    // registers the form and skins it (level 0).
    void finishCreation();
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TspDynamicSkinForm;
    void rolledUpChanged(bool rolledUp, int previousHeight);
    void refreshControls();

    QString m_skinKey;
    QSize m_designSize;
    TspSkinData *m_skinData;
    TspDynamicSkinForm *m_frame;
    TResizer *m_resizer;
    TResizer *m_rollUpResizer;
    QString m_rollUpEvent, m_rollDownEvent;
    QString m_trayCommand = QStringLiteral("QELMFORM.N4CLICK");
    bool m_trayOnRelease = false;
    bool m_applying = false;
};

// The stacking protocol of the player's windows, skinned or not (a tool window that takes part
// registers itself with the skin manager): the visible registered window other than window whose
// top lies within 5 pixels of bottom, and the handling of the stacking and glue-move messages
// (false for other events).
QWidget *windowBelow(const QWidget *window, int bottom);
bool handleStackingEvent(QWidget *window, QEvent *event);

} // namespace orva3::skins
