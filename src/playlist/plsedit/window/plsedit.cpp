/*
 * Builds the editor window's widgets and menus and passes each user action to PlsEditModel, which
 * does all the editing. The window redraws the two check lists and the list chooser when the model
 * emits rowsChanged or listsChanged. Every button, menu item and key runs a named command from
 * m_commands. item() adds aliases so that an item's own "<name>Click" reaches a shared handler,
 * with its tag as the argument. Handlers read the selection of the half they act on, or of the
 * focused half for cut, copy and paste, and pass row indexes to the model. Closing with unsaved
 * work first offers to hand the composed list over.
 */
#include "playlist/plsedit/window/plsedit.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"
#include "playlist/playlistmodel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orva3::forms {
namespace {

using Side = PlsEditModel::Side;
using Removal = PlsEditModel::Removal;

// A tool button whose object name is the one the skin binding looks up. Its text and hint are the
// only other settings.
QToolButton *toolButton(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus); // the halves keep the focus that cut, copy and paste look at
    return b;
}

} // namespace

// The command table is filled before build(), because build() adds aliases to it and binds the
// menu items and buttons to it at the end. The model filled its lists in its own constructor,
// before the signal connections existed, so both halves and the chooser are drawn once here. The
// posted user event runs translateForm only when the event loop delivers it, after construction
// has finished.
TPLSEdit::TPLSEdit(TPlaylistModel &playlists, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(playlists)
{
    setObjectName(QStringLiteral("PLSEdit"));
    setWindowTitle(QStringLiteral("O.R.V.A. Pls Editor"));
    buildCommandTable();
    build();
    offerCommandTable(this, m_commands);
    connect(&m_model, &PlsEditModel::rowsChanged, this, &TPLSEdit::showRows);
    connect(&m_model, &PlsEditModel::listsChanged, this, &TPLSEdit::showLists);
    showLists();
    showRows(Side::Left);
    showRows(Side::Right);
    resize(640, 440);
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
}

TPLSEdit::~TPLSEdit() = default;

// For example, item "N3" with command "SpeedButton3Click" gets the alias "N3Click" →
// "SpeedButton3Click". Item "N2" with "N2Click" matches its own name when case is ignored, so no
// alias is added. A tag of 0 or more is stored as the "Tag" property; -1 stores none.
QAction *TPLSEdit::item(QMenu *menu, const char *name, const QString &caption, const QString &keys,
                        const char *command, int tag)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        a->setShortcut(QKeySequence(keys));
    // The item runs its command by its own name (bindMenuItems), with its tag as the argument.
    const QString own = a->objectName() + QStringLiteral("Click");
    if (own.compare(QLatin1String(command), Qt::CaseInsensitive) != 0)
        m_commands.alias(own, QString::fromLatin1(command));
    if (tag >= 0)
        a->setProperty("Tag", tag);
    return a;
}

// Each row names a button, its command and an optional argument. SpeedButton9 and SpeedButton7
// share SpeedButton9Click, with "0" for cut and "1" for copy. SpeedButton10, SpeedButton2 and
// SpeedButton13 are not listed, because build() connects them to open menus. The array is static,
// so the returned span stays valid.
std::span<const skins::ButtonCommand> TPLSEdit::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"SpeedButton1", "SpeedButton1Click"},
        {"SpeedButton3", "SpeedButton3Click"},
        {"SpeedButton9", "SpeedButton9Click", "0"},
        {"SpeedButton7", "SpeedButton9Click", "1"},
        {"SpeedButton11", "SpeedButton11Click"},
        {"SpeedButton12", "SpeedButton12Click"},
        {"SpeedButton5", "SpeedButton5Click"},
        {"SpeedButton6", "SpeedButton6Click"},
        {"Button1", "Button1Click"},
    };
    return rows;
}

