/*
 * Builds the video utilities window with three tabs: compressing one file with chosen video and
 * audio encoders, splitting listed files into their streams, and showing the details of one AVI
 * file. Every button runs a named command from m_commands, which skins can also bind under older
 * aliases. The commands drive m_jobs, whose signals report progress and share one finished signal
 * that m_converting and m_saving route to the compression or the split ending. The same two flags
 * lock the controls, refuse overlapping jobs and refuse closing. Encoder settings from the dialog
 * are kept per encoder name in m_settings; place, size and folder are read back after construction
 * and stored on destruction.
 */
#include "video/window/videozipform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/settings.h"
#include "player/streaminfo.h"
#include "player/videoinfo.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"
#include "skins/engine/skinnedform.h"
#include "skins/engine/skinpalette.h"
#include "skins/script/skinscript.h"
#include "ui/windowplace.h"
#include "video/window/encodersettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace orva3::forms {

namespace {

QString hms(qint64 seconds)
{
    // Negative values show as 00:00:00; 3725 gives 01:02:05.
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QLabel *named(QLabel *l, const char *name)
{
    // Returns the label it was given, so a label can be made, named and placed in one expression.
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void fillEncoders(QComboBox *box, const QStringList &encoders, const QStringList &preferred)
{
    // Each entry is an encoder name, a tab, then its description. The item shows "description
    // [name]" and keeps the name as its data.
    for (const QString &e : encoders) {
        const QString name = e.section(QLatin1Char('\t'), 0, 0);
        box->addItem(e.section(QLatin1Char('\t'), 1) + QStringLiteral(" [") + name + QLatin1Char(']'), name);
    }
    // The first preferred name present becomes current. If none is present, the box keeps the
    // first item it was given.
    for (const QString &p : preferred)
        if (const int i = box->findData(p); i >= 0) {
            box->setCurrentIndex(i);
            break;
        }
}
} // namespace

std::span<const skins::ButtonCommand> TVIDEOZIP::buttonCommands()
{
    // The first of each pair is a button's object name given below; the second is a command added
    // to m_commands in the constructor.
    static const skins::ButtonCommand rows[] = {
        {"InputBtn", "INPUTPATHSEL"},
        {"OutputBtn", "OUTPUTPATH"},
        {"VideoCodecSet", "VideoCfgClick"},
        {"AudioCodecSet", "AudioCfgClick"},
        {"StartBtn", "START"},
        {"StopBtn", "STOP"},
        {"HideBtn", "TOTRAY"},
        {"AddBtn", "AddFiles"},
        {"DelBtn", "RemoveSelected"},
        {"SplitStart", "StartSplit"},
        {"SplitStop", "StopSplit"},
    };
    return rows;
}

TVIDEOZIP::TVIDEOZIP(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("VIDEOZIP"));
    setWindowTitle(QStringLiteral("O.R.V.A. Video Utils"));
    // Its colours follow the skin, as the other tool windows do.
    setPalette(skins::skinPalette(skins::skinDataNear(nullptr), QApplication::palette()));
    // Closing frees the window, so the destructor's stop, save and announcement run on every
    // accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1);

    // "Компрессия".
    auto *compress = new QWidget;
    compress->setObjectName(QStringLiteral("TabSheet1"));
    auto *c = new QFormLayout(compress);
    InputPath = named(new QLabel(Msg(103, QStringLiteral("<нет>"))), "InputPath");
    InputPath->setToolTip(QStringLiteral("Файл для конвертации"));
    OutPutPath = named(new QLabel(Msg(103, QStringLiteral("<нет>"))), "OutPutPath");
    OutPutPath->setToolTip(QStringLiteral("Файл, в который будет идти запись"));
    auto *inputSel = button("InputBtn", QStringLiteral("..."));
    auto *outputSel = button("OutputBtn", QStringLiteral("..."));
    // Puts a widget and its "..." button on one line, with the widget taking the spare width.
    auto row = [](QWidget *a, QWidget *b) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a, 1);
        h->addWidget(b);
        return w;
    };
    c->addRow(named(new QLabel(QStringLiteral("Вход:")), "Label1"), row(InputPath, inputSel));
    c->addRow(named(new QLabel(QStringLiteral("Выход:")), "Label2"), row(OutPutPath, outputSel));
    AudioCodec = new QComboBox;
    AudioCodec->setObjectName(QStringLiteral("AudioCodec"));
    AudioCodec->setToolTip(QStringLiteral("Аудио кодек"));
    VideoCodec = new QComboBox;
    VideoCodec->setObjectName(QStringLiteral("VideoCodec"));
    VideoCodec->setToolTip(QStringLiteral("Видео кодек"));
    VideoCodecSet = button("VideoCodecSet", QStringLiteral("..."));
    AudioCodecSet = button("AudioCodecSet", QStringLiteral("..."));
    c->addRow(named(new QLabel(QStringLiteral("Видео кодек")), "Label3"), row(VideoCodec, VideoCodecSet));
    c->addRow(named(new QLabel(QStringLiteral("Аудио кодек")), "Label4"), row(AudioCodec, AudioCodecSet));
    InputBytes = named(new QLabel, "InputBytes");
    Speed = named(new QLabel, "Speed");
    Time = named(new QLabel, "Time");
    LastTime = named(new QLabel, "LastTime");
    Status = named(new QLabel, "Status");
    c->addRow(named(new QLabel(QStringLiteral(" Вход:")), "Label5"), InputBytes);
    c->addRow(named(new QLabel(QStringLiteral(" Скорость:")), "Label6"), Speed);
    c->addRow(named(new QLabel(QStringLiteral(" Осталось:")), "Label7"), Time);
    c->addRow(named(new QLabel(QStringLiteral(" Прошло:")), "Label8"), LastTime);
    c->addRow(Status);
    Progress = new QProgressBar;
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    c->addRow(Progress);
    StartBtn = button("StartBtn", QStringLiteral("Старт"));
    StopBtn = button("StopBtn", QStringLiteral("Стоп"));
    HideBtn = button("HideBtn", QStringLiteral("Спрятать"));
    auto *buttons = new QWidget;
    auto *bl = new QHBoxLayout(buttons);
    bl->addWidget(StartBtn);
    bl->addWidget(StopBtn);
    bl->addWidget(HideBtn);
    c->addRow(buttons);
    compress->setWindowTitle(QStringLiteral("Компрессия")); // its Caption
    PageControl1->addTab(compress, compress->windowTitle());

    // "AVI -> Видео и аудио потоки".
    auto *split = new QWidget;
    split->setObjectName(QStringLiteral("TabSheet2"));
    auto *s = new QVBoxLayout(split);
    s->addWidget(named(new QLabel(QStringLiteral("Выбранные файлы:")), "Label9"));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->installEventFilter(this);
    s->addWidget(ListBox1, 1);
    s->addWidget(named(new QLabel(QStringLiteral("Папка для сохранения:")), "Label10"));
    Label11 = named(new QLabel, "Label11");
    Label11->setCursor(Qt::PointingHandCursor);
    Label11->installEventFilter(this);
    s->addWidget(Label11);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(named(new QLabel(QStringLiteral("Сохранять:")), "Label13"));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The items' order (audio, video, both) is the index StartSplit passes as the kind of save.
    ComboBox1->addItems(translateItems(QStringLiteral("VIDEOZIP"), QStringLiteral("ComboBox1"),
                                       {QStringLiteral("Аудио поток"), QStringLiteral("Видео поток"),
                                        QStringLiteral("Аудио и Видео потоки")}));
    // Both streams by default.
    ComboBox1->setCurrentIndex(2);
    saveRow->addWidget(ComboBox1, 1);
    s->addLayout(saveRow);
    AddBtn = button("AddBtn", QStringLiteral("Добавить"));
    DelBtn = button("DelBtn", QStringLiteral("Удалить"));
    SplitStart = button("SplitStart", QStringLiteral("Старт"));
    SplitStop = button("SplitStop", QStringLiteral("Стоп"));
    auto *sb = new QHBoxLayout;
    for (QPushButton *b : {AddBtn, DelBtn, SplitStart, SplitStop})
        sb->addWidget(b);
    s->addLayout(sb);
    Label12 = named(new QLabel, "Label12");
    s->addWidget(Label12);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar2 = new QProgressBar;
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    for (QProgressBar *b : {ProgressBar1, ProgressBar2}) {
        b->setRange(0, 100);
        b->setValue(0);
        s->addWidget(b);
    }
    split->setWindowTitle(QStringLiteral("AVI -> Видео и аудио потоки"));
    PageControl1->addTab(split, split->windowTitle());

    // "AVI Инфо".
    auto *info = new QWidget;
    info->setObjectName(QStringLiteral("TabSheet3"));
    auto *i = new QVBoxLayout(info);
    Label15 = named(new QLabel, "Label15");
    Label15->setCursor(Qt::PointingHandCursor);
    Label15->installEventFilter(this);
    i->addWidget(Label15);
    VideoPage = new QGroupBox(QStringLiteral("Видео"));
    VideoPage->setObjectName(QStringLiteral("VideoPage"));
    auto *vf = new QFormLayout(VideoPage);
    vf->addRow(Msg(138, QStringLiteral("Сжатие:")), VCompression = named(new QLabel, "VCompression"));
    vf->addRow(Msg(139, QStringLiteral("Битрейт:")), VBitRate = named(new QLabel, "VBitRate"));
    vf->addRow(Msg(140, QStringLiteral("Разрешение:")), VResolution = named(new QLabel, "VResolution"));
    vf->addRow(Msg(143, QStringLiteral("Цвет:")), VBitCount = named(new QLabel, "VBitCount"));
    vf->addRow(Msg(141, QStringLiteral("Длительность:")), VDuration = named(new QLabel, "VDuration"));
    AudioPage = new QGroupBox(QStringLiteral("Аудио"));
    AudioPage->setObjectName(QStringLiteral("AudioPage"));
    auto *af = new QFormLayout(AudioPage);
    af->addRow(Msg(142, QStringLiteral("Тип wav:")), AWaveType = named(new QLabel, "AWaveType"));
    af->addRow(Msg(139, QStringLiteral("Битрейт:")), ABitRate = named(new QLabel, "ABitRate"));
    af->addRow(Msg(144, QStringLiteral("Частота:")), ASampleRate = named(new QLabel, "ASampleRate"));
    af->addRow(Msg(145, QStringLiteral("Каналов:")), AChannels = named(new QLabel, "AChannels"));
    NotFound = named(new QLabel(QStringLiteral("Информация была не найдена")), "Label16");
    i->addWidget(VideoPage);
    i->addWidget(AudioPage);
    i->addWidget(NotFound);
    i->addStretch(1);
    // Both groups stay hidden until ShowInfo finds streams; until then the not-found text shows.
    VideoPage->hide();
    AudioPage->hide();
    info->setWindowTitle(QStringLiteral("AVI Инфо    "));
    PageControl1->addTab(info, info->windowTitle());

    // The encoders the AVI container takes, from FFmpeg's tables.
    fillEncoders(VideoCodec, video::VideoJobs::videoEncoders(),
                 {QStringLiteral("mpeg4"), QStringLiteral("libxvid")});
    fillEncoders(AudioCodec, video::VideoJobs::audioEncoders(),
                 {QStringLiteral("libmp3lame"), QStringLiteral("pcm_s16le")});

    m_timer = new QTimer(this);
    // Once a second the timer turns the last reported percent into figures. compressTick counts
    // elapsed seconds per tick, so it relies on this interval.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TVIDEOZIP::compressTick);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        // Opening the info tab asks for a file. The dialog waits for the event loop so the tab
        // switch finishes first, and a cancelled dialog leaves the earlier details.
        if (page == 2)
            QTimer::singleShot(0, this, [this] {
                const QStringList f = dialogs().chooseOpenFiles(
                    QString(), QString(), {{QStringLiteral("MicroSoft AVI Video"), QStringLiteral("*.avi")}},
                    false);
                if (!f.isEmpty())
                    ShowInfo(f.first());
            });
    });

    // Progress is only stored here; compressTick shows it.
    connect(&m_jobs, &video::VideoJobs::compressProgress, this, [this](int p) { m_percent = p; });
    connect(&m_jobs, &video::VideoJobs::splitFile, this,
            [this](int index) { ListBox1->setCurrentRow(index); });
    connect(&m_jobs, &video::VideoJobs::splitStatus, this, [this](int msg) { Label12->setText(Msg(msg)); });
    connect(&m_jobs, &video::VideoJobs::splitProgress, this, [this](int stream, int overall) {
        ProgressBar1->setValue(stream);
        ProgressBar2->setValue(overall);
    });
    // Both jobs share one finished signal, and the flag that is set tells which one ended. With
    // neither flag set, the signal is ignored.
    connect(&m_jobs, &video::VideoJobs::finished, this, [this](bool ok, const QString &error) {
        if (m_converting)
            compressFinished(ok, error);
        else if (m_saving)
            splitFinished(ok, error);
    });

    m_commands.add(QStringLiteral("CLOSE"), [this] { close(); });
    m_commands.add(QStringLiteral("INPUTPATHSEL"), [this] { InputPathSelect(); });
    m_commands.add(QStringLiteral("OUTPUTPATH"), [this] { OutputPathSelect(); });
    m_commands.add(QStringLiteral("START"), [this] { StartCompress(); });
    m_commands.add(QStringLiteral("STOP"), [this] { StopCompress(); });
    m_commands.add(QStringLiteral("TOTRAY"), [this] { ToggleVisible(); });
    m_commands.add(QStringLiteral("VideoCfgClick"), [this] { CodecSettings(true); });
    m_commands.add(QStringLiteral("AudioCfgClick"), [this] { CodecSettings(false); });
    m_commands.add(QStringLiteral("AddFiles"), [this] { AddFiles(); });
    m_commands.add(QStringLiteral("RemoveSelected"), [this] { RemoveSelected(); });
    m_commands.add(QStringLiteral("StartSplit"), [this] { StartSplit(); });
    m_commands.add(QStringLiteral("StopSplit"), [this] { StopSplit(); });
    // The handlers' names, as older skins spell the commands.
    m_commands.alias(QStringLiteral("InputPathClick"), QStringLiteral("INPUTPATHSEL"));
    m_commands.alias(QStringLiteral("OutputPathClick"), QStringLiteral("OUTPUTPATH"));
    m_commands.alias(QStringLiteral("StartClick"), QStringLiteral("START"));
    m_commands.alias(QStringLiteral("StopClick"), QStringLiteral("STOP"));
    m_commands.alias(QStringLiteral("N7Click"), QStringLiteral("TOTRAY")); // "Спрятать"
    skins::bindButtons(this, m_commands, buttonCommands());
    offerCommandTable(this, m_commands);
    // It takes part in the player's stacking: it follows the window above it (the skin-apply
    // message it receives as well changes nothing here).
    skins::TSkinManager::instance().registerForm(this);

    // Posted, so translation runs from the event loop once the constructor has built the whole
    // tree.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
    resize(420, 340);
    // The home folder is only the default; restoreState replaces it with a stored folder.
    SetFolder(QDir::homePath());
    restoreState();
}

