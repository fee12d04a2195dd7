/*
 * Draws list boxes, check lists, drop-downs and scroll bars in the colours of their skin element.
 * One delegate paints the rows of both the list boxes and the drop-down's pop-up. It rereads
 * colours, font and row height through listColours on every call, so a skin change shows at the
 * next repaint. List boxes fill their viewport background themselves. The combo box paints its
 * closed face from a picture or from colours, and colours its pop-up view just before it opens.
 */
#include "skins/engine/controls/skinlists.h"

#include "skins/engine/skinpaint.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>

namespace orva3::skins {

namespace {

// The resolved look of one list element; each field falls back to a built-in value when the skin
// leaves it out.
struct ListColours {
    QColor bg, fg, selbg, selfg, altbg, check;
    QFont font;
    int rowHeight = 18;
};

ListColours listColours(const SkinControl &c)
{
    ListColours l;
    l.bg = c.colour(QStringLiteral("bg"), QColor(0x1b, 0x1e, 0x24));
    l.fg = c.colour(QStringLiteral("fg"), paint::fallbackText());
    l.selbg = c.colour(QStringLiteral("selbg"), QColor(0x2f, 0x4a, 0x5c));
    l.selfg = c.colour(QStringLiteral("selfg"), QColor(0xff, 0xff, 0xff));
    l.altbg = c.colour(QStringLiteral("altbg"), l.bg);
    // Check marks fall back to the element's "accent" colour, then to the built-in accent.
    l.check = c.colour(QStringLiteral("check"), c.colour(QStringLiteral("accent"), paint::fallbackAccent()));
    l.font = c.skinFont(12);
    const SkinElement *e = c.element();
    // Clamped to 10..64: a rowheight of 4 gives 10 and 100 gives 64; with no element it is 18.
    l.rowHeight = std::clamp(e ? e->integer(QStringLiteral("rowheight"), 18) : 18, 10, 64);
    return l;
}

// Rows drawn in the list's skin colours, with a check box for check lists.
class SkinRowDelegate : public QStyledItemDelegate {
public:
    SkinRowDelegate(SkinControl *control, bool checkList, QObject *parent)
        : QStyledItemDelegate(parent), m_control(control), m_checkList(checkList)
    {}

    // The width 50 is nominal; with uniform item sizes set, the list box can take this height for
    // every row.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(50, listColours(*m_control).rowHeight);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ListColours l = listColours(*m_control);
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->save();
        // Selection beats striping; odd rows (1, 3, …) take altbg, which defaults to bg, so there
        // is no stripe without it.
        p->fillRect(r, selected ? l.selbg : (index.row() % 2 ? l.altbg : l.bg));
        int textLeft = r.left() + 4;
        if (m_checkList) {
            // An 11×11 box 4 px from the left, centred vertically: in an 18 px row its top is at
            // (18-11)/2 = 3.
            const QRect box(r.left() + 4, r.top() + (r.height() - 11) / 2, 11, 11);
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(selected ? l.selfg : l.fg, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            if (checked) {
                QPainterPath tick;
                tick.moveTo(box.left() + 2.5, box.top() + 5.5);
                tick.lineTo(box.left() + 4.5, box.top() + 8);
                tick.lineTo(box.left() + 8.5, box.top() + 3);
                p->setPen(QPen(l.check, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p->drawPath(tick);
            }
            // Text starts 6 px past the box: with r.left() at 0 the box spans 4..14, so the text
            // begins at 20.
            textLeft = box.right() + 6;
        }
        p->setFont(l.font);
        p->setPen(selected ? l.selfg : l.fg);
        // Leaves 2 px at the right; the text is elided to this width, so long entries end in an
        // ellipsis.
        const QRect tr(textLeft, r.top(), r.right() - textLeft - 2, r.height());
        p->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, tr.width()));
        // Drawn last so the row fill doesn't cover the dotted focus frame.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(l.check, 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Handles only checkable rows of a check list; returning false leaves the event to the
        // view.
        if (!m_checkList || !(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        auto toggle = [&] {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        };
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *m = static_cast<QMouseEvent *>(event);
            // Only a left release within 18 px of the row's left edge toggles, which covers the
            // box (x 4..14) plus a small margin; any other click goes on to the view.
            if (m->button() == Qt::LeftButton && m->position().x() < option.rect.left() + 18)
                return toggle();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select)
                return toggle();
        }
        return false;
    }

private:
    // Not owned: both constructors parent the delegate to this same control.
    SkinControl *m_control;
    bool m_checkList;
};

} // namespace

// ---- scroll bar -----------------------------------------------------------------------------

TspSkinScrollBar::TspSkinScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent), SkinControl(this, QStringLiteral("scrollbar"))
{}

