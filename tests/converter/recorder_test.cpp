// The recorder and the window's recording page: SDL's disk capture driver reading a prepared
// file (no sound server), a private PulseAudio server fed by paplay and recorded from the
// output's monitor, silence, the dummy driver and a driver that does not start (no device); and
// the gate, the meter and the ring on their own.
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "converter/window/encoderform.h"
#include "converter/window/levelmeter.h"
#include "player/recorder/capturering.h"
#include "player/recorder/recorder.h"

#include "../audio/audiofixtures.h"
#include "converterfixtures.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTime>
#include <gtest/gtest.h>

using namespace orva3;
using forms::TEncoderForm;
using recorder::TORVA3Recorder;

namespace {

QByteArray wavData(const QString &path)
{
    test::WavHeader h;
    if (!test::readWavHeader(path, h))
        return {};
    return test::readFile(path).mid(44, qsizetype(h.dataSize));
}

// Noise without a silent stretch: every gate unit passes at threshold 0.
QByteArray noiseBytes(int frames, quint32 seed)
{
    QByteArray b(frames * 4, Qt::Uninitialized);
    auto *s = reinterpret_cast<int16_t *>(b.data());
    for (int i = 0; i < frames * 2; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = int16_t(int(seed >> 16) % 20000 + 100);
    }
    return b;
}

class RecorderPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options() = Options{};
        options().showFromTray = false;
        out = test::makeTempDir(QStringLiteral("rec"));
        saved = qgetenv("SDL_AUDIODRIVER");
    }
    void TearDown() override
    {
        delete form;
        qputenv("SDL_AUDIODRIVER", saved);
    }
    TEncoderForm &open()
    {
        form = new TEncoderForm;
        form->show();
        QCoreApplication::processEvents();
        form->SetOutputFolder(out);
        form->PageControl1->setCurrentIndex(1);
        form->Encoders->setCurrentIndex(form->Encoders->findText(QStringLiteral("ORVA WAV Encoder")));
        form->Formats->setCurrentIndex(form->Formats->findText(QStringLiteral("44100 Hz  16 bit 2 Chan")));
        return *form;
    }

    QString out;
    QByteArray saved;
    ScriptedDialogs dialogs;
    TEncoderForm *form = nullptr;
};

TEST_F(RecorderPageTest, DiskDriverRecordingEqualsTheFileItReadsAndNeverReplacesAFile)
{
    // 3 s of noise: a whole number of gate units, then the driver's silence, which the gate drops.
    const QByteArray fixture = noiseBytes(4096 * 32, 7);
    const QString raw = test::writeFile(out + QStringLiteral("/in.raw"), fixture);
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(raw));
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    // Recordings of this second and the next ones exist already: none may be replaced.
    const QTime now = QTime::currentTime();
    for (int s = 0; s < 4; ++s)
        test::writeFile(out + QLatin1Char('/') + now.addSecs(s).toString(QStringLiteral("hh-mm-ss")) +
                            QStringLiteral(".wav"),
                        "keep");
    open();
    ASSERT_GE(form->ComboBox1->count(), 1);
    form->ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(form->ComboBox2->count(), 1);    // no sound server: one input
    EXPECT_EQ(form->ScrollBar1->value(), 100); // its software gain, unchanged sound
    QTest::mouseClick(form->StartBtn, Qt::LeftButton);
    ASSERT_TRUE(form->recording()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(TEncoderForm::Busy());
    EXPECT_FALSE(form->StartBtn->isEnabled());
    EXPECT_EQ(form->Status->text(), QStringLiteral("Статус: запись..."));
    ASSERT_TRUE(test::waitFor([&] { return form->ORVA3Recorder1->PassedBytes() >= fixture.size(); }, 20000));
    // Silence that must not be written: eight gate units of it delivered after the file.
    ASSERT_TRUE(test::waitFor(
        [&] {
            return form->ORVA3Recorder1->CapturedBytes() >=
                   uint64_t(fixture.size()) + 8u * TORVA3Recorder::kGateUnit;
        },
        20000));
    QTest::mouseClick(form->StopBtn, Qt::LeftButton);
    EXPECT_FALSE(form->recording());
    EXPECT_FALSE(TEncoderForm::Busy());
    EXPECT_TRUE(form->StartBtn->isEnabled());

    const QString path = form->lastRecording();
    EXPECT_TRUE(path.endsWith(QStringLiteral("-1.wav"))) << path.toStdString();
    EXPECT_EQ(form->ORVA3Recorder1->DroppedBytes(), 0u);
    const QByteArray got = wavData(path);
    EXPECT_EQ(got.size(), fixture.size());
    EXPECT_TRUE(got == fixture);
    for (const QString &name : QDir(out).entryList({QStringLiteral("*-*-*.wav")}))
        if (name.size() == 12) { // hh-mm-ss.wav
            EXPECT_EQ(test::readFile(out + QLatin1Char('/') + name), QByteArray("keep"))
                << name.toStdString();
        }
}

