/*
 * Runs a conversion batch on a worker thread. start checks the encoder, the format and every
 * output folder, then hands copies of the jobs and options to run, which calls convertOne for each
 * checked job in turn. convertOne opens a decoder stream, resamples through the WAV filter to 44.1
 * kHz 16-bit stereo and feeds an encoder stream block by block, emitting status, progress and
 * warning signals from the worker. The owner's thread and the worker share the stop and running
 * flags, the decision hook and the free-space probe, and m_texts lives only as long as one batch.
 */
#include "batchrunner.h"

#include "converter/carriedtags.h"
#include "converter/streams.h"
#include "converter/wavfilter.h"

#include "base/language.h"
#include "base/logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <sys/statvfs.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orva3::converter {

// The language's texts, read on the owner's thread when a batch starts: the worker never reads
// the language file, which may change under it.
struct BatchTexts {
    QString opening = Msg(37);
    QString encoding = Msg(42);
    QString fileDone = Msg(44);
    QString ready = Msg(45);
    QString diskFull = Msg(43);
    QString askDiskFull = Msg(147);
    QString noDecoderStart = Msg(38);
    QString noDecoderEnd = Msg(39);
    QString encoderStart = Msg(40);
    QString encoderEnd = Msg(41);
    // Msg gets a fallback text here, and %1 is filled with the file name when used.
    QString damaged =
        Msg(620, QStringLiteral("Файл %1 не удаётся декодировать: он повреждён или не того формата, "
                                "что говорит его имя"));
    QString tagsNotCarried = Msg(621, QStringLiteral("Теги файла %1 не перенесены: %2"));

    // Both builders set the name in brackets between the two texts: for a start text A and an end
    // text B, the result is "A [name] B".
    QString noDecoder(const QString &fileName) const
    {
        return noDecoderStart + QStringLiteral(" [") + fileName + QStringLiteral("] ") + noDecoderEnd;
    }
    QString encoderFailed(const QString &encoderName) const
    {
        return encoderStart + QStringLiteral(" [") + encoderName + QStringLiteral("] ") + encoderEnd;
    }
};

QString BatchRunner::elapsedText(qint64 elapsedMs)
{
    // Whole seconds, rounded down. For example, 3725000 ms gives "01:02:05". Hours are not capped,
    // so 360000 s gives "100:00:00".
    const qint64 s = elapsedMs / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {

QString outputFolderFor(const BatchOptions &options, const QString &source)
{
    return options.outputFolder.isEmpty() ? QFileInfo(source).absolutePath() : options.outputFolder;
}

} // namespace

bool CanWriteFolder(const QString &folder)
{
    // A missing path or a path to a file fails without touching the disk.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // A unique name created exclusively: never a file of someone else's, never a race with a
    // second converter testing the same folder.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("~orva3-XXXXXX.tmp")));
    probe.setAutoRemove(true);
    if (!probe.open())
        return false;
    const QByteArray text = QFile::encodeName(folder);
    // The write counts only if every byte was written and the flush succeeded.
    const bool written = probe.write(text) == text.size() && probe.flush();
    probe.close();
    // The file must also delete cleanly, so a folder that allows creating files but not removing
    // them fails the test.
    return written && probe.error() == QFileDevice::NoError && probe.remove();
}

QString outcomeName(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Done:
        return QStringLiteral("done");
    case FileOutcome::Stopped:
        return QStringLiteral("stopped");
    case FileOutcome::NoDecoder:
        return QStringLiteral("no decoder");
    case FileOutcome::EncoderFailed:
        return QStringLiteral("encoder failed");
    case FileOutcome::ReadFailed:
        return QStringLiteral("read failed");
    case FileOutcome::WriteFailed:
        return QStringLiteral("write failed");
    case FileOutcome::Refused:
        return QStringLiteral("refused");
    case FileOutcome::DiskFull:
        return QStringLiteral("disk full");
    }
    // Reached only for a value outside the enum: it gives an empty name.
    return {};
}

QString BatchRunner::doneText(qint64 elapsedMs)
{
    return Msg(36) + elapsedText(elapsedMs);
}

QString BatchRunner::summaryText(int failedFiles, int fileCount, qint64 elapsedMs)
{
    // Zero or negative failures count as complete success.
    if (failedFiles <= 0)
        return doneText(elapsedMs);
    return Msg(400, QStringLiteral("Работа завершена за %1 с ошибками: не преобразовано файлов: %2 из %3"))
        .arg(elapsedText(elapsedMs))
        .arg(failedFiles)
        .arg(fileCount);
}

