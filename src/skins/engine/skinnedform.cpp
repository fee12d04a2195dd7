/*
 * Runs skinned windows. TSkinnedForm loads its skin data, sizes itself, loads the layout rules and
 * runs the INIT script. The TspDynamicSkinForm frame sits on the form as an event filter: it
 * paints the window picture and skin objects, and turns mouse input into hover and pressed states,
 * caption drags, edge resizing and object actions. The two share the rolled-up state and the
 * remembered normal height; the frame switches state and has the form lay out and mask again.
 * Stacking messages move a chain of registered windows whose tops touch the bottom of the window
 * above. Derived forms call finishCreation once their components exist.
 */
#include "skins/engine/skinnedform.h"

#include "base/language.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"
#include "skins/engine/skinpaint.h"
#include "skins/script/componentowner.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "base/textcodec.h"

namespace orva3::skins {

namespace {

// Width in pixels of the strip along the right and bottom edges where a press starts a resize (see
// atResizeEdge).
constexpr int kResizeEdge = 5;

// The form's height changed from previousBottom: the window glued below it (within 10 pixels)
// moves to the new bottom and passes the news on.
void stackBelow(TSkinnedForm *form, int previousBottom)
{
    // Example: a form at y 100 that grew from 200 to 260 high has previousBottom 300 and bottom
    // 360, so the window found at 300 is sent a stack message with 360 as its new top.
    const int bottom = form->y() + form->height();
    // An unchanged bottom sends nothing, so windows below stay where they are.
    if (bottom == previousBottom)
        return;
    if (QWidget *below = form->windowBelow(previousBottom);
        below && std::abs(below->y() - previousBottom) <= 10) {
        // wParam carries the new top; sendEvent delivers at once, so the whole chain below has
        // moved before this returns.
        SkinMessageEvent stack(kStackMessage, bottom, 1);
        QCoreApplication::sendEvent(below, &stack);
    }
}

QPixmap framePixmap(const TspSkinData *data, const QString &source)
{
    bool ok = false;
    // The object's pic value is a picture index; text that is not a number gives a null pixmap,
    // which drawNine skips.
    const int index = source.toInt(&ok);
    return ok ? data->pixmap(index) : QPixmap();
}

// The stretch margins of the window picture ([FORMINFO] stretch=l,t,r,b).
QMargins stretchMargins(const TspSkinData *data)
{
    return data->ini().formInfo().margins(QStringLiteral("stretch"));
}

} // namespace

// ---- frame ----------------------------------------------------------------------------------

TspDynamicSkinForm::TspDynamicSkinForm(TSkinnedForm *form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("SkinForm"));
    form->installEventFilter(this);
    form->setMouseTracking(true);
}

QRect TspDynamicSkinForm::objectRect(const QString &name) const
{
    // An unknown name gives an empty rect.
    const SkinElement *o = m_form->skinData()->ini().object(name);
    if (!o)
        return {};
    // A missing rect value resolves from QRect(), whose zero width and height resolveRect extends
    // to the far edges, so the object covers the whole window.
    return paint::resolveRect(o->rect(QStringLiteral("rect")).value_or(QRect()), m_form->size());
}

QString TspDynamicSkinForm::objectAt(const QPoint &pos) const
{
    const QList<SkinElement> &objects = m_form->skinData()->ini().objects();
    // The last object listed lies on top.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        // rollup=0 hides an object while rolled up and normal=0 hides it otherwise; both default
        // to 1, shown.
        if (m_rolledUp && it->integer(QStringLiteral("rollup"), 1) == 0)
            continue;
        if (!m_rolledUp && it->integer(QStringLiteral("normal"), 1) == 0)
            continue;
        if (!isShown(*it))
            continue;
        // An object without a rect covers the whole window, so it takes any point not claimed by
        // an object listed after it.
        const QRect r =
            paint::resolveRect(it->rect(QStringLiteral("rect")).value_or(QRect()), m_form->size());
        if (r.contains(pos))
            return it->name;
    }
    return {};
}

