/*
 * Builds the small stay-on-top visualisation window from its skinned labels, arrow buttons, mode
 * and close buttons and popup menu, and skins it once as it is made. Its close button destroys the
 * window, so every opening needs a new instance. It opens offset from the mouse by the two 16-bit
 * halves of its Tag property.
 */
#include "shell/forms/visualmenu.h"

#include "base/componentprops.h"
#include "skins/engine/formparts.h"
#include "skins/script/componentowner.h"

namespace orva3::forms {

TVisualMenu::TVisualMenu(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("VISMENU"), QStringLiteral("VisualMenu"), QSize(136, 90), parent,
                          Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Visualization"));
    // Label1 carries the title text; Label2 starts empty.
    Label1 = label(this, "Label1", QStringLiteral("Visualization"));
    Label2 = label(this, "Label2");
    SpeedButton2 = button(this, "SpeedButton2", QString(), QStringLiteral("<"));
    SpeedButton3 = button(this, "SpeedButton3", QString(), QStringLiteral(">"));
    // The arrows are drawn by the skin; the classic "<" and ">" stay as their accessible names.
    SpeedButton2->setAccessibleName(SpeedButton2->text());
    SpeedButton3->setAccessibleName(SpeedButton3->text());
    SpeedButton2->setText(QString());
    SpeedButton3->setText(QString());
    VisBtn = button(this, "VisBtn");
    CloseBtn = button(this, "CloseBtn");
    VisPopup = component<skins::TspSkinPopupMenu>(this, "VisPopup");
    connect(CloseBtn, &QAbstractButton::clicked, this, &QWidget::close);
    // Together with the close connection above, closing deletes the window, and any pointer kept
    // to it dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Skinned once, when created: not on later skin-apply messages.
    skins::ownership::addApplicationComponent(this);
    ApplySkin(0);
}

QPoint TVisualMenu::openPosition(const QPoint &mouse) const
{
    // A missing Tag reads as 0, so the window opens exactly at the mouse. Only the low 32 bits
    // count: for example Tag 1310728 (20 × 65536 + 8) gives the offset (8, 20).
    const qint64 tag = props::get(this, u"Tag").value_or(0).toLongLong();
    return mouse - QPoint(int(tag & 0xFFFF), int((tag >> 16) & 0xFFFF));
}

void TVisualMenu::popupAt(const QPoint &mouse)
{
    // The position is set before show(), so the window first appears already in its place.
    move(openPosition(mouse));
    show();
    raise();
    activateWindow();
}

} // namespace orva3::forms