BatchRunner::BatchRunner(const EncoderRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry)
{
    // Registration lets these structs travel in queued signals to receivers on other threads.
    qRegisterMetaType<orva3::converter::BatchProgress>();
    qRegisterMetaType<orva3::converter::FileReport>();
}

BatchRunner::~BatchRunner()
{
    // stop only raises the flag. The worker ends after its current block or decision hook, and
    // wait joins it.
    stop();
    wait();
}

bool BatchRunner::start(const QList<ConversionJob> &jobs, const BatchOptions &options)
{
    if (m_running.load()) {
        m_lastError = QStringLiteral("a conversion is running");
        return false;
    }
    // formatIndex must index the chosen encoder's format list, and the encoder must be able to
    // encode.
    if (!options.encoder || !options.encoder->encodes() || options.formatIndex < 0 ||
        options.formatIndex >= options.encoder->formats().size()) {
        m_lastError = QStringLiteral("no encoder or no format chosen");
        return false;
    }
    // The set probes each folder only once. Folders are probed before the empty-batch check, so
    // with no file checked but an unwritable output folder, the folder error wins.
    QSet<QString> folders;
    int checked = 0;
    for (const ConversionJob &job : jobs) {
        if (!job.checked)
            continue;
        ++checked;
        folders.insert(outputFolderFor(options, job.source));
    }
    if (!options.outputFolder.isEmpty())
        folders.insert(options.outputFolder);
    for (const QString &folder : std::as_const(folders)) {
        if (!CanWriteFolder(folder)) {
            m_lastError = Msg(35);
            qCWarning(lcConverter).noquote() << "the conversion cannot write into" << folder;
            Q_EMIT warning(m_lastError);
            return false;
        }
    }
    if (checked == 0) {
        m_lastError = QStringLiteral("no file to convert");
        return false;
    }
    // run clears m_running before it returns, so the old thread may still be joinable. Assigning a
    // new thread to a joinable std::thread terminates the program, hence the join.
    wait(); // the previous worker has finished; join it
    m_stop = false;
    m_running = true;
    m_lastError.clear();
    // The texts are built here on the owner's thread. The lambda owns the shared pointer, so
    // m_texts stays valid for as long as run executes, and run resets it at the end.
    m_worker = std::thread([this, jobs, options, texts = std::make_shared<const BatchTexts>()] {
        m_texts = texts.get();
        run(jobs, options);
    });
    return true;
}

void BatchRunner::stop()
{
    m_stop = true;
}

void BatchRunner::wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

BatchRunner::Answer BatchRunner::ask(Question q, const QString &text)
{
    if (m_hook)
        return m_hook(q, text);
    // With no hook set, NoDecoder and EncoderFailed go on to the next file, and a full disk aborts
    // the batch.
    return q == Question::DiskFull ? Answer::Abort : Answer::Continue;
}

