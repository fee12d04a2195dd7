// The converter window's recording page: device, input, level and threshold, the meter, and
// recording into the chosen encoder.
#include "converter/window/encoderform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "converter/window/levelmeter.h"
#include "player/recorder/recorder.h"
#include "player/streaminfo.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

#include <cmath>

namespace orva3::forms {

using recorder::TORVA3Recorder;

// PaintBox1: shows the meter picture the window last drew.
class MeterBox : public QWidget {
public:
    // Keeps the form so it can read m_meter as a friend. The fixed size equals the meter picture,
    // so drawing at 0,0 covers the box exactly.
    explicit MeterBox(TEncoderForm *form, QWidget *parent) : QWidget(parent), m_form(form)
    {
        setFixedSize(kMeterWidth, kMeterHeight);
    }

protected:
    // Shows black until the first drawLevelMeter call has filled m_meter.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_form->m_meter.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(0, 0, m_form->m_meter);
    }

private:
    TEncoderForm *m_form;
};

namespace {

// FormatFileSize takes a uint32_t, so the count is clamped first. A negative value shows as 0, and
// 5,000,000,000 shows as 4,294,967,295 instead of wrapping.
QString sizeText(qint64 bytes)
{
    return FormatFileSize(uint32_t(std::clamp<qint64>(bytes, 0, 0xffffffffLL)));
}

QLabel *pageLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// base, or base-1, base-2 … : the first whose output (any extension of the encoder) is new.
QString unusedBase(const QString &base, const QStringList &extensions)
{
    // An encoder with no extensions still checks the bare name, through a list holding one empty
    // extension. For base "out/14-03-09" with {".mp3"}, if "14-03-09.mp3" exists, "14-03-09-1.mp3"
    // is tried next. The loop has no upper bound.
    const QStringList exts = extensions.isEmpty() ? QStringList{QString()} : extensions;
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        bool taken = false;
        for (const QString &ext : exts)
            taken = taken || QFileInfo::exists(candidate + ext);
        if (!taken)
            return candidate;
    }
}

} // namespace

// SaveTimer is used here but not created here, and TabSheet1, TabSheet2, StartBtn and Button1 are
// used too. They must all exist before this runs.
void TEncoderForm::buildRecorderPage()
{
    ORVA3Recorder1 = new TORVA3Recorder(this);
    ORVA3Recorder1->setObjectName(QStringLiteral("ORVA3Recorder1"));
    ORVA3Recorder1->setInterval(1000);
    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(TabSheet2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ScrollBar1 = new QScrollBar(Qt::Horizontal, TabSheet2);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    // The amplifier slider runs 0 to 100 and starts at 40. The threshold slider starts at 0, which
    // gives a gate of 0 and no red line.
    ScrollBar1->setRange(0, 100);
    ScrollBar1->setValue(40);
    ScrollBar2 = new QScrollBar(Qt::Horizontal, TabSheet2);
    ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
    ScrollBar2->setRange(0, 100);
    PaintBox1 = new MeterBox(this, TabSheet2);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));

    auto *l = new QGridLayout(TabSheet2);
    l->addWidget(pageLabel(TabSheet2, "Label12", QStringLiteral("Запись с устройства:")), 0, 0);
    l->addWidget(ComboBox1, 0, 1);
    l->addWidget(pageLabel(TabSheet2, "Label13", QStringLiteral("Аудио вход:")), 1, 0);
    l->addWidget(ComboBox2, 1, 1);
    l->addWidget(pageLabel(TabSheet2, "Label14", QStringLiteral("Усилитель звука:")), 2, 0);
    l->addWidget(ScrollBar1, 2, 1);
    l->addWidget(pageLabel(TabSheet2, "Label15", QStringLiteral("Уровень сигнала:")), 3, 0);
    l->addWidget(ScrollBar2, 3, 1);
    l->addWidget(PaintBox1, 4, 0, 1, 2, Qt::AlignHCenter);
    l->setColumnStretch(1, 1);
    l->setRowStretch(5, 1);
    // Mouse tracking lets the window's eventFilter see the page's mouse moves even when no button
    // is pressed.
    TabSheet2->setMouseTracking(true);
    TabSheet2->installEventFilter(this);

    QStringList devices;
    ORVA3Recorder1->GetDevices(devices);
    ComboBox1->addItems(devices);
    // No device is chosen at build. This happens before the connects below, so deviceChanged does
    // not run yet. startRecording picks the first device if none has been chosen by then.
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TEncoderForm::deviceChanged);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TEncoderForm::inputChanged);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { ORVA3Recorder1->SetInputLevel(v); });
    // Maps 0 to 100 onto the meter's 0 to 75. For example, 40 becomes 30 and 100 becomes 75.
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) {
        // The threshold is a percentage of the meter's height: the gate and the red line agree.
        ORVA3Recorder1->Signalx = uint(std::lround(v * 0.75));
    });

    // Recording locks Start, Button1 and the device and input choices. OnStop unlocks them and
    // also re-enables the file page that startRecording disabled.
    ORVA3Recorder1->OnStart = [this](TORVA3Recorder *) {
        for (QWidget *w : std::initializer_list<QWidget *>{StartBtn, Button1, ComboBox1, ComboBox2})
            w->setEnabled(false);
    };
    ORVA3Recorder1->OnStop = [this](TORVA3Recorder *) {
        for (QWidget *w : std::initializer_list<QWidget *>{StartBtn, Button1, ComboBox1, ComboBox2})
            w->setEnabled(true);
        TabSheet1->setEnabled(true);
    };
    ORVA3Recorder1->OnData = [this](TORVA3Recorder *, const char *b, int n) { onRecorderData(b, n); };
    // The callback's third figure is not used.
    ORVA3Recorder1->OnInfo = [this](TORVA3Recorder *, qint64 passed, qint64, qint64 freeBytes, qint64 size) {
        onRecorderInfo(passed, freeBytes, size);
    };
    ORVA3Recorder1->OnDraw = [this](TORVA3Recorder *, const QStringList &h) { onRecorderDraw(h); };
    // The disk filling up ends the recording as "Стоп" does, once the current write is over.
    ORVA3Recorder1->OnLowSpace = [this](TORVA3Recorder *) {
        // Queued, so stopRecording runs later from the window's event loop and not inside the
        // recorder's callback. If a stop has already happened by then, m_recording is false and
        // nothing more is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_recording)
                    stopRecording();
            },
            Qt::QueuedConnection);
    };
    // While recording, each tick drains with false, unlike the Drain(true) used when stopping, and
    // then refreshes the buffer label.
    connect(SaveTimer, &QTimer::timeout, this, [this] {
        ORVA3Recorder1->Drain(false);
        showBufferSize();
    });
}

