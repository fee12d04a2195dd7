/*
 * The burner window stacks three pages: disc type chooser, compilation editor and job progress.
 * Every button and menu item runs through m_commands by its handler's name. Button2Click starts a
 * compilation of the chosen kind and scans drives on a detached thread. devicesArrived fills the
 * drive list, and ComboBox1Change enables writing and erasing through enablingRule. Editing
 * commands change m_compilation and call RefreshList, which redraws the current folder.
 * BitBtn3Click and BitBtn5Click hand a job to DiscBurner, whose signals drive the progress page
 * until jobEnded. Most commands return early before "Создать" (m_started) or while a job runs.
 */
#include "burner/window/burnerform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "burner/burnrules.h"
#include "burner/discburner.h"
#include "burner/playlistimport.h"
#include "burner/window/burndialog.h"
#include "burner/window/deviceinfoform.h"
#include "burner/window/multisession.h"
#include "playlist/playlistio.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinpalette.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

namespace orva3::forms {

using burner::DiscBurner;
using burner::DiscKind;
using burner::TObjectItem;

namespace {

// RefreshList lists children in displayOrder, so a row's place in the view need not equal this
// index. Every command that maps a row back to a child reads this role.
constexpr int kRowRole = Qt::UserRole; // index into the current folder's children
const QString kWarning = QStringLiteral(
    "Внимание! \"Аудио диск\" - создает компакт диск старого образца (CDA). Для создания музыкальных "
    "дисков в формате MP3, воспользуйтесь нарезкой дисков типа \"диск с данными\".");

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setToolTip(hint);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption = {})
{
    return named(new QLabel(caption, parent), name);
}

// Read from the settings on each call, so a job takes the options as they are when it starts.
burner::BurnerSettings settings()
{
    return burner::BurnerSettings::fromOptions(Settings::instance());
}

// The view styles by their menu tags (the list view's own numbering): small icons, list, table.
enum ViewStyle { kSmallIcons = 1, kList = 2, kReport = 3 };

} // namespace

bool TORVA3CDBurner::Busy() const
{
    return m_burner->busy();
}

void TORVA3CDBurner::EndWorkForQuit()
{
    m_burner->endForQuit();
}

// Skin button names paired with the commands they run, passed to bindButtons together with
// m_commands.
std::span<const skins::ButtonCommand> TORVA3CDBurner::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"Button1", "Button1Click"}, {"Button2", "Button2Click"},           {"Button3", "Button3Click"},
        {"Button4", "Button4Click"}, {"BitBtn1", "BitBtn1Click"},           {"BitBtn2", "BitBtn2Click"},
        {"BitBtn3", "BitBtn3Click"}, {"BitBtn4", "BitBtn4Click"},           {"BitBtn5", "BitBtn5Click"},
        {"BitBtn6", "BitBtn6Click"}, {"BitBtn7", "BitBtn7Click"},           {"BitBtn8", "BitBtn8Click"},
        {"BitBtn9", "BitBtn9Click"}, {"SpeedButton2", "SpeedButton2Click"},
    };
    return rows;
}