qint64 BatchRunner::freeSpace(const QString &folder) const
{
    if (m_freeSpace)
        return m_freeSpace(folder);
    struct statvfs st;
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return std::numeric_limits<qint64>::max(); // unknown: let the writes tell
    // f_bavail counts the blocks free to unprivileged users, and f_frsize is the size of each,
    // giving free bytes.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void BatchRunner::run(QList<ConversionJob> jobs, BatchOptions options)
{
    QElapsedTimer clock;
    clock.start();
    const QList<EncPluginPtr> codecs = m_registry.entries();
    int count = 0;
    for (const ConversionJob &job : std::as_const(jobs))
        count += job.checked ? 1 : 0;
    int number = 0, failed = 0;
    bool abortBatch = false;
    // Stop and abort are checked only between files here; convertOne checks stop between blocks
    // too.
    for (int i = 0; i < jobs.size() && !m_stop && !abortBatch; ++i) {
        if (!jobs[i].checked)
            continue;
        ++number;
        const FileReport report = convertOne(jobs[i], i, number, count, options, codecs, abortBatch);
        // Any outcome but Done counts as failed, Stopped included. Stopped is the only one not
        // logged as a warning.
        if (report.outcome != FileOutcome::Done)
            ++failed;
        if (report.outcome != FileOutcome::Done && report.outcome != FileOutcome::Stopped)
            qCWarning(lcConverter).noquote() << "converting" << report.source << "failed:" << report.message;
        Q_EMIT fileFinished(report);
    }
    const bool stopped = m_stop.load() || abortBatch;
    // The running flag falls before finished is emitted, so a receiver may start the next batch;
    // start then joins this thread.
    m_running = false;
    Q_EMIT finished(failed, stopped, clock.elapsed());
    m_texts = nullptr;
}

FileReport BatchRunner::convertOne(const ConversionJob &job, int index, int number, int count,
                                   const BatchOptions &options, const QList<EncPluginPtr> &codecs,
                                   bool &abortBatch)
{
    const BatchTexts &texts = *m_texts;
    FileReport report;
    report.index = index;
    report.source = job.source;
    const QFileInfo source(job.source);
    const QString fileName = source.fileName();
    // Every exit goes through finish, which sets the outcome and message, emits the ready status
    // and returns the report.
    auto finish = [&](FileOutcome outcome, const QString &message) {
        report.outcome = outcome;
        report.message = message;
        Q_EMIT statusChanged(texts.ready);
        return report;
    };

    Q_EMIT statusChanged(texts.opening);
    TORVA3ReadStream input(codecs, job.source);
    if (!input.ready()) {
        const QString text = texts.noDecoder(fileName);
        Q_EMIT warning(text);
        if (ask(Question::NoDecoder, text) == Answer::Abort)
            abortBatch = true;
        // A decoder that knows the kind of file but cannot open this one: the report says so.
        if (input.decoder())
            return finish(FileOutcome::ReadFailed, texts.damaged.arg(fileName));
        return finish(FileOutcome::NoDecoder, text);
    }

    TORVA3WavFilter filter;
    // The target is fixed at 16-bit, 44100 Hz and 2 channels, matching the encoder format below. A
    // result of zero or less means the filter cannot convert the source's format.
    if (filter.setup(input.bitsPerSample(), input.sampleRate(), input.channels(), 16, 44100, 2) <= 0)
        return finish(FileOutcome::ReadFailed,
                      QStringLiteral("%1: the decoded PCM format %2 Hz, %3 bit, %4 ch "
                                     "cannot be converted")
                          .arg(fileName)
                          .arg(input.sampleRate())
                          .arg(input.bitsPerSample())
                          .arg(input.channels()));

    const QString base = QDir(outputFolderFor(options, job.source)).filePath(source.completeBaseName());
    // Checked before the encoder opens, so a refused file creates no output.
    if (outputWouldReplaceSource(*options.encoder, base, job.source))
        return finish(FileOutcome::Refused,
                      QStringLiteral("%1: the output would replace the source file itself").arg(job.source));

    ORVA3_EncFormat format{};
    format.FormatIndex = options.formatIndex;
    format.SampleRate = 44100;
    format.BitsPerSample = 16;
    format.Channels = 2;
    const CarriedTags tags = readCarriedTags(job.source);
    OfferedTags offer(tags);
    TORVA3WriteStream output(options.encoder, base, format);
    if (!output.ready()) {
        const QString text = texts.encoderFailed(options.encoder->name());
        Q_EMIT warning(text);
        if (ask(Question::EncoderFailed, text) == Answer::Abort)
            abortBatch = true;
        return finish(FileOutcome::EncoderFailed,
                      text + QStringLiteral(" (") + output.errorText() + QLatin1Char(')'));
    }
    // The output is set only once the encoder has opened. Earlier failures leave it empty.
    report.output = output.finalPath();

    Q_EMIT statusChanged(texts.encoding + fileName);
    std::vector<uint8_t> buffer(kBufferSize);
    std::vector<uint8_t> pcm;
    QElapsedTimer clock;
    clock.start();
    BatchProgress progress;
    progress.fileNumber = number;
    progress.fileCount = count;
    progress.bufferSize = kBufferSize;
    auto publish = [&] {
        // The file percentage never goes down and is capped at 100.
        progress.filePercent = std::max(progress.filePercent, std::min(input.progress(), 100));
        // Treats each earlier file as 100% done plus this file's share. For example, file 2 of 4
        // at 50% gives (20000 + 5000 - 10000) / 400 = 37.
        progress.totalPercent =
            int((qint64(number) * 10000 + progress.filePercent * 100 - 10000) / (count * 100));
        progress.inputBytes = input.total();
        progress.outputBytes =
            output.outputBytes() > 0 ? output.outputBytes() : QFileInfo(output.path()).size();
        progress.compressPercent =
            int(std::lround((1.0 - double(progress.outputBytes) / double(progress.inputBytes + 1)) * 100.0));
        Q_EMIT progressChanged(progress);
    };

    FileOutcome outcome = FileOutcome::Done;
    QString message;
    int blocks = 0, lastPercent = -1;
    const QString folder = QFileInfo(output.path()).absolutePath();
    for (;;) {
        if (m_stop) {
            outcome = FileOutcome::Stopped;
            message = QStringLiteral("stopped; the partial output is kept");
            break;
        }
        // Only Retry asks again. Any other answer aborts the whole batch, not just this file.
        while (freeSpace(folder) < kMinFreeBytes) {
            if (ask(Question::DiskFull, texts.askDiskFull) != Answer::Retry) {
                Q_EMIT statusChanged(texts.diskFull);
                abortBatch = true;
                outcome = FileOutcome::DiskFull;
                message = texts.diskFull;
                break;
            }
        }
        // The break inside the retry loop leaves only that loop, so this check ends the block
        // loop.
        if (outcome != FileOutcome::Done)
            break;
        const int n = input.read(buffer.data(), kBufferSize);
        if (n < 0) {
            outcome = FileOutcome::ReadFailed;
            message = QStringLiteral("%1: the decoder failed").arg(fileName);
            break;
        }
        // The filter may hold back samples, so an empty pcm buffer is not written. A filter error
        // and a write error are handled alike.
        if (n > 0 && (filter.convert(buffer.data(), n, false, pcm) < 0 ||
                      (!pcm.empty() && !output.write(pcm.data(), uint32_t(pcm.size()))))) {
            outcome = output.diskFull() ? FileOutcome::DiskFull : FileOutcome::WriteFailed;
            message = output.errorText().isEmpty() ? QStringLiteral("%1: conversion failed").arg(fileName)
                                                   : output.errorText();
            break;
        }
        if (input.atEnd())
            break;
        ++blocks;
        // Whole seconds plus one, so the first second never divides by zero.
        if (blocks % 100 == 0)
            progress.bytesPerSecond = input.total() / (clock.elapsed() / 1000 + 1);
        // Progress is published when the percentage changes and every 100 blocks, not for every
        // block.
        if (input.progress() != lastPercent || blocks % 100 == 0) {
            lastPercent = input.progress();
            publish();
        }
    }
    // The filter's tail: a finished file only; a stopped one keeps what it has.
    if (outcome == FileOutcome::Done && (filter.convert(nullptr, 0, true, pcm) < 0 ||
                                         (!pcm.empty() && !output.write(pcm.data(), uint32_t(pcm.size()))))) {
        outcome = FileOutcome::WriteFailed;
        message = output.errorText();
    }
    Q_EMIT statusChanged(texts.fileDone);
    const bool closed = output.close();
    // A failed close turns only Done or Stopped into a failure. An earlier failure keeps its own
    // message.
    if (!closed && (outcome == FileOutcome::Done || outcome == FileOutcome::Stopped)) {
        outcome = output.diskFull() ? FileOutcome::DiskFull : FileOutcome::WriteFailed;
        message = output.errorText();
    }
    if (outcome == FileOutcome::Done) {
        progress.filePercent = 100;
        QString why;
        // Tagged under the temporary name (it keeps the extension), so the final name only ever
        // holds the finished, tagged file.
        if (!offer.taken() && !writeCarriedTags(output.path(), tags, why)) {
            // The sound is all there: the file counts as converted, with a warning.
            message = texts.tagsNotCarried.arg(QFileInfo(output.finalPath()).fileName(), why);
            Q_EMIT warning(message);
        }
    }
    // What a full disk cut short is removed, and the file of that name, if any, stays as it was.
    // Every other output takes its final name as before: a finished file, a stopped one and the
    // part a damaged source or a failing encoder gave (a WAV stopped at its size limit is whole).
    if (outcome == FileOutcome::DiskFull) {
        // The output is discarded rather than committed, so the partial file never takes the final
        // name.
        output.discard();
        message = texts.diskFull + QStringLiteral(" ") +
                  Msg(742, QStringLiteral("%1 не записан: на диске нет места, начатый файл удалён"))
                      .arg(output.finalPath());
    } else if (!output.commit()) {
        if (outcome == FileOutcome::Done || outcome == FileOutcome::Stopped)
            outcome = output.diskFull() ? FileOutcome::DiskFull : FileOutcome::WriteFailed;
        message = output.errorText();
    }
    // A final publish shows 100% for a finished file, and the last reached percentage otherwise.
    publish();
    input.close();
    filter.close();

    // Only a complete output that closed cleanly replaces its source.
    if (options.deleteSources && outcome == FileOutcome::Done)
        report.sourceDeleted = QFile::remove(job.source);
    // The ready status is emitted once more here, after the file's done status.
    return finish(outcome, message);
}

} // namespace orva3::converter