TVIDEOZIP::~TVIDEOZIP()
{
    // A running job is stopped before the state is saved and the script hears DEINIT.
    m_jobs.stop();
    storeState();
    announce(QStringLiteral("VIDEOZIP.DEINIT"));
}

void TVIDEOZIP::announce(const QString &event)
{
    // Each event goes first to the skin script, then to the announced signal.
    skins::TSkinManager::instance().interpreter().RaiseScriptEvent(event);
    Q_EMIT announced(event);
}

bool TVIDEOZIP::event(QEvent *e)
{
    if (e->type() == QEvent::Type(QEvent::User + kMsgTranslate)) {
        translateForm(this);
        // The tab texts are copied again from the pages' titles, which hold the captions.
        for (int page = 0; page < PageControl1->count(); ++page)
            PageControl1->setTabText(page, PageControl1->widget(page)->windowTitle());
        return true;
    }
    if (skins::handleStackingEvent(this, e))
        return true;
    return QWidget::event(e);
}

void TVIDEOZIP::restoreState()
{
    // Without writable settings, nothing stored is read and the window keeps its default size,
    // place and folder.
    if (!Settings::writable())
        return;
    const Settings &settings = Settings::instance();
    const QRect g(settings.value(keys::videoToolsLeft, x()), settings.value(keys::videoToolsTop, y()),
                  settings.value(keys::videoToolsWidth, width()),
                  settings.value(keys::videoToolsHeight, height()));
    // A missing value falls back to the current geometry, and a stored size below 200 by 150 is
    // widened to it.
    resize(g.size().expandedTo(QSize(200, 150)));
    ui::placeWindow(this, g.topLeft());
    const QString path = settings.value(keys::videoToolsFolder);
    if (!path.isEmpty())
        SetFolder(path);
}

