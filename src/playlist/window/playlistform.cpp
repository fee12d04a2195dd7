/*
 * Builds the skinned playlist window: its combo box, list, buttons and info labels are obtained by
 * name, then the popup menus are filled with named items. The constructor's order matters: menus
 * come first so key hints can be shown on them, then buildCommandTable gathers the handlers into
 * m_commands, and only then are menu items and skin buttons bound to those commands by name. Each
 * button opens its menu at the cursor, the list opens ListMenu on a right-click, and the add
 * menu's CD submenu is rebuilt from the optical drives each time it opens. finishCreation runs
 * after all components and signals exist.
 */
#include "playlist/window/playlistform.h"

#include "platform/opticaldrives.h"
#include "playlist/medialib/cdpage.h"
#include "playlist/playlistmodel.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/formparts.h"
#include "skins/engine/skinmanager.h"

#include <QMetaMethod>

namespace orva3::forms {

namespace {
// The item name with "Click" appended is the command it runs, as the aliases in buildCommandTable
// show.
QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    return menuItem(menu, name, caption);
}
} // namespace

std::span<const skins::ButtonCommand> TPLSForm::buttonCommands()
{
    // Static, so the returned span stays valid after the call; each skin button in the first
    // column runs the command named in the second.
    static const skins::ButtonCommand rows[] = {
        {"nextlist", "nextlistClick"},
        {"Prevlist", "PrevlistClick"},
        {"okbtn", "okbtnClick"},
    };
    return rows;
}

// Qt::Tool makes it a tool window, which usually stays above its parent.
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
    // Drops are taken on the viewport too, since item views receive drag and drop events there.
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
    // The menus show the keys of the key tables; the keys themselves are handled by the tables.
    skins::showKeysInMenus(this, letterKeys());
    skins::showKeysInMenus(this, listKeys());
    buildCommandTable();
    skins::bindMenuItems(this, m_commands);

    // Each button opens its menu at the mouse position.
    const QList<QPair<skins::TspSkinButton *, skins::TspSkinPopupMenu *>> menus{
        {AddBtn, AddMenu},   {RemoveBtn, RemoveMenu}, {SortBtn, SortMenu},
        {FindBtn, FindMenu}, {MiscBtn, MiscMenu},     {PlsMenuBtn, PlsMenu}};
    for (const auto &[b, m] : menus)
        connect(b, &QAbstractButton::clicked, m, [m = m] { m->popup(QCursor::pos()); });
    skins::bindButtons(this, m_commands, buttonCommands());
    PlayList->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the viewport's
    // mapToGlobal.
    connect(PlayList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ListMenu->popup(PlayList->viewport()->mapToGlobal(at)); });
    skinForm()->setSystemMenu(WindowMenu);

    // Both the list and its viewport are filtered, because mouse and drop events of item views
    // arrive at the viewport while key events go to the list.
    PlayList->installEventFilter(this);
    PlayList->viewport()->installEventFilter(this);
    bindSignals();
    finishCreation();
}

TPLSForm::~TPLSForm()
{
    // Skins may tidy up after the window; its components still exist here.
    skins::TSkinManager::instance().interpreter().RaiseScriptEvent(QStringLiteral("PLSFORM.DEINIT"));
}

