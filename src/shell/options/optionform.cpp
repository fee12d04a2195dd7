/*
 * Builds the options dialog as four outer tabs, each holding inner tabs, built by the build
 * methods. The kRows table binds each named control to one Options field and an Apply step.
 * FillControls loads the controls from the options and the host. Apply writes them back step by
 * step, each step's rows first, then the host effects that read them. Some controls act at once
 * instead: priority, the hotkey buttons, hotkey suspension and the sound device. A translation
 * event rebuilds all texts and refills.
 */
#include "shell/options/optionform.h"

#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "converter/window/encoderform.h"
#include "platform/hotkeykeys.h"
#include "player/streaminfo.h"
#include "playlist/window/ignorydialog.h"
#include "shell/desktop/hkmform.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/filetypes/faform.h"
#include "shell/filetypes/menumodule.h"
#include "shell/options/replaygaingroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <type_traits>
#include <variant>

namespace orva3::shell {

// The names are matched in any letter case, so "Playlist" and "PLAYLIST" both open the playlist
// page. "plugins" is a second name for the System page.
OptionPage optionPageByName(const QString &name)
{
    static const struct {
        const char *name;
        OptionPage page;
    } kPages[] = {
        {"converter", OptionPage::Converter}, {"recorder", OptionPage::Recorder},
        {"burner", OptionPage::Burner},       {"playlist", OptionPage::Playlist},
        {"player", OptionPage::Player},       {"hotkeys", OptionPage::Hotkeys},
        {"filetypes", OptionPage::FileTypes}, {"system", OptionPage::System},
        {"plugins", OptionPage::System},      {"language", OptionPage::Language},
    };
    for (const auto &p : kPages)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.page;
    // An empty or unknown name opens the converter page.
    return OptionPage::Converter;
}

} // namespace orva3::shell

namespace orva3::forms {

using shell::ShellRegistration;

namespace {

// Where each page lives: the outer tab and the inner tab.
struct PagePlace {
    OptionPage page;
    int outer, inner;
};
// The indices must match the order in which the build methods add their tabs. For example,
// Language at 3,3 is the fourth tab of SystemTabs, after Windows, Autostart and Integration.
constexpr PagePlace kPlaces[] = {
    {OptionPage::Converter, 0, 0}, {OptionPage::Recorder, 0, 1}, {OptionPage::Burner, 0, 2},
    {OptionPage::Playlist, 1, 0},  {OptionPage::Player, 2, 0},   {OptionPage::Hotkeys, 2, 1},
    {OptionPage::FileTypes, 2, 2}, {OptionPage::System, 3, 0},   {OptionPage::Language, 3, 3},
};

// The speed factors of the burner's list; the sixth entry is the drive's maximum.
constexpr int kSpeedFactors[] = {1, 2, 4, 10, 12};

using OptionField = std::variant<bool Options::*, int Options::*, QString Options::*>;

// How a control shows its option.
enum class Show {
    Checked,    // check box: the flag
    Unchecked,  // check box: the flag's inverse ("Не искать …")
    Index,      // list: the number as the entry, kept within the list
    FirstEntry, // list: the flag as the first entry (on) or the second (off)
    Text,       // line: the text
    Number,     // spin box or slider: the number, within the range given
    Hertz,      // spin box in Hz over a period in milliseconds
};

// A control that shows one option: filled from the options in memory, applied back to them at
// its step of Apply (a step's rows are applied before that step's effects run).
struct OptionRow {
    const char *name; // the control's object name (language files and skins address it)
    Show show;
    OptionField field;
    // The Apply step, from 1 to 8, at which applyRows writes this row back.
    int step;
    int lo = 0, hi = 0; // the range of a number
};

// bindRows, fillRows and applyRows all find each control by this name, so each name must equal an
// object name given in the build methods. A row with lo equal to hi gets no range.
const OptionRow kRows[] = {
    // Utilities: converter, recorder, disc burner.
    {"EncMessages", Show::Checked, &Options::encMessages, 3},
    {"ShowMessagesEnc", Show::Checked, &Options::showMessagesEnc, 3},
    {"ShowFromTray", Show::FirstEntry, &Options::showFromTray, 3},
    {"SavePath", Show::Checked, &Options::savePath, 3},
    {"DelInEnd", Show::Checked, &Options::delInEnd, 3},
    {"DelAlways", Show::Checked, &Options::delAlways, 3},
    {"RecMessages", Show::Checked, &Options::recMessages, 3},
    {"RecError", Show::Checked, &Options::recError, 3},
    {"MultiColor", Show::Checked, &Options::multiColor, 3},
    {"OverWrite", Show::Checked, &Options::overWrite, 3},
    {"RecRate", Show::Hertz, &Options::recInterval, 3, 1, 10},
    {"BufferLimit", Show::Checked, &Options::bufferLimit, 2},
    {"EjectBurn", Show::Checked, &Options::ejectBurn, 4},
    {"EjectErase", Show::Checked, &Options::ejectErase, 4},
    {"ScanSub", Show::Checked, &Options::scanSub, 4},
    {"ShowMsg", Show::Checked, &Options::showMsg, 4},
    {"DiscTitle", Show::Text, &Options::discTitle, 4},
    {"FinalCD", Show::Checked, &Options::finalCD, 4},
    {"Protect", Show::Checked, &Options::protect, 4},
    {"JFS", Show::Checked, &Options::jfs, 4},
    {"OPC", Show::Checked, &Options::opc, 4},
    {"SpeedBox", Show::Index, &Options::speedIndex, 4},
    {"BurnBuffer", Show::Number, &Options::burnBuffer, 4, 2, 64},
    {"TmpFolder", Show::Text, &Options::tmpFolder, 4},
    // Playlist.
    {"IgnoreExts", Show::Text, &Options::ignoreExts, 3},
    {"IgnoreNames", Show::Text, &Options::ignoreNames, 3},
    {"NoVideo", Show::Unchecked, &Options::scanVideo, 3},
    {"NoAudio", Show::Unchecked, &Options::scanAudio, 3},
    {"SubDir", Show::Checked, &Options::subDir, 5},
    {"PlayOnStart", Show::Checked, &Options::playOnStart, 3},
    {"AutoScan", Show::Checked, &Options::autoScan, 3},
    {"AddInNew", Show::Checked, &Options::addInNew, 7},
    {"AutoPlay", Show::Checked, &Options::autoPlay, 3},
    {"AutoTrack", Show::Checked, &Options::autoTrack, 3},
    {"AutoList", Show::Checked, &Options::autoList, 3},
    {"StdName", Show::Checked, &Options::stdName, 2},
    {"InfoTags", Show::Text, &Options::infoTags, 3},
    {"RunStr", Show::Text, &Options::runStr, 3},
    {"ShowIndex", Show::Index, &Options::showIndex, 3},
    {"PlsFormat", Show::Index, &Options::plsFormat, 2},
    {"SavePathPls", Show::Checked, &Options::savePathPls, 3},
    {"AutoSave", Show::Checked, &Options::autoSave, 7},
    {"AutoSaveInt", Show::Number, &Options::autoSaveInt, 2, 1, 120},
    {"DefaultNotSave", Show::Checked, &Options::defaultNotSave, 2},
    // Player.
    {"BmpFolder", Show::Text, &Options::bmpFolder, 3},
    {"BmpFmt", Show::Index, &Options::bmpFmt, 3},
    {"TimerMode", Show::FirstEntry, &Options::timerForward, 7},
    {"ShowStatus", Show::Checked, &Options::showStatus, 2},
    {"Timeout", Show::Number, &Options::timeout, 8, 100, 50000},
    {"NetBuffer", Show::Number, &Options::netBuffer, 8, 5, 500},
    // System.
    {"HideTaskbar", Show::Checked, &Options::hideFromTaskbar, 3},
    {"Tray", Show::Checked, &Options::tray, 3},
    {"Logo", Show::Checked, &Options::logo, 3},
    {"MicroWin", Show::Checked, &Options::microWin, 6},
    {"PluginFirst", Show::Checked, &Options::pluginFirst, 6},
    {"AlphaBlend", Show::Number, &Options::alphaBlend, 1, 50, 255},
};

// Controls that only a marked check box enables: {control, check box}.
const std::pair<const char *, const char *> kEnabledBy[] = {
    {"ShowFromTray", "ShowMessagesEnc"},
    {"OutFolder", "SavePath"},
    {"OutFolderBtn", "SavePath"},
    {"DelAlways", "DelInEnd"},
};

// The entries of the playlist-format and screenshot-format lists.
const QStringList kPlsFormats = {
    QStringLiteral("O.R.V.A. 3 Playlist (*.pla)"), QStringLiteral("O.R.V.A. 2 playlist (*.~S~)"),
    QStringLiteral("WinAmp playlist     (*.pls)"), QStringLiteral("Mpeg playlist         (*.m3u)")};
// The chosen entry's index is stored in bmpFmt. FillControls replaces both lists with their
// translations and keeps the selected index.
const QStringList kShotFormats = {QStringLiteral("Bitmap Image  (*.bmp)"),
                                  QStringLiteral("JPEG Image     (*.jpg)"),
                                  QStringLiteral("Portable NetWork Graph (*.png)")};

// A slider's value in milliseconds, in the language in use.
QString millisecondsText(int value)
{
    // Appends the unit text of message 382 to the number, for example "500" plus that unit.
    return QString::number(value) + Msg(382, QStringLiteral(" мсек."));
}

// "C:/out" becomes "C:/out/", while a folder that already ends in '/' and an empty folder stay as
// they are.
QString withSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Sets the object name that the kRows table, the kEnabledBy pairs and the language files use to
// find the widget.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The check box goes straight into the given layout; its text is decoded from UTF-8.
QCheckBox *check(QWidget *, const char *name, const char *text, QLayout *into)
{
    auto *c = named(new QCheckBox(QString::fromUtf8(text)), name);
    into->addWidget(c);
    return c;
}

// Creates a page widget with a vertical layout and hands that layout back through the reference,
// so the caller's layout variable then points at the new page.
QWidget *column(QLayout *&layout)
{
    auto *w = new QWidget;
    layout = new QVBoxLayout(w);
    return w;
}

// Works like column, but for a titled group box whose layout is handed back the same way.
QGroupBox *group(const char *name, const char *title, QLayout *&layout)
{
    auto *g = named(new QGroupBox(QString::fromUtf8(title)), name);
    layout = new QVBoxLayout(g);
    return g;
}

// A tab whose page carries the tab's text as its title, so that a translation of the page's
// Caption reaches the tab (syncTabTitles).
void addPage(QTabWidget *tabs, QWidget *page, const char *name, const QString &title)
{
    // The outer tabs pass no name because their pages are inner tab widgets that were named when
    // they were made.
    if (name)
        page->setObjectName(QLatin1String(name));
    page->setWindowTitle(title);
    tabs->addTab(page, title);
}

// Copies each page's window title to its tab; after translateForm has changed the titles, the tabs
// show the translated text.
void syncTabTitles(QWidget *form)
{
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, tabs->widget(i)->windowTitle());
}

// A cancelled dialog returns an empty folder, which keeps the current text; a chosen folder gets a
// trailing '/'.
QString folderIn(const QString &current, int message)
{
    const QString folder = dialogs().chooseFolder(Msg(message), current);
    return folder.isEmpty() ? current : withSeparator(folder);
}

} // namespace

