/*
 * A Qt window that converts a list of audio files with a chosen encoder plugin and format, and has
 * a second page for recording. The constructor builds the widgets and maps named commands to
 * handlers, so buttons, menu items and skin bindings run the same code. StartBtnClick turns the
 * list rows into jobs and hands them to BatchRunner. The runner reports status, progress and
 * per-file outcomes through signals, and asks questions through decide(), which blocks the worker
 * until the UI thread answers. A file-scope atomic flag marks running work: editing actions return
 * early while it is set, and onFinished, closeEvent, EndWorkForQuit and the destructor clear it.
 */
#include "converter/window/encoderform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "converter/encoderregistry.h"
#include "player/recorder/recorder.h"
#include "player/streaminfo.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinpalette.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace orva3::forms {

using converter::BatchRunner;

namespace {

// Shared by every form. Set when a batch starts, and read by Busy(), which the registry's busy
// check uses.
std::atomic<bool> g_busy{false}; // a batch or a recording runs
// The last folder passed to SetOutputFolder while options().savePath is set. showEvent offers it
// to each form on its first showing.
QString g_sharedFolder;          // UI thread; this run of the program only
const QString kTrayTitle = QStringLiteral("O.R.V.A. Encoder");
// Column 0 shows only the file name; the full path is stored under this role. jobs() and the list
// tooltip read it back.
constexpr int kPathRole = Qt::UserRole;

QLabel *namedLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QString bracketed(const QString &text)
{
    return QStringLiteral("[ ") + text + QStringLiteral(" ]");
}

// FormatFileSize takes a uint32_t, so the count is clamped to 0..4294967295 first. A 5 GB count
// shows as that maximum, and a negative one as 0.
QString sizeText(qint64 bytes)
{
    return FormatFileSize(uint32_t(std::clamp<qint64>(bytes, 0, 0xffffffffLL)));
}

} // namespace

bool TEncoderForm::Busy()
{
    return g_busy.load();
}

// Run by the registry before quitting. Unlike closeEvent, it asks nothing and waits for the worker
// to end.
void TEncoderForm::EndWorkForQuit()
{
    if (!Busy())
        return;
    // Set before waiting, so decide() answers without dialogs. Otherwise the worker could block on
    // a UI question while this thread waits in wait().
    m_closing = true;
    if (m_recording)
        stopRecording();
    m_runner.stop();
    m_runner.wait();
    setBusy(false);
}

void TEncoderForm::setBusy(bool busy)
{
    g_busy = busy;
}

QString TEncoderForm::SharedOutputFolder()
{
    return g_sharedFolder;
}

void TEncoderForm::SetSharedOutputFolder(const QString &folder)
{
    g_sharedFolder = folder;
}

bool TEncoderForm::CanWriteFolder(const QString &folder)
{
    return converter::CanWriteFolder(folder);
}

// Pairs each button's object name with the command it runs. Button1 runs PathClick.
std::span<const skins::ButtonCommand> TEncoderForm::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"openbutton", "AddClick"},  {"deletebutton", "DelClick"}, {"StartBtn", "StartBtnClick"},
        {"StopBtn", "StopBtnClick"}, {"Button2", "Button2Click"},  {"Button1", "PathClick"},
    };
    return rows;
}