QRegion TspDynamicSkinForm::currentMask() const
{
    const TspSkinData *data = m_form->skinData();
    const QRegion &mask = m_rolledUp ? data->rollUpMaskRegion() : data->maskRegion();
    const QSize pictureSize = m_rolledUp ? data->rollUpSize() : data->windowSize();
    // Without a mask or picture size the window stays rectangular.
    if (mask.isEmpty() || pictureSize.isEmpty())
        return {};
    if (m_form->size() == pictureSize)
        return mask;
    // A resized window keeps the mask's corners: each quadrant of the mask moves with its corner.
    const int w = m_form->width(), h = m_form->height();
    // Example: picture 200x100 and window 300x100 give hw 100 and hh 50; the right quadrants shift
    // right by 100, and since 300 > 200 the band (100,0,100,100) fills the gap, while h 100 is not
    // above 100, so no horizontal band is added.
    const int hw = pictureSize.width() / 2, hh = pictureSize.height() / 2;
    const int pw = pictureSize.width(), ph = pictureSize.height();
    QRegion out = mask & QRect(0, 0, hw, hh);
    out += (mask & QRect(pw - hw, 0, hw, hh)).translated(w - pw, 0);
    out += (mask & QRect(0, ph - hh, hw, hh)).translated(0, h - ph);
    out += (mask & QRect(pw - hw, ph - hh, hw, hh)).translated(w - pw, h - ph);
    // The middle bands are solid, so a stretched window has no holes between the corner shapes.
    if (w > 2 * hw)
        out += QRect(hw, 0, w - 2 * hw, h);
    if (h > 2 * hh)
        out += QRect(0, hh, w, h - 2 * hh);
    return out;
}

void TspDynamicSkinForm::setRolledUp(bool rolledUp)
{
    if (rolledUp == m_rolledUp)
        return;
    const TspSkinData *data = m_form->skinData();
    // Rolling up needs a roll-up size; without one the request is ignored and the state stays
    // normal.
    if (rolledUp && data->rollUpSize().isEmpty())
        return; // no roll-up picture: nothing to roll up to
    const int previousHeight = m_form->height();
    // The normal height is saved before the state flips so rolling down can restore it; std::max
    // keeps it at least 1.
    if (rolledUp)
        m_normalHeight = m_form->height();
    m_rolledUp = rolledUp;
    const int height = rolledUp ? data->rollUpSize().height() : std::max(m_normalHeight, 1);
    // The minimum height is cleared so the roll-up height is not clamped by the skin's minsize.
    m_form->setMinimumHeight(0);
    // m_rolledUp is already set, so the resizeEvent this causes does not record the roll-up height
    // as the normal one.
    m_form->resize(m_form->width(), height);
    m_form->applyLayout();
    // Without a skin mask the window gets a full rectangular mask of its new size.
    m_form->setMask(currentMask().isEmpty() ? QRegion(0, 0, m_form->width(), m_form->height())
                                            : currentMask());
    m_form->update();
    // Any toggle leaves the frame sizeable; atResizeEdge still requires the skin's sizeable flag
    // and the normal state.
    m_sizeable = true;
    // The form raises its roll script event and restacks the windows below against the old bottom.
    m_form->rolledUpChanged(rolledUp, previousHeight);
    Q_EMIT rollUpChanged(rolledUp);
}

bool TspDynamicSkinForm::atResizeEdge(const QPoint &pos) const
{
    // Example: in a 300x200 window, x >= 295 or y >= 195 counts, so the right edge, the bottom
    // edge and the corner all start a resize.
    return m_sizeable && !m_rolledUp &&
           (pos.x() >= m_form->width() - kResizeEdge || pos.y() >= m_form->height() - kResizeEdge) &&
           m_form->skinData()->ini().formInfo().integer(QStringLiteral("sizeable"), 0) != 0;
}

