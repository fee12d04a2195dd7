#pragma once
// The video utilities' jobs: saving the audio and video streams of files as files of their own
// (stream copy, nothing re-encoded) and recompressing a file with chosen encoders. The media work
// runs in the media module on a worker thread; progress and the end come back to the owner's
// thread as signals. Every output is written beside its final name and renamed when complete,
// so a failed or stopped job leaves nothing under the final name.
//
// Threads: the object lives on the user-interface thread; one job at a time runs on a worker,
// which reads only the job's own copy of its parameters and m_stop.

#include "audio/media_backend.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

namespace orva3::video {

class VideoJobs : public QObject {
    Q_OBJECT
public:
    // "Сохранять:": "Аудио поток", "Видео поток", "Аудио и Видео потоки".
    enum class SaveWhat { Audio = 0, Video = 1, Both = 2 };

    explicit VideoJobs(QObject *parent = nullptr);
    ~VideoJobs() override; // stops a running job and waits for it

    // The names a split writes: folder + file name without extension + suffix.
    static QString audioStreamName(const QString &folder, const QString &file);
    static QString videoStreamName(const QString &folder, const QString &file);
    // The encoders the compression page offers (the AVI muxer's), "name\tdescription".
    static QStringList videoEncoders();
    static QStringList audioEncoders();
    // The settings an encoder offers (empty when it has none or is unknown).
    static QList<audio::EncoderOption> encoderOptions(const QString &encoder);
    // Whether two names are the same file (the second need not exist).
    static bool sameFile(const QString &a, const QString &b);

    // False when a job runs or the request is refused (no files, an output that is the input).
    bool startSplit(const QStringList &files, const QString &folder, SaveWhat what);
    bool startCompress(const QString &input, const QString &output, const QString &videoEncoder,
                       const QString &audioEncoder, const audio::EncoderSettings &videoSettings = {},
                       const audio::EncoderSettings &audioSettings = {});
    // A compression ends at its next step (its output is dropped); a split finishes the file it
    // is saving and skips the rest.
    void stop() { m_stop = true; }
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // Split: the file being saved (its index), emitted on the worker thread (a direct receiver
    // may call stop() there); the status; the stream bar and the overall bar.
    void splitFile(int index);
    void splitStatus(int msg); // 53, 106, 107, 108 (the interface texts)
    void splitProgress(int streamBar, int overallBar);
    // Compression: 0 … 100 (0 while the input's length is unknown).
    void compressProgress(int percent);
    void finished(bool ok, const QString &error);

private:
    void runSplit(QStringList files, QString folder, SaveWhat what);
    void runCompress(QString input, QString output, QString videoEncoder, QString audioEncoder,
                     audio::EncoderSettings videoSettings, audio::EncoderSettings audioSettings);
    void launch(std::function<void()> job);

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    bool m_busy = false; // user-interface thread
};

} // namespace orva3::video