TEncoderForm::TEncoderForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EncoderForm"));
    setWindowTitle(QStringLiteral("O.R.V.A. Multicoder"));
    setPalette(skins::skinPalette(skins::skinDataNear(nullptr), QApplication::palette()));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->setWindowTitle(QStringLiteral("  Преобразование аудио файлов   ")); // its Caption
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setWindowTitle(QStringLiteral("  Звукозапись    "));
    PageControl1->addTab(TabSheet1, TabSheet1->windowTitle());
    PageControl1->addTab(TabSheet2, TabSheet2->windowTitle());

    // Created here with a 200 ms interval; it is not started in this file.
    SaveTimer = new QTimer(this);
    SaveTimer->setObjectName(QStringLiteral("SaveTimer"));
    SaveTimer->setInterval(200);

    buildFilePage();
    buildRecorderPage();

    // The boxes under the pages serve both: controls, encoder, data and status.
    auto *controls = group(this, "GroupBox1", QStringLiteral(" Управление "));
    openbutton =
        namedButton(controls, "openbutton", QStringLiteral("Добавить"), QStringLiteral("Добавить файлы"));
    deletebutton = namedButton(controls, "deletebutton", QStringLiteral("Удалить"),
                               QStringLiteral("Удалить выбранные файлы"));
    StartBtn = namedButton(controls, "StartBtn", QStringLiteral("Старт"), QStringLiteral("Начать процесс"));
    StopBtn = namedButton(controls, "StopBtn", QStringLiteral("Стоп"), QStringLiteral("Остановить процесс"));
    Button2 = namedButton(controls, "Button2", QStringLiteral("Спрятать"));
    auto *cl = new QHBoxLayout(controls);
    for (QPushButton *b : {openbutton, deletebutton, StartBtn, StopBtn, Button2})
        cl->addWidget(b);

    auto *coder = group(this, "GroupBox2", QString());
    Encoders = new QComboBox(coder);
    Encoders->setObjectName(QStringLiteral("Encoders"));
    Formats = new QComboBox(coder);
    Formats->setObjectName(QStringLiteral("Formats"));
    // This text shows until the first showEvent sets the real folder. The ignored horizontal
    // policy keeps long paths from widening the window; SetOutputFolder shortens them instead.
    Path = namedLabel(coder, "Path", QStringLiteral("C:\\"));
    Path->setMinimumWidth(200);
    Path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Button1 = namedButton(coder, "Button1", QStringLiteral("..."));
    Button1->setFixedWidth(28);
    auto *gl = new QGridLayout(coder);
    gl->addWidget(namedLabel(coder, "Label1", QStringLiteral("Кодеры:")), 0, 0);
    gl->addWidget(Encoders, 0, 1, 1, 2);
    gl->addWidget(namedLabel(coder, "Label2", QStringLiteral("Качество:")), 1, 0);
    gl->addWidget(Formats, 1, 1, 1, 2);
    gl->addWidget(namedLabel(coder, "Label3", QStringLiteral("Выход:")), 2, 0);
    gl->addWidget(Path, 2, 1);
    gl->addWidget(Button1, 2, 2);
    gl->setColumnStretch(1, 1);

    auto *data = group(this, "GroupBox3", QStringLiteral(" Данные "));
    auto *dl = new QGridLayout(data);
    Input = namedLabel(data, "Input", {});
    Output = namedLabel(data, "Output", {});
    Compress = namedLabel(data, "Compress", {});
    Speed = namedLabel(data, "Speed", {});
    Label11 = namedLabel(data, "Label11", {});
    dl->addWidget(namedLabel(data, "Label4", QStringLiteral("Вход:")), 0, 0);
    dl->addWidget(Input, 0, 1);
    dl->addWidget(namedLabel(data, "Label5", QStringLiteral("Выход:")), 1, 0);
    dl->addWidget(Output, 1, 1);
    dl->addWidget(namedLabel(data, "Label6", QStringLiteral("Сжатие:")), 2, 0);
    dl->addWidget(Compress, 2, 1);
    dl->addWidget(namedLabel(data, "Label7", QStringLiteral("Скорость:")), 3, 0);
    dl->addWidget(Speed, 3, 1);
    dl->addWidget(namedLabel(data, "Label8", QStringLiteral("Буфер:")), 4, 0);
    dl->addWidget(Label11, 4, 1);

    auto *status = group(this, "GroupBox4", QStringLiteral(" Статус "));
    // The same idle text that StopBtnClick and onFinished restore.
    Status = namedLabel(status, "Status", Msg(45));
    Progress = new QProgressBar(status);
    Progress->setObjectName(QStringLiteral("Progress"));
    FullProgress = new QProgressBar(status);
    FullProgress->setObjectName(QStringLiteral("FullProgress"));
    auto *sl = new QVBoxLayout(status);
    sl->addWidget(Status);
    sl->addWidget(Progress);
    sl->addWidget(FullProgress);

    auto *lower = new QGridLayout;
    lower->addWidget(coder, 0, 0);
    lower->addWidget(data, 0, 1);
    lower->addWidget(status, 1, 0, 1, 2);
    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1, 1);
    main->addWidget(controls);
    main->addLayout(lower);

    buildMenu();

    // The window's commands: the handlers of its controls and menu items, by their names.
    const std::pair<const char *, void (TEncoderForm::*)()> handlers[] = {
        {"AddClick", &TEncoderForm::AddClick},           {"DelClick", &TEncoderForm::DelClick},
        {"DelAllClick", &TEncoderForm::DelAllClick},     {"PathClick", &TEncoderForm::PathClick},
        {"StartBtnClick", &TEncoderForm::StartBtnClick}, {"StopBtnClick", &TEncoderForm::StopBtnClick},
        {"Button2Click", &TEncoderForm::Button2Click},   {"N3Click", &TEncoderForm::N3Click},
        {"N11Click", &TEncoderForm::N11Click},           {"EncodersChange", &TEncoderForm::EncodersChange}};
    // The lambda copies the member pointer, so each command keeps its own handler after the loop
    // ends.
    for (const auto &[name, handler] : handlers)
        m_commands.add(QString::fromLatin1(name), [this, handler = handler] { (this->*handler)(); });
    // The menu's items run the same commands as the buttons.
    m_commands.alias(QStringLiteral("N5Click"), QStringLiteral("AddClick"));
    m_commands.alias(QStringLiteral("N6Click"), QStringLiteral("DelClick"));
    m_commands.alias(QStringLiteral("N7Click"), QStringLiteral("DelAllClick"));
    m_commands.alias(QStringLiteral("N9Click"), QStringLiteral("StartBtnClick"));
    m_commands.alias(QStringLiteral("N10Click"), QStringLiteral("StopBtnClick"));
    skins::bindMenuItems(this, m_commands);
    offerCommandTable(this, m_commands);

    skins::bindButtons(this, m_commands, buttonCommands());
    // A change of encoder goes through the command table. RefreshEncoders blocks this signal and
    // calls EncodersChange itself.
    connect(Encoders, &QComboBox::currentIndexChanged, this,
            [this] { m_commands.run(QStringLiteral("EncodersChange")); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &TEncoderForm::pageChanged);

    connect(&m_runner, &BatchRunner::statusChanged, this, [this](const QString &t) { Status->setText(t); });
    connect(&m_runner, &BatchRunner::progressChanged, this, &TEncoderForm::onProgress);
    connect(&m_runner, &BatchRunner::finished, this, &TEncoderForm::onFinished);
    // topLevelItem returns null for an index outside the list, so such a report is dropped. The
    // tooltip shows the output path for a finished file, otherwise the message. Rows keep their
    // positions during a batch because every row-changing handler returns while busy.
    connect(&m_runner, &BatchRunner::fileFinished, this, [this](const converter::FileReport &r) {
        if (QTreeWidgetItem *row = FileList->topLevelItem(r.index))
            row->setToolTip(1, r.outcome == converter::FileOutcome::Done ? r.output : r.message);
    });
    // Runs on the worker's thread; see decide().
    m_runner.setDecisionHook(
        [this](BatchRunner::Question q, const QString &text) { return decide(q, text); });

    // Creation: translate (posted, as the language message), the encoders, the recorder's
    // devices, then the saved place and recording source.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
    RefreshEncoders();
    resetCounters();
    resize(520, 560);
    // restoreState reads the recorder's lists, so it comes after both pages are built. pageChanged
    // then enables add and delete for the current tab.
    restoreState();
    pageChanged();
}

