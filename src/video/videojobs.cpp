/*
 * Runs the split and recompress jobs one at a time on a worker thread and reports back to the
 * object's own thread. Both start functions refuse a request while m_busy is set, and they check
 * their inputs before launch() starts the thread. The worker posts its progress and status as
 * queued calls, and a last queued call clears m_busy and emits finished(). Every output goes
 * through writeBeside(), so a complete file is only renamed into place at the end.
 */
#include "video/videojobs.h"

#include "audio/media_backend.h"
#include "base/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace orva3::video {

namespace {

// Writes into a hidden name beside `final` and renames it when job() succeeds; removes it
// otherwise. False with the reason in `error`.
bool writeBeside(const QString &final, QString &error, const std::function<bool(const QString &)> &job)
{
    const QFileInfo target(final);
    // For a final name such as /out/a.wav, the temporary name is /out/.a.wav.part, in the same
    // folder, so the rename stays on one file system.
    const QString temp =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    // Clears a leftover from an earlier run that was interrupted, so job() starts from no file.
    QFile::remove(temp);
    if (!job(temp)) {
        QFile::remove(temp);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old output must be removed first,
    // or the rename would fail.
    if (QFile::exists(final) && !QFile::remove(final)) {
        QFile::remove(temp);
        error = QStringLiteral("cannot replace ") + final;
        return false;
    }
    if (!QFile::rename(temp, final)) {
        QFile::remove(temp);
        error = QStringLiteral("cannot write ") + final;
        return false;
    }
    return true;
}

} // namespace

VideoJobs::VideoJobs(QObject *parent) : QObject(parent)
{}

VideoJobs::~VideoJobs()
{
    // Stop is raised before the join. A compression's progress callback then returns false and
    // ends early. A split still finishes its current file before the join returns.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

QString VideoJobs::audioStreamName(const QString &folder, const QString &file)
{
    return QDir(folder).filePath(QFileInfo(file).completeBaseName() + QStringLiteral("_audio_stream.wav"));
}

QString VideoJobs::videoStreamName(const QString &folder, const QString &file)
{
    return QDir(folder).filePath(QFileInfo(file).completeBaseName() + QStringLiteral("_video_stream.avi"));
}

QStringList VideoJobs::videoEncoders()
{
    const audio::MediaBackend *b = audio::mediaBackend();
    return b ? b->containerEncoders(QStringLiteral("avi"), true) : QStringList();
}

QStringList VideoJobs::audioEncoders()
{
    const audio::MediaBackend *b = audio::mediaBackend();
    return b ? b->containerEncoders(QStringLiteral("avi"), false) : QStringList();
}

QList<audio::EncoderOption> VideoJobs::encoderOptions(const QString &encoder)
{
    const audio::MediaBackend *b = audio::mediaBackend();
    return b ? b->encoderOptions(encoder) : QList<audio::EncoderOption>();
}

bool VideoJobs::sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a), y(b);
    // canonicalFilePath() is empty for a missing file, so when either name does not exist, the
    // cleaned absolute paths are compared instead. Symbolic links are not resolved in that case.
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

void VideoJobs::launch(std::function<void()> job)
{
    // A finished job's thread must still be joined before m_worker is assigned again, or
    // std::thread would terminate the program. The m_busy check in the callers means this join
    // waits at most for a worker that is already ending.
    if (m_worker.joinable())
        m_worker.join();
    m_stop = false;
    m_busy = true;
    m_worker = std::thread(std::move(job));
}

bool VideoJobs::startSplit(const QStringList &files, const QString &folder, SaveWhat what)
{
    // The backend is checked here because runSplit dereferences it without a check.
    if (m_busy || files.isEmpty() || !audio::mediaBackend())
        return false;
    launch([this, files, folder, what] { runSplit(files, folder, what); });
    return true;
}

bool VideoJobs::startCompress(const QString &input, const QString &output, const QString &videoEncoder,
                              const QString &audioEncoder, const audio::EncoderSettings &videoSettings,
                              const audio::EncoderSettings &audioSettings)
{
    if (m_busy || input.isEmpty() || output.isEmpty() || !QFileInfo(input).isFile() ||
        sameFile(input, output) || (videoEncoder.isEmpty() && audioEncoder.isEmpty()) ||
        !audio::mediaBackend())
        return false;
    launch([this, input, output, videoEncoder, audioEncoder, videoSettings, audioSettings] {
        runCompress(input, output, videoEncoder, audioEncoder, videoSettings, audioSettings);
    });
    return true;
}

void VideoJobs::runSplit(QStringList files, QString folder, SaveWhat what)
{
    const audio::MediaBackend *backend = audio::mediaBackend();
    // Queues the call onto this object's thread, so the signals reach receivers from there.
    const auto post = [this](auto f) { QMetaObject::invokeMethod(this, f, Qt::QueuedConnection); };
    QString lastError;
    bool anyFailed = false;
    const int count = int(files.size());
    // Stop is only seen between files, so the file being saved always completes its passes.
    for (int i = 0; i < count && !m_stop; ++i) {
        const QString file = files[i];
        // Emitted from the worker: receivers on other threads get it queued.
        Q_EMIT splitFile(i);
        post([this] { Q_EMIT splitStatus(53); });
        struct Pass {
            bool video;
            QString name;
            int msg;
        };
        QList<Pass> passes;
        // With Both, the audio pass runs first and the video pass second.
        if (what != SaveWhat::Video)
            passes.append({false, audioStreamName(folder, file), 106});
        if (what != SaveWhat::Audio)
            passes.append({true, videoStreamName(folder, file), 107});
        // Stop skips the files after the current one; the current one is finished.
        for (int pass = 0; pass < passes.size(); ++pass) {
            const Pass &p = passes[pass];
            post([this, msg = p.msg] { Q_EMIT splitStatus(msg); });
            QString error;
            bool ok = false;
            if (sameFile(file, p.name)) {
                error = QStringLiteral("the output is the input file");
            } else {
                // Starts below any real percentage, so the first report, even 0, is posted.
                int shown = -1;
                ok = writeBeside(p.name, error, [&](const QString &temp) {
                    return backend->copyStream(
                        file, temp, p.video,
                        [&](double fraction) {
                            // Never backwards (packets of reordered pictures are stamped out of order).
                            const int percent =
                                std::max(shown, int(std::lround(std::max(fraction, 0.0) * 100)));
                            if (percent == shown)
                                return true;
                            shown = percent;
                            // With two passes, each pass fills half the stream bar. For example,
                            // pass 1 at 40% gives 50 + 20 = 70. With i = 1 of count = 4, overall =
                            // lround((10000 + 7000) / 400) = lround(42.5) = 43.
                            const int stream = passes.size() == 2 ? pass * 50 + percent / 2 : percent;
                            const int overall =
                                int(std::lround((i * 10000.0 + stream * 100.0) / (count * 100.0)));
                            post([this, stream, overall] { Q_EMIT splitProgress(stream, overall); });
                            // The callback always returns true, so stop never interrupts a stream
                            // copy.
                            return true;
                        },
                        error);
                });
            }
            // One stream's or one file's failure does not stop the others.
            if (!ok) {
                anyFailed = true;
                // Only the last failure's text reaches finished(); the earlier ones are only
                // logged.
                lastError = QFileInfo(file).fileName() + QStringLiteral(": ") + error;
                qCWarning(lcVideo).noquote() << "saving the" << (p.video ? "video" : "audio") << "stream of"
                                             << file << "failed:" << error;
            }
        }
        post([this] { Q_EMIT splitStatus(108); });
    }
    const bool ok = !anyFailed;
    // m_busy is cleared in the queued call, so it is only written on the object's thread, as its
    // declaration requires.
    post([this, ok, lastError] {
        m_busy = false;
        Q_EMIT finished(ok, lastError);
    });
}

void VideoJobs::runCompress(QString input, QString output, QString videoEncoder, QString audioEncoder,
                            audio::EncoderSettings videoSettings, audio::EncoderSettings audioSettings)
{
    const audio::MediaBackend *backend = audio::mediaBackend();
    QString error;
    int shown = -1;
    const bool ok = writeBeside(output, error, [&](const QString &temp) {
        return backend->transcode(
            input, temp, videoEncoder, audioEncoder, videoSettings, audioSettings,
            [&](double fraction) {
                const int percent = std::max(shown, int(std::lround(std::max(fraction, 0.0) * 100)));
                // A false return makes the transcode stop. writeBeside() then removes the partial
                // output.
                if (percent == shown)
                    return !m_stop.load();
                shown = percent;
                QMetaObject::invokeMethod(
                    this, [this, percent] { Q_EMIT compressProgress(percent); }, Qt::QueuedConnection);
                return !m_stop.load();
            },
            error);
    });
    // A failure caused by stop() is not logged as a failure.
    if (!ok && !m_stop)
        qCWarning(lcVideo).noquote() << "recompressing" << input << "into" << output << "failed:" << error;
    QMetaObject::invokeMethod(
        this,
        [this, ok, error] {
            m_busy = false;
            Q_EMIT finished(ok, error);
        },
        Qt::QueuedConnection);
}

} // namespace orva3::video