// Controls are built first, then bound by name, then translated, then filled; bindRows and
// FillControls look controls up by name, so they must run after all the build methods.
TOptionForm::TOptionForm(OptionsHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("OptionForm"));
    // ApplyClick and DefaultClick end with close(), which with this attribute also deletes the
    // dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    PageControl = named(new QTabWidget, "PageControl1");
    root->addWidget(PageControl);
    buildUtilities();
    buildPlaylist();
    buildPlayer();
    buildSystem();
    bindRows();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ApplyBtn = named(new QPushButton(QStringLiteral("Применить")), "ApplyBtn");
    DefaultBtn = named(new QPushButton(QStringLiteral("По умолчанию")), "DefaultBtn");
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(DefaultBtn);
    root->addLayout(buttons);
    connect(ApplyBtn, &QPushButton::clicked, this, &TOptionForm::ApplyClick);
    connect(DefaultBtn, &QPushButton::clicked, this, &TOptionForm::DefaultClick);

    // Translation comes before filling because FillControls rebuilds the lists from their
    // translated entries.
    translateForm(this);
    syncTabTitles(this);
    FillControls();
    // A desktop that grants keys late (the portal) answers after the page was filled.
    if (HotkeyTable *table = m_host.hotkeys())
        connect(table, &HotkeyTable::changed, this, &TOptionForm::fillHotkeys);
}

// The layout variable l is reassigned by each column call, so every control added after a column
// call lands on that page until the next column call.
void TOptionForm::buildUtilities()
{
    UtilTabs = named(new QTabWidget, "UtilTabs");
    addPage(PageControl, UtilTabs, nullptr, QStringLiteral("Утилиты"));

    QLayout *l;
    QWidget *conv = column(l);
    EncMessages = check(this, "EncMessages", "Показывать сообщения конвертера об ошибках", l);
    ShowMessagesEnc = check(this, "ShowMessagesEnc", "Показывать сообщения конвертера ", l);
    // A FirstEntry control: its first entry stands for showFromTray being on and its second for
    // off.
    ShowFromTray = named(new QComboBox, "ShowFromTray");
    ShowFromTray->addItems(
        {QStringLiteral("Показывать подсказку в трее"), QStringLiteral("Показывать диалоговое окно")});
    l->addWidget(ShowFromTray);
    SavePath = check(this, "SavePath", "Помнить адрес папки для сохранения", l);
    auto *row = new QHBoxLayout;
    OutFolder = named(new QLineEdit, "OutFolder");
    OutFolderBtn = named(new QPushButton(QStringLiteral("...")), "OutFolderBtn");
    row->addWidget(OutFolder);
    row->addWidget(OutFolderBtn);
    // column hands back a plain QLayout, so the cast is needed to add a nested row or a stretch.
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    DelInEnd = check(this, "DelInEnd", "Удалять входной файл после успешного завершения", l);
    DelAlways = check(this, "DelAlways", "Считать успешным завершением отмену", l);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(UtilTabs, conv, "TabConverter", QStringLiteral("Конвертер"));
    // The chosen folder text is only shown here; Apply passes it to the converter at step 7.
    connect(OutFolderBtn, &QPushButton::clicked, this,
            [this] { OutFolder->setText(folderIn(OutFolder->text(), 3)); });

    QWidget *rec = column(l);
    RecMessages = check(this, "RecMessages", "Показывать сообщения звукозаписи", l);
    RecError = check(this, "RecError", "Показывать сообщения об ошибках звукозаписи", l);
    MultiColor = check(this, "MultiColor", "Многоцветовая палитра дисплея", l);
    OverWrite = check(this, "OverWrite", "Перезаписывать существующие файлы", l);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Частота обновления параметров:")), "RecRateLabel"));
    // Its 1..10 range comes from the RecRate row in bindRows; the row shows the recorder interval
    // in hertz.
    RecRate = named(new QSpinBox, "RecRate");
    row->addWidget(RecRate);
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    BufferLimit = check(this, "BufferLimit", "Ограничение буфера звукозаписи (рекомендуется)", l);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(UtilTabs, rec, "TabRecorder", QStringLiteral("Звукозапись"));

    // The disc burner: general settings above an inner set of tabs.
    QWidget *burn = column(l);
    QLayout *gl;
    QGroupBox *eject = group("EjectGroup", " Извлечение ", gl);
    EjectBurn = check(this, "EjectBurn", "После записи", gl);
    EjectErase = check(this, "EjectErase", "После очистки", gl);
    l->addWidget(eject);
    ScanSub = check(this, "ScanSub", "Поиск во вложенных папках", l);
    ShowMsg = check(this, "ShowMsg", "Показывать сообщения", l);
    QGroupBox *title = group("TitleGroup", " Заголовок ", gl);
    DiscTitle = named(new QLineEdit, "DiscTitle");
    gl->addWidget(DiscTitle);
    l->addWidget(title);
    BurnTabs = named(new QTabWidget, "BurnTabs");
    l->addWidget(BurnTabs);

    QLayout *wl;
    QWidget *write = column(wl);
    QGroupBox *disc = group("DiscGroup", " Диск ", gl);
    FinalCD = check(this, "FinalCD", "Финализировать", gl);
    Protect = check(this, "Protect", "Underrun Protection", gl);
    JFS = check(this, "JFS", "Файловая сис. JFS", gl);
    OPC = check(this, "OPC", "Perform OPC", gl);
    wl->addWidget(disc);
    QGroupBox *speed = group("SpeedGroup", " Скорость и объем буфера ", gl);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Скорость:")), "Label1"));
    SpeedBox = named(new QComboBox, "SpeedBox");
    // Five factor entries followed by MAX make six entries, matching the indices speedText
    // accepts: index 5 gives "MAX kb/s".
    for (int f : kSpeedFactors)
        SpeedBox->addItem(QStringLiteral("%1x").arg(f));
    SpeedBox->addItem(QStringLiteral("MAX"));
    row->addWidget(SpeedBox);
    SpeedLabel = named(new QLabel, "SpeedLabel");
    row->addWidget(SpeedLabel);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Буфер:")), "Label2"));
    BurnBuffer = named(new QSlider(Qt::Horizontal), "BurnBuffer");
    row->addWidget(BurnBuffer);
    BufferLabel = named(new QLabel, "BufferLabel");
    row->addWidget(BufferLabel);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    wl->addWidget(speed);
    addPage(BurnTabs, write, "TabWrite", QStringLiteral("Запись"));
    // Only the label follows the list at once; the chosen index reaches speedIndex at step 4 of
    // Apply.
    connect(SpeedBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { SpeedLabel->setText(speedText(i)); });
    // The slider's 2..64 range comes from its row; the label shows the value in megabytes, for
    // example "16 Mbyte".
    connect(BurnBuffer, &QSlider::valueChanged, this,
            [this](int v) { BufferLabel->setText(QString::number(v) + QStringLiteral(" Mbyte")); });

    QWidget *tmp = column(wl);
    wl->addWidget(named(
        new QLabel(QStringLiteral("Путь к временной папке (нужно до 700 Mb свободного места) :")), "Label3"));
    row = new QHBoxLayout;
    TmpFolder = named(new QLineEdit, "TmpFolder");
    TmpFolderBtn = named(new QPushButton(QStringLiteral("...")), "TmpFolderBtn");
    row->addWidget(TmpFolder);
    row->addWidget(TmpFolderBtn);
    static_cast<QVBoxLayout *>(wl)->addLayout(row);
    static_cast<QVBoxLayout *>(wl)->addStretch();
    addPage(BurnTabs, tmp, "TabTemp", QStringLiteral("Временная папка"));
    connect(TmpFolderBtn, &QPushButton::clicked, this,
            [this] { TmpFolder->setText(folderIn(TmpFolder->text(), 90)); });

    // The disc-access layer in use: the burner writes through libburn.
    QWidget *aspi = column(wl);
    // A fixed text: the page names the disc-access layer and takes no input.
    AspiModule = named(new QLabel(QStringLiteral("libburn")), "AspiModule");
    AspiText = named(new QLabel(QStringLiteral("Standart O.R.V.A. Burn ASPI")), "AspiText");
    wl->addWidget(AspiModule);
    wl->addWidget(AspiText);
    static_cast<QVBoxLayout *>(wl)->addStretch();
    addPage(BurnTabs, aspi, "TabAspi", QStringLiteral("ASPI"));
    // The burner page joins UtilTabs last, after the converter (index 0) and the recorder (index
    // 1), so it is index 2, as kPlaces expects.
    addPage(UtilTabs, burn, "TabBurner", QStringLiteral("Запись CD"));
}