void TVIDEOZIP::storeState() const
{
    // Called from the destructor, so the values stored are those the window had when it closed.
    Settings &settings = Settings::instance();
    const QPoint place = ui::framePlace(this);
    settings.set(keys::videoToolsLeft, place.x());
    settings.set(keys::videoToolsTop, place.y());
    settings.set(keys::videoToolsWidth, width());
    settings.set(keys::videoToolsHeight, height());
    settings.set(keys::videoToolsFolder, m_folder);
}

void TVIDEOZIP::ToggleVisible()
{
    setVisible(!isVisible());
}

void TVIDEOZIP::closeEvent(QCloseEvent *e)
{
    // A running job keeps the window.
    if (m_converting || m_saving) {
        // StopCompress or StopSplit must end the job first. Once the finished handling clears the
        // flag, a close goes through.
        e->ignore();
        return;
    }
    e->accept();
}

// --- compression ---

void TVIDEOZIP::SetInput(const QString &path)
{
    m_input = path;
    m_inputSize = QFileInfo(path).size();
    InputPath->setText(QFileInfo(path).fileName());
    InputPath->setToolTip(path);
    // A new input drops the chosen output, so Start does nothing until an output is chosen again.
    m_output.clear();
    OutPutPath->setText(Msg(103, QStringLiteral("<нет>")));
}