TEST_F(RecorderPageTest, SilenceStillStopsAtOnce)
{
    // The disk driver reading an empty file delivers nothing but silence.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(test::writeFile(out + QStringLiteral("/in.raw"), {})));
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    open();
    form->ComboBox1->setCurrentIndex(0);
    form->StartBtnClick();
    ASSERT_TRUE(form->recording()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    // Under way: the device has delivered its silence for a while.
    ASSERT_TRUE(test::waitFor(
        [&] { return form->ORVA3Recorder1->CapturedBytes() >= 8u * TORVA3Recorder::kGateUnit; }, 20000));
    QElapsedTimer clock;
    clock.start();
    form->StopBtnClick();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(form->recording());
    EXPECT_FALSE(TEncoderForm::Busy());
    test::WavHeader h;
    ASSERT_TRUE(test::readWavHeader(form->lastRecording(), h));
    EXPECT_EQ(h.dataSize, 0u); // all silence, all dropped by the gate
    EXPECT_EQ(h.riffSize, 36u);
}

TEST_F(RecorderPageTest, AStartWithoutADeviceSaysSoAndMakesNoFile)
{
    // A driver that does not start, and SDL's dummy driver (what is left when no device opens),
    // whose endless silence would make an empty recording.
    const struct {
        const char *driver;
        const char *text;
    } cases[] = {{"no-such-driver", ""}, {"dummy", "Нет устройства записи"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.driver);
        qputenv("SDL_AUDIODRIVER", c.driver);
        dialogs.asked.clear();
        open();
        form->StartBtnClick();
        EXPECT_FALSE(form->recording());
        EXPECT_FALSE(TEncoderForm::Busy());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Нельзя начать запись!\rКод:")));
        EXPECT_TRUE(dialogs.messages()[0].endsWith(QString::fromUtf8(c.text)));
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(form->TabSheet1->isEnabled());
        EXPECT_EQ(form->Status->text(), QStringLiteral("Статус: готов к работе"));
        delete form;
        form = nullptr;
    }
}

// A private PulseAudio server: a null sink (with its monitor) and a source remapped from that
// monitor.
class PulseServer {
public:
    bool start(const QString &folder)
    {
        m_socket = folder + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("HOME"), folder);
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--log-level=0"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix socket=") + m_socket,
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=rec_sink")});
        if (!m_server.waitForStarted(5000))
            return false;
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + m_socket));
        if (!test::waitFor([&] { return pactl({QStringLiteral("info")}) == 0; }, 10000))
            return false;
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                      QStringLiteral("master=rec_sink.monitor"), QStringLiteral("source_name=fake_mic"),
                      QStringLiteral("source_properties=device.description=FakeMic")}) == 0;
    }
    ~PulseServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
        qunsetenv("PULSE_SERVER");
    }
    static int pactl(const QStringList &args, QByteArray *out = nullptr)
    {
        return test::runProgram(QStringLiteral("pactl"), args, out, nullptr, 5000);
    }

private:
    QString m_socket;
    QProcess m_server;
};

