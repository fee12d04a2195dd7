#include "playlist/window/playlistform.h"

#include "platform/opticaldrives.h"
#include "playlist/playlistmodel.h"
#include "skins/engine/formparts.h"

namespace orva3::forms {

namespace {
QAction *item(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {})
{
    QAction *a = menuItem(menu, name, caption);
    if (!shortcut.isEmpty()) {
        // The keys themselves are handled by the window's key table (handleKey); the menu only
        // shows them.
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
    }
    return a;
}

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}
} // namespace

TPLSForm::TPLSForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("PLAYLIST"), QStringLiteral("PLSForm"), QSize(340, 170), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Playlist"));
    setRollEvents(QStringLiteral("PLSFORM.ROLLUP"), QStringLiteral("PLSFORM.ROLLDOWN"));
    PlayLists = component<skins::TspSkinComboBox>(this, "PlayLists");
    Prevlist = button(this, "Prevlist", QStringLiteral("Предыдущий плэйлист"));
    nextlist = button(this, "nextlist", QStringLiteral("Следующий плэйлист"));
    okbtn = button(this, "okbtn", QStringLiteral("Выбрать плэйлист"));
    PlayList = component<skins::TspSkinCheckListBox>(this, "PlayList");
    PlayList->setSelectionMode(QAbstractItemView::SingleSelection);
    PlayList->setAcceptDrops(true);
    PlayList->viewport()->setAcceptDrops(true);
    AddBtn = button(this, "AddBtn", QStringLiteral("Добавить в плэйлист"));
    RemoveBtn = button(this, "RemoveBtn", QStringLiteral("Удалить из плэлиста"));
    SortBtn = button(this, "SortBtn", QStringLiteral("Сортировка плэйлист"));
    FindBtn = button(this, "FindBtn", QStringLiteral("Поиск по плэйлисту"));
    MiscBtn = button(this, "MiscBtn", QStringLiteral("Разное"));
    PlsMenuBtn = button(this, "PlsMenuBtn", QStringLiteral("Меню плэйлиста"));
    InfoPanel = label(this, "InfoPanel", QStringLiteral("0 B / 0"));
    // Size and file count rarely fit the panel at the skin's size; a smaller font keeps the
    // count readable instead of eliding it.
    InfoPanel->setShrinkToFit(8);
    PLSInfo = label(this, "PLSInfo", QStringLiteral("00:00:00"));

    buildMenus();

    // Each button opens its menu at the mouse position.
    const QList<QPair<skins::TspSkinButton *, skins::TspSkinPopupMenu *>> menus{
        {AddBtn, AddMenu},   {RemoveBtn, RemoveMenu}, {SortBtn, SortMenu},
        {FindBtn, FindMenu}, {MiscBtn, MiscMenu},     {PlsMenuBtn, PlsMenu}};
    for (const auto &[b, m] : menus)
        connect(b, &QAbstractButton::clicked, m, [m = m] { m->popup(QCursor::pos()); });
    connect(nextlist, &QAbstractButton::clicked, this, &TPLSForm::nextlistClick);
    connect(Prevlist, &QAbstractButton::clicked, this, &TPLSForm::PrevlistClick);
    connect(okbtn, &QAbstractButton::clicked, this, &TPLSForm::okbtnClick);
    PlayList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PlayList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ListMenu->popup(PlayList->viewport()->mapToGlobal(at)); });
    skinForm()->setSystemMenu(WindowMenu);

    PlayList->installEventFilter(this);
    PlayList->viewport()->installEventFilter(this);
    bindSignals();
    finishCreation();
}

TPLSForm::~TPLSForm() = default;