void TOptionForm::buildPlaylist()
{
    PlaylistTabs = named(new QTabWidget, "PlaylistTabs");
    addPage(PageControl, PlaylistTabs, nullptr, QStringLiteral("Плэйлист"));

    QLayout *l, *gl;
    QWidget *search = column(l);
    QGroupBox *dirs = group("SearchGroup", " Поиск в каталогах ", gl);
    // Builds a caption, a line and a "..." button; the caption and button get the line's name plus
    // "Caption" or "Btn".
    const auto ignoreRow = [&](QLineEdit *&edit, const char *name, const char *label) {
        auto *caption = new QLabel(QString::fromUtf8(label));
        caption->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
        gl->addWidget(caption);
        auto *row = new QHBoxLayout;
        edit = named(new QLineEdit, name);
        // The line can be changed only through the ignore-list dialog that its button opens.
        edit->setReadOnly(true);
        auto *button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QLatin1String(name) + QStringLiteral("Btn"));
        row->addWidget(edit);
        row->addWidget(button);
        static_cast<QVBoxLayout *>(gl)->addLayout(row);
        // The connection keeps its own copy of the line pointer instead of the lambda's reference
        // parameter.
        QLineEdit *target = edit;
        connect(button, &QPushButton::clicked, this,
                [this, target] { target->setText(TIgnoryDialog::Edit(target->text(), this)); });
    };
    ignoreRow(IgnoreExts, "IgnoreExts", "Игнорировать поисковиком файлы:");
    ignoreRow(IgnoreNames, "IgnoreNames", "Игнорировать поисковиком папки:");
    l->addWidget(dirs);
    NoVideo = check(this, "NoVideo", "Не искать видео файлы", l);
    NoAudio = check(this, "NoAudio", "Не искать аудио файлы", l);
    SubDir = check(this, "SubDir", "Искать во вложенных папках", l);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(PlaylistTabs, search, "TabSearch", QStringLiteral("Поиск"));

    QWidget *autom = column(l);
    PlayOnStart = check(this, "PlayOnStart", "При запуске плэйера сразу начать воспроизведение", l);
    AutoScan = check(this, "AutoScan", "Автоматичеки сканировать плэйлист", l);
    AddInNew = check(this, "AddInNew", "При открытии файлов  создавать новый плэйлист", l);
    AutoPlay = check(this, "AutoPlay", "При открытии  файла сразу же начать его воспроизведение", l);
    AutoTrack = check(this, "AutoTrack", "Автоматически переходить на следующий трек", l);
    AutoList = check(this, "AutoList", "Автоматически переходить на следующий лист", l);
    StdName = check(this, "StdName", "При создании плэйлиста не выдавать запрос на ввод имени", l);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(PlaylistTabs, autom, "TabAuto", QStringLiteral("Автоматика"));

    QWidget *info = column(l);
    // Builds a group with a template line, a legend button and a live preview. Their object names
    // are the given name plus "Group", "Legend" and "Preview", for example "InfoTagsGroup".
    const auto formatGroup = [&](QLineEdit *&edit, QLabel *&preview, QPushButton *&legend, const char *name,
                                 const char *title) {
        QLayout *fl;
        QGroupBox *g = group((QByteArray(name) + "Group").constData(), title, fl);
        auto *row = new QHBoxLayout;
        edit = named(new QLineEdit, name);
        legend = new QPushButton(QStringLiteral("Легенда"));
        legend->setObjectName(QLatin1String(name) + QStringLiteral("Legend"));
        row->addWidget(edit);
        row->addWidget(legend);
        static_cast<QVBoxLayout *>(fl)->addLayout(row);
        preview = new QLabel;
        preview->setObjectName(QLatin1String(name) + QStringLiteral("Preview"));
        fl->addWidget(preview);
        l->addWidget(g);
        QLabel *target = preview;
        // Each edit of the template reformats the sample track at once, so the preview follows the
        // typing.
        connect(edit, &QLineEdit::textChanged, this,
                [target](const QString &t) { target->setText(formatPreview(t)); });
        QPushButton *button = legend;
        connect(legend, &QPushButton::clicked, this, [this, button] { showLegend(button); });
    };
    formatGroup(InfoTags, InfoTagsPreview, InfoLegend, "InfoTags", " Формат строки плэйлиста ");
    formatGroup(RunStr, RunStrPreview, RunLegend, "RunStr", " Формат бегущей строки ");
    auto *row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Показывать информацию о файле:")), "Label5"));
    ShowIndex = named(new QComboBox, "ShowIndex");
    ShowIndex->addItems({QStringLiteral("Через Media  Library"), QStringLiteral("Через трей")});
    row->addWidget(ShowIndex);
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    // The group layout variable gl now belongs to the scrolling-line group until the next group
    // call.
    QGroupBox *run = group("RunGroup", " Бегущей строки ", gl);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Скорость:")), "Label6"));
    RunInterval = named(new QSpinBox, "RunInterval");
    // RunInterval has no kRows row: the host's scroll interval fills it and receives it at step 3.
    RunInterval->setRange(10, 10000);
    row->addWidget(RunInterval);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    l->addWidget(run);
    QGroupBox *play = group("PlayGroup", " Воспроизведение ", gl);
    // The three buttons share the PlayGroup box, so checking one unchecks the others.
    Shuffle = named(new QRadioButton(QStringLiteral("Случайный")), "Shuffle");
    Repeat = named(new QRadioButton(QStringLiteral("Повтор")), "Repeat");
    Normal = named(new QRadioButton(QStringLiteral("Нормальный")), "Normal");
    gl->addWidget(Shuffle);
    gl->addWidget(Repeat);
    gl->addWidget(Normal);
    l->addWidget(play);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(PlaylistTabs, info, "TabInfo", QStringLiteral("Информация"));

    QWidget *save = column(l);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Сохранять плэйлист в формате:")), "Label7"));
    PlsFormat = named(new QComboBox, "PlsFormat");
    PlsFormat->addItems(kPlsFormats);
    row->addWidget(PlsFormat);
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    SavePathPls =
        check(this, "SavePathPls", "Сохранять в плэйлистах полные пути к файлам (рекомендуется)", l);
    row = new QHBoxLayout;
    // The AutoSave check box and the interval spin box share one row; the interval's 1..120 minute
    // range comes from its kRows row.
    AutoSave = named(new QCheckBox(QStringLiteral("Автоматическое сохранение настроек каждые")), "AutoSave");
    AutoSaveInt = named(new QSpinBox, "AutoSaveInt");
    row->addWidget(AutoSave);
    row->addWidget(AutoSaveInt);
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    DefaultNotSave = check(this, "DefaultNotSave", "Не сохранять плэйлист \"default\"", l);
    // Cleaning runs at once, not at Apply.
    CleanFolders = named(new QPushButton(QStringLiteral("Очистка папок")), "CleanFolders");
    l->addWidget(CleanFolders);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(PlaylistTabs, save, "TabSave", QStringLiteral("Сохранение"));
    connect(CleanFolders, &QPushButton::clicked, this, &TOptionForm::cleanFolders);
}

