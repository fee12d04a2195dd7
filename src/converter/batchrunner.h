#pragma once
// The conversion batch: every checked file of a list is decoded, brought to 44.1 kHz 16-bit
// stereo and encoded with one encoder and format into the output folder, one file after the
// other, on a worker thread of the runner's own.
//
// Threads: start(), stop() and the destructor are called on the owner's thread (normally the
// user-interface thread). The worker emits every signal; receivers on other threads get them
// queued, so a window only connects and never pumps messages. The decision hook runs on the
// worker, which waits for its answer (a window answers through a blocking queued call).

#include "converter/encoderregistry.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace orva3::converter {

struct ConversionJob {
    QString source;
    bool checked = true; // unchecked rows are skipped
};

struct BatchOptions {
    EncPluginPtr encoder;
    int formatIndex = -1;
    QString outputFolder; // "" puts each output beside its source
    bool deleteSources = false;
    // Kept for the option's sake: a source goes only after a complete, cleanly closed output,
    // so a stopped or failed file keeps its source whatever this says.
    bool deleteAlways = false;
};

enum class FileOutcome {
    Done,          // decoded to the end, every block written, output closed cleanly
    Stopped,       // "Стоп": the partial output is kept
    NoDecoder,     // no codec reads the source (or its decoder did not open)
    EncoderFailed, // the encoder did not open
    ReadFailed,    // the decoder failed on a block
    WriteFailed,   // the encoder or the writing failed (disk full, size limits, …)
    Refused,       // the output would have replaced the source
    DiskFull,      // free space below the limit and the batch was aborted
};

struct FileReport {
    int index = -1; // in the job list
    QString source;
    QString output; // "" when none was created
    FileOutcome outcome = FileOutcome::Done;
    QString message; // why, for anything but Done
    bool sourceDeleted = false;
};

struct BatchProgress {
    int fileNumber = 0; // 1-based among the checked files
    int fileCount = 0;
    int filePercent = 0;    // 0-100
    int totalPercent = 0;   // 0-100
    qint64 inputBytes = 0;  // PCM read, this file
    qint64 outputBytes = 0; // encoded bytes, this file
    int compressPercent = 0;
    qint64 bytesPerSecond = 0; // of input; refreshed every 100 blocks
    int bufferSize = 0;
};

struct BatchTexts;

class BatchRunner : public QObject {
    Q_OBJECT
public:
    enum class Question { NoDecoder, EncoderFailed, DiskFull };
    enum class Answer { Continue, Abort, Retry };
    // Asked on the worker thread; the default answers Continue for a file it cannot convert and
    // Abort for a full disk.
    using DecisionHook = std::function<Answer(Question, const QString &text)>;

    static constexpr int kBufferSize = 10240;
    static constexpr qint64 kMinFreeBytes = 131072;

    explicit BatchRunner(const EncoderRegistry &registry = EncoderRegistry::instance(),
                         QObject *parent = nullptr);
    ~BatchRunner() override; // stops and waits for the worker

    // Starts a batch. False (with the reason in lastError()) while one runs, without an
    // encoder or format, when the output folder cannot be written, or with no file checked.
    bool start(const QList<ConversionJob> &jobs, const BatchOptions &options);
    // Ends the batch after the block being converted: that file keeps its partial output and no
    // further file starts.
    void stop();
    bool isRunning() const { return m_running.load(); }
    // Blocks until the worker is done (tests and the tool).
    void wait();
    QString lastError() const { return m_lastError; }

    void setDecisionHook(DecisionHook hook) { m_hook = std::move(hook); }
    // Seam for tests: the free-space probe of the output folder.
    void setFreeSpaceProbe(std::function<qint64(const QString &folder)> probe)
    {
        m_freeSpace = std::move(probe);
    }

    // "hh:mm:ss"
    static QString elapsedText(qint64 elapsedMs);
    // "Работа выполнена за hh:mm:ss" (language text 36)
    static QString doneText(qint64 elapsedMs);
    // The end of a batch in words: doneText when every file was converted, otherwise the time
    // and how many of the files were not (a failure is never reported as work done).
    static QString summaryText(int failedFiles, int fileCount, qint64 elapsedMs);

Q_SIGNALS:
    void statusChanged(const QString &text);
    void progressChanged(const orva3::converter::BatchProgress &progress);
    // A warning for the user ("Внимание! …").
    void warning(const QString &text);
    void fileFinished(const orva3::converter::FileReport &report);
    void finished(int failedFiles, bool stopped, qint64 elapsedMs);

private:
    void run(QList<ConversionJob> jobs, BatchOptions options);
    FileReport convertOne(const ConversionJob &job, int index, int number, int count,
                          const BatchOptions &options, const QList<EncPluginPtr> &codecs, bool &abortBatch);
    Answer ask(Question q, const QString &text);
    qint64 freeSpace(const QString &folder) const;

    const EncoderRegistry &m_registry;
    const BatchTexts *m_texts = nullptr; // the worker's, for the batch it runs
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    DecisionHook m_hook;                                // set before start, read by the worker
    std::function<qint64(const QString &)> m_freeSpace; // likewise
    QString m_lastError;                                // owner's thread
};

// The output folder write test: creates a file of a unique name there (exclusively), writes the
// folder's name into it, closes and deletes it; false on any error.
bool CanWriteFolder(const QString &folder);

QString outcomeName(FileOutcome outcome);

} // namespace orva3::converter

Q_DECLARE_METATYPE(orva3::converter::BatchProgress)
Q_DECLARE_METATYPE(orva3::converter::FileReport)