void TVIDEOZIP::SetOutput(const QString &path)
{
    QString name = path;
    // A name without a suffix gets .avi: /tmp/clip becomes /tmp/clip.avi, while clip.mkv stays as
    // it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".avi");
    m_output = name;
    OutPutPath->setText(QFileInfo(name).fileName());
    OutPutPath->setToolTip(name);
}

void TVIDEOZIP::InputPathSelect()
{
    if (m_converting)
        return;
    const QStringList f = dialogs().chooseOpenFiles(QString(), QString(), {}, false);
    // Only the first chosen file is taken, and only if it is a regular file.
    if (!f.isEmpty() && QFileInfo(f.first()).isFile())
        SetInput(f.first());
}

void TVIDEOZIP::OutputPathSelect()
{
    if (m_converting)
        return;
    const QString f = dialogs().chooseSaveFile(
        QString(), QString(), QString(), {{QStringLiteral("Microsoft Avi Video"), QStringLiteral("*.avi")}});
    if (!f.isEmpty())
        SetOutput(f);
}

void TVIDEOZIP::setCompressControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{AudioCodec, VideoCodec, AudioCodecSet, VideoCodecSet,
                                                       InputPath, OutPutPath, StartBtn})
        w->setEnabled(on);
}

void TVIDEOZIP::StartCompress()
{
    // Returns without a message when a job runs, when the input is missing or not a file, when no
    // output is set, or when either box is empty.
    if (m_converting || m_saving || m_input.isEmpty() || !QFileInfo(m_input).isFile() || m_output.isEmpty() ||
        VideoCodec->currentIndex() < 0 || AudioCodec->currentIndex() < 0)
        return;
    if (video::VideoJobs::sameFile(m_input, m_output)) {
        // Reading and writing one file at once would destroy it.
        showError(Msg(210, QStringLiteral("Файл для записи совпадает с исходным файлом!")),
                  Msg(450, QStringLiteral("Ошибка:")));
        return;
    }
    const QString videoEncoder = VideoCodec->currentData().toString(),
                  audioEncoder = AudioCodec->currentData().toString();
    // An encoder whose settings were never chosen gets an empty set. If the job does not start,
    // nothing here changes.
    if (!m_jobs.startCompress(m_input, m_output, videoEncoder, audioEncoder, m_settings.value(videoEncoder),
                              m_settings.value(audioEncoder)))
        return;
    setCompressControlsEnabled(false);
    m_converting = true;
    m_percent = 0;
    // Starting at 1 keeps compressTick's divisions by m_elapsed away from zero; the first tick
    // shows one second.
    m_elapsed = 1;
    Status->setText(Msg(102, QStringLiteral("Статус: преобразование...")));
    announce(QStringLiteral("VIDEOZIP.START"));
    m_timer->start();
}