void TOptionForm::buildPlayer()
{
    PlayerTabs = named(new QTabWidget, "PlayerTabs");
    addPage(PageControl, PlayerTabs, nullptr, QStringLiteral("Плэйер"));

    QLayout *l, *gl;
    QWidget *general = column(l);
    QGroupBox *shot = group("ShotGroup", " Скриншот с видео ", gl);
    auto *row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Папка:")), "Label8"));
    BmpFolder = named(new QLineEdit, "BmpFolder");
    BmpFolderBtn = named(new QPushButton(QStringLiteral("...")), "BmpFolderBtn");
    row->addWidget(BmpFolder);
    row->addWidget(BmpFolderBtn);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Формат:")), "Label9"));
    BmpFmt = named(new QComboBox, "BmpFmt");
    BmpFmt->addItems(kShotFormats);
    row->addWidget(BmpFmt);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    l->addWidget(shot);
    // Message 92 is the title of the folder dialog, as 3 and 90 are for the other folder buttons.
    connect(BmpFolderBtn, &QPushButton::clicked, this,
            [this] { BmpFolder->setText(folderIn(BmpFolder->text(), 92)); });

    QGroupBox *display = group("DisplayGroup", " Дисплэй ", gl);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Обновление дисплея каждые")), "Label10"));
    VisInterval = named(new QSpinBox, "VisInterval");
    // VisInterval has no kRows row: it is filled from and applied to the host's display interval.
    VisInterval->setRange(10, 1000);
    row->addWidget(VisInterval);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Таймер:")), "Label11"));
    // A FirstEntry control for timerForward: the first entry means counting forward, the second
    // counting back.
    TimerMode = named(new QComboBox, "TimerMode");
    TimerMode->addItems({QStringLiteral("Нормальный отсчет"), QStringLiteral("Обратный отсчет")});
    row->addWidget(TimerMode);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    ShowStatus = check(this, "ShowStatus", "Указывать на дисплее текущий статус плэйера", gl);
    l->addWidget(display);

    QGroupBox *net = group("NetGroup", " Параметры интернет буфера ", gl);
    // Builds a caption, a slider and a milliseconds label; the sliders' ranges come from their
    // kRows rows (Timeout 100..50000, NetBuffer 5..500).
    const auto slider = [&](QSlider *&s, QLabel *&label, const char *name, const char *text) {
        auto *caption = new QLabel(QString::fromUtf8(text));
        caption->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
        gl->addWidget(caption);
        auto *r = new QHBoxLayout;
        s = named(new QSlider(Qt::Horizontal), name);
        label = new QLabel;
        label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
        r->addWidget(s);
        r->addWidget(label);
        static_cast<QVBoxLayout *>(gl)->addLayout(r);
        QLabel *target = label;
        connect(s, &QSlider::valueChanged, this, [target](int v) { target->setText(millisecondsText(v)); });
    };
    slider(Timeout, TimeoutLabel, "Timeout", "Предельное время ожидания:");
    slider(NetBuffer, NetBufferLabel, "NetBuffer", "Размер аудио буфера :");
    l->addWidget(net);

    QGroupBox *device = group("DeviceGroup", " Звуковое устройство ", gl);
    row = new QHBoxLayout;
    Devices = named(new QComboBox, "Devices");
    DeviceApply = named(new QPushButton(QStringLiteral("Применить")), "DeviceApply");
    row->addWidget(Devices);
    row->addWidget(DeviceApply);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    l->addWidget(device);
    ReplayGainBox = new ReplayGainGroup;
    l->addWidget(ReplayGainBox);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(PlayerTabs, general, "TabGeneral", QStringLiteral(" Общие "));
    // The device changes at once, without Apply: entry i is stored as device i + 1, and
    // FillControls selects entry device - 1 again.
    connect(DeviceApply, &QPushButton::clicked, this, [this] {
        showInfo(Msg(161));
        options().device = Devices->currentIndex() + 1;
    });

    QWidget *keys = column(l);
    HotkeyList = named(new QTreeWidget, "HotkeyList");
    HotkeyList->setColumnCount(2);
    HotkeyList->setHeaderLabels({QStringLiteral("Горячая клавиша"), QStringLiteral("Команда O.R.V.A. 3")});
    HotkeyList->setRootIsDecorated(false);
    l->addWidget(HotkeyList);
    row = new QHBoxLayout;
    HotkeyNew = named(new QPushButton(QStringLiteral("Новая")), "HotkeyNew");
    HotkeyEdit = named(new QPushButton(QStringLiteral("Редактировать")), "HotkeyEdit");
    HotkeyDelete = named(new QPushButton(QStringLiteral("Удалить")), "HotkeyDelete");
    HotkeyDefaults = named(new QPushButton(QStringLiteral("По умолчанию")), "HotkeyDefaults");
    row->addWidget(HotkeyNew);
    row->addWidget(HotkeyEdit);
    row->addWidget(HotkeyDelete);
    row->addWidget(HotkeyDefaults);
    static_cast<QVBoxLayout *>(l)->addLayout(row);
    HotkeysOff = check(this, "HotkeysOff", "Временно приостановить работу горячих клавиш", l);
    addPage(PlayerTabs, keys, "TabHotkeys", QStringLiteral("Горячие клавиши"));
    // Lets the Delete key in the list act like the Delete button; see eventFilter.
    HotkeyList->installEventFilter(this);
    // Reads the slot stored in the current item; 0 means that nothing is selected.
    const auto selectedSlot = [this] {
        QTreeWidgetItem *item = HotkeyList->currentItem();
        return item ? item->data(0, Qt::UserRole).toInt() : 0;
    };
    // Slot 0 asks the editor for a new key.
    connect(HotkeyNew, &QPushButton::clicked, this, [this] { editHotkey(0); });
    connect(HotkeyEdit, &QPushButton::clicked, this, [this, selectedSlot] {
        if (int slot = selectedSlot())
            editHotkey(slot);
    });
    // Nothing happens without a selection or without a hotkey table; otherwise the slot is removed
    // and the list refilled.
    connect(HotkeyDelete, &QPushButton::clicked, this, [this, selectedSlot] {
        HotkeyTable *table = m_host.hotkeys();
        if (int slot = selectedSlot(); slot && table) {
            table->Remove(slot);
            fillHotkeys();
        }
    });
    // The default keys join the table; the other keys stay.
    connect(HotkeyDefaults, &QPushButton::clicked, this, [this] {
        HotkeyTable *table = m_host.hotkeys();
        if (!table)
            return;
        const struct {
            const char *key;
            int slot;
        } kDefaults[] = {{"Tab", 8}, {"Scroll Lock", 10}, {"F1", 23}, {"F2", 24}};
        // Each default key name is turned into a hotkey and assigned to its slot, replacing
        // whatever that slot held.
        for (const auto &d : kDefaults)
            table->Assign(platform::textToHotkey(QLatin1String(d.key)), d.slot);
        fillHotkeys();
    });
    // Suspending acts at once, like the other edits of the table.
    connect(HotkeysOff, &QCheckBox::clicked, this, [this](bool on) {
        options().hotOff = on;
        m_host.effects().setHotkeysSuspended(on);
        fillHotkeys();
    });

    auto *files = new QWidget;
    buildFileTypes(files);
    addPage(PlayerTabs, files, "TabFileTypes", QStringLiteral("Ассоциация файлов с O.R.V.A.3"));
}