bool TspDynamicSkinForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    switch (event->type()) {
    // Paint is consumed, so the frame draws the whole window and the form's own paintEvent does
    // not run; mouse events return false and still reach the form.
    case QEvent::Paint:
        paint();
        return true;
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonRelease:
        mouseRelease(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonDblClick: {
        // A double click on a caption toggles roll-up; the press before it has already started a
        // move drag on that caption.
        const QString name = objectAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const SkinElement *o = name.isEmpty() ? nullptr : m_form->skinData()->ini().object(name);
        if (o && o->kind == u"caption")
            setRolledUp(!m_rolledUp);
        return false;
    }
    case QEvent::Leave:
        // Leaving the window clears the hover, so no object stays drawn in its hover picture.
        if (!m_hover.isEmpty()) {
            m_hover.clear();
            m_form->update();
        }
        return false;
    default:
        return false;
    }
}

void TspDynamicSkinForm::paint()
{
    QPainter p(m_form);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const TspSkinData *data = m_form->skinData();
    // The picture depends on activation and roll-up state; changeEvent repaints on activation
    // change so the matching one shows.
    const QPixmap window = data->windowPixmap(m_form->isActiveWindow(), m_rolledUp);
    const QRect all = m_form->rect();
    if (window.isNull()) {
        p.fillRect(all, paint::fallbackFace());
        return;
    }
    // The source rect is in logical pixels; drawNine scales it by the picture's device pixel
    // ratio.
    const QSize logical = (window.deviceIndependentSize()).toSize();
    QMargins margins = stretchMargins(data);
    // Rolled up, the top and bottom margins are dropped, so the picture stretches only between its
    // left and right margins.
    if (m_rolledUp)
        margins = QMargins(margins.left(), 0, margins.right(), 0);
    paint::drawNine(p, all, window, QRect(QPoint(0, 0), logical), margins);
    // Skin objects with pictures, in their state.
    for (const SkinElement &o : data->ini().objects()) {
        if (m_rolledUp ? o.integer(QStringLiteral("rollup"), 1) == 0
                       : o.integer(QStringLiteral("normal"), 1) == 0)
            continue;
        if (!isShown(o))
            continue;
        const auto src = o.point(QStringLiteral("src"));
        // Objects without a src point are not drawn, though objectAt still finds them.
        if (!src)
            continue;
        const QPixmap pic = framePixmap(data, o.text(QStringLiteral("pic")));
        const QRect r = paint::resolveRect(o.rect(QStringLiteral("rect")).value_or(QRect()), all.size());
        QPoint from = *src;
        // down shows only while the object is pressed and the pointer is still over it; dragging
        // off shows the normal picture again. Missing hover or down points fall back to src.
        if (m_pressed.compare(o.name, Qt::CaseInsensitive) == 0 &&
            m_hover.compare(o.name, Qt::CaseInsensitive) == 0)
            from = o.point(QStringLiteral("down")).value_or(from);
        else if (m_hover.compare(o.name, Qt::CaseInsensitive) == 0)
            from = o.point(QStringLiteral("hover")).value_or(from);
        // The source is cut at the target's size from the chosen point, so objects are drawn
        // unscaled from their picture sheet.
        paint::drawNine(p, r, pic, QRect(from, r.size()), {});
    }
    // The window title, when the skin asks for it.
    if (const auto titleRect = data->ini().formInfo().rect(QStringLiteral("titlerect"));
        titleRect && !m_form->windowTitle().isEmpty()) {
        // The title uses the form info font and size, 11 pixels by default.
        p.setFont(paint::elementFont(data->ini(), nullptr, 11));
        p.setPen(paint::elementColour(data, nullptr, QStringLiteral("titlecolor"), paint::fallbackText()));
        const QRect r = paint::resolveRect(*titleRect, all.size());
        // The title is elided at the right to fit the title rect.
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_form->windowTitle(), Qt::ElideRight, r.width()));
    }
}

void TspDynamicSkinForm::mousePress(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    // The object is recorded even when the press starts a resize; mouseRelease ignores it then.
    m_pressed = objectAt(pos);
    m_dragStartGlobal = e->globalPosition().toPoint();
    // The resize edge wins over any object under it, including a caption.
    if (atResizeEdge(pos)) {
        m_drag = Drag::Resize;
        m_dragStartSize = m_form->size();
        return;
    }
    if (!m_pressed.isEmpty()) {
        Q_EMIT skinObjectMouseDown(m_pressed);
        runTrayObject(m_pressed, false);
        const SkinElement *o = m_form->skinData()->ini().object(m_pressed);
        if (o && o->kind == u"caption") {
            m_drag = Drag::Move;
            // The offset from the frame's top-left keeps the grabbed point under the pointer while
            // moving.
            m_dragOffset = m_dragStartGlobal - m_form->frameGeometry().topLeft();
        }
        m_form->update();
    }
}

