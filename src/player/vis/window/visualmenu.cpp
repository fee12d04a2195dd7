/*
 * A small skinned tool window that steps through or picks the player's visualisation. The
 * constructor builds its named controls, maps each command name to a handler and binds the skin's
 * buttons to those names. The arrow buttons and the pop-up's items all end in afterStep, which
 * refits the new choice to the drawing area, signals the change and updates the name label.
 * Without a player every handler returns at once. The window deletes itself when closed, and it
 * closes when it loses activation after having had it.
 */
#include "player/vis/window/visualmenu.h"

#include "base/componentprops.h"
#include "base/language.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "skins/engine/formparts.h"
#include "skins/script/componentowner.h"

#include <QActionGroup>
#include <QCursor>
#include <QEvent>

namespace orva3::forms {

// Delegates with no player, so every button handler returns at once and Label2 stays empty.
TVisualMenu::TVisualMenu(QWidget *parent) : TVisualMenu(nullptr, parent)
{}

std::span<const skins::ButtonCommand> TVisualMenu::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"SpeedButton2", "SpeedButton2Click"},
        {"SpeedButton3", "SpeedButton3Click"},
        {"VisBtn", "VisBtnClick"},
        {"CloseBtn", "CloseBtnClick"},
    };
    return rows;
}

TVisualMenu::TVisualMenu(TPlayer *player, QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("VISMENU"), QStringLiteral("VisualMenu"), QSize(136, 90), parent,
                          Qt::Tool | Qt::WindowStaysOnTopHint),
      m_player(player)
{
    setWindowTitle(QStringLiteral("Visualization"));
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
    m_commands.add(QStringLiteral("SpeedButton2Click"), [this] { SpeedButton2Click(); });
    m_commands.add(QStringLiteral("SpeedButton3Click"), [this] { SpeedButton3Click(); });
    m_commands.add(QStringLiteral("VisBtnClick"), [this] { VisBtnClick(); });
    m_commands.add(QStringLiteral("CloseBtnClick"), [this] { CloseBtnClick(); });
    skins::bindButtons(this, m_commands, buttonCommands());
    offerCommandTable(this, m_commands);
    // Closing frees the window, so each opening builds and skins a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Skinned once, when created: not on later skin-apply messages.
    skins::ownership::addApplicationComponent(this);
    ApplySkin(0);
    RefreshName();
}

QPoint TVisualMenu::openPosition(const QPoint &mouse) const
{
    // A missing Tag reads as 0, so the window opens at the mouse. For example, Tag 0x00140008
    // gives an offset of (8, 20), so a mouse at (100, 100) opens the window at (92, 80).
    const qint64 tag = props::get(this, u"Tag").value_or(0).toLongLong();
    return mouse - QPoint(int(tag & 0xFFFF), int((tag >> 16) & 0xFFFF));
}

void TVisualMenu::popupAt(const QPoint &mouse)
{
    // The label is refreshed before showing, so it matches the choice at the moment of opening.
    RefreshName();
    move(openPosition(mouse));
    show();
    raise();
    activateWindow();
}

void TVisualMenu::RefreshName()
{
    Label2->setText(m_player ? m_player->Vis().CurrentVisName() : QString());
}

void TVisualMenu::afterStep()
{
    // Precondition: m_player is set, because each caller returns before this when there is no
    // player.
    m_player->Vis().ResizeVis();
    Q_EMIT VisualisationChanged();
    RefreshName();
}

void TVisualMenu::SpeedButton2Click()
{
    if (!m_player)
        return;
    m_player->Vis().PrevVis();
    afterStep();
}

void TVisualMenu::SpeedButton3Click()
{
    if (!m_player)
        return;
    m_player->Vis().NextVis();
    afterStep();
}

void TVisualMenu::ChooseVis(int tag)
{
    if (!m_player)
        return;
    m_player->Vis().SetVisIndex(tag);
    afterStep();
}

void TVisualMenu::FillVisPopup()
{
    VisPopup->clear();
    // m_group is a QPointer, so it reads null if the group has already gone with VisPopup;
    // deleting it here drops the previous filling's group.
    delete m_group; // one group per filling
    if (!m_player)
        return;
    TVisualHost &vis = m_player->Vis();
    // GetVisIndex resets an out-of-range choice to 0, so exactly one tag in 0 … count matches
    // current.
    const int current = vis.GetVisIndex();
    m_group = new QActionGroup(VisPopup);
    m_group->setExclusive(true);
    const auto addItem = [&](const QString &caption, int tag) {
        QAction *item = VisPopup->addAction(caption);
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(tag == current);
        m_group->addAction(item);
        // The tag is captured by value; triggering the item passes it to ChooseVis.
        connect(item, &QAction::triggered, this, [this, tag] { ChooseVis(tag); });
    };
    addItem(Msg(73), 0);
    const QList<TVisInfo> &list = vis.VisualList();
    // Entry i gets tag i + 1 because tag 0 is the first item, meaning none. With two
    // visualisations, the tags are 0, 1 and 2.
    for (int i = 0; i < list.size(); ++i)
        addItem(list[i].Name, i + 1);
}

void TVisualMenu::VisBtnClick()
{
    FillVisPopup();
    VisPopup->popup(QCursor::pos());
}

void TVisualMenu::CloseBtnClick()
{
    close();
}

void TVisualMenu::changeEvent(QEvent *event)
{
    skins::TSkinnedForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Losing activation closes the window, once it has had it; the menu's own pop-up keeps
    // the window active.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && isVisible() && !VisPopup->isVisible())
        close();
}

} // namespace orva3::forms