void TPLSEdit::buildCommandTable()
{
    CommandTable &t = m_commands;
    // A missing or non-numeric first argument reads as 0 (QStringList::value gives an empty
    // string, and toInt gives 0). A command run without an argument therefore acts as tag 0: the
    // left half for N2Click, cut for SpeedButton9Click, and Removal::Missing for the removals.
    const auto tag = [](const QStringList &a) { return a.value(0).toInt(); };
    t.add(QStringLiteral("SpeedButton1Click"), [this] { SpeedButton1Click(); });
    t.add(QStringLiteral("N2Click"), [this, tag](const QStringList &a) { N2Click(tag(a)); });
    t.add(QStringLiteral("N4Click"), [this] { N4Click(); });
    t.add(QStringLiteral("SpeedButton3Click"), [this] { SpeedButton3Click(); });
    t.add(QStringLiteral("N31Click"), [this] { N31Click(); });
    t.add(QStringLiteral("N39Click"), [this] { N39Click(); });
    t.add(QStringLiteral("LeftRemoval"), [this, tag](const QStringList &a) { LeftRemoval(Removal(tag(a))); });
    t.add(QStringLiteral("RightRemoval"),
          [this, tag](const QStringList &a) { RightRemoval(Removal(tag(a))); });
    t.add(QStringLiteral("SpeedButton9Click"),
          [this, tag](const QStringList &a) { SpeedButton9Click(tag(a)); });
    t.add(QStringLiteral("SpeedButton11Click"), [this] { SpeedButton11Click(); });
    t.add(QStringLiteral("SpeedButton5Click"), [this] { SpeedButton5Click(); });
    t.add(QStringLiteral("SpeedButton6Click"), [this] { SpeedButton6Click(); });
    t.add(QStringLiteral("N43Click"), [this] { N43Click(); });
    t.add(QStringLiteral("N44Click"), [this] { N44Click(); });
    // The opener is set from outside and may be empty, so the command does nothing until an opener
    // is given.
    t.add(QStringLiteral("SpeedButton12Click"), [this] {
        if (m_openOptions)
            m_openOptions();
    });
    // The button only opens the hand-over menu at the cursor; N43Click and N44Click do the
    // hand-over.
    t.add(QStringLiteral("Button1Click"), [this] { AddMenu->popup(QCursor::pos()); });
}