void TPLSForm::buildMenus()
{
    AddMenu = component<skins::TspSkinPopupMenu>(this, "AddMenu");
    item(AddMenu, "N1", QStringLiteral("Файлы"));
    item(AddMenu, "N2", QStringLiteral("Папку"));
    item(AddMenu, "N3", QStringLiteral("Плэйлист"));
    CDMenu = component<skins::TspSkinPopupMenu>(this, "CDROM1");
    CDMenu->setTitle(QStringLiteral("CD -  ROM"));
    AddMenu->addMenu(CDMenu);
    // Starts disabled; AddMenuPopup fills it and enables it only when a drive is found.
    CDMenu->menuAction()->setEnabled(false);
    item(AddMenu, "Inet1", QStringLiteral("Inet радио"));
    // Runs on every opening of the add menu, so drives attached later are listed.
    connect(AddMenu, &QMenu::aboutToShow, this, &TPLSForm::AddMenuPopup);

    RemoveMenu = component<skins::TspSkinPopupMenu>(this, "RemoveMenu");
    item(RemoveMenu, "N6", QStringLiteral("Удалить выбранные"));
    item(RemoveMenu, "N8", QStringLiteral("Удалить все кроме выбранных"));
    item(RemoveMenu, "N7", QStringLiteral("Удалить все"));
    item(RemoveMenu, "N10", QStringLiteral("Удалить не существующие"));
    item(RemoveMenu, "N12", QStringLiteral("Удалить отключенные"));
    item(RemoveMenu, "N60", QStringLiteral("Удалить повторные треки"));
    item(RemoveMenu, "N11", QStringLiteral("Удалить выбранные с диска"));

    MiscMenu = component<skins::TspSkinPopupMenu>(this, "MiscMenu");
    item(MiscMenu, "N13", QStringLiteral("Инфо о файле"));
    item(MiscMenu, "N16", QStringLiteral("Показать текущий"));
    item(MiscMenu, "N17", QStringLiteral("Пересканировать лист"));
    item(MiscMenu, "N14", QStringLiteral("Все файлы в одну папку"));
    item(MiscMenu, "HTML1", QStringLiteral("Сгенерировать HTML страницу"));

    SortMenu = component<skins::TspSkinPopupMenu>(this, "SortMenu");
    const QString sortCaptions[4] = {QStringLiteral("По заголовку"), QStringLiteral("По имени файла"),
                                     QStringLiteral("По длинне"), QStringLiteral("По размеру")};
    // Named like the menu's other items, so a language file can reach them.
    const char *const sortNames[4] = {"N20", "N21", "N22", "N23"};
    for (int i = 0; i < 4; ++i) {
        m_sortActions[i] = item(SortMenu, sortNames[i], sortCaptions[i]);
        // N20Click reads this key from the sending action; N21 to N23 reach N20's command through
        // aliases in buildCommandTable.
        m_sortActions[i]->setProperty("Tag", i + 1);
    }
    item(SortMenu, "N24", QStringLiteral("Инвертировать"));
    item(SortMenu, "N26", QStringLiteral("Перемешать"));

    PlsMenu = component<skins::TspSkinPopupMenu>(this, "PlsMenu");
    item(PlsMenu, "N27", QStringLiteral("Текущий"));
    item(PlsMenu, "N29", QStringLiteral("Новый"));
    // N30 and N34 have no slots of their own; buildCommandTable aliases them to N3Click and
    // N7Click.
    item(PlsMenu, "N30", QStringLiteral("Открыть"));
    item(PlsMenu, "N31", QStringLiteral("Сохранить"));
    item(PlsMenu, "N32", QStringLiteral("Удалить"));
    item(PlsMenu, "N34", QStringLiteral("Очистить"));
    item(PlsMenu, "N33", QStringLiteral("Переименовать"));

    FindMenu = component<skins::TspSkinPopupMenu>(this, "FindMenu");
    item(FindMenu, "N43", QStringLiteral("Поиск по заголовку"));
    item(FindMenu, "FindThis", QStringLiteral("Поиск по имени файла"));

    ListMenu = component<skins::TspSkinPopupMenu>(this, "ListMenu");
    // N35, N40 and the removal submenu's items run other items' commands through aliases too.
    item(ListMenu, "N35", QStringLiteral("Проиграть"));
    auto *jump = component<skins::TspSkinPopupMenu>(this, "N38");
    jump->setTitle(QStringLiteral("Переход"));
    ListMenu->addMenu(jump);
    item(jump, "N110", QStringLiteral("На 1 вперед"));
    item(jump, "N111", QStringLiteral("На 1 назад"));
    item(jump, "N101", QStringLiteral("На 10 вперед"));
    item(jump, "N102", QStringLiteral("На 10 назад"));
    item(jump, "N64", QStringLiteral("В конец листа"));
    item(jump, "N65", QStringLiteral("В начало листа"));
    item(ListMenu, "N40", QStringLiteral("Инфо о файле"));
    item(ListMenu, "N45", QStringLiteral("Редактор тэгов"));
    item(ListMenu, "c1", QStringLiteral("Проиграть прошлый плэйлист"));
    item(ListMenu, "N36", QStringLiteral("Отключить"));
    item(ListMenu, "N37", QStringLiteral("Включить"));
    auto *removal = component<skins::TspSkinPopupMenu>(this, "N46");
    removal->setTitle(QStringLiteral("Удаление"));
    ListMenu->addMenu(removal);
    item(removal, "N47", QStringLiteral("Удалить выбранные"));
    item(removal, "N48", QStringLiteral("Удалить все кроме выбранных"));
    item(removal, "N49", QStringLiteral("Удалить все"));

    WindowMenu = component<skins::TspSkinPopupMenu>(this, "WindowMenu");
    auto *add = component<skins::TspSkinPopupMenu>(this, "N50");
    add->setTitle(QStringLiteral("Добавить"));
    WindowMenu->addMenu(add);
    // The window menu's submenu items likewise repeat the add and remove commands through aliases.
    item(add, "N51", QStringLiteral("Файл(ы)"));
    item(add, "N52", QStringLiteral("Папку"));
    item(add, "N53", QStringLiteral("Плэйлист"));
    auto *remove = component<skins::TspSkinPopupMenu>(this, "N54");
    remove->setTitle(QStringLiteral("Удалить"));
    WindowMenu->addMenu(remove);
    item(remove, "N55", QStringLiteral("Выбранные"));
    item(remove, "N57", QStringLiteral("Несуществующие"));
    item(remove, "N59", QStringLiteral("Все файлы"));
    item(remove, "N61", QStringLiteral("Отключенные"));
    item(WindowMenu, "N56", QStringLiteral("Настройки"));
    item(WindowMenu, "N58", QStringLiteral("Спрятать"));
}