TORVA3CDBurner::TORVA3CDBurner(QWidget *parent)
    : QWidget(parent, Qt::Window), m_burner(std::make_unique<DiscBurner>())
{
    setObjectName(QStringLiteral("ORVA3CDBurner"));
    setWindowTitle(QStringLiteral("O.R.V.A. Data/Audio CD Burner"));
    setPalette(skins::skinPalette(skins::skinDataNear(nullptr), QApplication::palette()));
    // N11Click and N12Click open files and folders only through this function and skip opening
    // when it is empty.
    m_shellOpen = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    Pages = named(new QStackedWidget(this), "Pages");
    buildChooser();
    buildCompilation();
    buildProcess();
    buildMenu();
    // Page order: chooser, compilation, process. The constructor shows Panel1 last.
    Pages->addWidget(Panel1);
    Pages->addWidget(Panel);
    Pages->addWidget(Process);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(Pages);
    setAcceptDrops(true);

    // The window's commands by the names of their handlers (skin scripts, menus, tests).
    const std::pair<const char *, void (TORVA3CDBurner::*)()> handlers[] = {
        {"Button2Click", &TORVA3CDBurner::Button2Click},
        {"Button3Click", &TORVA3CDBurner::Button3Click},
        {"BitBtn1Click", &TORVA3CDBurner::BitBtn1Click},
        {"BitBtn2Click", &TORVA3CDBurner::BitBtn2Click},
        {"BitBtn3Click", &TORVA3CDBurner::BitBtn3Click},
        {"BitBtn4Click", &TORVA3CDBurner::BitBtn4Click},
        {"BitBtn5Click", &TORVA3CDBurner::BitBtn5Click},
        {"BitBtn6Click", &TORVA3CDBurner::BitBtn6Click},
        {"BitBtn7Click", &TORVA3CDBurner::BitBtn7Click},
        {"BitBtn8Click", &TORVA3CDBurner::BitBtn8Click},
        {"BitBtn9Click", &TORVA3CDBurner::BitBtn9Click},
        {"N4Click", &TORVA3CDBurner::N4Click},
        {"N5Click", &TORVA3CDBurner::N5Click},
        {"N7Click", &TORVA3CDBurner::N7Click},
        {"N8Click", &TORVA3CDBurner::N8Click},
        {"N11Click", &TORVA3CDBurner::N11Click},
        {"N12Click", &TORVA3CDBurner::N12Click},
        {"N15Click", &TORVA3CDBurner::N15Click},
        {"SpeedButton2Click", &TORVA3CDBurner::SpeedButton2Click},
        {"ListView1DblClick", &TORVA3CDBurner::ListView1DblClick},
        {"Button4Click", &TORVA3CDBurner::Button4Click},
        {"Button1Click", &TORVA3CDBurner::Button1Click}};
    for (const auto &[name, handler] : handlers)
        m_commands.add(QString::fromLatin1(name), [this, handler = handler] { (this->*handler)(); });
    // The tag is the first argument; a missing or non-numeric one reads as 0, which imports with
    // autoload because importPlaylist gets autoplay from tag == 0.
    m_commands.add(QStringLiteral("N9Click"), [this](const QStringList &a) { N9Click(a.value(0).toInt()); });
    // Without an argument, N20Click falls back to the table view.
    m_commands.add(QStringLiteral("N20Click"),
                   [this](const QStringList &a) { N20Click(a.value(0, QString::number(kReport)).toInt()); });

    // The menu's items: "Добавить файлы" and "Удалить" are the buttons' commands, the import
    // items one command with the autoload switch as their tag.
    m_commands.alias(QStringLiteral("N1Click"), QStringLiteral("BitBtn1Click"));
    m_commands.alias(QStringLiteral("N2Click"), QStringLiteral("BitBtn2Click"));
    m_commands.alias(QStringLiteral("N10Click"), QStringLiteral("N9Click"));
    // The import items' tags: 0 imports with autoload, 1 without.
    N9->setProperty("Tag", 0);
    N10->setProperty("Tag", 1);
    skins::bindMenuItems(this, m_commands);
    skins::bindButtons(this, m_commands, buttonCommands());
    offerCommandTable(this, m_commands);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TORVA3CDBurner::ComboBox1Change);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this,
            [this] { m_commands.run(QStringLiteral("ListView1DblClick")); });
    // textEdited fires only on the user's edits, so the setText below does not write the option
    // back.
    connect(Edit2, &QLineEdit::textEdited, this,
            [](const QString &title) { writeOption(Settings::instance(), &Options::discTitle, title); });

    DiscBurner *b = m_burner.get();
    connect(b, &DiscBurner::jobStarted, this, [this](DiscBurner::Job job) { jobStarted(int(job)); });
    connect(b, &DiscBurner::jobEnded, this, &TORVA3CDBurner::jobEnded);
    connect(b, &DiscBurner::logLine, this, &TORVA3CDBurner::addLog);
    connect(b, &DiscBurner::statusText, this, [this](const QString &t) { StatusLabel->setText(t); });
    connect(b, &DiscBurner::OnProgress, this, [this](const burner::ProgressTexts &t, int buffer) {
        DataLabel->setText(t.data);
        ElapsedLabel->setText(t.elapsed);
        RemainLabel->setText(t.remaining);
        SpeedLabel->setText(t.speed);
        ProgressBar1->setValue(t.percent);
        // Buffer percent is clamped to 0..100; the data bar takes t.percent as given.
        ProgressBar2->setValue(std::clamp(buffer, 0, 100));
    });
    connect(b, &DiscBurner::decodeProgress, this, [this](int bar, int file) {
        ProgressBar1->setValue(bar);
        ProgressBar2->setValue(file);
    });
    connect(b, &DiscBurner::OnISOBuild, this,
            [this](int percent, const QString &) { ProgressBar1->setValue(percent); });
    connect(b, &DiscBurner::eraseStarted, this, [this] {
        m_eraseShown = true;
        Pages->setCurrentWidget(Process);
    });
    // A short write can end between two polls of its figures: a finished one shows its full bar.
    connect(b, &DiscBurner::OnWriteDone, this, [this](bool ok) {
        if (ok)
            ProgressBar1->setValue(100);
    });
    connect(b, &DiscBurner::eraseProgress, this, [this](int p) { ProgressBar1->setValue(p); });
    connect(b, &DiscBurner::notRewritable, this,
            [] { dialogs().message(Msg(62), QString(), DialogButton::Ok, DialogIcon::Warning); });

    Edit2->setText(settings().title);
    N20Click(readOption(Settings::instance(), &Options::viewStyle));
    // Posted rather than called, so the translation runs from the event loop after construction,
    // where event() catches it.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
    Pages->setCurrentWidget(Panel1);
    resize(640, 480);
}

TORVA3CDBurner::~TORVA3CDBurner() = default;

void TORVA3CDBurner::buildChooser()
{
    Panel1 = named(new QWidget, "Panel1");
    RadioGroup1 = named(new QGroupBox(QStringLiteral(" Тип диска "), Panel1), "RadioGroup1");
    RadioAudio = named(new QRadioButton(QStringLiteral("Аудио диск"), RadioGroup1), "RadioAudio");
    RadioData = named(new QRadioButton(QStringLiteral("Диск с данными"), RadioGroup1), "RadioData");
    RadioData->setChecked(true);
    auto *rl = new QVBoxLayout(RadioGroup1);
    rl->addWidget(RadioAudio);
    rl->addWidget(RadioData);
    Label1 = label(Panel1, "Label1", kWarning);
    Label1->setWordWrap(true);
    Button2 = button(Panel1, "Button2", QStringLiteral("Создать"));
    Button3 = button(Panel1, "Button3", QStringLiteral("Отмена"));
    auto *bl = new QHBoxLayout;
    bl->addStretch();
    bl->addWidget(Button2);
    bl->addWidget(Button3);
    auto *l = new QVBoxLayout(Panel1);
    l->addWidget(RadioGroup1);
    l->addWidget(Label1);
    l->addStretch();
    l->addLayout(bl);
}