// The page has a status line, the backup and format columns, and a progress row with the Associate
// button.
void TOptionForm::buildFileTypes(QWidget *page)
{
    auto *l = new QVBoxLayout(page);
    FileTypesStatus = named(new QLabel(Msg(45)), "FileTypesStatus");
    l->addWidget(FileTypesStatus);
    auto *columns = new QHBoxLayout;
    l->addLayout(columns, 1);

    QLayout *gl;
    QGroupBox *restore = group("RestoreGroup", " Востановление ", gl);
    auto *row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Дата:")), "DateCaption"));
    BackupDate = named(new QLabel, "BackupDate");
    row->addWidget(BackupDate, 1);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    BackupList = named(new QListWidget, "BackupList");
    gl->addWidget(BackupList);
    RestoreBtn = named(new QPushButton(QStringLiteral("Востановить")), "RestoreBtn");
    gl->addWidget(RestoreBtn);
    columns->addWidget(restore);

    QGroupBox *formats = group("FormatsGroup", " Форматы файлов ", gl);
    FormatList = named(new QListWidget, "FormatList");
    // Only the first copy of each file type gets an entry; its index goes in the item's data, and
    // checkedFileTypes passes its mark on to the other copies.
    for (int i = 0; i < shell::kFileTypeCount; ++i) {
        if (shell::FileTypeFirstCopy(i) != i)
            continue;
        auto *item = new QListWidgetItem(shell::FileTypeEntry(i), FormatList);
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Every entry starts checked; fillFileTypes then sets each mark from the settings.
        item->setCheckState(Qt::Checked);
    }
    gl->addWidget(FormatList);
    row = new QHBoxLayout;
    SelectAllBtn = named(new QPushButton(QStringLiteral("Выбрать все")), "SelectAllBtn");
    UncheckAllBtn = named(new QPushButton(QStringLiteral("Отключить все")), "UncheckAllBtn");
    NewTypeBtn = named(new QPushButton(QStringLiteral("Новый")), "NewTypeBtn");
    row->addWidget(SelectAllBtn);
    row->addWidget(UncheckAllBtn);
    row->addWidget(NewTypeBtn);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    columns->addWidget(formats, 1);

    row = new QHBoxLayout;
    AssocProgress = named(new QProgressBar, "AssocProgress");
    AssocProgress->setRange(0, 100);
    AssocProgress->setValue(0);
    AssociateBtn = named(new QPushButton(QStringLiteral("Задействовать")), "AssociateBtn");
    row->addWidget(AssocProgress, 1);
    row->addWidget(AssociateBtn);
    l->addLayout(row);

    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < FormatList->count(); ++i)
            FormatList->item(i)->setCheckState(state);
    };
    connect(SelectAllBtn, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(UncheckAllBtn, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    // Choosing a backup shows its date; refilling the list with a selection set also updates the
    // date through this signal.
    connect(BackupList, &QListWidget::currentTextChanged, this,
            [this](const QString &name) { BackupDate->setText(shell::ShellRegistration::BackupDate(name)); });
    connect(RestoreBtn, &QPushButton::clicked, this, &TOptionForm::restoreClick);
    connect(AssociateBtn, &QPushButton::clicked, this, &TOptionForm::associateClick);
    connect(NewTypeBtn, &QPushButton::clicked, this, &TOptionForm::newTypeClick);
}

// The selected backup's text is kept across the refill; if no backup of that name remains, the
// date is cleared.
void TOptionForm::fillBackups()
{
    const QString current = BackupList->currentItem() ? BackupList->currentItem()->text() : QString();
    BackupList->clear();
    BackupList->addItems(m_registration.Backups());
    const QList<QListWidgetItem *> again = BackupList->findItems(current, Qt::MatchExactly);
    if (!again.isEmpty())
        BackupList->setCurrentItem(again.first());
    else
        BackupDate->clear();
}

// Each format's mark comes from the settings, with the default value for a missing key. The
// Associate button is usable only while the icon set is available.
void TOptionForm::fillFileTypes()
{
    FileTypesStatus->setText(Msg(45));
    AssociateBtn->setEnabled(m_registration.iconSetAvailable());
    const Settings &settings = Settings::instance();
    const QString section = QLatin1String(keys::kFileTypesSection);
    for (int row = 0; row < FormatList->count(); ++row) {
        QListWidgetItem *item = FormatList->item(row);
        const bool on = settings.readBool(section, keys::fileTypeKey(item->data(Qt::UserRole).toInt()),
                                          keys::kFileTypeDefault);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    fillBackups();

    const ShellRegistration::Autostart start = m_registration.ReadAutostart();
    AutostartAgent->setChecked(start.agent);
    // The group title follows the agent check box, message 94 when it is on and 95 when off, the
    // same switch its toggled connection makes.
    AutostartGroup->setTitle(Msg(start.agent ? 94 : 95));
    (start.where == 1 ? AutostartUser : start.where == 2 ? AutostartSystem : AutostartOff)->setChecked(true);

    using AP = ShellRegistration::AutoPlay;
    FolderVerbs->setChecked(m_registration.FolderVerbsRegistered());
    BurnAutoPlay->setChecked(m_registration.AutoPlayRegistered(AP::BlankDisc));
    AudioCDAutoPlay->setChecked(m_registration.AutoPlayRegistered(AP::AudioCD));
    MusicAutoPlay->setChecked(m_registration.AutoPlayRegistered(AP::Music));
    ContextMenu->setEnabled(shell::MenuModuleAvailable());
    // The box stays unchecked while the menu module is unavailable, even if a registration exists.
    ContextMenu->setChecked(ContextMenu->isEnabled() && shell::MenuModuleRegistered());
}

// Builds a mark for every file type, not only for the listed first copies.
QList<bool> TOptionForm::checkedFileTypes() const
{
    QList<bool> checked(shell::kFileTypeCount, false);
    for (int row = 0; row < FormatList->count(); ++row)
        checked[FormatList->item(row)->data(Qt::UserRole).toInt()] =
            FormatList->item(row)->checkState() == Qt::Checked;
    // Each type takes its first copy's mark. A first copy maps to itself, so the values set in the
    // first loop never change here: if types 3 and 7 have first copy 3, type 7 gets the mark of
    // entry 3.
    for (int i = 0; i < shell::kFileTypeCount; ++i)
        checked[i] = checked[shell::FileTypeFirstCopy(i)];
    return checked;
}

// The button stays disabled while the association runs, so it cannot be started twice.
void TOptionForm::associateClick()
{
    AssociateBtn->setEnabled(false);
    m_registration.Associate(checkedFileTypes(), [this](const QString &description, int percent) {
        FileTypesStatus->setText(Msg(91) + description);
        AssocProgress->setValue(percent);
        // Events are processed after each step, so the status text and the bar repaint while the
        // work runs.
        QCoreApplication::processEvents();
    });
    // The last status stays readable for a moment.
    QEventLoop pause;
    // A local event loop waits 500 ms while the dialog still repaints, and then the status is
    // reset.
    QTimer::singleShot(500, &pause, &QEventLoop::quit);
    pause.exec();
    FileTypesStatus->setText(Msg(45));
    AssocProgress->setValue(0);
    AssociateBtn->setEnabled(m_registration.iconSetAvailable());
    fillBackups();
}

// Restores the selected backup; without a selection, nothing happens.
void TOptionForm::restoreClick()
{
    if (QListWidgetItem *item = BackupList->currentItem())
        m_registration.Restore(item->text());
}

// The wizard runs modally here, and the backup list is refilled once it closes.
void TOptionForm::newTypeClick()
{
    auto *wizard = new TFAForm(m_registration, this);
    wizard->setWindowModality(Qt::ApplicationModal);
    wizard->exec();
    fillBackups();
}

// SystemTabs holds, in order, Windows, Autostart, Integration and Language, the inner indices 0 to
// 3 that kPlaces uses.
void TOptionForm::buildSystem()
{
    SystemTabs = named(new QTabWidget, "SystemTabs");
    addPage(PageControl, SystemTabs, nullptr, QStringLiteral("Система"));

    QLayout *l, *gl;
    QWidget *win = column(l);
    QGroupBox *prio = group("PriorityGroup", " Приоритет ", gl);
    Priority = named(new QSlider(Qt::Horizontal), "Priority");
    // Four levels, 0 to 3, one per caption below, named PriorityLevel0 to PriorityLevel3.
    Priority->setRange(0, 3);
    Priority->setPageStep(1);
    gl->addWidget(Priority);
    auto *row = new QHBoxLayout;
    int level = 0;
    for (const char *t : {"Низкий", "Средний", "Высокий", "Сверх высокий"}) {
        auto *caption = new QLabel(QString::fromUtf8(t));
        caption->setObjectName(QStringLiteral("PriorityLevel%1").arg(level++));
        row->addWidget(caption);
    }
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    l->addWidget(prio);
    // The priority changes at once, both in the options and in the running process; FillControls
    // blocks this signal while it sets the value.
    connect(Priority, &QSlider::valueChanged, this, [this](int v) {
        options().priority = v;
        m_host.effects().setProcessPriority(v);
    });

    QGroupBox *windows = group("WindowsGroup", " Windows", gl);
    HideTaskbar = check(this, "HideTaskbar", "Не показывать в списке задач", gl);
    Tray = check(this, "Tray", "Иконка всегда в трее", gl);
    Logo = check(this, "Logo", "Показывать лого при запуске", gl);
    MicroWin = check(this, "MicroWin", "Микроконтроллер", gl);
    row = new QHBoxLayout;
    // The check box has no text of its own; its caption is a separate label that wraps, and a
    // release on that label toggles the box through eventFilter.
    PluginFirst = named(new QCheckBox, "PluginFirst");
    PluginFirstLabel = named(new QLabel(QStringLiteral("Приоритет плагинов перед стандартными модулями.")),
                             "PluginFirstLabel");
    PluginFirstLabel->installEventFilter(this);
    row->addWidget(PluginFirst);
    row->addWidget(PluginFirstLabel, 1);
    static_cast<QVBoxLayout *>(gl)->addLayout(row);
    l->addWidget(windows);

    QGroupBox *alpha = group("AlphaGroup", " Прозрачность окон ", gl);
    // Its 50..255 range comes from the AlphaBlend row; the status label follows each move through
    // alphaStatusText.
    AlphaBlend = named(new QSlider(Qt::Horizontal), "AlphaBlend");
    AlphaStatus = named(new QLabel, "AlphaStatus");
    gl->addWidget(AlphaBlend);
    gl->addWidget(AlphaStatus);
    l->addWidget(alpha);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(SystemTabs, win, "TabWindows", QStringLiteral("Windows"));
    connect(AlphaBlend, &QSlider::valueChanged, this,
            [this](int v) { AlphaStatus->setText(alphaStatusText(v)); });

    // Start at log-on: the player or the tray agent, from the user's or the system's autostart.
    QWidget *autostart = column(l);
    AutostartAgent = check(this, "AutostartAgent", "Автозапуск агента", l);
    AutostartGroup = group("AutostartGroup", " Статус автозапуска O.R.V.A. 3 PRO ", gl);
    AutostartOff = named(new QRadioButton(QStringLiteral("Отключен")), "AutostartOff");
    AutostartUser =
        named(new QRadioButton(QStringLiteral("Реестр ( Ветка HKEY_CURRENT_USER)")), "AutostartUser");
    AutostartSystem =
        named(new QRadioButton(QStringLiteral("Реестр ( Ветка HKEY_LOCAL_MACHINE)")), "AutostartSystem");
    gl->addWidget(AutostartOff);
    gl->addWidget(AutostartUser);
    gl->addWidget(AutostartSystem);
    l->addWidget(AutostartGroup);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(SystemTabs, autostart, "TabAutostart", QStringLiteral("Автозапуск"));
    // The group title tells whether the agent or the player starts; Apply hands both choices to
    // SetAutostart.
    connect(AutostartAgent, &QCheckBox::toggled, this,
            [this](bool on) { AutostartGroup->setTitle(Msg(on ? 94 : 95)); });

    QWidget *integration = column(l);
    FolderVerbs = check(this, "FolderVerbs", "Интеграция O.R.V.A. в контекстное меню (добавление папок)", l);
    BurnAutoPlay = check(this, "BurnAutoPlay", "Интеграция O.R.V.A. в меню записи CD.", l);
    AudioCDAutoPlay = check(this, "AudioCDAutoPlay", "Интеграция O.R.V.A. в меню Audio-CD.", l);
    MusicAutoPlay = check(this, "MusicAutoPlay", "Интеграция O.R.V.A. в меню Media-CD.", l);
    ContextMenu = check(this, "ContextMenu", "Интеграция O.R.V.A. в контекстное меню (добавление файлов)", l);
    auto *toFiles = named(new QPushButton(QStringLiteral("Ассоциация файлов с O.R.V.A.3")), "ToFileTypes");
    l->addWidget(toFiles);
    static_cast<QVBoxLayout *>(l)->addStretch();
    addPage(SystemTabs, integration, "TabIntegration", QStringLiteral("Интеграция"));
    // Jumps to the file-types page of the player tabs, outer tab 2 and inner tab 2.
    connect(toFiles, &QPushButton::clicked, this, [this] { ShowPage(OptionPage::FileTypes); });

    QWidget *lang = column(l);
    l->addWidget(named(new QLabel(QStringLiteral("Выбор языка интерфейса O.R.V.A. 3 PRO")), "LangTitle"));
    l->addWidget(named(new QLabel(QStringLiteral("Найденные языковые схемы:")), "LangFound"));
    LanguageList = named(new QListWidget, "LanguageList");
    l->addWidget(LanguageList);
    LanguageApply = named(new QPushButton(QStringLiteral("Задействовать")), "LanguageApply");
    l->addWidget(LanguageApply);
    addPage(SystemTabs, lang, "TabLanguage", QStringLiteral(" Язык интерфейса      "));
    // Runs the whole Apply but keeps the dialog open, unlike the main Apply button.
    connect(LanguageApply, &QPushButton::clicked, this, [this] { Apply(); });
}

void TOptionForm::bindRows()
{
    for (const OptionRow &row : kRows)
        if (row.lo != row.hi) {
            QWidget *w = findChild<QWidget *>(QLatin1String(row.name));
            if (auto *slider = qobject_cast<QAbstractSlider *>(w))
                slider->setRange(row.lo, row.hi);
            else if (auto *spin = qobject_cast<QSpinBox *>(w))
                spin->setRange(row.lo, row.hi);
        }
    // Each dependent control follows its check box from then on; fillRows sets the first state,
    // because setChecked emits no signal when the value stays the same.
    for (const auto &[control, check] : kEnabledBy)
        connect(findChild<QCheckBox *>(QLatin1String(check)), &QCheckBox::toggled,
                findChild<QWidget *>(QLatin1String(control)), &QWidget::setEnabled);
}

// Each row's field type picks the branch at compile time, and the control's actual class picks how
// the value is shown.
void TOptionForm::fillRows()
{
    const Options &o = options();
    for (const OptionRow &row : kRows) {
        QWidget *w = findChild<QWidget *>(QLatin1String(row.name));
        std::visit(
            [&](auto field) {
                const auto &value = o.*field;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    // An Unchecked row shows the inverse, so scanVideo on leaves "Не искать видео
                    // файлы" unchecked. A FirstEntry list shows true as entry 0 and false as entry
                    // 1.
                    if (auto *check = qobject_cast<QCheckBox *>(w))
                        check->setChecked(row.show == Show::Unchecked ? !value : value);
                    else if (auto *box = qobject_cast<QComboBox *>(w))
                        box->setCurrentIndex(value ? 0 : 1);
                } else if constexpr (std::is_same_v<T, int>) {
                    // A list index is clamped into the list: speedIndex 9 with six entries selects
                    // entry 5.
                    if (auto *box = qobject_cast<QComboBox *>(w))
                        box->setCurrentIndex(std::clamp(value, 0, box->count() - 1));
                    else if (auto *slider = qobject_cast<QAbstractSlider *>(w))
                        slider->setValue(value);
                    else if (auto *spin = qobject_cast<QSpinBox *>(w))
                        spin->setValue(row.show == Show::Hertz ? (value > 0 ? 1000 / value : 10) : value);
                } else {
                    // Every QString row names a line edit, so the cast is always to QLineEdit.
                    static_cast<QLineEdit *>(w)->setText(value);
                }
            },
            row.field);
    }
    // Sets the dependent controls' first enabled state, which the toggled connections keep in step
    // from then on.
    for (const auto &[control, check] : kEnabledBy)
        findChild<QWidget *>(QLatin1String(control))
            ->setEnabled(findChild<QCheckBox *>(QLatin1String(check))->isChecked());
}

// Writes back only the rows of the given step, using the same type and class dispatch as fillRows,
// so each step's effects in Apply read fresh values.
void TOptionForm::applyRows(int step)
{
    Options &o = options();
    for (const OptionRow &row : kRows) {
        if (row.step != step)
            continue;
        QWidget *w = findChild<QWidget *>(QLatin1String(row.name));
        std::visit(
            [&](auto field) {
                auto &value = o.*field;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    // The check state is XOR-ed with the Unchecked flag: a checked "Не искать
                    // аудио файлы" stores scanAudio false, and an unchecked one stores true.
                    if (auto *check = qobject_cast<QCheckBox *>(w))
                        value = check->isChecked() != (row.show == Show::Unchecked);
                    else if (auto *box = qobject_cast<QComboBox *>(w))
                        value = box->currentIndex() == 0;
                } else if constexpr (std::is_same_v<T, int>) {
                    if (auto *box = qobject_cast<QComboBox *>(w))
                        value = box->currentIndex();
                    else if (auto *slider = qobject_cast<QAbstractSlider *>(w))
                        value = slider->value();
                    else if (auto *spin = qobject_cast<QSpinBox *>(w))
                        value = row.show == Show::Hertz ? 1000 / spin->value() : spin->value();
                } else {
                    value = static_cast<QLineEdit *>(w)->text();
                }
            },
            row.field);
    }
}