void TEncoderForm::deviceChanged()
{
    // Cleared first, so a device that fails SetDevice leaves no inputs. Filling the empty list
    // selects input 0, which runs inputChanged and shows that input's level.
    ComboBox2->clear();
    if (!ORVA3Recorder1->SetDevice(ComboBox1->currentIndex()))
        return;
    QStringList inputs;
    ORVA3Recorder1->GetInputs(inputs);
    ComboBox2->addItems(inputs);
}

void TEncoderForm::inputChanged()
{
    const int level = ORVA3Recorder1->GetInputLevel(ComboBox2->currentIndex());
    // A negative level leaves the slider where it is.
    if (level >= 0) {
        const QSignalBlocker quiet(ScrollBar1); // showing the level sets nothing
        ScrollBar1->setValue(level);
    }
}

void TEncoderForm::showBufferSize()
{
    const int bytes = ORVA3Recorder1->BufferedBytes();
    Label11->setText(QLatin1Char('[') + sizeText(bytes) + QLatin1Char(']'));
    // 102,400 bytes is about 78 % of the 131,072-byte limited buffer, and far less of the 8 MiB
    // one.
    Label11->setStyleSheet(bytes > 102400 ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

void TEncoderForm::startRecording()
{
    const converter::EncPluginPtr encoder = chosenEncoder();
    TabSheet1->setEnabled(false);
    // The options are copied into the recorder on every start, before Start, so changes made in
    // the options dialog take effect on the next recording.
    const Options &o = options();
    TORVA3Recorder *r = ORVA3Recorder1;
    r->Overwrite = o.overWrite;
    r->MultiColor = o.multiColor;
    r->setInterval(o.recInterval);
    r->ShowInfo = o.recMessages;
    r->ShowErr = o.recError;
    r->SetBufferSize(o.bufferLimit ? 131072 : 8 * 1024 * 1024);
    ORVA3_EncFormat format{};
    format.FormatIndex = Formats->currentIndex();
    format.SampleRate = 44100;
    format.BitsPerSample = 16;
    format.Channels = 2;
    const QString folder = OutputFolder();
    // An existing recording of the same second is not replaced unless the option says so.
    QString base = QDir(folder).filePath(QTime::currentTime().toString(QStringLiteral("hh-mm-ss")));
    if (!r->Overwrite)
        base = unusedBase(base, encoder->outputExtensions());
    r->SetFileName(base);
    // Started before Start, so the speed counts the device's opening time as well.
    m_recordClock.start();
    // Choosing the first device here runs deviceChanged, which fills the inputs before Start. An
    // unselected input (-1) is passed as 0.
    if (ComboBox1->currentIndex() < 0 && ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    if (!r->Start(std::max(ComboBox2->currentIndex(), 0))) {
        // The device did not open: the error was shown (ShowErr) and no file is made.
        TabSheet1->setEnabled(true);
        Status->setText(Msg(45));
        return;
    }
    // The sliders' level and threshold are applied only after the device has opened.
    r->SetInputLevel(ScrollBar1->value());
    r->Signalx = uint(std::lround(ScrollBar2->value() * 0.75));
    m_recordStream = std::make_unique<converter::TORVA3WriteStream>(encoder, base, format);
    if (!m_recordStream->ready()) {
        m_recordStream.reset();
        r->Stop();
        r->Drain(true);
        if (o.encMessages)
            notify(Msg(40) + QStringLiteral(" [") + encoder->name() + QStringLiteral("] ") + Msg(41), true);
        Status->setText(Msg(45));
        return;
    }
    // Set only when the stream is ready, so lastRecording keeps the previous file after a failed
    // start.
    m_recordPath = m_recordStream->finalPath();
    Status->setText(Msg(146));
    m_recording = true;
    // From here Busy() is true, and SaveTimer begins draining into the stream.
    setBusy(true);
    SaveTimer->start();
}

void TEncoderForm::stopRecording()
{
    // Stops, flushes and closes now: no waiting for a block that passes the level gate, which
    // silence never sends.
    m_recording = false;
    SaveTimer->stop();
    ORVA3Recorder1->Stop();
    // The final drain happens while the stream is still open, and only then is the stream closed.
    ORVA3Recorder1->Drain(true);
    if (m_recordStream) {
        // What was recorded is kept even when closing failed (a full disk keeps what it took);
        // it gets its final name here, or the stream would remove it as unfinished.
        const bool closed = m_recordStream->close();
        const bool named = m_recordStream->commit();
        // Errors are shown only when the recording-error option is on. The stream is dropped
        // either way.
        if ((!closed || !named) && options().recError)
            dialogs().message(m_recordStream->errorText(), QStringLiteral("O.R.V.A. Encoder"),
                              DialogButton::Ok, DialogIcon::Warning);
        m_recordStream.reset();
    }
    showBufferSize();
    Status->setText(Msg(45));
    setBusy(false);
}

void TEncoderForm::onRecorderData(const char *buffer, int count)
{
    // Blocks that arrive while no stream exists, such as those between Start and the stream's
    // creation, are not written. The buffer label is updated in any case.
    if (m_recordStream)
        m_recordStream->write(buffer, uint32_t(count));
    showBufferSize();
}

void TEncoderForm::onRecorderInfo(qint64 passed, qint64 freeBytes, qint64 diskSize)
{
    if (!m_recordStream)
        return;
    if (diskSize > 0)
        Progress->setValue(int(std::lround(100.0 * double(diskSize - freeBytes) / double(diskSize))));
    // Uses the encoder's count of output bytes when it has one, and otherwise the size of the file
    // on disk.
    const qint64 out = m_recordStream->outputBytes() > 0 ? m_recordStream->outputBytes()
                                                         : QFileInfo(m_recordStream->path()).size();
    Compress->setText(
        passed > 0 ? QStringLiteral("[ %1 % ]").arg(100 - std::lround(double(out) * 100 / double(passed)))
                   : QStringLiteral("[ 0 % ]"));
    Input->setText(QLatin1Char('[') + sizeText(passed) + QLatin1Char(']'));
    Output->setText(QLatin1Char('[') + sizeText(out) + QLatin1Char(']'));
    const qint64 seconds = m_recordClock.elapsed() / 1000;
    // The +1 avoids dividing by zero in the first second. After 9 s with 1,760,000 bytes, the
    // speed shows 176,000 per second.
    Speed->setText(QLatin1Char('[') + sizeText(std::llround(double(passed) / double(seconds + 1))) +
                   QStringLiteral("/s ]"));
}

void TEncoderForm::onRecorderDraw(const QStringList &history)
{
    // A hidden window skips drawing, and m_meter keeps the last picture it drew.
    if (!isVisible())
        return;
    drawLevelMeter(m_meter, history, options().multiColor, int(ORVA3Recorder1->Signalx));
    PaintBox1->update();
}

} // namespace orva3::forms