void TVIDEOZIP::CodecSettings(bool video)
{
    QComboBox *box = video ? VideoCodec : AudioCodec;
    // Only one settings dialog at a time, and none during a compression.
    if (m_converting || box->currentIndex() < 0 || findChild<EncoderSettingsDialog *>())
        return;
    const QString encoder = box->currentData().toString();
    auto *dialog = new EncoderSettingsDialog(box->currentText(), video::VideoJobs::encoderOptions(encoder),
                                             m_settings.value(encoder), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Stored under the encoder captured when the dialog opened. Only accepting replaces that
    // encoder's settings; cancelling keeps the earlier ones.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, encoder] { m_settings.insert(encoder, dialog->settings()); });
    dialog->open();
}

void TVIDEOZIP::StopCompress()
{
    if (m_converting)
        m_jobs.stop(); // the end arrives as the job's end
}

void TVIDEOZIP::compressTick()
{
    if (!m_converting)
        return;
    Progress->setValue(m_percent);
    if (m_percent >= 100)
        Status->setText(Msg(105, QStringLiteral("Статус: завершаю...")));
    // With 200,000,000 input bytes, 25 percent and m_elapsed 10, done is 50,000,000 and the speed
    // 5,000,000 per second. The remaining 150,000,000 then take 30 s, shown as 00:00:30. Sizes are
    // capped at the largest 32-bit value for FormatFileSize.
    const double done = double(m_inputSize) * m_percent / 100.0;
    InputBytes->setText(FormatFileSize(uint32_t(std::min<double>(done, 4294967295.0))) +
                        QStringLiteral(" [") + QString::number(m_percent) + QStringLiteral("%]"));
    Speed->setText(FormatFileSize(uint32_t(std::min<double>(done / m_elapsed, 4294967295.0))) +
                   QStringLiteral("/s"));
    const double perSecond = done / m_elapsed;
    // Until a percent above zero arrives, the remaining time shows as 00:00:00.
    Time->setText(hms(m_percent > 0 && perSecond > 0 ? qint64((double(m_inputSize) - done) / perSecond) : 0));
    LastTime->setText(hms(m_elapsed));
    ++m_elapsed;
}

void TVIDEOZIP::compressFinished(bool ok, const QString &error)
{
    // Resets the whole compression state, including paths, labels and bar, so the next job needs a
    // new input and output.
    m_timer->stop();
    m_converting = false;
    m_input.clear();
    m_output.clear();
    InputPath->setText(Msg(103, QStringLiteral("<нет>")));
    OutPutPath->setText(Msg(103, QStringLiteral("<нет>")));
    InputPath->setToolTip(QString());
    OutPutPath->setToolTip(QString());
    Progress->setValue(100);
    Status->clear();
    // A failure says why rather than that the work is done.
    if (ok || error == QLatin1String("stopped"))
        showInfo(Msg(104, QStringLiteral("Оператор завершил работу!")));
    else
        showError(error, Msg(450, QStringLiteral("Ошибка:")));
    setCompressControlsEnabled(true);
    // The bar ends at 0, ready for the next job.
    Progress->setValue(0);
}

// --- split ---

void TVIDEOZIP::AddFiles()
{
    if (m_saving)
        return;
    const QStringList f = dialogs().chooseOpenFiles(
        QString(), QString(), {{QStringLiteral("Microsoft AVI Video (*.avi)"), QStringLiteral("*.avi")}},
        true);
    // Chosen files are appended as they come. Duplicates are not filtered, and a cancelled dialog
    // adds nothing.
    ListBox1->addItems(f);
}

void TVIDEOZIP::RemoveSelected()
{
    if (m_saving)
        return;
    // Deleting an item also removes it from the list widget.
    for (QListWidgetItem *item : ListBox1->selectedItems())
        delete item;
}

QString TVIDEOZIP::ShortPath(const QString &path, int width,
                             const std::function<int(const QString &)> &measure)
{
    // Returns the path unchanged when it fits. Otherwise /home/user/videos/out/ becomes
    // /home/../out/, and a path of fewer than three parts is returned unchanged even when too
    // wide. A shortened path always starts and ends with a slash.
    if (measure(path) <= width)
        return path;
    // The root, the first folder, "../" and the last folder.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return path;
    return QLatin1Char('/') + parts.first() + QStringLiteral("/../") + parts.last() + QLatin1Char('/');
}

void TVIDEOZIP::SetFolder(const QString &folder)
{
    QString f = folder;
    // The stored folder always ends in a slash, and that form is what the split job receives.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    m_folder = f;
    Label11->setToolTip(f);
    const QFontMetrics metrics(Label11->font());
    // A label narrower than 200 pixels is measured as 200.
    Label11->setText(ShortPath(f, std::max(Label11->width(), 200),
                               [&](const QString &t) { return metrics.horizontalAdvance(t); }));
}

void TVIDEOZIP::ChooseFolder()
{
    // The folder cannot change while a split runs.
    if (m_saving)
        return;
    const QString f = dialogs().chooseFolder(Msg(3, QStringLiteral("Выбери папку для сохранения")), m_folder);
    if (!f.isEmpty())
        SetFolder(f);
}

void TVIDEOZIP::setSplitControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{AddBtn, DelBtn, SplitStart, ComboBox1, Label11})
        w->setEnabled(on);
}

