/*
 * Builds the main player window: every named component with its hint or tooltip, the four sliders'
 * ranges and the popup menus, with no behaviour of its own. Each widget is made through the
 * form-part helpers with a parent and an object name, and every menu is opened by hand from
 * customContextMenuRequested at the point the request carries. The constructor ends with
 * finishCreation once all components and menus exist.
 */
#include "shell/forms/mainform.h"

#include "skins/engine/formparts.h"

#include <QKeySequence>

namespace orva3::forms {
namespace {
// The shortcut shown beside a menu item; the keys themselves are the controller's key table.
void shortcut(QAction *item, const QString &keys)
{
    // The key text is mainly for display: with Qt::WidgetShortcut the action fires only while a
    // widget it was added to has focus, so the key is not also caught window-wide beside the
    // controller's own handling.
    item->setShortcut(QKeySequence(keys));
    item->setShortcutContext(Qt::WidgetShortcut);
}
} // namespace

// Hands the base two names and a starting size of 340 by 136; after that, menu items appear in the
// order they are added here.
TQELMForm::TQELMForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("ORVA3"), QStringLiteral("QELMForm"), QSize(340, 136), parent)
{
    setWindowTitle(QStringLiteral("O.R.V.A. 3"));
    setRollEvents(QStringLiteral("ORVA3.ROLLUP"), QStringLiteral("ORVA3.ROLLDOWN"));

    // Image gets Video as its parent, so it lies inside the video panel and moves with it.
    Video = component<skins::TspSkinPanel>(this, "Video");
    Image = label(Video, "Image");
    Prev = button(this, "Prev", QStringLiteral("Предыдущий трек"));
    Play = button(this, "Play", QStringLiteral("Старт"));
    Pause = button(this, "Pause", QStringLiteral("Пауза"));
    Stop = button(this, "Stop", QStringLiteral("Стоп"));
    Next = button(this, "Next", QStringLiteral("Следующий трек"));
    Open = button(this, "Open", QStringLiteral("Открыть файлы"));
    PlsBtn = button(this, "PlsBtn", QStringLiteral("Плэйлист"));
    equa = button(this, "equa", QStringLiteral("Эквалайзер"));
    MediaLib = button(this, "MediaLib", QStringLiteral("Медиа библиотека"));
    VisualMenu = button(this, "VisualMenu", QStringLiteral("Визуализация"));
    // These three keep a checked state of their own, so a click toggles them instead of only
    // pressing them.
    for (skins::TspSkinButton *b : {PlsBtn, equa, MediaLib})
        b->setCheckable(true);
    // After the orientation come minimum, maximum and start value: the position runs 0 to 100 from
    // 0, the volume starts at 80, the speed runs 50 to 150 from its middle 100, and the balance
    // runs -100 to 100 from 0.
    TrackPosition = trackBar(this, "TrackPosition", Qt::Horizontal, 0, 100, 0);
    Volumebar = trackBar(this, "Volumebar", Qt::Horizontal, 0, 100, 80);
    Speed = trackBar(this, "Speed", Qt::Horizontal, 50, 150, 100);
    Balance = trackBar(this, "Balance", Qt::Horizontal, -100, 100, 0);
    Speed->setToolTip(QStringLiteral("Скорость"));
    Balance->setToolTip(QStringLiteral("Баланс"));
    TimeLabel = label(this, "TimeLabel", QStringLiteral("00:00:00"));
    FileLabel = label(this, "FileLabel", QStringLiteral("Стерео"));
    SampleRate = label(this, "SampleRate", QStringLiteral("00.0 KHz"));
    BitRate = label(this, "BitRate", QStringLiteral("000 Kbps"));
    InfoLabel = label(this, "InfoLabel", QStringLiteral("O.R.V.A. 3 PRO"));
    randomtrack = checkBox(this, "randomtrack", QString(), false);
    replay = checkBox(this, "replay", QString(), false);
    randomtrack->setToolTip(QStringLiteral("Случайный порядок"));
    replay->setToolTip(QStringLiteral("Повтор"));
    Label1 = label(this, "Label1");
    Label2 = label(this, "Label2");
    Label3 = label(this, "Label3");
    Label1->setProperty("Tag", 0);
    Label2->setProperty("Tag", 2);
    Label3->setProperty("Tag", 1);
    Test = label(this, "Test");
    Test->hide();

    SpeedMenu = component<skins::TspSkinPopupMenu>(this, "SpeedMenu");
    menuItem(SpeedMenu, "N47", QStringLiteral("По умолчанию"));
    BalanceMenu = component<skins::TspSkinPopupMenu>(this, "BalanceMenu");
    menuItem(BalanceMenu, "N46", QStringLiteral("По умолчанию"));
    // CustomContextMenu turns a right click into customContextMenuRequested. The point is in the
    // slider's own coordinates, so it is mapped through that slider and not the form: a click at
    // (10,5) on a slider whose corner is at screen (300,120) opens the menu at (310,125).
    Speed->setContextMenuPolicy(Qt::CustomContextMenu);
    Balance->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Speed, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SpeedMenu->popup(Speed->mapToGlobal(at)); });
    connect(Balance, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { BalanceMenu->popup(Balance->mapToGlobal(at)); });

    MainPopup = component<skins::TspSkinPopupMenu>(this, "MainPopup");
    menuItem(MainPopup, "N16", QStringLiteral("O.R.V.A. 3"));
    MainPopup->addSeparator();
    shortcut(menuItem(MainPopup, "OpenFiles1", QStringLiteral("Открыть файлы")), QStringLiteral("Ctrl+A"));
    shortcut(menuItem(MainPopup, "URL1", QStringLiteral("Открыть URL")), QStringLiteral("Alt+U"));
    shortcut(menuItem(MainPopup, "N13", QStringLiteral("Открыть папку")), QStringLiteral("Ctrl+F"));
    // The CD submenu has MainPopup as parent and is inserted with addMenu at this point, so it
    // sits between the folder item and the radio item; no items are added to it here.
    CDMenu = component<skins::TspSkinPopupMenu>(MainPopup, "CDROM1");
    CDMenu->setTitle(QStringLiteral("CD-ROM"));
    MainPopup->addMenu(CDMenu);
    shortcut(menuItem(MainPopup, "Inet1", QStringLiteral("Inet радио")), QStringLiteral("Ctrl+I"));
    shortcut(menuItem(MainPopup, "N17", QStringLiteral("Инфо о файле")), QStringLiteral("F4"));
    MainPopup->addSeparator();
    shortcut(menuItem(MainPopup, "Encoder", QStringLiteral("Мультикодер")), QStringLiteral("Alt+K"));
    shortcut(menuItem(MainPopup, "N7", QStringLiteral("Видео утилиты")), QStringLiteral("Alt+Z"));
    shortcut(menuItem(MainPopup, "N20", QStringLiteral("Редактор тэгов")), QStringLiteral("Ctrl+T"));
    shortcut(menuItem(MainPopup, "PlsEditor1", QStringLiteral("Редактор плэйлистов")),
             QStringLiteral("Alt+L"));
    shortcut(menuItem(MainPopup, "CD1", QStringLiteral("Запись CD")), QStringLiteral("Alt+C"));
    MainPopup->addSeparator();
    shortcut(menuItem(MainPopup, "N10", QStringLiteral("Плагины")), QStringLiteral("Ctrl+P"));
    shortcut(menuItem(MainPopup, "N33", QStringLiteral("Обложки")), QStringLiteral("Ctrl+S"));
    shortcut(menuItem(MainPopup, "N23", QStringLiteral("Настройки")), QStringLiteral("Ctrl+O"));
    menuItem(MainPopup, "Lang1", QStringLiteral("Язык интерфейса"));
    MainPopup->addSeparator();
    menuItem(MainPopup, "Dsjl1", QStringLiteral("Выход"));
    // The same popup also serves as the skin form's system menu, besides opening on a right click
    // over the form.
    skinForm()->setSystemMenu(MainPopup);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { MainPopup->popup(mapToGlobal(at)); });

    // The video area's menu.
    VideoMenu = component<skins::TspSkinPopupMenu>(this, "VideoMenu");
    shortcut(menuItem(VideoMenu, "N28", QStringLiteral("Полноэкранный")), QStringLiteral("Alt+Return"));
    shortcut(menuItem(VideoMenu, "N29", QStringLiteral("Нормальный")), QStringLiteral("Esc"));
    // The aspect item keeps a checked state; nothing sets it here, so it starts unchecked.
    menuItem(VideoMenu, "N32", QStringLiteral("Сохранять пропорции"))->setCheckable(true);
    VideoMenu->addSeparator();
    shortcut(menuItem(VideoMenu, "N25", QStringLiteral("Скриншот")), QStringLiteral("Ctrl+C"));
    menuItem(VideoMenu, "N31", QStringLiteral("Настройки скриншотов"));
    Video->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Video, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { VideoMenu->popup(Video->mapToGlobal(at)); });

    TrayMenu = component<skins::TspSkinPopupMenu>(this, "TrayMenu");
    menuItem(TrayMenu, "N35", QStringLiteral("Старт / Пауза"));
    menuItem(TrayMenu, "N37", QStringLiteral("Стоп"));
    menuItem(TrayMenu, "N41", QStringLiteral("Предыдущий трек"));
    menuItem(TrayMenu, "N42", QStringLiteral("Следующий трек"));
    menuItem(TrayMenu, "N44", QStringLiteral("Предыдущий лист"));
    menuItem(TrayMenu, "N45", QStringLiteral("Следующий лист"));
    menuItem(TrayMenu, "N43", QStringLiteral("Добавить файлы"));
    TrayMenu->addSeparator();
    WindowsMenu = component<skins::TspSkinPopupMenu>(TrayMenu, "Windows1");
    WindowsMenu->setTitle(QStringLiteral("Окна"));
    TrayMenu->addMenu(WindowsMenu);
    menuItem(WindowsMenu, "N48", QStringLiteral("Плэйер"));
    menuItem(WindowsMenu, "N5", QStringLiteral("Мультикодер"));
    menuItem(WindowsMenu, "N49", QStringLiteral("Видео утилиты"));
    menuItem(WindowsMenu, "N24", QStringLiteral("Редактор тэгов"));
    menuItem(TrayMenu, "N4", QStringLiteral("Свернуть в трей"));
    TrayMenu->addSeparator();
    menuItem(TrayMenu, "N39", QStringLiteral("Выход"));

    // Runs last, after every component and menu exists, so whatever it does on creation reaches
    // all of them.
    finishCreation();
}

} // namespace orva3::forms