// Maps the 50..255 slider to a percentage: 50 gives 100%, 152 gives 50% and 254 gives "00%" (two
// digits, zero-padded). 255 and above give message 109 instead.
QString TOptionForm::alphaStatusText(int position)
{
    if (position >= 255)
        return Msg(109);
    const int percent = 100 - int(std::lround((position * 100.0 - 5000.0) / 205.0));
    return Msg(110) + QStringLiteral(" %1%").arg(percent, 2, 10, QLatin1Char('0'));
}

// Each factor is multiplied by 150: index 2 (4x) gives "600 kb/s". Indices outside the five
// factors, such as the MAX entry at 5, give "MAX kb/s".
QString TOptionForm::speedText(int index)
{
    if (index < 0 || index >= int(std::size(kSpeedFactors)))
        return QStringLiteral("MAX kb/s");
    return QString::number(kSpeedFactors[index] * 150) + QStringLiteral(" kb/s");
}

// Formats the template against one fixed sample track, so the preview shows what each tag turns
// into.
QString TOptionForm::formatPreview(const QString &templ)
{
    TStreamInfo info;
    info.Channels = 2;
    info.FileName = QStringLiteral("C:\\test.mp3");
    info.FileSize = 3000000;
    info.SampleRate = 44100;
    info.BitRate = 320;
    info.Duration = 180000;
    info.Title = QStringLiteral("Test MP3");
    info.Artist = QStringLiteral("O.R.V.A.3");
    info.Album = QStringLiteral("Unknown");
    info.Year = QStringLiteral("2004");
    info.Genre = QStringLiteral("RAP");
    info.Comment = QStringLiteral("Test track");
    return FormatTitle(templ, info);
}