void TPLSForm::buildMenus()
{
    AddMenu = component<skins::TspSkinPopupMenu>(this, "AddMenu");
    connect(item(AddMenu, "N1", QStringLiteral("Файлы"), keys(Qt::CTRL | Qt::Key_A)), &QAction::triggered,
            this, &TPLSForm::N1Click);
    connect(item(AddMenu, "N2", QStringLiteral("Папку"), keys(Qt::CTRL | Qt::Key_F)), &QAction::triggered,
            this, &TPLSForm::N2Click);
    connect(item(AddMenu, "N3", QStringLiteral("Плэйлист"), keys(Qt::CTRL | Qt::Key_P)), &QAction::triggered,
            this, &TPLSForm::N3Click);
    CDMenu = component<skins::TspSkinPopupMenu>(this, "CDROM1");
    CDMenu->setTitle(QStringLiteral("CD -  ROM"));
    AddMenu->addMenu(CDMenu);
    CDMenu->menuAction()->setEnabled(false);
    connect(item(AddMenu, "Inet1", QStringLiteral("Inet радио"), keys(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, this, &TPLSForm::Inet1Click);
    connect(AddMenu, &QMenu::aboutToShow, this, &TPLSForm::AddMenuPopup);

    RemoveMenu = component<skins::TspSkinPopupMenu>(this, "RemoveMenu");
    connect(item(RemoveMenu, "N6", QStringLiteral("Удалить выбранные"), keys(Qt::Key_Delete)),
            &QAction::triggered, this, &TPLSForm::N6Click);
    connect(item(RemoveMenu, "N8", QStringLiteral("Удалить все кроме выбранных"), keys(Qt::CTRL | Qt::Key_D)),
            &QAction::triggered, this, &TPLSForm::N8Click);
    connect(item(RemoveMenu, "N7", QStringLiteral("Удалить все"), keys(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &TPLSForm::N7Click);
    connect(item(RemoveMenu, "N10", QStringLiteral("Удалить не существующие"), keys(Qt::SHIFT | Qt::Key_E)),
            &QAction::triggered, this, &TPLSForm::N10Click);
    connect(item(RemoveMenu, "N12", QStringLiteral("Удалить отключенные"), keys(Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, &TPLSForm::N12Click);
    connect(item(RemoveMenu, "N60", QStringLiteral("Удалить повторные треки"), keys(Qt::SHIFT | Qt::Key_R)),
            &QAction::triggered, this, &TPLSForm::N60Click);
    connect(item(RemoveMenu, "N11", QStringLiteral("Удалить выбранные с диска")), &QAction::triggered, this,
            &TPLSForm::N11Click);

    MiscMenu = component<skins::TspSkinPopupMenu>(this, "MiscMenu");
    connect(item(MiscMenu, "N13", QStringLiteral("Инфо о файле"), keys(Qt::Key_F4)), &QAction::triggered,
            this, &TPLSForm::N13Click);
    connect(item(MiscMenu, "N16", QStringLiteral("Показать текущий")), &QAction::triggered, this,
            &TPLSForm::N16Click);
    connect(item(MiscMenu, "N17", QStringLiteral("Пересканировать лист")), &QAction::triggered, this,
            &TPLSForm::N17Click);
    connect(item(MiscMenu, "N14", QStringLiteral("Все файлы в одну папку")), &QAction::triggered, this,
            &TPLSForm::N14Click);
    connect(item(MiscMenu, "HTML1", QStringLiteral("Сгенерировать HTML страницу")), &QAction::triggered, this,
            &TPLSForm::HTML1Click);

    SortMenu = component<skins::TspSkinPopupMenu>(this, "SortMenu");
    const QString sortCaptions[4] = {QStringLiteral("По заголовку"), QStringLiteral("По имени файла"),
                                     QStringLiteral("По длинне"), QStringLiteral("По размеру")};
    // Named like the menu's other items, so a language file can reach them.
    const char *const sortNames[4] = {"N20", "N21", "N22", "N23"};
    for (int i = 0; i < 4; ++i) {
        m_sortActions[i] = item(SortMenu, sortNames[i], sortCaptions[i]);
        m_sortActions[i]->setProperty("Tag", i + 1);
        connect(m_sortActions[i], &QAction::triggered, this, &TPLSForm::N20Click);
    }
    connect(item(SortMenu, "N24", QStringLiteral("Инвертировать"), keys(Qt::ALT | Qt::Key_I)),
            &QAction::triggered, this, &TPLSForm::N24Click);
    connect(item(SortMenu, "N26", QStringLiteral("Перемешать"), keys(Qt::CTRL | Qt::Key_U)),
            &QAction::triggered, this, &TPLSForm::N26Click);

    PlsMenu = component<skins::TspSkinPopupMenu>(this, "PlsMenu");
    connect(item(PlsMenu, "N27", QStringLiteral("Текущий")), &QAction::triggered, this, &TPLSForm::N27Click);
    connect(item(PlsMenu, "N29", QStringLiteral("Новый"), keys(Qt::CTRL | Qt::Key_N)), &QAction::triggered,
            this, &TPLSForm::N29Click);
    connect(item(PlsMenu, "N30", QStringLiteral("Открыть"), keys(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            this, &TPLSForm::N3Click);
    connect(item(PlsMenu, "N31", QStringLiteral("Сохранить"), keys(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &TPLSForm::N31Click);
    connect(item(PlsMenu, "N32", QStringLiteral("Удалить"), keys(Qt::ALT | Qt::Key_K)), &QAction::triggered,
            this, &TPLSForm::N32Click);
    connect(item(PlsMenu, "N34", QStringLiteral("Очистить"), keys(Qt::ALT | Qt::Key_C)), &QAction::triggered,
            this, &TPLSForm::N7Click);
    connect(item(PlsMenu, "N33", QStringLiteral("Переименовать"), keys(Qt::ALT | Qt::Key_R)),
            &QAction::triggered, this, &TPLSForm::N33Click);

    FindMenu = component<skins::TspSkinPopupMenu>(this, "FindMenu");
    connect(item(FindMenu, "N43", QStringLiteral("Поиск по заголовку"), keys(Qt::SHIFT | Qt::Key_F)),
            &QAction::triggered, this, &TPLSForm::N43Click);
    connect(item(FindMenu, "FindThis", QStringLiteral("Поиск по имени файла"),
                 keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F)),
            &QAction::triggered, this, &TPLSForm::FindThis);

    ListMenu = component<skins::TspSkinPopupMenu>(this, "ListMenu");
    connect(item(ListMenu, "N35", QStringLiteral("Проиграть"), keys(Qt::Key_Return)), &QAction::triggered,
            this, &TPLSForm::PlayListDblClick);
    auto *jump = component<skins::TspSkinPopupMenu>(this, "N38");
    jump->setTitle(QStringLiteral("Переход"));
    ListMenu->addMenu(jump);
    connect(item(jump, "N110", QStringLiteral("На 1 вперед"), keys(Qt::Key_F2)), &QAction::triggered, this,
            &TPLSForm::N110Click);
    connect(item(jump, "N111", QStringLiteral("На 1 назад"), keys(Qt::Key_F1)), &QAction::triggered, this,
            &TPLSForm::N111Click);
    connect(item(jump, "N101", QStringLiteral("На 10 вперед"), keys(Qt::CTRL | Qt::Key_F2)),
            &QAction::triggered, this, &TPLSForm::N101Click);
    connect(item(jump, "N102", QStringLiteral("На 10 назад"), keys(Qt::CTRL | Qt::Key_F1)),
            &QAction::triggered, this, &TPLSForm::N102Click);
    connect(item(jump, "N64", QStringLiteral("В конец листа"), keys(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, &TPLSForm::N64Click);
    connect(item(jump, "N65", QStringLiteral("В начало листа"), keys(Qt::CTRL | Qt::Key_B)),
            &QAction::triggered, this, &TPLSForm::N65Click);
    connect(item(ListMenu, "N40", QStringLiteral("Инфо о файле"), keys(Qt::Key_F4)), &QAction::triggered,
            this, &TPLSForm::N13Click);
    connect(item(ListMenu, "N45", QStringLiteral("Редактор тэгов"), keys(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, &TPLSForm::N45Click);
    connect(item(ListMenu, "c1", QStringLiteral("Проиграть прошлый плэйлист"), keys(Qt::ALT | Qt::Key_B)),
            &QAction::triggered, this, &TPLSForm::c1Click);
    connect(item(ListMenu, "N36", QStringLiteral("Отключить")), &QAction::triggered, this,
            &TPLSForm::N36Click);
    connect(item(ListMenu, "N37", QStringLiteral("Включить")), &QAction::triggered, this,
            &TPLSForm::N37Click);
    auto *removal = component<skins::TspSkinPopupMenu>(this, "N46");
    removal->setTitle(QStringLiteral("Удаление"));
    ListMenu->addMenu(removal);
    connect(item(removal, "N47", QStringLiteral("Удалить выбранные"), keys(Qt::Key_Delete)),
            &QAction::triggered, this, &TPLSForm::N6Click);
    connect(item(removal, "N48", QStringLiteral("Удалить все кроме выбранных"), keys(Qt::CTRL | Qt::Key_D)),
            &QAction::triggered, this, &TPLSForm::N8Click);
    connect(item(removal, "N49", QStringLiteral("Удалить все"), keys(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &TPLSForm::N7Click);

    WindowMenu = component<skins::TspSkinPopupMenu>(this, "WindowMenu");
    auto *add = component<skins::TspSkinPopupMenu>(this, "N50");
    add->setTitle(QStringLiteral("Добавить"));
    WindowMenu->addMenu(add);
    connect(item(add, "N51", QStringLiteral("Файл(ы)")), &QAction::triggered, this, &TPLSForm::N1Click);
    connect(item(add, "N52", QStringLiteral("Папку")), &QAction::triggered, this, &TPLSForm::N2Click);
    connect(item(add, "N53", QStringLiteral("Плэйлист")), &QAction::triggered, this, &TPLSForm::N3Click);
    auto *remove = component<skins::TspSkinPopupMenu>(this, "N54");
    remove->setTitle(QStringLiteral("Удалить"));
    WindowMenu->addMenu(remove);
    connect(item(remove, "N55", QStringLiteral("Выбранные")), &QAction::triggered, this, &TPLSForm::N6Click);
    connect(item(remove, "N57", QStringLiteral("Несуществующие")), &QAction::triggered, this,
            &TPLSForm::N10Click);
    connect(item(remove, "N59", QStringLiteral("Все файлы")), &QAction::triggered, this, &TPLSForm::N7Click);
    connect(item(remove, "N61", QStringLiteral("Отключенные")), &QAction::triggered, this,
            &TPLSForm::N12Click);
    connect(item(WindowMenu, "N56", QStringLiteral("Настройки")), &QAction::triggered, this,
            &TPLSForm::N56Click);
    connect(item(WindowMenu, "N58", QStringLiteral("Спрятать")), &QAction::triggered, this,
            &TPLSForm::N58Click);
}

void TPLSForm::AddMenuPopup()
{
    CDMenu->clear();
    for (const platform::OpticalDrive &drive : platform::listOpticalDrives()) {
        const QString location = drive.location();
        QAction *a = CDMenu->addAction(QStringLiteral("CD-ROM ") + drive.name);
        connect(a, &QAction::triggered, this, [this, location] { Q_EMIT audioDiscRequested(location); });
    }
    CDMenu->menuAction()->setEnabled(!CDMenu->isEmpty());
}

} // namespace orva3::forms