TEST_F(RecorderPageTest, PulseServerRecordsWhatIsPlayedFromTheOutputsMonitor)
{
    for (const char *tool : {"pulseaudio", "pactl", "paplay"})
        if (!test::haveTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " missing";
    PulseServer server;
    ASSERT_TRUE(server.start(test::makeTempDir(QStringLiteral("pulse"))));
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    // Noise after a quarter second of silence: a new stream's first moments may be lost to the
    // sink's rewind, and the gate drops the silence anyway.
    const QByteArray noise = noiseBytes(44100 * 2, 11);
    // Silence after the noise too: paplay ends once the server holds its data, which the null
    // sink then plays out in real time, so without it the noise's tail could still be on its way.
    const QByteArray played = QByteArray(44100, '\0') + noise + QByteArray(44100 * 4 * 3, '\0');
    const QString wav = test::ffmpegMake(out + QStringLiteral("/played.wav"),
                                         {QStringLiteral("-f"), QStringLiteral("s16le"),
                                          QStringLiteral("-ar"), QStringLiteral("44100"),
                                          QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"),
                                          test::writeFile(out + QStringLiteral("/played.raw"), played)});
    ASSERT_FALSE(wav.isEmpty());
    open();
    QStringList devices;
    for (int i = 0; i < form->ComboBox1->count(); ++i)
        devices << form->ComboBox1->itemText(i);
    // Inputs and the monitor of the output: what is playing can be recorded.
    EXPECT_TRUE(devices.contains(QStringLiteral("FakeMic")))
        << devices.join(QStringLiteral(", ")).toStdString();
    const QString monitor = QStringLiteral("Monitor of Null Output");
    const int device = form->ComboBox1->findText(monitor);
    ASSERT_GE(device, 0) << devices.join(QStringLiteral(", ")).toStdString();
    form->ComboBox1->setCurrentIndex(device);
    // Byte equality is the point here, not the limited buffer: a test machine busy with other
    // tests can hold the window's thread longer than the limited ring's 0.7 s.
    options().bufferLimit = false;
    ASSERT_EQ(form->ComboBox2->count(), 1);
    EXPECT_EQ(form->ComboBox2->itemText(0), monitor);
    form->ComboBox2->setCurrentIndex(0);
    EXPECT_EQ(form->ScrollBar1->value(), 100); // the server's volume
    // The level slider is the server's source volume.
    form->ScrollBar1->setValue(50);
    QByteArray volume;
    PulseServer::pactl({QStringLiteral("get-source-volume"), QStringLiteral("rec_sink.monitor")}, &volume);
    EXPECT_TRUE(volume.contains(" 50%")) << volume.constData();
    form->ScrollBar1->setValue(100);

    form->StartBtnClick();
    ASSERT_TRUE(form->recording()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    // The stream is live (the server sends silence) before the sound starts.
    ASSERT_TRUE(test::waitFor([&] { return form->ORVA3Recorder1->CapturedBytes() > 0; }, 20000));
    QProcess play;
    play.start(QStringLiteral("paplay"), {QStringLiteral("--device=rec_sink"), wav});
    ASSERT_TRUE(test::waitFor([&] { return play.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(play.exitCode(), 0);
    // The noise has come through the gate, and two units after it have arrived (the rest of the
    // unit it ended in).
    EXPECT_TRUE(test::waitFor([&] { return form->ORVA3Recorder1->PassedBytes() >= noise.size(); }, 20000));
    const uint64_t seen = form->ORVA3Recorder1->CapturedBytes();
    EXPECT_TRUE(test::waitFor(
        [&] { return form->ORVA3Recorder1->CapturedBytes() >= seen + 2u * TORVA3Recorder::kGateUnit; },
        20000));
    form->StopBtnClick();
    EXPECT_EQ(form->ORVA3Recorder1->DroppedBytes(), 0u);

    const QByteArray got = wavData(form->lastRecording());
    const qsizetype at = got.indexOf(noise.left(4096));
    ASSERT_GE(at, 0) << "recorded " << got.size() << " bytes";
    EXPECT_EQ(at % 4, 0);
    EXPECT_TRUE(got.mid(at, noise.size()) == noise);
    // Before the noise only the rest of the gate unit it started in.
    EXPECT_LT(at, TORVA3Recorder::kGateUnit);
}

// The gate, the meter units and the history, without a device.
TEST(RecorderLevels, GateMeterAndHistory)
{
    struct Case {
        int peak;
        uint threshold;
        bool open;
        int meter;
    };
    const Case cases[] = {
        {0, 0, false, 0},      // digital silence never passes
        {1, 0, true, 0},       // any sound passes threshold 0
        {16384, 37, true, 38}, // half scale is half the meter
        {16384, 38, false, 38}, {32767, 74, true, 75},
        {32767, 75, false, 75}, // the top threshold lets nothing through
    };
    for (const Case &c : cases) {
        QByteArray unit(TORVA3Recorder::kGateUnit, '\0');
        reinterpret_cast<int16_t *>(unit.data())[101] = int16_t(-c.peak);
        SCOPED_TRACE(c.peak);
        EXPECT_EQ(TORVA3Recorder::GateOpen(unit.constData(), int(unit.size()), c.threshold), c.open);
        EXPECT_EQ(TORVA3Recorder::MeterValue(c.peak), c.meter);
    }
    EXPECT_EQ(TORVA3Recorder::MeterValue(140 * 32768 / 75), 75); // above the top is the top

    // WriteData hands on what passes, unit by unit; threshold 75 passes nothing.
    TORVA3Recorder r;
    QByteArray passed;
    r.OnData = [&](TORVA3Recorder *, const char *b, int n) { passed.append(b, n); };
    const QByteArray loud = noiseBytes(1024, 3);
    const QByteArray quiet(TORVA3Recorder::kGateUnit, '\0');
    r.Signalx = 75;
    r.WriteData(loud.constData(), int(loud.size()));
    EXPECT_TRUE(passed.isEmpty());
    EXPECT_EQ(r.PassedBytes(), 0);
    r.Signalx = 0;
    const QByteArray mixed = quiet + loud + quiet;
    r.WriteData(mixed.constData(), 1000); // a unit's start waits for its rest
    EXPECT_TRUE(passed.isEmpty());
    r.WriteData(mixed.constData() + 1000, int(mixed.size()) - 1000);
    EXPECT_TRUE(passed == loud);
}

TEST(RecorderLevels, HistoryKeepsTheLast157Ticks)
{
    // The disk driver reading nothing: a device that delivers silence.
    const QString dir = test::makeTempDir(QStringLiteral("hist"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(test::writeFile(dir + QStringLiteral("/in.raw"), {})));
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    TORVA3Recorder r;
    r.OnData = [](TORVA3Recorder *, const char *, int) {};
    r.SetFileName(dir + QStringLiteral("/x"));
    ASSERT_TRUE(r.Start(0)) << r.LastError().toStdString();
    int draws = 0;
    r.OnDraw = [&](TORVA3Recorder *, const QStringList &) { ++draws; };
    for (int i = 0; i < 200; ++i)
        r.TimerTick();
    EXPECT_EQ(draws, 200);
    EXPECT_EQ(r.History().size(), 157);
    r.Stop();
    EXPECT_FALSE(r.Active());
    qunsetenv("SDL_AUDIODRIVER");
}

TEST(RecorderLevels, MeterDrawsNewestAtTheRightWithColoursAndTheThreshold)
{
    QImage img;
    forms::drawLevelMeter(img, {QStringLiteral("10"), QStringLiteral("140")}, true, 30);
    ASSERT_EQ(img.size(), QSize(315, 75));
    // The newest value (140, drawn as 75) sits at x = 315 and reaches the top row.
    EXPECT_EQ(img.pixel(314, 0), forms::meterRowColour(75));
    EXPECT_EQ(forms::meterRowColour(75), qRgb(255, 0, 0));
    EXPECT_EQ(forms::meterRowColour(0), qRgb(0, 155, 0));
    EXPECT_EQ(forms::meterRowColour(30), qRgb(108, 255, 0));
    // The threshold line: red across the meter at 75 − 30.
    EXPECT_EQ(img.pixel(3, 45), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(3, 44), qRgb(0, 0, 0));
}

TEST(RecorderRing, WrapsAndCountsWhatItDrops)
{
    recorder::CaptureRing ring(10);
    char out[16];
    EXPECT_TRUE(ring.push("abcdef", 6));
    EXPECT_EQ(ring.pop(out, 4), 4u);
    EXPECT_TRUE(ring.push("ghijkl", 6)); // wraps
    EXPECT_FALSE(ring.push("mnop", 4));  // does not fit: dropped whole
    EXPECT_EQ(ring.droppedBytes(), 4u);
    EXPECT_EQ(ring.pop(out, 16), 8u);
    EXPECT_EQ(QByteArray(out, 8), QByteArray("efghijkl"));
    EXPECT_EQ(ring.size(), 0u);
}

} // namespace