void TORVA3CDBurner::buildCompilation()
{
    Panel = named(new QWidget, "Panel");
    Label2 = label(Panel, "Label2", QStringLiteral("Устройства записи:"));
    ComboBox1 = named(new QComboBox(Panel), "ComboBox1");
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SpeedButton2 = named(new QToolButton(Panel), "SpeedButton2");
    SpeedButton2->setText(QStringLiteral("?"));
    SpeedButton2->setToolTip(QStringLiteral("Возможности устройства"));
    BitBtn7 = button(Panel, "BitBtn7", QStringLiteral("Открыть"));
    BitBtn8 = button(Panel, "BitBtn8", QStringLiteral("Закрыть"));
    BitBtn5 = button(Panel, "BitBtn5", QStringLiteral("Очистить"), QStringLiteral("Очистить диск"));
    Label3 = label(Panel, "Label3", QStringLiteral("Заголовок диска:"));
    Edit2 = named(new QLineEdit(Panel), "Edit2");
    DiscPicture = label(Panel, "DiscPicture");
    Edit1 = named(new QLineEdit(Panel), "Edit1");
    Edit1->setReadOnly(true);
    BitBtn4 = button(Panel, "BitBtn4", QStringLiteral("..."));
    BitBtn4->setFixedWidth(28);
    ListView1 = named(new QTreeWidget(Panel), "ListView1");
    ListView1->setColumnCount(3);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnWidth(0, 280);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setAcceptDrops(false);
    Label4 = label(Panel, "Label4");
    QProgressBar1 = named(new QProgressBar(Panel), "QProgressBar1");
    QProgressBar1->setTextVisible(false);
    Label5 = label(Panel, "Label5");
    BitBtn1 = button(Panel, "BitBtn1", QStringLiteral("Добавить"), QStringLiteral("Добавить файлы"));
    BitBtn2 = button(Panel, "BitBtn2", QStringLiteral("Удалить"));
    BitBtn9 = button(Panel, "BitBtn9", QStringLiteral("Очистить"), QStringLiteral("Новая компиляция"));
    BitBtn6 = button(Panel, "BitBtn6", QStringLiteral("Настройки"));
    BitBtn3 = button(Panel, "BitBtn3", QStringLiteral("Запись"));
    BitBtn3->setEnabled(false);
    BitBtn5->setEnabled(false);

    auto *top = new QGridLayout;
    top->addWidget(Label2, 0, 0);
    top->addWidget(ComboBox1, 0, 1);
    top->addWidget(SpeedButton2, 0, 2);
    top->addWidget(BitBtn7, 0, 3);
    top->addWidget(BitBtn8, 0, 4);
    top->addWidget(BitBtn5, 0, 5);
    top->addWidget(Label3, 1, 0);
    top->addWidget(Edit2, 1, 1, 1, 5);
    top->setColumnStretch(1, 1);
    auto *path = new QHBoxLayout;
    path->addWidget(DiscPicture);
    path->addWidget(Edit1, 1);
    path->addWidget(BitBtn4);
    auto *total = new QHBoxLayout;
    total->addWidget(Label4);
    total->addWidget(QProgressBar1, 1);
    total->addWidget(Label5);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn9, BitBtn6})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    auto *l = new QVBoxLayout(Panel);
    l->addLayout(top);
    l->addLayout(path);
    l->addWidget(ListView1, 1);
    l->addLayout(total);
    l->addLayout(buttons);
}

void TORVA3CDBurner::buildProcess()
{
    Process = named(new QWidget, "Process");
    ListView2 = named(new QTreeWidget(Process), "ListView2");
    ListView2->setRootIsDecorated(false);
    ListView2->setColumnCount(2);
    ListView2->setHeaderLabels({Msg(153), Msg(154)});
    ListView2->setColumnWidth(0, 90);
    Label6 = label(Process, "Label6", QStringLiteral("Статус:"));
    StatusLabel = label(Process, "StatusLabel");
    ProgressBar1 = named(new QProgressBar(Process), "ProgressBar1");
    ProgressBar2 = named(new QProgressBar(Process), "ProgressBar2");
    ProgressBar2->setToolTip(QStringLiteral("Использование буфера"));
    Label7 = label(Process, "Label7", QStringLiteral("Данные:"));
    DataLabel = label(Process, "DataLabel");
    Label8 = label(Process, "Label8", QStringLiteral("Прошло:"));
    ElapsedLabel = label(Process, "ElapsedLabel");
    Label9 = label(Process, "Label9", QStringLiteral("Осталось:"));
    RemainLabel = label(Process, "RemainLabel");
    Label10 = label(Process, "Label10", QStringLiteral("Скорость:"));
    SpeedLabel = label(Process, "SpeedLabel");
    Button4 = button(Process, "Button4", QStringLiteral("Отмена"));
    Button1 = button(Process, "Button1", QStringLiteral("Выполнено"));

    auto *status = new QHBoxLayout;
    status->addWidget(Label6);
    status->addWidget(StatusLabel, 1);
    auto *figures = new QGridLayout;
    figures->addWidget(Label7, 0, 0);
    figures->addWidget(DataLabel, 0, 1);
    figures->addWidget(Label8, 0, 2);
    figures->addWidget(ElapsedLabel, 0, 3);
    figures->addWidget(Label10, 1, 0);
    figures->addWidget(SpeedLabel, 1, 1);
    figures->addWidget(Label9, 1, 2);
    figures->addWidget(RemainLabel, 1, 3);
    figures->setColumnStretch(1, 1);
    figures->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button4);
    buttons->addWidget(Button1);
    auto *l = new QVBoxLayout(Process);
    l->addWidget(ListView2, 1);
    l->addLayout(status);
    l->addWidget(ProgressBar1);
    l->addWidget(ProgressBar2);
    l->addLayout(figures);
    l->addLayout(buttons);
}

