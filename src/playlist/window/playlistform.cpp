#include "playlist/window/playlistform.h"

#include "skins/engine/formparts.h"

namespace orva3::forms {

TPLSForm::TPLSForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("PLAYLIST"), QStringLiteral("PLSForm"), QSize(340, 170), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Playlist"));
    setRollEvents(QStringLiteral("PLSFORM.ROLLUP"), QStringLiteral("PLSFORM.ROLLDOWN"));
    PlayLists = component<skins::TspSkinComboBox>(this, "PlayLists");
    Prevlist = button(this, "Prevlist", QStringLiteral("Предыдущий лист"));
    nextlist = button(this, "nextlist", QStringLiteral("Следующий лист"));
    okbtn = button(this, "okbtn", QStringLiteral("Выбрать плэйлист"));
    PlayList = component<skins::TspSkinCheckListBox>(this, "PlayList");
    PlayList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddBtn = button(this, "AddBtn", QStringLiteral("Добавить в плэйлист"));
    RemoveBtn = button(this, "RemoveBtn", QStringLiteral("Удалить из плэлиста"));
    SortBtn = button(this, "SortBtn", QStringLiteral("Сортировка плэйлист"));
    FindBtn = button(this, "FindBtn", QStringLiteral("Поиск по плэйлисту"));
    MiscBtn = button(this, "MiscBtn", QStringLiteral("Разное"));
    PlsMenuBtn = button(this, "PlsMenuBtn", QStringLiteral("Меню плэйлиста"));
    InfoPanel = label(this, "InfoPanel", QStringLiteral("0 B / 0"));
    PLSInfo = label(this, "PLSInfo", QStringLiteral("00:00:00"));

    AddMenu = component<skins::TspSkinPopupMenu>(this, "AddMenu");
    menuItem(AddMenu, "N1", QStringLiteral("Файлы"));
    menuItem(AddMenu, "N2", QStringLiteral("Папку"));
    menuItem(AddMenu, "N3", QStringLiteral("Плэйлист"));
    menuItem(AddMenu, "Inet1", QStringLiteral("Inet радио"));
    RemoveMenu = component<skins::TspSkinPopupMenu>(this, "RemoveMenu");
    menuItem(RemoveMenu, "N6", QStringLiteral("Удалить выбранные"));
    menuItem(RemoveMenu, "N8", QStringLiteral("Удалить все кроме выбранных"));
    menuItem(RemoveMenu, "N7", QStringLiteral("Удалить все"));
    menuItem(RemoveMenu, "N10", QStringLiteral("Удалить не существующие"));
    menuItem(RemoveMenu, "N12", QStringLiteral("Удалить отключенные"));
    menuItem(RemoveMenu, "N60", QStringLiteral("Удалить повторные треки"));
    menuItem(RemoveMenu, "N11", QStringLiteral("Удалить выбранные с диска"));
    MiscMenu = component<skins::TspSkinPopupMenu>(this, "MiscMenu");
    menuItem(MiscMenu, "N13", QStringLiteral("Инфо о файле"));
    menuItem(MiscMenu, "N16", QStringLiteral("Показать текущий"));
    menuItem(MiscMenu, "N17", QStringLiteral("Пересканировать лист"));
    menuItem(MiscMenu, "N14", QStringLiteral("Все файлы в одну папку"));
    menuItem(MiscMenu, "HTML1", QStringLiteral("Сгенерировать HTML страницу"));
    SortMenu = component<skins::TspSkinPopupMenu>(this, "SortMenu");
    menuItem(SortMenu, "", QStringLiteral("По заголовку"));
    menuItem(SortMenu, "", QStringLiteral("По имени файла"));
    menuItem(SortMenu, "", QStringLiteral("По длинне"));
    menuItem(SortMenu, "", QStringLiteral("По размеру"));
    menuItem(SortMenu, "N24", QStringLiteral("Инвертировать"));
    menuItem(SortMenu, "N26", QStringLiteral("Перемешать"));
    PlsMenu = component<skins::TspSkinPopupMenu>(this, "PlsMenu");
    menuItem(PlsMenu, "N27", QStringLiteral("Текущий"));
    menuItem(PlsMenu, "N29", QStringLiteral("Новый"));
    menuItem(PlsMenu, "", QStringLiteral("Открыть"));
    menuItem(PlsMenu, "N31", QStringLiteral("Сохранить"));
    menuItem(PlsMenu, "N32", QStringLiteral("Удалить"));
    menuItem(PlsMenu, "", QStringLiteral("Очистить"));
    menuItem(PlsMenu, "N33", QStringLiteral("Переименовать"));
    FindMenu = component<skins::TspSkinPopupMenu>(this, "FindMenu");
    menuItem(FindMenu, "N43", QStringLiteral("Поиск по заголовку"));
    menuItem(FindMenu, "FindThis", QStringLiteral("Поиск по имени файла"));
    ListMenu = component<skins::TspSkinPopupMenu>(this, "ListMenu");
    menuItem(ListMenu, "", QStringLiteral("Проиграть"));
    menuItem(ListMenu, "N45", QStringLiteral("Редактор тэгов"));
    menuItem(ListMenu, "c1", QStringLiteral("Проиграть прошлый плэйлист"));
    menuItem(ListMenu, "N36", QStringLiteral("Отключить"));
    menuItem(ListMenu, "N37", QStringLiteral("Включить"));

    // Each button opens its menu at the mouse position.
    const QList<QPair<skins::TspSkinButton *, skins::TspSkinPopupMenu *>> menus{
        {AddBtn, AddMenu},   {RemoveBtn, RemoveMenu}, {SortBtn, SortMenu},
        {FindBtn, FindMenu}, {MiscBtn, MiscMenu},     {PlsMenuBtn, PlsMenu}};
    for (const auto &[b, m] : menus)
        connect(b, &QAbstractButton::clicked, m, [m = m] { m->popup(QCursor::pos()); });
    PlayList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PlayList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ListMenu->popup(PlayList->viewport()->mapToGlobal(at)); });
    finishCreation();
}

} // namespace orva3::forms