// Paints only the background and a rounded thumb. It takes the thumb rect from the current style,
// so where it draws the thumb matches where the style hit-tests it.
void TspSkinScrollBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkinControl &c = *this;
    const QColor bg = c.colour(QStringLiteral("bg"), QColor(0x1b, 0x1e, 0x24));
    const QColor thumb = c.colour(QStringLiteral("thumb"), QColor(0x4a, 0x52, 0x5e));
    const QColor hover = c.colour(QStringLiteral("thumbhover"), thumb.lighter(130));
    p.fillRect(rect(), bg);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    // Reads the cursor position at paint time, so the thumb takes the hover colour when the
    // pointer is over it or while it is dragged.
    const bool active = isSliderDown() || handle.contains(mapFromGlobal(QCursor::pos()));
    p.setPen(Qt::NoPen);
    p.setBrush(active ? hover : thumb);
    // Insets 2 px across the bar and 1 px along it, so the thumb stands clear of the edges.
    const QRectF h = orientation() == Qt::Vertical ? QRectF(handle).adjusted(2, 1, -2, -1)
                                                   : QRectF(handle).adjusted(1, 2, -1, -2);
    p.drawRoundedRect(h, 3, 3);
}

// ---- list boxes -----------------------------------------------------------------------------

TspSkinListBox::TspSkinListBox(QWidget *parent) : TspSkinListBox(parent, false)
{}

TspSkinListBox::TspSkinListBox(QWidget *parent, bool checkList)
    : QListWidget(parent), SkinControl(this, QStringLiteral("listbox")), m_checkList(checkList)
{
    // The delegate draws every row and the skinned scroll bar replaces the style's; horizontal
    // scrolling is off because rows elide their text instead.
    setItemDelegate(new SkinRowDelegate(this, checkList, this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new TspSkinScrollBar(Qt::Vertical, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    // With auto-fill off, the fill in paintEvent is the only background.
    viewport()->setAutoFillBackground(false);
}

void TspSkinListBox::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(viewport());
        // Scoped so this painter ends before QListWidget::paintEvent opens its own on the same
        // viewport.
        p.fillRect(viewport()->rect(), listColours(*this).bg);
    }
    QListWidget::paintEvent(event);
}

void TspSkinListBox::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    // Repaints the rows so the delegate's focus frame appears or disappears with the focus.
    viewport()->update();
}

void TspSkinListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

TspSkinCheckListBox::TspSkinCheckListBox(QWidget *parent) : TspSkinListBox(parent, true)
{
    // Renamed after construction, so a check list reads the "checklist" element rather than
    // "listbox".
    setSkinDataName(QStringLiteral("checklist"));
}

QListWidgetItem *TspSkinCheckListBox::addCheckedItem(const QString &text, bool checked)
{
    auto *item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// ---- drop-down ------------------------------------------------------------------------------

TspSkinComboBox::TspSkinComboBox(QWidget *parent)
    : QComboBox(parent), SkinControl(this, QStringLiteral("combobox"))
{
    // Only a click gives it the keys, so that activating its window puts them on the list or
    // the window itself rather than on the drop-down.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
    setItemDelegate(new SkinRowDelegate(this, false, this));
}

void TspSkinComboBox::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QComboBox::enterEvent(event);
}

void TspSkinComboBox::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QComboBox::leaveEvent(event);
}

void TspSkinComboBox::showPopup()
{
    // Recolours the pop-up view each time it opens; Base and Text cover the parts of the view the
    // delegate's rows don't paint.
    const ListColours l = listColours(*this);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Base, l.bg);
    pal.setColor(QPalette::Text, l.fg);
    view()->setPalette(pal);
    view()->setFrameShape(QFrame::NoFrame);
    QComboBox::showPopup();
}

void TspSkinComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const SkinElement *e = element();
    const QPixmap pic = elementPicture();
    // "hover" gives only a top-left point; the hovered face is cut at that point with the size of
    // "normal".
    if (e && !pic.isNull() && e->rect(QStringLiteral("normal"))) {
        const QRect normal = *e->rect(QStringLiteral("normal"));
        QPoint from = normal.topLeft();
        if (m_hover)
            from = e->point(QStringLiteral("hover")).value_or(from);
        paint::drawNine(p, rect(), pic, QRect(from, normal.size()), e->margins(QStringLiteral("margins")));
    } else {
        p.setPen(QPen(colour(QStringLiteral("border"), QColor(0x3a, 0x40, 0x4a)), 1));
        p.setBrush(colour(QStringLiteral("bg"), QColor(0x1b, 0x1e, 0x24)).lighter(m_hover ? 125 : 100));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    // "textcolor" wins, then "fg", then the built-in text colour.
    const QColor fg =
        colour(QStringLiteral("textcolor"), colour(QStringLiteral("fg"), paint::fallbackText()));
    // The arrow.
    const qreal ax = width() - 11.0, ay = height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(ax - 3.5, ay - 1.5);
    arrow.lineTo(ax, ay + 2);
    arrow.lineTo(ax + 3.5, ay - 1.5);
    p.setPen(QPen(fg, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setFont(skinFont(12));
    p.setPen(isEnabled() ? fg : QColor(fg.red(), fg.green(), fg.blue(), 110));
    // Keeps 7 px on the left and 20 px on the right, clear of the arrow centred 11 px from the
    // right edge.
    const QRect tr = rect().adjusted(7, 0, -20, 0);
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(currentText(), Qt::ElideRight, tr.width()));
    if (hasFocus())
        paint::drawFocusRing(p, rect(), skinData());
}

} // namespace orva3::skins
