#pragma once
// The burner's jobs: writing a data disc, saving an image file, writing an audio disc, erasing,
// and reading the session list of a disc. A window (or the tool) starts a job with a snapshot of
// its compilation and follows it through the signals; one job runs at a time.
//
// Threads: the object lives on the user-interface thread, where every signal is emitted. Each job
// runs on a worker thread of its own (opening the drive, decoding, building the image, waiting
// for libburn's writer), which posts its log lines and results back. A 100 ms timer on the
// user-interface thread polls the drive's status, progress and fifo while the job runs
// (m_pollMutex guards the drive it polls, so it is never polled while the worker releases it).

#include "burner/burnrules.h"
#include "burner/cddecoders.h"
#include "burner/compilation.h"
#include "burner/discbackend.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orva3::burner {

class DiscBurner : public QObject {
    Q_OBJECT
public:
    enum class Job { None, Data, Image, Audio, Erase };

    explicit DiscBurner(QObject *parent = nullptr);
    ~DiscBurner() override; // cancels a running job and waits for it

    // The drives of the machine followed by the pseudo-drives (ORVA3_BURN_DRIVES and extra).
    static QList<DriveEntry> devices(const QStringList &extraPseudoDrives = {});

    // The job flag: set when a job starts, cleared when it has ended.
    bool busy() const { return m_job != Job::None; }
    Job job() const { return m_job; }
    bool imageJob() const { return m_job == Job::Image; }
    bool cancelRequested() const { return m_cancel; }

    // Each start refuses (false) while another job runs.
    bool startData(const Compilation &compilation, const QString &address, const BurnerSettings &settings);
    // Saves the image as target with its extension made ".iso" (written beside it, then renamed).
    bool startImage(const Compilation &compilation, const QString &target, const BurnerSettings &settings);
    bool startAudio(const Compilation &compilation, const QString &address, const BurnerSettings &settings,
                    const CdDecoderList &decoders);
    // requireRewritable: a data disc must report a rewritable medium; otherwise notRewritable()
    // and nothing else happens.
    bool startErase(const QString &address, bool requireRewritable, const BurnerSettings &settings);
    // "Отмена": logs text 69, cancels the writer; an audio job stops before its next file.
    void cancel();
    // The program is ending (a termination signal): cancel and wait for the worker here, so the
    // close that follows is not refused. Whatever the drive held is lost, as with "Отмена".
    void endForQuit();

    // The sessions of the disc in a drive (not while a job holds it). ok false: unreadable
    // (text 72); profileName names the medium.
    static QList<SessionEntry> readSessions(const QString &address, bool *ok, QString *profileName);

    // The tray: ioctls on the device when no job holds it; a job's drive is ejected by libburn
    // when the job releases it.
    bool openTray(const QString &address);
    bool closeTray(const QString &address);

    // Free bytes of the file system that holds a path (the image target's folder, TMP). Tests
    // put a full disk in its place; an empty function restores the real figure. Read by the
    // job threads: set it only while no job runs.
    using FreeSpaceProbe = std::function<int64_t(const QString &path)>;
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    static int64_t freeSpace(const QString &path);

    // The name the image job writes for a chosen file name.
    static QString imageTarget(const QString &chosen);
    // True when a title can go into CD-Text (ISO-8859-1 without control characters or quotes).
    static bool fitsCdText(const QString &title);

Q_SIGNALS:
    void jobStarted(orva3::burner::DiscBurner::Job job);
    void logLine(const QString &time, const QString &text, bool error);
    void statusText(const QString &text);
    // Every 100 ms while a write or an image runs.
    void OnProgress(const orva3::burner::ProgressTexts &texts, int bufferPercent);
    // Decoding an audio disc: the bar over the files and the buffer bar as the file's percent.
    void decodeProgress(int barPercent, int filePercent);
    void OnISOBuild(int percent, const QString &file);
    void OnFinalizingTrack();
    void eraseStarted();
    void eraseProgress(int percent);
    void notRewritable();
    void OnWriteDone(bool success);
    void OnEraseDone(bool success);
    void jobEnded();

private:
    bool begin(Job job);
    void run(std::function<void()> work);
    void post(std::function<void()> fn);
    void log(const QString &text, bool error = false);
    void poll();

    // Worker-side steps.
    std::shared_ptr<DiscDrive> openDrive(const QString &address);
    void setPolled(const std::shared_ptr<DiscDrive> &drive);
    bool waitWhileBusy(DiscDrive &drive);
    void finishJob(bool success, bool write);
    // part/target: a staged image file that takes the target's name when the write went well.
    void writePrepared(const std::shared_ptr<DiscDrive> &drive, const BurnerSettings &settings,
                       const QString &part = {}, const QString &target = {});
    void refuse(const std::shared_ptr<DiscDrive> &drive, int text, bool eject, const QString &extra = {});
    bool stageImageFile(const QString &address, bool keepContents, QString *part, QString *target);
    void dataJob(std::vector<ImageNode> nodes, QString address, BurnerSettings settings, int sessionIndex);
    void imageJobRun(std::vector<ImageNode> nodes, QString target, BurnerSettings settings);
    void audioJob(QList<Compilation::Track> tracks, uint64_t totalMs, QString address,
                  BurnerSettings settings, CdDecoderList decoders);
    void eraseJob(QString address, bool requireRewritable, BurnerSettings settings);

    Job m_job = Job::None; // user-interface thread
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    QTimer m_timer;
    std::mutex m_pollMutex; // guards m_polled
    std::shared_ptr<DiscDrive> m_polled;
    QString m_jobAddress; // user-interface thread
    std::atomic<bool> m_ejectRequested{false};
    std::atomic<int64_t> m_startMs{-1}; // monotonic ms at "note the start time", -1 before
    std::atomic<bool> m_writing{false};
    std::atomic<int64_t> m_imageBytes{0};
    std::atomic<int64_t> m_jobBytes{0}; // what the write puts on the disc, once it starts
    QString m_imageFile;                // user-interface thread
    bool m_finalizing = false;
};

} // namespace orva3::burner

Q_DECLARE_METATYPE(orva3::burner::ProgressTexts)