// Selects the outer tab and then the inner tab of the page; a page missing from kPlaces leaves the
// selection as it is.
void TOptionForm::ShowPage(OptionPage page)
{
    for (const PagePlace &p : kPlaces)
        if (p.page == page) {
            PageControl->setCurrentIndex(p.outer);
            if (auto *inner = qobject_cast<QTabWidget *>(PageControl->widget(p.outer)))
                inner->setCurrentIndex(p.inner);
        }
}

// Looks for an exact match of outer and inner tab first, and otherwise takes the first page on
// that outer tab. For example, the Info tab of the playlist (1,2) gives Playlist, and Autostart
// (3,1) gives System.
OptionPage TOptionForm::currentPage() const
{
    const int outer = PageControl->currentIndex();
    const auto *inner = qobject_cast<QTabWidget *>(PageControl->widget(outer));
    const int innerIndex = inner ? inner->currentIndex() : 0;
    for (const PagePlace &p : kPlaces)
        if (p.outer == outer && p.inner == innerIndex)
            return p.page;
    for (const PagePlace &p : kPlaces)
        if (p.outer == outer)
            return p.page;
    return OptionPage::Converter;
}

// fillRows runs before the labels, which read the values it sets; labels are set directly because
// setValue emits no change when the value stays the same.
void TOptionForm::FillControls()
{
    const Options &o = options();
    // The entries of the lists in the language in use.
    const auto translateList = [](QComboBox *box, const QStringList &builtin) {
        // Signals are blocked while a list is rebuilt, and its selected index is put back, so the
        // rebuild does not count as a choice.
        const QSignalBlocker block(box);
        const int current = box->currentIndex();
        box->clear();
        box->addItems(translateItems(QStringLiteral("OptionForm"), box->objectName(), builtin));
        box->setCurrentIndex(current);
    };
    translateList(ShowFromTray, {QStringLiteral("Показывать подсказку в трее"),
                                 QStringLiteral("Показывать диалоговое окно")});
    translateList(ShowIndex, {QStringLiteral("Через Media  Library"), QStringLiteral("Через трей")});
    HotkeyList->setHeaderLabels(
        translateItems(QStringLiteral("OptionForm"), QStringLiteral("HotkeyList"),
                       {QStringLiteral("Горячая клавиша"), QStringLiteral("Команда O.R.V.A. 3")}));
    translateList(TimerMode, {QStringLiteral("Нормальный отсчет"), QStringLiteral("Обратный отсчет")});
    translateList(PlsFormat, kPlsFormats);
    translateList(BmpFmt, kShotFormats);
    // Output devices: the engine's list after "No sound"; Device 1 is the first entry here.
    Devices->clear();
    const QStringList devices = audio::Engine::deviceDescriptions();
    // Skips the engine's first entry and takes at most 26 of the rest, so list index i is device i
    // + 1.
    Devices->addItems(devices.mid(1, 26));
    Devices->setCurrentIndex(o.device - 1);
    fillLanguages();
    ReplayGainBox->fill();

    fillRows();
    AlphaStatus->setText(alphaStatusText(AlphaBlend->value()));
    OutFolder->setText(TEncoderForm::SharedOutputFolder());
    SpeedLabel->setText(speedText(SpeedBox->currentIndex()));
    BufferLabel->setText(QString::number(BurnBuffer->value()) + QStringLiteral(" Mbyte"));
    InfoTagsPreview->setText(formatPreview(o.infoTags));
    RunStrPreview->setText(formatPreview(o.runStr));
    // The scrolling-line interval and the play mode come from the host, not from Options.
    RunInterval->setValue(m_host.scrollInterval());
    Shuffle->setChecked(m_host.shuffle());
    // Shuffle wins: with both shuffle and repeat on, only Shuffle is checked.
    Repeat->setChecked(!m_host.shuffle() && m_host.repeat());
    Normal->setChecked(!m_host.shuffle() && !m_host.repeat());
    VisInterval->setValue(m_host.displayInterval());
    TimeoutLabel->setText(millisecondsText(Timeout->value()));
    NetBufferLabel->setText(millisecondsText(NetBuffer->value()));
    // The units in the language in use.
    RecRate->setSuffix(Msg(379, QStringLiteral(" Гц")));
    RunInterval->setSuffix(Msg(380, QStringLiteral(" мсек")));
    AutoSaveInt->setSuffix(Msg(381, QStringLiteral(" мин")));
    VisInterval->setSuffix(Msg(382, QStringLiteral(" мсек.")));
    fillHotkeys();
    // System
    {
        const QSignalBlocker block(Priority); // filling is no change of priority
        Priority->setValue(o.priority);
    }
    // File types, backups, autostart and desktop integration are read from the registration and
    // the settings file, not from Options.
    fillFileTypes();
    setWindowTitle(QStringLiteral("O.R.V.A. Options"));
}

// Without a hotkey table, the list stays empty and the four edit buttons are disabled, but the
// suspend box still shows the option.
void TOptionForm::fillHotkeys()
{
    HotkeyList->clear();
    HotkeyTable *table = m_host.hotkeys();
    for (QWidget *w : {static_cast<QWidget *>(HotkeyNew), static_cast<QWidget *>(HotkeyEdit),
                       static_cast<QWidget *>(HotkeyDelete), static_cast<QWidget *>(HotkeyDefaults)})
        w->setEnabled(table);
    HotkeysOff->setChecked(options().hotOff);
    if (!table)
        return;
    const QStringList drives = m_host.drives();
    // Lists slots 1 to 33 and stores each slot number in the key column's data for the edit and
    // delete buttons.
    for (int slot = 1; slot <= 33; ++slot) {
        const HotkeyTable::Slot &s = table->slot(slot);
        // A slot is listed only when it has a key and is active, saved or unavailable.
        if (!s.hotkey || !(s.active || s.saved || s.unavailable))
            continue;
        auto *item =
            new QTreeWidgetItem(HotkeyList, {table->keyText(slot), shell::hotkeyCommandName(slot, drives)});
        item->setData(0, Qt::UserRole, slot);
    }
    // The key column fits its longest text (with the desktop's own trigger beside the key).
    HotkeyList->resizeColumnToContents(0);
}

