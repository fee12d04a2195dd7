// Records from a capture device for a given time through TORVA3Recorder, the way the converter
// window does (the save timer's drain every 200 ms, the WAV encoder), and prints what it got:
//   bench_record <seconds> <device description> <output without extension>
// Prints: frames captured, frames per second of monotonic time, dropped bytes, CPU seconds.
#include "converter/encoderregistry.h"
#include "converter/streams.h"
#include "player/recorder/recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace orva3;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_record SECONDS DEVICE OUTPUT\n");
        return 2;
    }
    const int seconds = QString::fromLocal8Bit(argv[1]).toInt();
    const QString device = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    recorder::TORVA3Recorder r;
    QStringList devices;
    r.GetDevices(devices);
    // The device must match a description exactly; when none matches, the available descriptions
    // are printed.
    const int index = int(devices.indexOf(device));
    if (index < 0 || !r.SetDevice(index)) {
        std::fprintf(stderr, "no device \"%s\" among: %s\n", argv[2],
                     qPrintable(devices.join(QStringLiteral(", "))));
        return 1;
    }
    converter::EncPluginPtr wav =
        converter::EncoderRegistry::instance().findEncoder(QStringLiteral("ORVA WAV Encoder"));
    ORVA3_EncFormat format{};
    // indexOf gives -1 when the encoder has no format with exactly this label.
    format.FormatIndex = int(wav->formats().indexOf(QStringLiteral("44100 Hz  16 bit 2 Chan")));
    format.SampleRate = 44100;
    format.BitsPerSample = 16;
    format.Channels = 2;
    converter::TORVA3WriteStream stream(wav, output, format);
    if (!stream.ready())
        return 1;
    qint64 written = 0;
    // Every chunk the recorder delivers is written to the WAV stream and counted, so written can
    // be compared with the captured bytes.
    r.OnData = [&](recorder::TORVA3Recorder *, const char *b, int n) {
        stream.write(b, uint32_t(n));
        written += n;
    };
    r.SetFileName(output);
    QElapsedTimer clock;
    if (!r.Start(0)) {
        std::fprintf(stderr, "start: %s\n", qPrintable(r.LastError()));
        return 1;
    }
    // Started only after Start succeeds, so the time spent opening the device is not counted.
    clock.start();
    QTimer save;
    // Both timers fire inside app.exec on this thread, so each Drain call runs between turns of
    // the event loop.
    QObject::connect(&save, &QTimer::timeout, [&] { r.Drain(false); });
    save.start(200);
    // After the given number of seconds, recording stops, Drain(true) hands over whatever is left,
    // and then the event loop ends.
    QTimer::singleShot(seconds * 1000, &app, [&] {
        r.Stop();
        r.Drain(true);
        app.quit();
    });
    app.exec();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    stream.close();
    rusage use{};
    // User plus system CPU time for the whole process, set-up included.
    getrusage(RUSAGE_SELF, &use);
    const double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                       double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    // Four bytes per frame for 16-bit stereo: 10 s at 44100 Hz is 1764000 bytes, which is 441000
    // frames.
    const double captured = double(r.CapturedBytes()) / 4;
    std::printf("frames %lld elapsed %.3f fps %.1f dropped %llu cpu %.3f written %lld\n", (long long)captured,
                elapsed, captured / elapsed, (unsigned long long)r.DroppedBytes(), cpu, (long long)written);
    return 0;
}