void TspDynamicSkinForm::mouseMove(QMouseEvent *e)
{
    const QPoint global = e->globalPosition().toPoint();
    const QPoint pos = e->position().toPoint();
    if (m_drag == Drag::Move) {
        m_form->move(global - m_dragOffset);
        return;
    }
    if (m_drag == Drag::Resize) {
        // The size follows the total pointer travel since the press, clamped to the minimum size.
        const QPoint d = global - m_dragStartGlobal;
        // The bottom before the resize lets stackBelow find the window glued there.
        const int previousBottom = m_form->y() + m_form->height();
        m_form->resize(std::max(m_form->minimumWidth(), m_dragStartSize.width() + d.x()),
                       std::max(m_form->minimumHeight(), m_dragStartSize.height() + d.y()));
        // A window glued below follows the bottom edge instead of being covered.
        stackBelow(m_form, previousBottom);
        return;
    }
    // With no drag, moving updates the cursor and the hovered object, repainting only when the
    // hover changes.
    m_form->setCursor(atResizeEdge(pos) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    const QString hover = objectAt(pos);
    if (hover != m_hover) {
        m_hover = hover;
        m_form->update();
    }
}

void TspDynamicSkinForm::mouseRelease(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Drag and press state are cleared before the signal and the commands run.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QString pressed = m_pressed;
    m_pressed.clear();
    m_form->update();
    if (drag == Drag::Resize || pressed.isEmpty())
        return;
    Q_EMIT skinObjectMouseUp(pressed);
    runTrayObject(pressed, true);
    // The action runs only when the button is released over the same object, so moving off first
    // cancels it; the up signal and the tray command run either way.
    if (objectAt(e->position().toPoint()).compare(pressed, Qt::CaseInsensitive) == 0)
        runObject(pressed);
}

bool TspDynamicSkinForm::isShown(const SkinElement &object) const
{
    return object.kind != u"sysmenu" || m_systemMenu;
}

void TspDynamicSkinForm::runTrayObject(const QString &name, bool released)
{
    // Runs only for a MINTOTRAY object with a non-empty command, at the set moment (press or
    // release).
    if (!TSkinnedForm::isTrayObject(name) || m_form->m_trayCommand.isEmpty() ||
        released != m_form->m_trayOnRelease)
        return;
    const QString command = m_form->m_trayCommand; // the command may free this window
    TSkinManager::instance().interpreter().RunWindowCommand(command);
}

void TspDynamicSkinForm::runObject(const QString &name)
{
    const SkinElement *o = m_form->skinData()->ini().object(name);
    if (!o)
        return;
    if (o->kind == u"close") {
        m_form->close();
    } else if (o->kind == u"rollup") {
        setRolledUp(!m_rolledUp);
    } else if (o->kind == u"minimize") {
        // A handler of the release may have hidden the form already (to the tray): showing it
        // minimised would bring it back.
        if (m_form->isVisible())
            m_form->showMinimized();
    } else if (o->kind == u"sysmenu" && m_systemMenu) {
        // The menu opens at the object's bottom-left corner, in screen coordinates.
        m_systemMenu->popup(m_form->mapToGlobal(objectRect(name).bottomLeft()));
    }
}

// ---- form -----------------------------------------------------------------------------------

TSkinnedForm::TSkinnedForm(const QString &skinKey, const QString &formName, const QSize &designSize,
                           QWidget *parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags), m_skinKey(skinKey),
      m_designSize(designSize), m_skinData(new TspSkinData(this)), m_frame(new TspDynamicSkinForm(this)),
      m_resizer(new TResizer(this, this)), m_rollUpResizer(new TResizer(this, this))
{
    setObjectName(formName);
    // The player's windows are used side by side: hints show over whichever the pointer is on,
    // not only over the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    m_skinData->setObjectName(QStringLiteral("SkinData"));
    m_resizer->setObjectName(QStringLiteral("Resizer"));
    m_rollUpResizer->setObjectName(QStringLiteral("RUResizer"));
    resize(designSize);
    // Any change of the skin data repaints the form and its children and re-skins its popup menus.
    connect(m_skinData, &TspSkinData::changed, this, &TSkinnedForm::refreshControls);
}

TSkinnedForm::~TSkinnedForm() = default;

void TSkinnedForm::finishCreation()
{
    // Registering puts the form in the manager's list that windowBelow searches.
    ownership::addApplicationComponent(this);
    TSkinManager::instance().registerForm(this);
    // The skin is applied at once; the translate message is posted, so it is handled later from
    // the event loop.
    ApplySkin(kLevelPackage);
    // Then the window translates its captions, as every window does when created.
    QCoreApplication::postEvent(this, new SkinMessageEvent(kMsgTranslate, 0, 0));
}

void TSkinnedForm::setTrayObjectCommand(const QString &windowCommand, bool onRelease)
{
    m_trayCommand = windowCommand;
    m_trayOnRelease = onRelease;
}

bool TSkinnedForm::isTrayObject(const QString &objectName)
{
    // Example: an object named BtnMinToTray matches, since the test is a substring in any case.
    return objectName.contains(QLatin1String("MINTOTRAY"), Qt::CaseInsensitive);
}

void TSkinnedForm::setRollEvents(const QString &rollUp, const QString &rollDown)
{
    m_rollUpEvent = rollUp;
    m_rollDownEvent = rollDown;
}

bool TSkinnedForm::ApplySkin(int level)
{
    TSkinManager &m = TSkinManager::instance();
    const QByteArray entry = m.FindSkinDataEntry(m_skinKey);
    m_skinData->Load(entry, level, m_skinKey, m.darkness(), m.brightness(), m.themeSource());
    // Every level reloads the skin data with the manager's darkness, brightness and theme source;
    // other levels stop after a repaint and keep size, rules and scripts.
    if (level != kLevelPackage) {
        update();
        return true;
    }
    // m_applying keeps resizeEvent from recording a normal height or laying out while the size is
    // half set; the layout is applied once at the end.
    m_applying = true;
    // The limits are reset so the new skin's size is not clamped by the previous skin's minsize.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize size = m_skinData->windowSize();
    if (size.isEmpty())
        size = m_designSize; // no picture: keep a usable window rather than a zero-sized one
    // minsize is an x,y point; negative values become 0.
    const auto minSize = m_skinData->ini().formInfo().point(QStringLiteral("minsize"));
    if (minSize)
        setMinimumSize(std::max(0, minSize->x()), std::max(0, minSize->y()));
    // The skin's height becomes the normal height even when the window stays rolled up, so rolling
    // down restores it.
    m_frame->m_normalHeight = size.height();
    m_frame->setSizeable(m_skinData->ini().formInfo().integer(QStringLiteral("sizeable"), 0) != 0);
    // A rolled-up window keeps its roll-up height at the new width.
    if (m_frame->isRolledUp() && !m_skinData->rollUpSize().isEmpty())
        resize(size.width(), m_skinData->rollUpSize().height());
    else
        resize(size);
    m_applying = false;
    const QString key = m_skinKey;
    const QByteArray keyBytes = key.toLatin1();
    // On failure neither INIT nor the final layout runs.
    if (!m_resizer->LoadRules(decodeLegacyText(m.FindEntry(keyBytes, "RESIZE"))))
        return false; // a rule that does not convert ends this skin-apply
    if (!m_rollUpResizer->LoadRules(decodeLegacyText(m.FindEntry(keyBytes, "RURESIZE"))))
        return false;
    m.interpreter().RunScript(decodeLegacyText(m.FindEntry(keyBytes, "INIT")));
    applyLayout();
    return true;
}

void TSkinnedForm::applyLayout()
{
    (m_frame->isRolledUp() ? m_rollUpResizer : m_resizer)->apply(width(), height());
    // An empty mask clears any mask, leaving the window rectangular.
    const QRegion mask = m_frame->currentMask();
    if (mask.isEmpty())
        clearMask();
    else
        setMask(mask);
}

void TSkinnedForm::refreshControls()
{
    update();
    // findChildren searches recursively, so nested controls repaint too.
    for (QWidget *w : findChildren<QWidget *>())
        w->update();
    for (TspSkinPopupMenu *menu : findChildren<TspSkinPopupMenu *>())
        menu->applySkin();
}

bool TSkinnedForm::event(QEvent *event)
{
    // The message number is the event type minus QEvent::User, the reverse of eventTypeOf.
    const int type = int(event->type()) - int(QEvent::User);
    if (type == kSkinApplyMessage) {
        // wParam carries the level: package, colour theme or shading.
        ApplySkin(int(static_cast<SkinMessageEvent *>(event)->wParam()));
        return true;
    }
    if (type == kMsgTranslate) {
        translateForm(this);
        return true;
    }
    if (handleStackingEvent(this, event))
        return true;
    return QWidget::event(event);
}

QWidget *TSkinnedForm::windowBelow(int bottom) const
{
    return skins::windowBelow(this, bottom);
}

QWidget *windowBelow(const QWidget *window, int bottom)
{
    // The first visible registered form other than window, in the manager's order, whose top is
    // within 5 pixels of bottom; hidden forms are neither found nor moved.
    for (QWidget *w : TSkinManager::instance().forms())
        if (w != window && w->isVisible() && std::abs(w->y() - bottom) < 5)
            return w;
    return nullptr;
}

bool handleStackingEvent(QWidget *window, QEvent *event)
{
    const int type = int(event->type()) - int(QEvent::User);
    if (type != kStackMessage && type != kGlueMoveMessage)
        return false;
    const auto *m = static_cast<SkinMessageEvent *>(event);
    // The bottom comes from the frame geometry before any move, so the window below is found where
    // it touched this one.
    const QRect frame = window->frameGeometry();
    const int bottom = frame.y() + frame.height();
    QWidget *below = windowBelow(window, bottom);
    // Only a window within 10 pixels counts as glued and is taken along.
    const bool glued = below && std::abs(below->y() - bottom) <= 10;
    if (type == kStackMessage) {
        // The window above changed height: move to the given top and pass the news on.
        const int newTop = int(m->wParam());
        window->move(window->x(), newTop);
        if (glued) {
            // Example: new top 360 and frame height 120 give the next window top 480.
            SkinMessageEvent next(kStackMessage, newTop + frame.height(), 1);
            QCoreApplication::sendEvent(below, &next);
        }
    } else {
        // Moved by offsets: the window glued below goes first.
        if (glued) {
            // The offsets pass down unchanged, so the chain moves from the bottom up; this window
            // then moves lParam across and wParam down.
            SkinMessageEvent next(kGlueMoveMessage, m->wParam(), m->lParam());
            QCoreApplication::sendEvent(below, &next);
        }
        window->move(window->x() + int(m->lParam()), window->y() + int(m->wParam()));
    }
    return true;
}

void TSkinnedForm::rolledUpChanged(bool rolledUp, int previousHeight)
{
    // The roll-up or roll-down script event, if set, is raised before the windows below restack.
    const QString &name = rolledUp ? m_rollUpEvent : m_rollDownEvent;
    if (!name.isEmpty())
        TSkinManager::instance().interpreter().RaiseScriptEvent(name);
    // y plus previousHeight is the bottom before the roll, where the glued window is looked for.
    stackBelow(this, y() + previousHeight);
}

void TSkinnedForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // While not rolled up and not applying a skin, each resize records the height rolling down
    // returns to.
    if (!m_frame->isRolledUp() && !m_applying)
        m_frame->m_normalHeight = height();
    // Layout and mask follow each resize except during ApplySkin, which lays out once at its end.
    if (!m_applying)
        applyLayout();
}

void TSkinnedForm::changeEvent(QEvent *event)
{
    // Active and inactive windows have different pictures, so activation changes repaint.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace orva3::skins
