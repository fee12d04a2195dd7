#pragma once
// Running conversions in tests and looking at their outputs with outside tools.

#include "converter/batchrunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace orva3::test {

struct BatchResult {
    bool started = false;
    QString startError;
    std::vector<converter::FileReport> reports;
    QStringList warnings;
    int failed = -1;
    bool stopped = false;
};

// Runs one batch to its end on the runner's worker. `configure` may set hooks on the runner
// before the start; signals are collected on the worker (direct connections).
BatchResult runBatch(const QList<converter::ConversionJob> &jobs, const converter::BatchOptions &options,
                     const std::function<void(converter::BatchRunner &)> &configure = {},
                     const converter::EncoderRegistry &registry = converter::EncoderRegistry::instance());

converter::BatchOptions optionsFor(const QString &encoderName, int formatIndex, const QString &outDir);

// ffprobe's view: "stream.codec_name", "stream.sample_rate", "stream.channels", "stream.bit_rate",
// "format.duration", "format.bit_rate"; empty map when ffprobe fails.
QMap<QString, QString> probe(const QString &path);
// The audio bit rate from the packets themselves (bytes of all audio packets / duration).
double packetBitRate(const QString &path);

// The 44-byte canonical WAV header fields, or an empty list for a shorter file.
struct WavHeader {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, sampleRate = 0, byteRate = 0, dataSize = 0;
    quint16 formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
};
bool readWavHeader(const QString &path, WavHeader &h);

} // namespace orva3::test
