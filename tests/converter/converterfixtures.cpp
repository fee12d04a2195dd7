/*
 * Helpers that run one conversion batch to its end and read back what it produced. runBatch builds
 * a BatchRunner on the given registry, gathers the runner's signals into a BatchResult on the
 * worker thread, and blocks until the worker is done. optionsFor finds an encoder by name in the
 * global registry. probe and packetBitRate run ffprobe on an output and parse its JSON or CSV.
 * readWavHeader reads the fields of a 44-byte canonical WAV header. The tests call these after
 * runBatch returns, once the output files are closed.
 */
#include "converterfixtures.h"

#include "testenv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtEndian>

#include <mutex>

namespace orva3::test {

using namespace orva3::converter;

BatchResult runBatch(const QList<ConversionJob> &jobs, const BatchOptions &options,
                     const std::function<void(BatchRunner &)> &configure, const EncoderRegistry &registry)
{
    // The signal lambdas below hold references to result and mutex. The runner is declared after
    // them, so it is destroyed first.
    BatchResult result;
    BatchRunner runner(registry);
    std::mutex mutex; // guards result while the worker runs
    // Direct connections run each lambda on the thread that emits the signal. The calling thread
    // needs no event loop, and the mutex is what orders the writes.
    QObject::connect(
        &runner, &BatchRunner::fileFinished, &runner,
        [&](const FileReport &r) {
            std::lock_guard lock(mutex);
            result.reports.push_back(r);
        },
        Qt::DirectConnection);
    QObject::connect(
        &runner, &BatchRunner::warning, &runner,
        [&](const QString &text) {
            std::lock_guard lock(mutex);
            result.warnings << text;
        },
        Qt::DirectConnection);
    QObject::connect(
        &runner, &BatchRunner::finished, &runner,
        [&](int failed, bool stopped, qint64) {
            std::lock_guard lock(mutex);
            result.failed = failed;
            result.stopped = stopped;
        },
        Qt::DirectConnection);
    // The hooks are set before start, so the first file already sees them.
    if (configure)
        configure(runner);
    result.started = runner.start(jobs, options);
    // The error is read right after start. When start returns false, no worker runs and no signal
    // follows.
    result.startError = runner.lastError();
    // Blocks until the worker ends. After this no lambda can run, so result is returned without
    // taking the lock.
    runner.wait();
    return result;
}

BatchOptions optionsFor(const QString &encoderName, int formatIndex, const QString &outDir)
{
    BatchOptions options;
    options.encoder = EncoderRegistry::instance().findEncoder(encoderName);
    options.formatIndex = formatIndex;
    options.outputFolder = outDir;
    return options;
}

QMap<QString, QString> probe(const QString &path)
{
    QByteArray out;
    // Asks for the first audio stream's codec fields and the container's duration and bit rate, as
    // JSON.
    const int rc = runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("a:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=duration,bit_rate"),
         QStringLiteral("-of"), QStringLiteral("json"), path},
        &out);
    QMap<QString, QString> m;
    // A non-zero exit gives an empty map, which callers test with isEmpty.
    if (rc != 0)
        return m;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    // Only the first entry of "streams" is read. The keys get a "stream." or "format." prefix, and
    // numbers and strings both become text.
    const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().at(0).toObject();
    for (auto it = stream.begin(); it != stream.end(); ++it)
        m.insert(QStringLiteral("stream.") + it.key(), it.value().toVariant().toString());
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    for (auto it = format.begin(); it != format.end(); ++it)
        m.insert(QStringLiteral("format.") + it.key(), it.value().toVariant().toString());
    return m;
}

double packetBitRate(const QString &path)
{
    QByteArray out;
    // One CSV line is printed per audio packet. A non-zero exit returns 0 bit/s.
    if (runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                    QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                    QStringLiteral("packet=size,duration_time"), QStringLiteral("-of"),
                    QStringLiteral("csv=p=0"), path},
                   &out) != 0)
        return 0;
    double bytes = 0, seconds = 0;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.split(',');
        // Blank or short lines, such as the final empty line after split, are skipped.
        if (f.size() < 2)
            continue;
        // csv keeps the order the entries have in the packet section: duration_time, size
        seconds += f[0].toDouble();
        bytes += f[1].toDouble();
    }
    // For example, 16000 bytes over 1 s gives 128000 bit/s. With no duration the result is 0,
    // never a division by zero.
    return seconds > 0 ? bytes * 8 / seconds : 0;
}

bool readWavHeader(const QString &path, WavHeader &h)
{
    const QByteArray b = readFile(path);
    // Only the length is checked. The tags are copied for the caller to compare, and the fields
    // are read at the fixed offsets of the canonical layout.
    if (b.size() < 44)
        return false;
    const char *p = b.constData();
    h.riff = b.mid(0, 4);
    h.riffSize = qFromLittleEndian<quint32>(p + 4);
    h.wave = b.mid(8, 4);
    h.fmt = b.mid(12, 4);
    h.fmtSize = qFromLittleEndian<quint32>(p + 16);
    h.formatTag = qFromLittleEndian<quint16>(p + 20);
    h.channels = qFromLittleEndian<quint16>(p + 22);
    h.sampleRate = qFromLittleEndian<quint32>(p + 24);
    h.byteRate = qFromLittleEndian<quint32>(p + 28);
    h.blockAlign = qFromLittleEndian<quint16>(p + 32);
    h.bits = qFromLittleEndian<quint16>(p + 34);
    h.data = b.mid(36, 4);
    h.dataSize = qFromLittleEndian<quint32>(p + 40);
    return true;
}

} // namespace orva3::test