TEncoderForm::~TEncoderForm()
{
    // The work is stopped and waited for before the settings are stored. The flag is then cleared,
    // so the registry no longer sees this form as busy.
    if (m_recording)
        stopRecording();
    m_runner.stop();
    m_runner.wait();
    storeState();
    g_busy = false;
}

void TEncoderForm::buildFilePage()
{
    FileList = new QTreeWidget(TabSheet1);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setColumnCount(2);
    FileList->setHeaderLabels({Msg(150), Msg(160)});
    FileList->setRootIsDecorated(false);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->header()->setStretchLastSection(true);
    FileList->setColumnWidth(0, 260);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list gets the Delete key; the viewport and TabSheet1 send mouse moves for the tooltip.
    // Mouse tracking lets moves arrive without a button held.
    FileList->installEventFilter(this);
    FileList->viewport()->installEventFilter(this);
    FileList->viewport()->setMouseTracking(true);
    // Drops are taken by the form itself, in dragEnterEvent and dropEvent, not by the list.
    FileList->setAcceptDrops(false);
    setAcceptDrops(true);
    connect(FileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(FileList->viewport()->mapToGlobal(at)); });
    auto *l = new QVBoxLayout(TabSheet1);
    l->addWidget(FileList);
    TabSheet1->setMouseTracking(true);
    TabSheet1->installEventFilter(this);
}