// Each language shows as "name (file)". The current language is selected by comparing file names
// in any letter case, and an icon is shown only when its data loads as an image.
void TOptionForm::fillLanguages()
{
    LanguageList->clear();
    const QString current = Language::current().fileName();
    for (const LanguageInfo &info : listLanguages(paths::configFolder())) {
        auto *item = new QListWidgetItem(info.name + QStringLiteral(" (") + info.fileName + QLatin1Char(')'));
        item->setData(Qt::UserRole, info.fileName);
        QPixmap icon;
        if (!info.icon.isEmpty() && icon.loadFromData(info.icon))
            item->setIcon(QIcon(icon));
        LanguageList->addItem(item);
        if (info.fileName.compare(current, Qt::CaseInsensitive) == 0)
            LanguageList->setCurrentItem(item);
    }
}

// The list is refilled only when the editor reports a change, and nothing happens without a hotkey
// table.
void TOptionForm::editHotkey(int slot)
{
    if (HotkeyTable *table = m_host.hotkeys())
        if (shell::EditHotkey(*table, m_host.drives(), slot, this))
            fillHotkeys();
}

// The legend is a menu of the template tags, translated as a whole; its entries carry no actions.
void TOptionForm::showLegend(QWidget *button)
{
    QMenu menu(this);
    QStringList entries;
    for (const char *t : {"%T - время в формат [03:00]", "%t - время в формат [00:03:00]", "%A - альбом",
                          "%a - автор", "%N - заголовок", "%E - расширение файла", "%G - Жанр",
                          "%H - Частота в KHz", "%B - Битрейт", "%C - кол-во каналов", "%S - размер файла"})
        entries << QString::fromUtf8(t);
    for (const QString &entry :
         translateItems(QStringLiteral("OptionForm"), QStringLiteral("Legend"), entries))
        menu.addAction(entry);
    // The menu opens under the button, or at the pointer when no button is given.
    menu.exec(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

// Deletes the files at the top of the configuration folder and reports the bytes freed; subfolders
// are not touched.
void TOptionForm::cleanFolders()
{
    qint64 total = 0;
    const QDir config(paths::configFolder());
    for (const QFileInfo &file : config.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString upper = file.fileName().toUpper();
        // Files whose names start with '.', EQLIB.INI and any .LNG file are kept; names are
        // compared in upper case.
        if (upper.startsWith(QLatin1Char('.')) || upper == QStringLiteral("EQLIB.INI") ||
            upper.endsWith(QStringLiteral(".LNG")))
            continue;
        const qint64 size = file.size();
        // A file's size counts only when its removal succeeds.
        if (QFile::remove(file.filePath()))
            total += size;
    }
    QString text;
    // The bounds are strict: 1572864 bytes give "1.5 Mb", while exactly 1024 bytes give "1024 b".
    if (total > 1024LL * 1024 * 1024)
        text = QString::number(total / (1024.0 * 1024 * 1024), 'f', 1) + QStringLiteral(" Gb");
    else if (total > 1024 * 1024)
        text = QString::number(total / (1024.0 * 1024), 'f', 1) + QStringLiteral(" Mb");
    else if (total > 1024)
        text = QString::number(total / 1024.0, 'f', 1) + QStringLiteral(" Kb");
    else
        text = QString::number(total) + QStringLiteral(" b");
    showInfo(Msg(93) + QLatin1Char(' ') + text);
}

// Each numbered step writes its rows first and then runs the effects that read them, so the order
// of the lines inside a step matters.
void TOptionForm::Apply()
{
    Options &o = options();
    OptionEffects &fx = m_host.effects();
    // 1. Transparency of every window.
    applyRows(1);
    // The windows' transparency is applied after the AlphaBlend row has been written.
    m_host.applyTransparency();
    // 2.
    applyRows(2);
    // The interval is kept in minutes: 5 becomes 300000 ms.
    fx.setAutoSaveInterval(o.autoSaveInt * 60000);
    // 3. Converter, recorder, playlist and player pages.
    applyRows(3);
    m_host.setShuffle(Shuffle->isChecked());
    m_host.setRepeat(Repeat->isChecked());
    m_host.setScrollInterval(RunInterval->value());
    // The tray and taskbar settings are read after step 3's rows have stored the new values.
    fx.setTrayIconVisible(o.tray);
    m_host.setHiddenFromTaskbar(o.hideFromTaskbar);
    // The autostart location is 1 for the user branch, 2 for the system branch and 0 for off.
    m_registration.SetAutostart(AutostartUser->isChecked()     ? 1
                                : AutostartSystem->isChecked() ? 2
                                                               : 0,
                                AutostartAgent->isChecked());
    // 4. The disc burner.
    applyRows(4);
    // The file-type check marks reach the settings file at once.
    {
        Settings &settings = Settings::instance();
        // The whole settings document is loaded, each file type's key is set to "1" or "0", and
        // the document is saved back.
        IniDocument doc = settings.load();
        const QList<bool> checked = checkedFileTypes();
        for (int i = 0; i < checked.size(); ++i)
            doc.setValue(QLatin1String(keys::kFileTypesSection), keys::fileTypeKey(i),
                         checked[i] ? QStringLiteral("1") : QStringLiteral("0"));
        settings.save(doc); // refused while read-only
    }
    // 5. The desktop integration, then the folder scanner, then the music media handler.
    using AP = ShellRegistration::AutoPlay;
    m_registration.SetFolderVerbs(FolderVerbs->isChecked());
    m_registration.SetAutoPlay(AP::BlankDisc, BurnAutoPlay->isChecked());
    m_registration.SetAutoPlay(AP::AudioCD, AudioCDAutoPlay->isChecked());
    shell::SetMenuModuleRegistered(ContextMenu->isChecked());
    applyRows(5);
    // The scanner gets the subfolder flag after the SubDir row has just been written.
    fx.setScanSubfolders(o.subDir);
    m_registration.SetAutoPlay(AP::Music, MusicAutoPlay->isChecked());
    // 6.
    applyRows(6);
    // Plugins are told of the change after the MicroWin and PluginFirst rows have been written.
    m_host.pluginsChanged();
    // 7. The converter's session output folder.
    applyRows(7);
    const QString folder = OutFolder->text();
    TEncoderForm::SetSharedOutputFolder(folder);
    // An empty folder is stored but not announced to the host.
    if (!folder.isEmpty())
        m_host.converterFolderChanged(folder);
    // 8. Network buffer and the display timer.
    applyRows(8);
    m_host.setDisplayInterval(VisInterval->value());
    ReplayGainBox->apply(); // the player follows the keys
    // 9. The language.
    if (QListWidgetItem *item = LanguageList->currentItem()) {
        const QString file = item->data(Qt::UserRole).toString();
        // The language switches only when the selected file differs from the current one in more
        // than letter case.
        if (file.compare(Language::current().fileName(), Qt::CaseInsensitive) != 0)
            m_host.switchLanguage(file);
    }
}

// The dialog closes after applying, and WA_DeleteOnClose then deletes it.
void TOptionForm::ApplyClick()
{
    Apply();
    close();
}

// Resets the options through the host and closes without applying the controls' values.
void TOptionForm::DefaultClick()
{
    m_host.resetOptions();
    close();
}

bool TOptionForm::event(QEvent *event)
{
    // The translation message rebuilds the texts, the tab titles and every control's value, and
    // the event is consumed.
    if (int(event->type()) == QEvent::User + kMsgTranslate) {
        translateForm(this);
        syncTabTitles(this);
        FillControls();
        return true;
    }
    return QDialog::event(event);
}

bool TOptionForm::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the caption label toggles the check box beside it and is consumed.
    if (watched == PluginFirstLabel && event->type() == QEvent::MouseButtonRelease) {
        PluginFirst->toggle();
        return true;
    }
    // The Delete key in the hotkey list clicks the Delete button, so both go through the same
    // removal and refill.
    if (watched == HotkeyList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        HotkeyDelete->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orva3::forms