void TVIDEOZIP::StartSplit()
{
    if (m_saving || m_converting || ListBox1->count() == 0)
        return;
    QStringList files;
    // Files go to the job in list order. splitFile reports the index being worked on, which
    // selects that row.
    for (int i = 0; i < ListBox1->count(); ++i)
        files << ListBox1->item(i)->text();
    // The combo's index becomes the kind of save, so the enum's order has to match the three
    // items.
    if (!m_jobs.startSplit(files, m_folder, video::VideoJobs::SaveWhat(ComboBox1->currentIndex())))
        return;
    m_saving = true;
    setSplitControlsEnabled(false);
}

void TVIDEOZIP::StopSplit()
{
    if (m_saving)
        m_jobs.stop();
}

void TVIDEOZIP::splitFinished(bool, const QString &error)
{
    // Errors of single files are not reported one by one: the last one shows in the status.
    if (!error.isEmpty())
        Label12->setText(error);
    // The last status and bars stay for one second. m_saving stays set until then, so closing and
    // a new split are still refused.
    QTimer::singleShot(1000, this, [this] {
        ProgressBar1->setValue(0);
        ProgressBar2->setValue(0);
        Label12->clear();
        m_saving = false;
        setSplitControlsEnabled(true);
    });
}

// --- info ---