void TEncoderForm::buildMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu *files = PopupMenu->addMenu(QStringLiteral("Файлы"));
    files->setObjectName(QStringLiteral("N1"));
    item(files, "N5", QStringLiteral("Добавить"));
    item(files, "N6", QStringLiteral("Удалить"));
    item(files, "N7", QStringLiteral("Удалить все"));
    QMenu *process = PopupMenu->addMenu(QStringLiteral("Процесс"));
    process->setObjectName(QStringLiteral("N8"));
    item(process, "N9", QStringLiteral("Начать"));
    item(process, "N10", QStringLiteral("Остановить"));
    item(PopupMenu, "N3", QStringLiteral("Настройки"));
    PopupMenu->addSeparator();
    // The action is also added to the form, because a QAction shortcut works only while the action
    // belongs to a visible widget; this way Alt+F4 works without the menu open.
    QAction *close = item(PopupMenu, "N11", QStringLiteral("Закрыть"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    addAction(close);
}

// Tab texts and header labels are kept separately by QTabWidget and the header, so they are copied
// again after translateForm.
void TEncoderForm::retranslate()
{
    translateForm(this);
    PageControl1->setTabText(0, TabSheet1->windowTitle());
    PageControl1->setTabText(1, TabSheet2->windowTitle());
    FileList->setHeaderLabels({Msg(150), Msg(160)});
}

bool TEncoderForm::event(QEvent *event)
{
    // Consumed here and not passed on to QWidget::event.
    if (int(event->type()) == QEvent::User + kMsgTranslate) {
        retranslate();
        return true;
    }
    // Back from the plugins window (modal): encoder plugins it loaded or unloaded show at once.
    if (event->type() == QEvent::WindowActivate)
        RefreshEncoders();
    return QWidget::event(event);
}

void TEncoderForm::RefreshEncoders()
{
    const QList<converter::EncPluginPtr> now = converter::EncoderRegistry::instance().encoders();
    // Skipped while busy, so the combo box does not change under a running batch. It is also
    // skipped when the plugin list is unchanged and every plugin is still in the box.
    if (Busy() || (now == m_encoders && Encoders->count() == now.size()))
        return;
    // The chosen encoder and format stay chosen while the encoder is there.
    const converter::EncPluginPtr chosen = chosenEncoder();
    const int format = Formats->currentIndex();
    // Blocking the combo box's signal stops each insertion from running EncodersChange; it runs
    // once, explicitly, below.
    const QSignalBlocker quiet(Encoders);
    m_encoders = now;
    Encoders->clear();
    for (const converter::EncPluginPtr &e : std::as_const(m_encoders))
        Encoders->addItem(e->name());
    // Example: the chosen encoder was at index 2 and is now at 1 after another one was unloaded.
    // Then again is 1, and the earlier format is restored if it is still in range. If the encoder
    // is gone, the first encoder and its preferred format are chosen.
    const int again = chosen ? int(m_encoders.indexOf(chosen)) : -1;
    Encoders->setCurrentIndex(again >= 0 ? again : (m_encoders.isEmpty() ? -1 : 0));
    EncodersChange();
    if (again >= 0 && format >= 0 && format < Formats->count())
        Formats->setCurrentIndex(format);
}

void TEncoderForm::restoreState()
{
    const Settings &settings = Settings::instance();
    // Without saved values the current position is used.
    ui::placeWindow(this,
                    QPoint(settings.value(keys::encoderLeft, x()), settings.value(keys::encoderTop, y())));
    // A saved source that is no longer there leaves the lists without a selection.
    const int device = settings.value(keys::recorderDevice);
    const int input = settings.value(keys::recorderInput);
    // The device goes first: changing it reloads the inputs, so the input index is checked against
    // the new device's list.
    if (device >= 0 && device < ComboBox1->count())
        ComboBox1->setCurrentIndex(device); // reloads the inputs
    if (input >= 0 && input < ComboBox2->count())
        ComboBox2->setCurrentIndex(input); // reads its level
}

// Called from the destructor. An empty combo box stores -1, which restoreState ignores.
void TEncoderForm::storeState() const
{
    Settings &settings = Settings::instance();
    const QPoint place = ui::framePlace(this);
    settings.set(keys::encoderLeft, place.x());
    settings.set(keys::encoderTop, place.y());
    settings.set(keys::recorderDevice, ComboBox1->currentIndex());
    settings.set(keys::recorderInput, ComboBox2->currentIndex());
}

void TEncoderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The folder is set at the first showing, not in the constructor, so the label has its
    // laid-out width when SetOutputFolder measures the text.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QString folder = g_sharedFolder;
    if (folder.isEmpty()) {
        // Nothing chosen in this run yet: the user's music folder, else the home folder.
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    SetOutputFolder(folder);
}

// Turns separators into '/' and adds a trailing '/'. The full path goes into the tooltip, which
// OutputFolder() returns, while the label may show a shortened form.
void TEncoderForm::SetOutputFolder(const QString &folderIn)
{
    QString folder = QDir::fromNativeSeparators(folderIn);
    QString trimmed = folder;
    // Trailing slashes are stripped only to find the last name; the size > 1 test keeps a bare
    // "/".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // Example: "/home/u/Music/Rock/" gives lastName "Rock"; when too wide, the label shows
    // "/.../Rock/".
    const QString lastName = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Path->setToolTip(folder);
    if (Path->fontMetrics().horizontalAdvance(folder) > Path->width()) {
        // Too wide: the root (mount point) of the folder, "...", the last name.
        QString root = QStorageInfo(folder).rootPath();
        // Without a storage root, the first character of the path is used as the root.
        if (root.isEmpty())
            root = folder.left(1);
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        Path->setText(root + QStringLiteral(".../") + lastName + QLatin1Char('/'));
    } else {
        Path->setText(folder);
    }
    // Only with savePath set does the folder carry over to forms opened later in this run.
    if (options().savePath)
        g_sharedFolder = folder;
}

QString TEncoderForm::OutputFolder() const
{
    return Path->toolTip();
}

void TEncoderForm::EncodersChange()
{
    // With no encoder, Formats stays empty, and StartBtnClick then refuses to start.
    Formats->clear();
    const converter::EncPluginPtr e = chosenEncoder();
    if (!e)
        return;
    Formats->addItems(e->formats());
    if (Formats->count() > 0)
        Formats->setCurrentIndex(e->preferredFormat());
}

converter::EncPluginPtr TEncoderForm::chosenEncoder() const
{
    const int i = Encoders->currentIndex();
    // An index of -1 or one beyond the list gives nullptr.
    return i >= 0 && i < m_encoders.size() ? m_encoders[i] : nullptr;
}

// Ignored while busy. The row is described and checked when a read stream opens the file;
// otherwise it reads "Unknown" and is unchecked, so jobs() marks it not to convert.
void TEncoderForm::AddJobFile(const QString &path)
{
    if (Busy())
        return;
    auto *row = new QTreeWidgetItem(FileList);
    row->setText(0, QFileInfo(path).fileName());
    row->setData(0, kPathRole, path);
    converter::TORVA3ReadStream stream(converter::EncoderRegistry::instance().entries(), path);
    if (stream.ready()) {
        // Example: a 44100 Hz, 16-bit file gives "44 kHz, 16 bit ", because the rate is divided as
        // an integer.
        const QString channels = stream.channels() == 1 ? Msg(0) : Msg(1);
        row->setText(
            1, QFileInfo(path).suffix().toUpper() + QStringLiteral(": ") +
                   QString::asprintf("%d kHz, %d bit ", stream.sampleRate() / 1000, stream.bitsPerSample()) +
                   channels);
        row->setCheckState(0, Qt::Checked);
    } else {
        row->setText(1, QStringLiteral("Unknown"));
        row->setCheckState(0, Qt::Unchecked);
    }
    // The stream is opened only to read the format, then closed at once.
    stream.close();
}

void TEncoderForm::AddClick()
{
    if (Busy())
        return;
    // A single filter entry built from the registry's readable patterns; several files can be
    // picked.
    const QString patterns = converter::EncoderRegistry::instance().readablePatterns();
    const QStringList files = dialogs().chooseOpenFiles(
        QString(), QString(), {{Msg(34) + QStringLiteral(" (") + patterns + QLatin1Char(')'), patterns}},
        true);
    for (const QString &f : files)
        AddJobFile(f);
}

void TEncoderForm::DelClick()
{
    if (Busy())
        return;
    // Deleting a QTreeWidgetItem also removes it from its tree.
    qDeleteAll(FileList->selectedItems());
}

void TEncoderForm::DelAllClick()
{
    if (Busy())
        return;
    FileList->clear();
}

void TEncoderForm::PathClick()
{
    if (Busy())
        return;
    const QString folder = dialogs().chooseFolder(Msg(3), OutputFolder());
    if (!folder.isEmpty())
        SetOutputFolder(folder);
}

void TEncoderForm::Button2Click()
{
    // Hiding does not stop a running batch.
    setVisible(!isVisible());
}

void TEncoderForm::N3Click()
{
    // Does nothing until setOptionsOpener has supplied the opener.
    if (m_openOptions)
        m_openOptions();
}

void TEncoderForm::N11Click()
{
    close();
}

// Every row, checked or not, in list order, so a report's index matches its row.
QList<converter::ConversionJob> TEncoderForm::jobs() const
{
    QList<converter::ConversionJob> out;
    for (int i = 0; i < FileList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = FileList->topLevelItem(i);
        out.append({row->data(0, kPathRole).toString(), row->checkState(0) == Qt::Checked});
    }
    return out;
}

void TEncoderForm::setEditing(bool enabled)
{
    // StopBtn and Button2 are left out, so they stay usable during work. Re-enabling runs
    // pageChanged, so add and delete return only on the file page.
    for (QWidget *w : std::initializer_list<QWidget *>{openbutton, deletebutton, StartBtn, Button1, Encoders,
                                                       Formats, ComboBox1, ComboBox2})
        w->setEnabled(enabled);
    if (enabled)
        pageChanged();
}

void TEncoderForm::resetCounters()
{
    Input->setText(QStringLiteral("[ 0 b ]"));
    Output->setText(QStringLiteral("[ 0 b ]"));
    Compress->setText(QStringLiteral("[ 0 % ]"));
    Speed->setText(QStringLiteral("[ 0 b/s ]"));
    Label11->setText(QStringLiteral("[0 Kb]"));
    Label11->setStyleSheet(QString());
    Progress->setValue(0);
    FullProgress->setValue(0);
}

void TEncoderForm::pageChanged()
{
    // While busy, the buttons are left as setEditing set them.
    const bool files = PageControl1->currentIndex() == 0;
    if (!Busy()) {
        openbutton->setEnabled(files);
        deletebutton->setEnabled(files);
    }
}

// The checks come in this order: busy, encoder and format, writable folder (with a warning), then
// the recording page; an empty list does nothing.
void TEncoderForm::StartBtnClick()
{
    if (Busy())
        return;
    const converter::EncPluginPtr encoder = chosenEncoder();
    if (!encoder || Formats->currentIndex() < 0)
        return;
    if (!CanWriteFolder(OutputFolder())) {
        dialogs().message(Msg(35), QString(), DialogButton::Ok, DialogIcon::Warning);
        return;
    }
    if (PageControl1->currentIndex() == 1) {
        startRecording();
        return;
    }
    if (FileList->topLevelItemCount() == 0)
        return;
    converter::BatchOptions o;
    o.encoder = encoder;
    o.formatIndex = Formats->currentIndex();
    o.outputFolder = OutputFolder();
    o.deleteSources = options().delInEnd;
    o.deleteAlways = options().delAlways;
    m_closing = false;
    // The flag is set before the runner starts, so the editing handlers are already locked when
    // work begins.
    g_busy = true;
    setEditing(false);
    const QList<converter::ConversionJob> list = jobs();
    // Counts checked rows only. Five rows with three checked give 3, the total used in
    // onFinished's summary.
    m_jobCount = int(std::count_if(list.begin(), list.end(), [](const auto &j) { return j.checked; }));
    // If the start fails, editing is restored. A dialog appears only when the error text equals
    // Msg(35), the unwritable-folder message; other start errors show nothing here.
    if (!m_runner.start(list, o)) {
        g_busy = false;
        setEditing(true);
        if (m_runner.lastError() == Msg(35))
            dialogs().message(m_runner.lastError(), QString(), DialogButton::Ok, DialogIcon::Warning);
    }
}

// A batch is only asked to stop here, with no waiting; the status text resets at once.
void TEncoderForm::StopBtnClick()
{
    if (m_recording) {
        stopRecording();
        return;
    }
    m_runner.stop();
    Status->setText(Msg(45));
}

void TEncoderForm::onProgress(const converter::BatchProgress &p)
{
    Progress->setValue(p.filePercent);
    FullProgress->setValue(p.totalPercent);
    Input->setText(bracketed(sizeText(p.inputBytes)));
    Output->setText(bracketed(sizeText(p.outputBytes)));
    Compress->setText(bracketed(QString::number(p.compressPercent) + QStringLiteral(" %")));
    Speed->setText(bracketed(sizeText(p.bytesPerSecond) + QStringLiteral("/s")));
    // The buffer uses tight brackets, matching "[0 Kb]" in resetCounters.
    Label11->setText(QLatin1Char('[') + sizeText(p.bufferSize) + QLatin1Char(']'));
}

// The second argument is not used.
void TEncoderForm::onFinished(int failed, bool, qint64 elapsedMs)
{
    // The work is over: the main window may close even while the message below waits.
    setBusy(false);
    if (options().showMessagesEnc) {
        const QString time = BatchRunner::elapsedText(elapsedMs);
        if (failed > 0) {
            // Files that were not converted are never reported as work done.
            const QString text = BatchRunner::summaryText(failed, m_jobCount, elapsedMs);
            // The tray is tried only with showFromTray set. If m_tray returns false (no tray), a
            // dialog is shown instead.
            if (!(options().showFromTray && m_tray && m_tray(kTrayTitle, text)))
                dialogs().message(text, kTrayTitle, DialogButton::Ok, DialogIcon::Warning);
        } else if (!(options().showFromTray && m_tray && m_tray(kTrayTitle, Msg(36) + time))) {
            dialogs().message(Msg(401, QStringLiteral("Работа выполнен за ")) + time, kTrayTitle,
                              DialogButton::Ok, DialogIcon::Information);
        }
    }
    // A second with the last figures on screen, then everything back to rest.
    QTimer::singleShot(1000, this, [this] {
        setEditing(true);
        resetCounters();
        Status->setText(Msg(45));
    });
}

void TEncoderForm::notify(const QString &text, bool isError)
{
    // Same fallback as in onFinished: tray first when allowed, otherwise a dialog.
    if (options().showFromTray && m_tray && m_tray(kTrayTitle, text))
        return;
    dialogs().message(text, kTrayTitle, DialogButton::Ok,
                      isError ? DialogIcon::Warning : DialogIcon::Information);
}

BatchRunner::Answer TEncoderForm::decide(BatchRunner::Question q, const QString &text)
{
    // The worker's questions; the answer comes from the UI thread, which the worker waits for.
    if (m_closing)
        return q == BatchRunner::Question::DiskFull ? BatchRunner::Answer::Abort
                                                    : BatchRunner::Answer::Continue;
    // The answer kept when the lambda returns early.
    BatchRunner::Answer answer =
        q == BatchRunner::Question::DiskFull ? BatchRunner::Answer::Abort : BatchRunner::Answer::Continue;
    // BlockingQueuedConnection runs the lambda on the UI thread and holds the worker until it
    // returns, which keeps the by-reference capture of answer valid. Calling decide() from the UI
    // thread itself would deadlock.
    QMetaObject::invokeMethod(
        this,
        [&] {
            if (q == BatchRunner::Question::DiskFull) {
                // A full disk is always asked about, whatever the message options; only Retry
                // gives Retry.
                const DialogButton b = dialogs().message(
                    Msg(147), kTrayTitle, DialogButton::Abort | DialogButton::Retry, DialogIcon::Warning);
                answer = b == DialogButton::Retry ? BatchRunner::Answer::Retry : BatchRunner::Answer::Abort;
                return;
            }
            // With encMessages off, or once the tray has shown the text, other questions are
            // answered Continue.
            if (!options().encMessages)
                return;
            if (options().showFromTray && m_tray && m_tray(kTrayTitle, text))
                return;
            // Only a missing decoder offers Abort; other questions can only be ignored, which
            // means Continue.
            const DialogButtons buttons = q == BatchRunner::Question::NoDecoder
                                              ? DialogButtons(DialogButton::Abort | DialogButton::Ignore)
                                              : DialogButtons(DialogButton::Ignore);
            if (dialogs().message(text, kTrayTitle, buttons, DialogIcon::Warning) == DialogButton::Abort)
                answer = BatchRunner::Answer::Abort;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

void TEncoderForm::closeEvent(QCloseEvent *event)
{
    if (Busy()) {
        // With encMessages off, a busy window refuses to close without asking; otherwise only Yes
        // goes on.
        if (!options().encMessages ||
            dialogs().message(Msg(33), QString(), DialogButton::Yes | DialogButton::No,
                              DialogIcon::Warning) != DialogButton::Yes) {
            event->ignore();
            return;
        }
        // Set before waiting, for the same reason as in EndWorkForQuit.
        m_closing = true;
        if (m_recording)
            stopRecording();
        m_runner.stop();
        m_runner.wait(); // the worker ends after its current block
        g_busy = false;
    }
    event->accept();
}

void TEncoderForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Refusing the drag here means dropEvent is not reached for it.
    if (!Busy() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TEncoderForm::dropEvent(QDropEvent *event)
{
    if (Busy())
        return;
    // Only existing local files are added; folders and remote URLs are skipped.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            AddJobFile(url.toLocalFile());
    event->acceptProposedAction();
}

void TEncoderForm::refreshListHint()
{
    const QList<QTreeWidgetItem *> selected = FileList->selectedItems();
    // Shows the full path of the first selected row, not of the row under the cursor.
    FileList->setToolTip(selected.isEmpty() ? QString() : selected.first()->data(0, kPathRole).toString());
}

bool TEncoderForm::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse move over any filtered object refreshes the hint.
    if (event->type() == QEvent::MouseMove)
        refreshListHint();
    // Delete acts only when the list itself has the key, and the event is consumed.
    if (watched == FileList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DelClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orva3::forms