void TORVA3CDBurner::buildMenu()
{
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    auto item = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys = {}) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a); // the key works without the menu open
        }
        return a;
    };
    N11 = item(PopupMenu1, "N11", QStringLiteral("Открыть"));
    N12 = item(PopupMenu1, "N12", QStringLiteral("Открыть папку содержащую объект"));
    PopupMenu1->addSeparator();
    N1 = item(PopupMenu1, "N1", QStringLiteral("Добавить файлы"), QKeySequence(Qt::Key_Insert));
    N8 = item(PopupMenu1, "N8", QStringLiteral("Добавть папку"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    N5 = item(PopupMenu1, "N5", QStringLiteral("Создать папку"), QKeySequence(Qt::CTRL | Qt::Key_N));
    N4 = item(PopupMenu1, "N4", QStringLiteral("Переименовать"), QKeySequence(Qt::Key_F2));
    N2 = item(PopupMenu1, "N2", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    N7 = item(PopupMenu1, "N7", QStringLiteral("На один уровень вверх"),
              QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    PopupMenu1->addSeparator();
    N3 = named(PopupMenu1->addMenu(QStringLiteral("Импортирование плэйлиста")), "N3");
    N9 = item(N3, "N9", QStringLiteral("C автозагрузкой "), QKeySequence(Qt::CTRL | Qt::Key_I));
    N10 = item(N3, "N10", QStringLiteral("Без автозагрузки"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N15 = item(PopupMenu1, "N15", QStringLiteral("Продолжение мультисессии"),
               QKeySequence(Qt::ALT | Qt::Key_S));
    PopupMenu1->addSeparator();
    N6 = named(PopupMenu1->addMenu(QStringLiteral("Вид")), "N6");
    N20 = item(N6, "N20", QStringLiteral("Маленькие значки"));
    N21 = item(N6, "N21", QStringLiteral("Список"));
    N22 = item(N6, "N22", QStringLiteral("Таблица"));
    for (QAction *a : {N20, N21, N22})
        a->setCheckable(true);

    // The view items are a choice (checkable, so bindMenuItems leaves them): one command, the view
    // as its argument.
    for (const auto &[item, view] : {std::pair{N20, kSmallIcons}, {N21, kList}, {N22, kReport}})
        connect(item, &QAction::triggered, this,
                [this, view = view] { m_commands.run(QStringLiteral("N20Click"), {QString::number(view)}); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (m_started)
            PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at));
    });
}

void TORVA3CDBurner::retranslate()
{
    translateForm(this);
    ListView1->setHeaderLabels({Msg(150), Msg(151), Msg(152)});
    ListView2->setHeaderLabels({Msg(153), Msg(154)});
    RefreshList();
}

bool TORVA3CDBurner::event(QEvent *event)
{
    if (int(event->type()) == QEvent::User + kMsgTranslate) {
        retranslate();
        return true;
    }
    return QWidget::event(event);
}

// ---- the chooser and the devices ----

void TORVA3CDBurner::Button2Click()
{
    // A new compilation is refused while a job runs, because the job started from the current one.
    if (m_burner->busy())
        return;
    // An audio compilation takes the current decoders and measures each track through them. The
    // lambda reads m_decoders when called, so BitBtn9Click can reuse the same list.
    m_compilation.reset(RadioAudio->isChecked() ? DiscKind::Audio : DiscKind::Data);
    if (m_compilation.kind() == DiscKind::Audio) {
        m_decoders = burner::CdDecoderList::current();
        m_compilation.setLengthFunction([this](const QString &path) { return m_decoders.length(path); });
    }
    // From here on the editing commands, the context menu and RefreshList take effect.
    m_started = true;
    applyKind();
    Pages->setCurrentWidget(Panel);
    RefreshList();
    scanDevices();
}

void TORVA3CDBurner::Button3Click()
{
    close();
}

void TORVA3CDBurner::applyKind()
{
    const bool data = m_compilation.kind() == DiscKind::Data;
    DiscPicture->setText(data ? Msg(156) : Msg(155));
    for (QWidget *w : std::initializer_list<QWidget *>{SpeedButton2, Edit1, BitBtn4})
        w->setVisible(data);
    for (QAction *a : {N8, N5, N7, N15})
        a->setVisible(data), a->setEnabled(data);
    Label5->setText(data ? QStringLiteral("700 Mb") : QStringLiteral("80 min"));
}

void TORVA3CDBurner::scanDevices()
{
    // libburn's scan blocks for seconds on real drives: it runs on its own thread, and a list
    // that arrives for an earlier "Создать" is dropped.
    const int serial = ++m_scanSerial;
    m_devicesReady = false;
    ComboBox1->clear();
    BitBtn3->setEnabled(false);
    BitBtn5->setEnabled(false);
    // The result is posted to qApp as a queued call, so devicesArrived runs on the user-interface
    // thread. The QPointer turns null if the window was destroyed during the scan, and then
    // nothing is called.
    QPointer<TORVA3CDBurner> guard(this);
    // The thread gets its own copy of the pseudo-drive list instead of reading the member.
    const QStringList extra = m_extraDrives;
    std::thread([guard, serial, extra] {
        const QList<burner::DriveEntry> drives = DiscBurner::devices(extra);
        QMetaObject::invokeMethod(
            qApp,
            [guard, serial, drives] {
                if (guard)
                    guard->devicesArrived(serial, drives);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TORVA3CDBurner::devicesArrived(int serial, const QList<burner::DriveEntry> &drives)
{
    if (serial != m_scanSerial)
        return;
    m_drives = drives;
    // Blocks ComboBox1Change while the list is cleared and filled; it is called once after index 0
    // is set.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const burner::DriveEntry &d : drives)
        ComboBox1->addItem(d.name);
    // The image entry comes after the drives, so its index equals m_drives.size().
    // isoBuilderChosen depends on this order.
    if (m_compilation.kind() == DiscKind::Data)
        ComboBox1->addItem(QLatin1String(burner::kIsoBuilderName));
    m_devicesReady = true;
    // An empty list can only happen for an audio disc with no drive, since a data disc always has
    // the image entry.
    if (ComboBox1->count() == 0) {
        offerAudioImage();
        return;
    }
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
    RefreshList();
}

void TORVA3CDBurner::offerAudioImage()
{
    // An audio disc and no drive that writes one: say so, and offer the disc as a cue sheet with
    // its raw image, written through a file drive. Declined, the window closes as before.
    const QString question =
        Msg(550, QStringLiteral("Не найдено ни одного устройства, которое может записать "
                                "аудио диск.")) +
        QStringLiteral("\r\n") + Msg(551, QStringLiteral("Записать диск в файл образа (cue/bin)?"));
    QString file;
    if (dialogs().message(question, windowTitle(), DialogButton::Yes | DialogButton::No,
                          DialogIcon::Question) == DialogButton::Yes) {
        // The suggested name is "audiocd.cue" when the title field is empty.
        const QString title = Edit2->text().isEmpty() ? QStringLiteral("audiocd") : Edit2->text();
        file = dialogs().chooseSaveFile(
            QString(), QString(), title + QStringLiteral(".cue"),
            {{Msg(552, QStringLiteral("Образ аудио диска")) + QStringLiteral(" (*.cue)"),
              QStringLiteral("*.cue")}});
    }
    if (file.isEmpty()) {
        close();
        return;
    }
    // Example: "mydisc" becomes "mydisc.cue"; "Disc.CUE" is kept as it is.
    if (!file.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive))
        file += QStringLiteral(".cue");
    // The cue file becomes a pseudo-drive and the scan runs again. It stays in m_extraDrives for
    // every later scan of this window.
    m_extraDrives << QLatin1String(burner::kStdioPrefix) + file;
    scanDevices();
}

bool TORVA3CDBurner::isoBuilderChosen() const
{
    // True only for a data disc with the last entry selected; with no selection the index is -1
    // and this is false.
    return m_compilation.kind() == DiscKind::Data && ComboBox1->currentIndex() >= 0 &&
           ComboBox1->currentIndex() == m_drives.size();
}

const burner::DriveEntry *TORVA3CDBurner::chosenDrive() const
{
    const int i = ComboBox1->currentIndex();
    // Null for the image entry and when nothing is selected, so tray, info and write commands do
    // nothing then.
    return i >= 0 && i < m_drives.size() ? &m_drives[i] : nullptr;
}

void TORVA3CDBurner::ComboBox1Change()
{
    const burner::EnableState s =
        burner::enablingRule(m_compilation.kind(), chosenDrive(), isoBuilderChosen());
    // Both buttons also stay off during a job; jobEnded calls this again to restore them.
    BitBtn3->setEnabled(s.write && !m_burner->busy());
    BitBtn5->setEnabled(s.erase && !m_burner->busy());
}

void TORVA3CDBurner::SpeedButton2Click()
{
    const burner::DriveEntry *drive = chosenDrive();
    if (!drive)
        return;
    TForm2 info(*drive, this);
    info.exec();
}

void TORVA3CDBurner::BitBtn7Click()
{
    if (const burner::DriveEntry *drive = chosenDrive())
        m_burner->openTray(drive->address);
}

void TORVA3CDBurner::BitBtn8Click()
{
    if (const burner::DriveEntry *drive = chosenDrive())
        m_burner->closeTray(drive->address);
}

void TORVA3CDBurner::BitBtn6Click()
{
    if (m_openOptions)
        m_openOptions();
}

// ---- the compilation ----

void TORVA3CDBurner::RefreshList()
{
    // Before "Создать" the list stays empty, and retranslate's call does nothing.
    if (!m_started)
        return;
    const bool data = m_compilation.kind() == DiscKind::Data;
    Edit1->setText(m_compilation.currentPath());
    ListView1->clear();
    const TObjectItem *folder = m_compilation.currentFolder();
    if (folder) {
        const QMimeDatabase mime;
        for (const int row : m_compilation.displayOrder(folder)) {
            // The row index goes on the item so that selection maps back to the child, whatever
            // order displayOrder chose.
            const TObjectItem::Child &child = folder->children[size_t(row)];
            auto *item = new QTreeWidgetItem(ListView1);
            item->setText(0, child.name);
            item->setData(0, kRowRole, row);
            switch (child.node->kind) {
            case TObjectItem::Folder:
                item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
                item->setText(2, Msg(47));
                break;
            case TObjectItem::Session:
                item->setIcon(0, style()->standardIcon(QStyle::SP_DriveCDIcon));
                item->setText(1, burner::formatSize(child.node->size));
                item->setText(2, Msg(48));
                break;
            default:
                item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
                item->setText(1, data ? burner::formatSize(child.node->size)
                                      : burner::formatHms(child.node->duration / 1000));
                // The type comes from the node's name, which N11Click opens as a local file.
                item->setText(2, mime.mimeTypeForFile(child.node->name).comment());
                item->setToolTip(0, child.node->name);
                break;
            }
        }
    }
    const uint64_t total = m_compilation.total();
    if (data) {
        Label4->setText(burner::formatSize(total));
        // The data bar counts whole MiB. The value is clamped to the maximum, so an over-full
        // compilation shows a full bar. The audio bar works the same way in seconds up to
        // kAudioBarMs.
        QProgressBar1->setRange(0, int(burner::kDataCapacityBytes / 1048576));
        QProgressBar1->setValue(
            int(std::min<uint64_t>(total / 1048576, burner::kDataCapacityBytes / 1048576)));
    } else {
        Label4->setText(burner::formatHms(int64_t(total / 1000)));
        QProgressBar1->setRange(0, burner::kAudioBarMs / 1000);
        QProgressBar1->setValue(int(std::min<uint64_t>(total / 1000, burner::kAudioBarMs / 1000)));
    }
}

QList<int> TORVA3CDBurner::selectedRows() const
{
    QList<int> rows;
    // Child indexes of the selected rows in view order, not their view positions.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->isSelected())
            rows << ListView1->topLevelItem(i)->data(0, kRowRole).toInt();
    return rows;
}

int TORVA3CDBurner::currentRow() const
{
    const QTreeWidgetItem *item = ListView1->currentItem();
    // A focused row that is not selected counts as none (-1), so rename and open ignore it.
    if (!item || !item->isSelected())
        return -1;
    return item->data(0, kRowRole).toInt();
}

const TObjectItem *TORVA3CDBurner::rowNode(int row) const
{
    const TObjectItem *folder = m_compilation.currentFolder();
    // Guards against a stale row, returning null outside the current folder's children.
    if (!folder || row < 0 || row >= int(folder->children.size()))
        return nullptr;
    return folder->children[size_t(row)].node.get();
}

void TORVA3CDBurner::BitBtn1Click()
{
    if (!m_started || m_burner->busy())
        return;
    QList<FileFilter> filters;
    // A data disc offers every file. An audio disc offers only the masks its decoders accept.
    if (m_compilation.kind() == DiscKind::Data) {
        filters << FileFilter{Msg(34) + QStringLiteral(" (*.*)"), QStringLiteral("*")};
    } else {
        const QString masks = m_decoders.masks();
        filters << FileFilter{Msg(46) + QStringLiteral(" (") + masks + QLatin1Char(')'), masks};
    }
    const QStringList files = dialogs().chooseOpenFiles(QString(), QString(), filters, true);
    // Each chosen file goes to addFile, which decides whether the compilation takes it.
    for (const QString &f : files)
        m_compilation.addFile(f);
    RefreshList();
}

void TORVA3CDBurner::N8Click()
{
    if (!m_started || m_burner->busy() || m_compilation.kind() != DiscKind::Data)
        return;
    const QString folder = dialogs().chooseFolder(Msg(3), QDir::currentPath());
    if (folder.isEmpty())
        return;
    m_compilation.addFolder(folder, settings().scanSub);
    RefreshList();
}

void TORVA3CDBurner::DragDropDropped(const QStringList &paths)
{
    if (!m_started || m_burner->busy())
        return;
    const bool data = m_compilation.kind() == DiscKind::Data;
    const bool scanSub = settings().scanSub;
    for (const QString &p : paths) {
        // On a data disc a folder is added with its subfolders as scanSub says. Everything else
        // goes through addFile.
        if (data && QFileInfo(p).isDir())
            m_compilation.addFolder(p, scanSub);
        else
            m_compilation.addFile(p); // an audio disc takes only what a decoder accepts
    }
    RefreshList();
}

void TORVA3CDBurner::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_started && !m_burner->busy() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TORVA3CDBurner::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    DragDropDropped(paths);
    event->acceptProposedAction();
}

void TORVA3CDBurner::OpenWith(DiscKind kindIfNew, const QString &path)
{
    // Not started yet: the kind is chosen and the compilation created first. If a job runs,
    // Button2Click returns early, m_started stays false and DragDropDropped then ignores the path.
    if (!m_started) {
        (kindIfNew == DiscKind::Audio ? RadioAudio : RadioData)->setChecked(true);
        Button2Click();
    }
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists())
        DragDropDropped({info.absoluteFilePath()});
}

void TORVA3CDBurner::BitBtn2Click()
{
    if (!m_started || m_burner->busy())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Rows are child indexes from selectedRows, not view positions.
    m_compilation.removeRows(rows);
    RefreshList();
}

void TORVA3CDBurner::BitBtn9Click()
{
    if (!m_started || m_burner->busy())
        return;
    // The kind is kept and the length function set again, as in Button2Click.
    m_compilation.reset(m_compilation.kind());
    if (m_compilation.kind() == DiscKind::Audio)
        m_compilation.setLengthFunction([this](const QString &path) { return m_decoders.length(path); });
    // The work folder with the files written for a self-playing disc is removed; the next import
    // makes a new one.
    m_workDir.reset();
    RefreshList();
}

void TORVA3CDBurner::N5Click()
{
    if (!m_started || m_burner->busy() || m_compilation.kind() != DiscKind::Data)
        return;
    m_compilation.newFolder();
    RefreshList();
}

void TORVA3CDBurner::N4Click()
{
    if (!m_started || m_burner->busy())
        return;
    const int row = currentRow();
    const TObjectItem *folder = m_compilation.currentFolder();
    if (row < 0 || !folder)
        return;
    // A cancelled input gives no value, and nothing is renamed.
    const std::optional<QString> name = dialogs().input(Msg(50), Msg(51), folder->children[size_t(row)].name);
    if (!name)
        return;
    m_compilation.rename(row, *name);
    RefreshList();
}

void TORVA3CDBurner::N7Click()
{
    if (!m_started || m_compilation.kind() != DiscKind::Data)
        return;
    // up() reports whether the current folder changed; at the root the list is left as it is.
    if (m_compilation.up())
        RefreshList();
}

void TORVA3CDBurner::BitBtn4Click()
{
    if (!m_started || m_compilation.kind() != DiscKind::Data)
        return;
    auto *tree = new TBurnDialog(
        m_compilation,
        [this](const QString &path) {
            if (m_compilation.setCurrentPath(path))
                RefreshList();
        },
        this);
    // The tree opens under the path field and is at least 200 pixels wide.
    tree->resize(std::max(Edit1->width(), 200), 220);
    tree->move(Edit1->mapToGlobal(QPoint(0, Edit1->height())));
    tree->show();
}

void TORVA3CDBurner::ListView1DblClick()
{
    N11Click(); // a folder is entered, a file opened
}

void TORVA3CDBurner::N11Click()
{
    const int row = currentRow();
    const TObjectItem *node = rowNode(row);
    if (!node)
        return;
    if (node->kind == TObjectItem::Folder) {
        // A folder is entered; a file opens in the desktop's application. A session row does
        // neither.
        if (m_compilation.enter(row))
            RefreshList();
    } else if (node->kind == TObjectItem::File && m_shellOpen) {
        m_shellOpen(QUrl::fromLocalFile(node->name));
    }
}

void TORVA3CDBurner::N12Click()
{
    const TObjectItem *node = rowNode(currentRow());
    if (node && node->kind == TObjectItem::File && m_shellOpen)
        m_shellOpen(QUrl::fromLocalFile(QFileInfo(node->name).absolutePath()));
}

QString TORVA3CDBurner::workDir()
{
    // Made on the first import and kept until BitBtn9Click. If it cannot be created, the system
    // temporary folder is used.
    if (!m_workDir)
        m_workDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orva3-disc-XXXXXX"));
    return m_workDir->isValid() ? m_workDir->path() : QDir::tempPath();
}

void TORVA3CDBurner::N9Click(int tag)
{
    if (!m_started || m_burner->busy())
        return;
    const QString masks = playlistRegistry().PlaylistMasks();
    // Only the first chosen playlist is read.
    const QStringList chosen =
        dialogs().chooseOpenFiles(QString(), QString(), {{Msg(34) + QStringLiteral(" "), masks}}, false);
    if (chosen.isEmpty())
        return;
    QStringList entries;
    for (const TPlaylistRow &row : playlistRegistry().ReadPlaylistFile(chosen.first()))
        if (row.entry)
            entries << row.entry->Micro.FileName;
    // Tag 0 (N9) imports with autoload and tag 1 (N10) without.
    burner::importPlaylist(m_compilation, chosen.first(), entries, tag == 0, workDir(),
                           burner::SelfPlayingSources::current());
    RefreshList();
}

void TORVA3CDBurner::N15Click()
{
    if (!m_started || m_burner->busy() || m_compilation.kind() != DiscKind::Data)
        return;
    const burner::DriveEntry *drive = chosenDrive();
    if (!drive)
        return;
    TMultiSession sessions(
        m_compilation, drive->address, [this] { RefreshList(); }, this);
    sessions.exec();
}

void TORVA3CDBurner::N20Click(int tag)
{
    // Any tag outside 1..3 becomes the table; for example, a stored 0 at start shows kReport.
    if (tag < kSmallIcons || tag > kReport)
        tag = kReport;
    // Icons and list show the names alone; the table shows every column.
    const bool table = tag == kReport;
    ListView1->setHeaderHidden(!table);
    ListView1->setColumnHidden(1, !table);
    ListView1->setColumnHidden(2, !table);
    // The list style hides icons by giving them zero size.
    ListView1->setIconSize(tag == kList ? QSize(0, 0) : QSize(16, 16));
    N20->setChecked(tag == kSmallIcons);
    N21->setChecked(tag == kList);
    N22->setChecked(tag == kReport);
    writeOption(Settings::instance(), &Options::viewStyle, tag);
}

// ---- jobs ----

void TORVA3CDBurner::BitBtn3Click()
{
    // Checking BitBtn3's own state means a command run by name, from a skin or a test, cannot
    // start a write the window has disabled.
    if (!m_started || m_burner->busy() || !BitBtn3->isEnabled())
        return; // one job at a time: a second click never starts another
    burner::BurnerSettings s = settings();
    s.title = Edit2->text();
    // The image entry is not a drive: it asks for a file name and starts an image job.
    if (isoBuilderChosen()) {
        writeImage();
        return;
    }
    const burner::DriveEntry *drive = chosenDrive();
    if (!drive)
        return;
    if (m_compilation.kind() == DiscKind::Data)
        m_burner->startData(m_compilation, drive->address, s);
    else
        m_burner->startAudio(m_compilation, drive->address, s, m_decoders);
}

void TORVA3CDBurner::writeImage()
{
    const QString chosen = dialogs().chooseSaveFile(
        QString(), QString(), Edit2->text().isEmpty() ? QString() : Edit2->text() + QStringLiteral(".iso"),
        {{Msg(553, QStringLiteral("Файл образ ISO")) + QStringLiteral(" (*.iso)"), QStringLiteral("*.iso")}});
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name chosen; a different file that the ".iso" ending names is
    // asked about here before the image replaces it.
    const QString target = DiscBurner::imageTarget(chosen);
    if (QFileInfo(target).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath() &&
        QFileInfo::exists(target) &&
        dialogs().message(Msg(22) + QLatin1Char(' ') + target + QLatin1Char(' ') + Msg(23), QString(),
                          DialogButton::Yes | DialogButton::No, DialogIcon::Question) != DialogButton::Yes)
        return;
    burner::BurnerSettings s = settings();
    s.title = Edit2->text();
    m_burner->startImage(m_compilation, target, s);
}

void TORVA3CDBurner::BitBtn5Click()
{
    if (!m_started || m_burner->busy() || !BitBtn5->isEnabled())
        return;
    const burner::DriveEntry *drive = chosenDrive();
    if (!drive)
        return;
    // Only a data compilation requires a rewritable medium before erasing.
    m_burner->startErase(drive->address, m_compilation.kind() == DiscKind::Data, settings());
}

void TORVA3CDBurner::jobStarted(int job)
{
    ListView2->clear();
    m_jobLogRows = 0;
    m_eraseShown = false;
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    for (QLabel *l : {StatusLabel, DataLabel, ElapsedLabel, RemainLabel, SpeedLabel})
        l->clear();
    BitBtn3->setEnabled(false);
    BitBtn5->setEnabled(false);
    Button1->setVisible(false);
    // An erase keeps the compilation page until eraseStarted, or until addLog shows the process
    // page for an early error.
    if (DiscBurner::Job(job) == DiscBurner::Job::Erase) {
        Button4->setVisible(false); // the panel comes with eraseStarted, once the disc is known
        return;
    }
    Button4->setVisible(true);
    Pages->setCurrentWidget(Process);
}

void TORVA3CDBurner::addLog(const QString &time, const QString &text, bool error)
{
    auto *row = new QTreeWidgetItem(ListView2);
    row->setText(0, time);
    row->setText(1, text);
    if (error)
        row->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    ListView2->scrollToItem(row);
    StatusLabel->setText(text);
    ++m_jobLogRows;
    // An erase that failed before it began still shows why.
    if (Pages->currentWidget() != Process && m_burner->job() == DiscBurner::Job::Erase)
        Pages->setCurrentWidget(Process);
}

void TORVA3CDBurner::jobEnded()
{
    Button4->setVisible(false);
    Button1->setVisible(true);
    // Re-evaluates the write and erase buttons now that busy() is false.
    ComboBox1Change();
}

void TORVA3CDBurner::Button4Click()
{
    // Hidden after one click so it cannot be repeated. "Выполнено" appears only with jobEnded.
    m_burner->cancel();
    Button4->setVisible(false);
}

void TORVA3CDBurner::Button1Click()
{
    // Ignored during a job. Afterwards it returns to the compilation, or to the chooser if none
    // was started.
    if (m_burner->busy())
        return;
    Pages->setCurrentWidget(m_started ? Panel : Panel1);
    RefreshList();
}

void TORVA3CDBurner::closeEvent(QCloseEvent *event)
{
    // Closing is refused while a job runs; EndWorkForQuit cancels and waits first, so a close at
    // quit goes through.
    if (m_burner->busy()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace orva3::forms