void TPLSForm::buildCommandTable()
{
    // Every handler of the window (its slots named …Click, and FindThis) is a command of its name.
    const QMetaObject *meta = metaObject();
    // methodOffset skips the base classes' methods, so only this class's own slots become
    // commands.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QByteArray slot = m.name();
        // Slots with parameters are skipped, since the command invokes the slot with none.
        if (m.methodType() != QMetaMethod::Slot || m.parameterCount() != 0 ||
            !(slot.endsWith("Click") || slot == "FindThis"))
            continue;
        // The name is captured by value; invokeMethod looks the slot up by that name on each run.
        m_commands.add(QString::fromLatin1(slot),
                       [this, slot] { QMetaObject::invokeMethod(this, slot.constData()); });
    }
    // Sorting takes its key from the item (its Tag); without one it does nothing.
    m_commands.add(QStringLiteral("N20Click"),
                   CommandTable::Handler([this](const QStringList &args) { sortBy(args.value(0).toInt()); }));
    // Requests the main window answers.
    m_commands.add(QStringLiteral("toggleEqualizerRequested"), [this] { Q_EMIT toggleEqualizerRequested(); });
    // These commands only emit signals, so the main window can act on skin scripts and menu items
    // of this window.
    m_commands.add(QStringLiteral("toggleMediaLibraryRequested"),
                   [this] { Q_EMIT toggleMediaLibraryRequested(); });
    m_commands.add(QStringLiteral("togglePlaylistRequested"), [this] { Q_EMIT togglePlaylistRequested(); });
    m_commands.add(QStringLiteral("openUrlRequested"), [this] { Q_EMIT openUrlRequested(); });
    // Menu items that run another item's command.
    const struct {
        const char *item, *command;
    } sameAs[] = {{"N21", "N20Click"},         {"N22", "N20Click"}, {"N23", "N20Click"},
                  {"N30", "N3Click"},          {"N34", "N7Click"},  {"FindThis", "FindThis"},
                  {"N35", "PlayListDblClick"}, {"N40", "N13Click"}, {"N47", "N6Click"},
                  {"N48", "N8Click"},          {"N49", "N7Click"},  {"N51", "N1Click"},
                  {"N52", "N2Click"},          {"N53", "N3Click"},  {"N55", "N6Click"},
                  {"N57", "N10Click"},         {"N59", "N7Click"},  {"N61", "N12Click"}};
    // Each alias maps an item name plus "Click" to an existing command: "N21Click" runs
    // "N20Click", and "FindThisClick" runs "FindThis", whose slot name lacks the suffix.
    for (const auto &s : sameAs)
        m_commands.alias(QString::fromLatin1(s.item) + QStringLiteral("Click"),
                         QString::fromLatin1(s.command));
}

void TPLSForm::AddMenuPopup()
{
    // Cleared first, because the submenu is rebuilt on every opening and would otherwise collect
    // duplicate entries.
    CDMenu->clear();
    for (const platform::OpticalDrive &drive : platform::listOpticalDrives()) {
        // The location is copied into the lambda, as the drive object lasts only for this loop
        // step.
        const QString location = drive.location();
        QAction *a = CDMenu->addAction(QStringLiteral("CD-ROM ") + drive.name);
        connect(a, &QAction::triggered, this, [this, location] { AddAudioDisc(location); });
    }
    // With no drive found the submenu stays disabled.
    CDMenu->menuAction()->setEnabled(!CDMenu->isEmpty());
}

void TPLSForm::AddAudioDisc(const QString &drive)
{
    if (!m_model)
        return;
    // An empty track list adds nothing and leaves the playlist untouched.
    const QStringList tracks = medialib::DriveTrackPaths(drive);
    if (!tracks.isEmpty())
        m_model->AddFiles(tracks);
}

} // namespace orva3::forms