void TPLSEdit::build()
{
    auto *root = new QVBoxLayout(this);
    auto *halves = new QHBoxLayout;
    root->addLayout(halves, 1);

    // Left half.
    GroupBox1 = new QGroupBox(QStringLiteral(" Уже существующие плэлисты "));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *left = new QVBoxLayout(GroupBox1);
    auto *leftButtons = new QHBoxLayout;
    SpeedButton1 = toolButton("SpeedButton1", QStringLiteral("Новый лист"), QString());
    SpeedButton10 = toolButton("SpeedButton10", QStringLiteral("Открыть"), QString());
    SpeedButton3 = toolButton("SpeedButton3", QStringLiteral("Сохранить"), QString());
    SpeedButton2 = toolButton("SpeedButton2", QStringLiteral("Удалить"), QString());
    SpeedButton9 = toolButton("SpeedButton9", QStringLiteral("Вырезать"), QString());
    SpeedButton7 = toolButton("SpeedButton7", QStringLiteral("Копировать"), QString());
    SpeedButton11 = toolButton("SpeedButton11", QStringLiteral("Вставить"), QString());
    SpeedButton12 = toolButton("SpeedButton12", QStringLiteral("Настройки"), QString());
    for (QToolButton *b : {SpeedButton1, SpeedButton10, SpeedButton3, SpeedButton2, SpeedButton9,
                           SpeedButton7, SpeedButton11, SpeedButton12})
        leftButtons->addWidget(b);
    leftButtons->addStretch(1);
    left->addLayout(leftButtons);
    ORVA3CheckList1 = new QListWidget;
    ORVA3CheckList1->setObjectName(QStringLiteral("ORVA3CheckList1"));
    // Extended selection lets selectedRows() return several rows. The custom context-menu policy
    // lets the loop below show the half's own menu.
    ORVA3CheckList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ORVA3CheckList1->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(ORVA3CheckList1, 1);
    auto *listRow = new QHBoxLayout;
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    SpeedButton13 = toolButton("SpeedButton13", QStringLiteral("▾"), QString());
    listRow->addWidget(ComboBox1, 1);
    listRow->addWidget(SpeedButton13);
    left->addLayout(listRow);
    halves->addWidget(GroupBox1, 1);

    // Moving buttons between the halves.
    auto *middle = new QVBoxLayout;
    SpeedButton5 = toolButton("SpeedButton5", QStringLiteral(">"), QStringLiteral("Перекинуть выбранные"));
    SpeedButton6 = toolButton("SpeedButton6", QStringLiteral(">>"), QStringLiteral("Перекинуть весь лист"));
    middle->addStretch(1);
    middle->addWidget(SpeedButton5);
    middle->addWidget(SpeedButton6);
    middle->addStretch(1);
    halves->addLayout(middle);

    // Right half.
    GroupBox2 = new QGroupBox(QStringLiteral(" Новый плэйлист "));
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *right = new QVBoxLayout(GroupBox2);
    ORVA3CheckList2 = new QListWidget;
    ORVA3CheckList2->setObjectName(QStringLiteral("ORVA3CheckList2"));
    ORVA3CheckList2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ORVA3CheckList2->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(ORVA3CheckList2, 1);
    auto *nameLabel = new QLabel(QStringLiteral("Название плэйлиста:"));
    nameLabel->setObjectName(QStringLiteral("Label1"));
    right->addWidget(nameLabel);
    auto *nameRow = new QHBoxLayout;
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("Добавить плэйлист"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Добавить плэйлист для последующего воспроизведения"));
    // The name takes the half's whole width: beside the button it was squeezed to a few letters
    // while the left half's button row claims the window's width.
    right->addWidget(Edit1);
    nameRow->addStretch(1);
    nameRow->addWidget(Button1);
    right->addLayout(nameRow);
    halves->addWidget(GroupBox2, 1);

    // Menus. Keys of a context menu act on its own half (widget shortcuts).
    const auto left0 = [](Removal k) { return std::pair{"LeftRemoval", int(k)}; };
    const auto right0 = [](Removal k) { return std::pair{"RightRemoval", int(k)}; };
    const auto removal = [this](QMenu *menu, const char *name, const QString &caption, const QString &keys,
                                std::pair<const char *, int> command) {
        item(menu, name, caption, keys, command.first, command.second);
    };
    LeftPopup = new QMenu(this);
    LeftPopup->setObjectName(QStringLiteral("PopupMenu1"));
    item(LeftPopup, "N2", QStringLiteral("Открыть файлы"), {}, "N2Click", 0);
    item(LeftPopup, "N4", QStringLiteral("Открыть лист"), {}, "N4Click");
    item(LeftPopup, "N3", QStringLiteral("Сохранить лист"), {}, "SpeedButton3Click");
    QMenu *leftRemove = LeftPopup->addMenu(QStringLiteral("Удаление"));
    leftRemove->setObjectName(QStringLiteral("N1"));
    removal(leftRemove, "N5", QStringLiteral("Удалить несуществующие"), QStringLiteral("Ctrl+Alt+Del"),
            left0(Removal::Missing));
    removal(leftRemove, "N6", QStringLiteral("Удалить отключенные"), QStringLiteral("Alt+Del"),
            left0(Removal::Disabled));
    removal(leftRemove, "N7", QStringLiteral("Удалить выбранные"), QStringLiteral("Del"),
            left0(Removal::Selected));
    removal(leftRemove, "N8", QStringLiteral("Удалить все кроме выбранных"), QStringLiteral("Ctrl+Del"),
            left0(Removal::Unselected));
    removal(leftRemove, "N9", QStringLiteral("Удалить повторные"), QStringLiteral("Alt+R"),
            left0(Removal::Repeated));
    removal(leftRemove, "N40", QStringLiteral("Удалить все (очистить)"), QStringLiteral("Ctrl+Alt+A"),
            left0(Removal::All));
    item(LeftPopup, "N10", QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X"), "SpeedButton9Click", 0);
    item(LeftPopup, "N11", QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"), "SpeedButton9Click", 1);
    item(LeftPopup, "N12", QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"), "SpeedButton11Click");

    RightPopup = new QMenu(this);
    RightPopup->setObjectName(QStringLiteral("PopupMenu2"));
    item(RightPopup, "N21", QStringLiteral("Добавить"), {}, "N2Click", 1);
    item(RightPopup, "N31", QStringLiteral("Сохранить в файл"), {}, "N31Click");
    QMenu *rightRemove = RightPopup->addMenu(QStringLiteral("Удаление"));
    rightRemove->setObjectName(QStringLiteral("N24"));
    removal(rightRemove, "N25", QStringLiteral("Удалить выбранные"), QStringLiteral("Del"),
            right0(Removal::Selected));
    removal(rightRemove, "N26", QStringLiteral("Удалить отключенные"), QStringLiteral("Alt+Del"),
            right0(Removal::Disabled));
    removal(rightRemove, "N42", QStringLiteral("Удалить повторные"), QStringLiteral("Alt+R"),
            right0(Removal::Repeated));
    removal(rightRemove, "N27", QStringLiteral("Удалить все"), QStringLiteral("Ctrl+Alt+A"),
            right0(Removal::All));
    item(RightPopup, "N28", QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X"), "SpeedButton9Click", 0);
    item(RightPopup, "N29", QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"), "SpeedButton9Click", 1);
    item(RightPopup, "N30", QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"), "SpeedButton11Click");
    // Each shortcut item of a half's menu and submenu is added to that half with WidgetShortcut
    // context. Keys such as Del or Ctrl+X then act only while that half has focus, so both menus
    // can use the same keys without clashing. The requested point is in viewport coordinates, so
    // it is mapped from the viewport.
    for (auto [menu, half] :
         {std::pair{LeftPopup, ORVA3CheckList1}, std::pair{RightPopup, ORVA3CheckList2}}) {
        QList<QAction *> all = menu->actions();
        for (QAction *sub : menu->actions())
            if (sub->menu())
                all += sub->menu()->actions();
        for (QAction *a : all)
            if (!a->shortcut().isEmpty()) {
                a->setShortcutContext(Qt::WidgetShortcut);
                half->addAction(a);
            }
        connect(half, &QWidget::customContextMenuRequested, this,
                [menu, half](const QPoint &at) { menu->popup(half->viewport()->mapToGlobal(at)); });
    }

    ListsMenu = new QMenu(this);
    ListsMenu->setObjectName(QStringLiteral("PopupMenu3"));
    item(ListsMenu, "N35", QStringLiteral("Новый лист"), {}, "SpeedButton1Click");
    item(ListsMenu, "N36", QStringLiteral("Открыть лист(ы)"), {}, "N4Click");
    item(ListsMenu, "N37", QStringLiteral("Сохранить лист"), {}, "SpeedButton3Click");
    item(ListsMenu, "N39", QStringLiteral("Удалить лист"), {}, "N39Click");
    OpenMenu = new QMenu(this);
    OpenMenu->setObjectName(QStringLiteral("PopupMenu4"));
    item(OpenMenu, "N13", QStringLiteral("Добавить в \"Новый плэйлист\""), {}, "N2Click", 1);
    item(OpenMenu, "N14", QStringLiteral("Добавить в \"Уже существующие листы\""), {}, "N2Click", 0);
    item(OpenMenu, "N15", QStringLiteral("Открыть плэйлист"), {}, "N4Click");
    DeleteMenu = new QMenu(this);
    DeleteMenu->setObjectName(QStringLiteral("PopupMenu5"));
    removal(DeleteMenu, "N16", QStringLiteral("Удалить несуществующие"), {}, left0(Removal::Missing));
    removal(DeleteMenu, "N17", QStringLiteral("Удалить отключенные"), {}, left0(Removal::Disabled));
    removal(DeleteMenu, "N18", QStringLiteral("Удалить выделенные"), {}, left0(Removal::Selected));
    removal(DeleteMenu, "N19", QStringLiteral("Удалить все кроме выделенных"), {},
            left0(Removal::Unselected));
    removal(DeleteMenu, "N20", QStringLiteral("Удалить повторные"), {}, left0(Removal::Repeated));
    removal(DeleteMenu, "N41", QStringLiteral("Удалить все (очистить)"), {}, left0(Removal::All));
    AddMenu = new QMenu(this);
    AddMenu->setObjectName(QStringLiteral("PopupMenu6"));
    item(AddMenu, "N43", QStringLiteral("Добавить и начать воспроизведение"), {}, "N43Click");
    item(AddMenu, "N44", QStringLiteral("Добавить, не начиная воспроизведение"), {}, "N44Click");

    // Opens the menu at the button's lower-left corner. The menu is the connection's context.
    const auto popupUnder = [](QToolButton *b, QMenu *m) {
        QObject::connect(b, &QToolButton::clicked, m,
                         [b, m] { m->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    };
    popupUnder(SpeedButton10, OpenMenu);
    popupUnder(SpeedButton2, DeleteMenu);
    popupUnder(SpeedButton13, ListsMenu);
    // Binding runs only here, after every menu item and named button has been made.
    skins::bindMenuItems(this, m_commands);
    skins::bindButtons(this, m_commands, buttonCommands());
    // activated fires only on a user's choice, not on the setCurrentIndex calls in showLists and
    // showRows. Redrawing the chooser therefore never calls choose() again.
    connect(ComboBox1, &QComboBox::activated, this, &TPLSEdit::ComboBox1Change);
    for (auto [half, side] :
         {std::pair{ORVA3CheckList1, Side::Left}, std::pair{ORVA3CheckList2, Side::Right}}) {
        // itemChanged also fires when showRows sets text and check states. m_filling drops those,
        // so only a user's check reaches SetActive.
        connect(half, &QListWidget::itemChanged, this, [this, half, side](QListWidgetItem *it) {
            if (!m_filling)
                m_model.SetActive(side, half->row(it), it->checkState() == Qt::Checked);
        });
    }
    // The left half's hint is the text of its selected row.
    connect(ORVA3CheckList1, &QListWidget::itemSelectionChanged, this, [this] {
        // The current item can be null, or current but not selected; either way the hint is
        // cleared.
        const QListWidgetItem *it = ORVA3CheckList1->currentItem();
        ORVA3CheckList1->setToolTip(it && it->isSelected() ? it->text() : QString());
    });
}

bool TPLSEdit::event(QEvent *event)
{
    // The posted translate event is consumed here; all other events go to QWidget.
    if (int(event->type()) == QEvent::User + kMsgTranslate) {
        translateForm(this);
        return true;
    }
    return QWidget::event(event);
}

// An index of -1 from the model leaves no item current in the chooser.
void TPLSEdit::showLists()
{
    ComboBox1->clear();
    ComboBox1->addItems(m_model.listNames());
    ComboBox1->setCurrentIndex(m_model.chosen());
}

// Items are rebuilt only when the row count differs; otherwise they are reused, and only text and
// check state are rewritten. A check change keeps the user's selection, while removing two rows
// changes the count, rebuilds the list and clears it. The left half shows the chosen list, so the
// chooser is resynced after changes that also change the choice, such as NewList or RemoveList.
void TPLSEdit::showRows(Side side)
{
    QListWidget *half = side == Side::Left ? ORVA3CheckList1 : ORVA3CheckList2;
    const TPlaylistRows &rows = m_model.rows(side);
    m_filling = true;
    if (half->count() != rows.size()) {
        half->clear();
        for (const TPlaylistRow &r : rows) {
            auto *it = new QListWidgetItem(r.text, half);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem *it = half->item(i);
        it->setText(rows[i].text);
        it->setCheckState(rows[i].entry->Micro.Active ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    if (side == Side::Left && ComboBox1->currentIndex() != m_model.chosen())
        ComboBox1->setCurrentIndex(m_model.chosen());
}

// Focus inside a half's child, such as its viewport, counts as that half. Focus elsewhere, such as
// in Edit1, gives null. The tool buttons take no focus, so clicking them keeps the half focused.
QListWidget *TPLSEdit::focusedHalf() const
{
    QWidget *f = QApplication::focusWidget();
    if (f == ORVA3CheckList1 || ORVA3CheckList1->isAncestorOf(f))
        return ORVA3CheckList1;
    if (f == ORVA3CheckList2 || ORVA3CheckList2->isAncestorOf(f))
        return ORVA3CheckList2;
    return nullptr;
}

// A single-column list has one index per selected row. The set holds each row once.
QSet<int> TPLSEdit::selectedRows(QListWidget *half) const
{
    QSet<int> rows;
    for (const QModelIndex &i : half->selectionModel()->selectedRows())
        rows.insert(i.row());
    return rows;
}

void TPLSEdit::ComboBox1Change()
{
    // An empty chooser passes -1.
    m_model.choose(ComboBox1->currentIndex());
}

void TPLSEdit::SpeedButton1Click()
{
    // The suggested name comes from TimeName of the playlist set's current time. Cancelling gives
    // no value, and nothing is made.
    const std::optional<QString> name =
        dialogs().input(Msg(96, QStringLiteral("Введите имя нового плэйлиста")),
                        Msg(51, QStringLiteral("Имя:")), TimeName(m_model.playlists().currentTime()));
    if (name)
        m_model.NewList(*name);
}

void TPLSEdit::N2Click(int tag)
{
    // Tag 0 adds to the left half, which needs a chosen list, so no file dialog opens without one.
    // Tag 1 adds to the right half.
    if (tag == 0 && m_model.chosen() < 0)
        return;
    PlaylistPlayer &player = m_model.playlists().player();
    const QStringList files = dialogs().chooseOpenFiles(
        QString(), m_model.playlists().lastDir(),
        {FileFilter{Msg(34, QStringLiteral("Все возможные")), player.GetAudioExts() + player.GetVideoExts()}},
        true);
    m_model.AddFiles(tag == 1 ? Side::Right : Side::Left, files);
}

void TPLSEdit::N4Click()
{
    const QStringList files =
        dialogs().chooseOpenFiles(QString(), m_model.playlists().lastDir(),
                                  {FileFilter{Msg(34, QStringLiteral("Все возможные")),
                                              m_model.playlists().registry().PlaylistMasks()}},
                                  true);
    // A cancelled dialog gives an empty list, and nothing is opened.
    if (!files.isEmpty())
        m_model.OpenPlaylistFiles(files);
}

// WritableMasks is split on ';' into one filter per mask. mid(2) drops the first two characters
// for the label, so "*.pls" becomes "pls - Playlist". With no writable mask, no dialog opens.
void TPLSEdit::saveRows(bool right)
{
    QList<FileFilter> filters;
    for (const QString &mask : m_model.playlists().registry().WritableMasks().split(u';', Qt::SkipEmptyParts))
        filters.append({mask.mid(2) + QStringLiteral(" - Playlist"), mask});
    if (filters.isEmpty())
        return;
    int selected = 0;
    const QString chosen =
        dialogs().chooseSaveFile(QString(), m_model.playlists().lastDir(), QString(), filters, &selected);
    if (chosen.isEmpty())
        return;
    // The dialog's reported index is clamped to the filter list before it is used. The chosen
    // pattern without its first character (".pls" for "*.pls") is given to ChangeFileExt as the
    // extension.
    selected = std::clamp(selected, 0, int(filters.size()) - 1);
    const QString path = ChangeFileExt(chosen, filters[selected].patterns.mid(1));
    if (right)
        m_model.SaveRight(path);
    else
        m_model.SaveList(path);
}

void TPLSEdit::SpeedButton3Click()
{
    // Saving the left side needs a chosen list.
    if (m_model.chosen() >= 0)
        saveRows(false);
}

void TPLSEdit::N31Click()
{
    saveRows(true);
}

void TPLSEdit::N39Click()
{
    m_model.RemoveList();
}

void TPLSEdit::LeftRemoval(Removal kind)
{
    // Every removal kind gets the half's selection; the model decides which kinds use it.
    m_model.Remove(Side::Left, kind, selectedRows(ORVA3CheckList1));
}

void TPLSEdit::RightRemoval(Removal kind)
{
    m_model.Remove(Side::Right, kind, selectedRows(ORVA3CheckList2));
}

void TPLSEdit::SpeedButton9Click(int tag)
{
    // Cut and copy act on the focused half; with no half focused, they do nothing.
    QListWidget *half = focusedHalf();
    if (!half)
        return;
    const Side side = half == ORVA3CheckList1 ? Side::Left : Side::Right;
    if (tag == 0)
        m_model.Cut(side, selectedRows(half));
    else
        m_model.Copy(side, selectedRows(half));
}

void TPLSEdit::SpeedButton11Click()
{
    // Paste goes into the focused half and is skipped when neither half has focus.
    if (QListWidget *half = focusedHalf())
        m_model.Paste(half == ORVA3CheckList1 ? Side::Left : Side::Right);
}

void TPLSEdit::SpeedButton5Click()
{
    // Moves the left half's selected rows to the right half.
    m_model.MoveSelected(selectedRows(ORVA3CheckList1));
}

void TPLSEdit::SpeedButton6Click()
{
    m_model.MoveAll();
}

bool TPLSEdit::handOver(bool play)
{
    // The name comes from Edit1. On failure, a warning is shown and false is returned, so
    // closeEvent can keep the window open.
    if (!m_model.HandOver(Edit1->text(), play)) {
        dialogs().message(Msg(98, QStringLiteral("Имя не подходит для плэйлиста")), QString(),
                          DialogButton::Abort, DialogIcon::Warning);
        return false;
    }
    dialogs().message(Msg(99, QStringLiteral("Плэйлист был добавлен")), QString(), DialogButton::Ok,
                      DialogIcon::Information);
    return true;
}

void TPLSEdit::N43Click()
{
    handOver(true);
}

void TPLSEdit::N44Click()
{
    handOver(false);
}

void TPLSEdit::closeEvent(QCloseEvent *event)
{
    // Answering No closes without handing over. Answering Yes hands the list over and starts
    // playing it.
    if (m_model.unsaved()) {
        const DialogButton answer = dialogs().message(
            Msg(97, QStringLiteral("Вы не сохранились!Сохранить составленный плэйлист?")), QString(),
            DialogButton::Yes | DialogButton::No | DialogButton::Cancel, DialogIcon::Warning);
        // Yes with a name the set cannot take keeps the window and the composed list.
        if (answer == DialogButton::Cancel || (answer == DialogButton::Yes && !handOver(true))) {
            event->ignore();
            return;
        }
    }
    // Passing the event to QWidget::closeEvent accepts it, so the window closes.
    QWidget::closeEvent(event);
}

} // namespace orva3::forms