void TVIDEOZIP::ShowInfo(const QString &path)
{
    Label15->setText(QFileInfo(path).fileName());
    Label15->setToolTip(path);
    TType d;
    // NotFound shows unless the file was read and has at least one stream. When the file was read,
    // all fields are filled, even those of a hidden group.
    const bool found = ReadVideoDetails(path, d);
    VideoPage->setVisible(found && d.HasVideo);
    AudioPage->setVisible(found && d.HasAudio);
    NotFound->setVisible(!(found && (d.HasVideo || d.HasAudio)));
    if (!found)
        return;
    VCompression->setText(d.VideoCodec);
    VBitRate->setText(QString::number(d.BitRate) + QStringLiteral(" Kbps"));
    VResolution->setText(QString::asprintf("%d X %d", d.BitmapHeader.biWidth, d.BitmapHeader.biHeight));
    VBitCount->setText(QString::number(d.BitmapHeader.biBitCount) + QStringLiteral(" bit"));
    // Duration is divided by 1000 because hms takes seconds.
    VDuration->setText(hms(d.Duration / 1000));
    AWaveType->setText(d.AudioCodec);
    // Bytes per second become kilobits: 16000 gives 128 kbps. The 64-bit product avoids overflow.
    ABitRate->setText(QString::number(uint64_t(d.WaveFormat.nAvgBytesPerSec) * 8 / 1000) +
                      QStringLiteral(" kbps"));
    ASampleRate->setText(QString::number(d.WaveFormat.nSamplesPerSec) + QStringLiteral(" Hz"));
    AChannels->setText(QString::number(d.WaveFormat.nChannels));
}

// --- keys and clicks ---

void TVIDEOZIP::keyPressEvent(QKeyEvent *e)
{
    // Delete on the split tab removes the selected files, just as it does inside the list.
    if (e->key() == Qt::Key_Delete && PageControl1->currentIndex() == 1) {
        RemoveSelected();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TVIDEOZIP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release on the folder label asks for a folder; ChooseFolder refuses this during a
        // split.
        if (watched == Label11)
            ChooseFolder();
        else if (watched == Label15)
            QTimer::singleShot(0, this, [this] {
                const QStringList f = dialogs().chooseOpenFiles(
                    QString(), QString(), {{QStringLiteral("MicroSoft AVI Video"), QStringLiteral("*.avi")}},
                    false);
                if (!f.isEmpty())
                    ShowInfo(f.first());
            });
    } else if (event->type() == QEvent::KeyPress && watched == ListBox1 &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        // The Delete key is consumed so the list does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orva3::forms
