/*
 * Runs four kinds of job (data disc, ISO image file, audio CD, erase), each on its own worker
 * thread, over the DiscDrive interface of the loaded backend, and reports to the GUI through Qt
 * signals. A start* call first passes begin(), which refuses while a job runs and starts a 100 ms
 * timer whose poll() reads the drive's status under m_pollMutex. The worker prepares, writes
 * through startWrite, waitWhileBusy and finishWrite, and ends with finishJob(). finishJob() is
 * posted back to the object's thread, joins the worker and emits the done signals. Writes to files
 * go to a ".part" file that is synced and renamed over the target only on success.
 */
#include "discburner.h"

#include "base/language.h"
#include "base/logging.h"
#include "burner/isovolumeid.h"
#include "platform/disctray.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace orva3::burner {

namespace {

// Interval of the GUI-side progress timer, and the sleep between status checks while a write or
// erase runs.
constexpr int kPollMs = 100;
// audioJob refuses a prepared audio session of this many sectors or more, with the message quoted
// here.
constexpr int64_t kAudioSizeLimit = 983041; // sectors; "Ошибка $F0000!" from here on

// Monotonic milliseconds, used only for differences (elapsed time since m_startMs), so a
// wall-clock change does not disturb the figures.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Sources are taken as what their links point to: the image holds the file's contents.
std::vector<ImageNode> resolvedNodes(const Compilation &c)
{
    // Folders (empty source) keep their entry; only file sources are replaced by their canonical
    // path.
    std::vector<ImageNode> nodes = c.imageNodes();
    for (ImageNode &n : nodes) {
        if (n.source.isEmpty())
            continue;
        const QString real = QFileInfo(n.source).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist (or a dangling link); the
        // original path is kept then, and prepareData later lists the file under skipped().
        if (!real.isEmpty())
            n.source = real;
    }
    return nodes;
}

// Held only for the short read or swap of the probe, never around the I/O of freeSpace's default
// path.
std::mutex g_probeMutex; // guards g_freeSpaceProbe
// When set, it replaces the QStorageInfo query in freeSpace() for every caller in the process.
DiscBurner::FreeSpaceProbe g_freeSpaceProbe;

QString systemError(int code)
{
    // Must be called before anything else can change errno, so callers pass errno straight in.
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

// Installing an empty function restores the QStorageInfo query.
void DiscBurner::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    std::lock_guard lock(g_probeMutex);
    g_freeSpaceProbe = std::move(probe);
}

// Answers -1 when the path's file system cannot be queried; the callers compare that against a
// positive need, so an unknown size counts as too little space.
int64_t DiscBurner::freeSpace(const QString &path)
{
    {
        std::lock_guard lock(g_probeMutex);
        // The probe is called with the lock held, so a concurrent setFreeSpaceProbe waits until it
        // returns.
        if (g_freeSpaceProbe)
            return g_freeSpaceProbe(path);
    }
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

DiscBurner::DiscBurner(QObject *parent) : QObject(parent)
{
    // ProgressTexts travels through queued signals, which need the type registered with Qt's
    // meta-type system.
    qRegisterMetaType<ProgressTexts>();
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &DiscBurner::poll);
}

DiscBurner::~DiscBurner()
{
    // Raised before the join so that a job between decode steps or in the decoder callback sees it
    // and stops.
    m_cancel = true;
    {
        std::lock_guard lock(m_pollMutex);
        if (m_polled)
            m_polled->cancel();
    }
    // The worker captures this, so it must end before the members it uses are destroyed.
    if (m_worker.joinable())
        m_worker.join();
}

QList<DriveEntry> DiscBurner::devices(const QStringList &extraPseudoDrives)
{
    DiscBackend *backend = discBackend();
    // Environment pseudo-drives come first; removeDuplicates keeps the first occurrence, so an
    // address given both ways appears once.
    QStringList pseudo = pseudoDrivesFromEnvironment() + extraPseudoDrives;
    pseudo.removeDuplicates();
    // Checked after building the list only for order of effects; a missing backend yields an empty
    // device list.
    if (!backend)
        return {};
    return backend->scan(pseudo);
}

// Keeps the folder and drops the last extension. Example: "/home/u/disc.v2.img" gives
// "/home/u/disc.v2.iso"; "/home/u/disc" gives "/home/u/disc.iso".
QString DiscBurner::imageTarget(const QString &chosen)
{
    const QFileInfo info(chosen);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".iso");
}

// Allowed characters are the printable ISO-8859-1 ones except '"'. Rejected are C0 controls below
// 0x20, DEL and the C1 range 0x7f–0x9f, anything above 0xff, and the double quote. Example: "Café"
// passes (é is 0xe9); "Кино" fails (К is 0x41a). An empty title passes.
bool DiscBurner::fitsCdText(const QString &title)
{
    for (const QChar ch : title) {
        const ushort u = ch.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff || u == '"')
            return false;
    }
    return true;
}

bool DiscBurner::begin(Job job)
{
    if (m_job != Job::None)
        return false; // a second job never re-enters
    // The previous worker has finished (finishJob joined it or the job ended), but its std::thread
    // may still be joinable; assigning a new thread to a joinable std::thread would terminate the
    // process.
    if (m_worker.joinable())
        m_worker.join();
    // Every per-job field is reset here on the object's thread before the worker starts, so the
    // worker and poll() never see values from the last job.
    m_job = job;
    m_cancel = false;
    m_ejectRequested = false;
    m_startMs = -1;
    m_writing = false;
    m_imageBytes = 0;
    m_jobBytes = 0;
    m_finalizing = false;
    m_timer.start();
    Q_EMIT jobStarted(job);
    return true;
}

void DiscBurner::run(std::function<void()> work)
{
    // begin() must have run first so that m_worker is not joinable; the thread captures this and
    // ends by posting finishJob.
    m_worker = std::thread(std::move(work));
}

void DiscBurner::post(std::function<void()> fn)
{
    // The functor runs later on the thread that owns this object, so signals emitted inside it
    // come from that thread even when post() is called from the worker.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void DiscBurner::log(const QString &text, bool error)
{
    // The warning goes to the log at once on the calling thread; the GUI signals follow through
    // the event loop.
    if (error)
        qCWarning(lcBurner).noquote() << text;
    // The time is taken now, not when the queued lambda runs, so the line shows when it happened.
    const QString time = timeText();
    post([this, time, text, error] {
        Q_EMIT logLine(time, text, error);
        Q_EMIT statusText(text);
    });
}

// poll(), cancel() and the destructor read m_polled under the same mutex, so clearing it here
// stops them touching a drive that is being released.
void DiscBurner::setPolled(const std::shared_ptr<DiscDrive> &drive)
{
    std::lock_guard lock(m_pollMutex);
    m_polled = drive;
}

// On success the drive is also made the polled one, so cancel() and the progress timer reach it
// from the GUI thread.
std::shared_ptr<DiscDrive> DiscBurner::openDrive(const QString &address)
{
    DiscBackend *backend = discBackend();
    if (!backend) {
        log(Msg(65) + discBackendError(), true);
        return nullptr;
    }
    QString error;
    std::shared_ptr<DiscDrive> drive = backend->open(address, &error);
    if (!drive) {
        log(Msg(56), true);
        if (!error.isEmpty())
            log(Msg(65) + error, true);
        return nullptr;
    }
    setPolled(drive);
    return drive;
}

// text 0 logs extra alone; 65 logs Msg(65) and extra on one line; any other number logs its
// message and, when extra is given, the reason on a second line. The polled drive is cleared
// before release so that no status call reaches a released drive.
void DiscBurner::refuse(const std::shared_ptr<DiscDrive> &drive, int text, bool eject, const QString &extra)
{
    setPolled(nullptr);
    if (drive)
        drive->release(eject);
    if (text == 65) {
        log(Msg(65) + extra, true); // the error text and its reason on one line
        return;
    }
    log(text > 0 ? Msg(text) : extra, true);
    if (text > 0 && !extra.isEmpty())
        log(Msg(65) + extra, true);
}

// Two stages: up to 50 checks 2 ms apart (about 100 ms) for the writer to leave Idle, then checks
// every kPollMs until it is Idle again. A writer that never leaves Idle costs only the first
// stage. The answer is always true; the outcome comes from finish*.
bool DiscBurner::waitWhileBusy(DiscDrive &drive)
{
    // The writer needs a moment to leave its idle state after the start.
    for (int i = 0; i < 50 && drive.status().phase == BurnStatus::Idle; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (drive.status().phase != BurnStatus::Idle)
            break;
    }
    while (drive.status().phase != BurnStatus::Idle)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    return true;
}

void DiscBurner::finishJob(bool success, bool write)
{
    // Runs on the object's thread, after every earlier queued log line from the worker.
    post([this, success, write] {
        m_timer.stop();
        // The worker posted this as its last step, so the join waits only for its return,
        // including the removal of a staged file by dataJob's RemoveOnExit.
        if (m_worker.joinable())
            m_worker.join();
        // The last figures: the drive has reset its counters by now, and a short write may
        // have ended before the first poll.
        if (write && success && m_job != Job::Erase && m_jobBytes > 0 && m_startMs >= 0) {
            ProgressFigures f;
            f.written = f.total = m_jobBytes;
            f.elapsedMs = nowMs() - m_startMs;
            f.imageJob = m_job == Job::Image;
            f.percent = 100;
            f.done = true;
            Q_EMIT OnProgress(progressTexts(f), 0);
        }
        // Cleared before the done signals, so a slot that starts a new job from OnWriteDone or
        // OnEraseDone passes begin().
        m_job = Job::None;
        m_startMs = -1;
        if (write)
            Q_EMIT OnWriteDone(success);
        else
            Q_EMIT OnEraseDone(success);
        Q_EMIT jobEnded();
    });
}

void DiscBurner::poll()
{
    BurnStatus s;
    bool have = false;
    {
        std::lock_guard lock(m_pollMutex);
        // m_writing limits polling to the span between startWrite/startErase and their finish,
        // when the drive's counters mean something.
        if (m_polled && m_writing) {
            s = m_polled->status();
            have = true;
        }
    }
    if (!have)
        return;
    if (m_job == Job::Erase) {
        Q_EMIT eraseProgress(s.erasePercent);
        return;
    }
    if (s.phase == BurnStatus::Idle)
        return; // before the writer starts, or after it ended and reset its counters
    // Copied once, since the worker writes m_startMs.
    const int64_t start = m_startMs;
    ProgressFigures f;
    f.written = s.bytesWritten;
    f.total = s.bytesTotal;
    f.elapsedMs = start >= 0 ? nowMs() - start : 0;
    // An image job shows its total as the image size computed by prepareData, while the percent
    // comes from the drive's own written/total figures.
    if (m_job == Job::Image) {
        f.imageJob = true;
        f.total = m_imageBytes;
        f.percent = progressPercent(s.bytesWritten, s.bytesTotal);
        Q_EMIT OnISOBuild(f.percent, m_imageFile);
        Q_EMIT statusText(Msg(71) + QStringLiteral(" [") + m_imageFile + QLatin1Char(']'));
    } else if (s.phase == BurnStatus::Writing) {
        Q_EMIT statusText(Msg(58) + QStringLiteral(" [") + QString::number(std::max(s.track, 1)) +
                          QLatin1Char(']'));
    }
    Q_EMIT OnProgress(progressTexts(f), s.bufferPercent);
    // Edge detection: the log line and OnFinalizingTrack fire only on the poll where the phase
    // first becomes Finalizing.
    const bool finalizing = s.phase == BurnStatus::Finalizing;
    if (finalizing && !m_finalizing) {
        Q_EMIT logLine(timeText(), Msg(68), false);
        Q_EMIT OnFinalizingTrack();
    }
    m_finalizing = finalizing;
}

bool DiscBurner::startData(const Compilation &compilation, const QString &address,
                           const BurnerSettings &settings)
{
    if (!begin(Job::Data))
        return false;
    m_jobAddress = address;
    // The node list and session index are copied into the lambda here on the caller's thread, so
    // the compilation may change while the job runs.
    run([this, nodes = resolvedNodes(compilation), address, settings, index = compilation.sessionIndex()] {
        dataJob(nodes, address, settings, index);
    });
    return true;
}

bool DiscBurner::startImage(const Compilation &compilation, const QString &target,
                            const BurnerSettings &settings)
{
    if (!begin(Job::Image))
        return false;
    m_jobAddress.clear();
    // Only the file name, for the status text and OnISOBuild; the worker gets the full ".iso"
    // path.
    m_imageFile = QFileInfo(imageTarget(target)).fileName();
    run([this, nodes = resolvedNodes(compilation), target = imageTarget(target), settings] {
        imageJobRun(nodes, target, settings);
    });
    return true;
}

bool DiscBurner::startAudio(const Compilation &compilation, const QString &address,
                            const BurnerSettings &settings, const CdDecoderList &decoders)
{
    if (!begin(Job::Audio))
        return false;
    m_jobAddress = address;
    run([this, tracks = compilation.audioTracks(), total = compilation.total(), address, settings, decoders] {
        audioJob(tracks, total, address, settings, decoders);
    });
    return true;
}

bool DiscBurner::startErase(const QString &address, bool requireRewritable, const BurnerSettings &settings)
{
    if (!begin(Job::Erase))
        return false;
    m_jobAddress = address;
    run([this, address, requireRewritable, settings] { eraseJob(address, requireRewritable, settings); });
    return true;
}

// Synchronous, unlike finishJob: the worker is joined here and no done signals are emitted; a
// later finishJob posted by the worker finds m_job already None.
void DiscBurner::endForQuit()
{
    if (m_job == Job::None)
        return;
    cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_timer.stop();
    m_job = Job::None;
    m_startMs = -1;
}

void DiscBurner::cancel()
{
    if (m_job == Job::None)
        return;
    // The worker checks m_cancel between steps; the drive's cancel() stops a write or erase that
    // is already running.
    m_cancel = true;
    Q_EMIT logLine(timeText(), Msg(69), true);
    Q_EMIT statusText(Msg(69));
    std::lock_guard lock(m_pollMutex);
    if (m_polled)
        m_polled->cancel();
}

// The write of a prepared session, up to the end of the job: success only from the drive's own
// flag (a failed write logs its reason and does not eject).
namespace {

// The staged image on the disk before it takes the target's name, so that a power cut after
// the rename finds the whole image there and not a file of the right size with holes.
// After a failed write of a staged image: whether the disk (or a size limit, or a quota) is what
// stopped it. The write engine reports only that a write failed; one more byte written past
// the end of the staged file tells the reason, and is taken back.
bool stoppedByFullDisk(const QString &part)
{
    // O_WRONLY without O_APPEND, so pwrite can place the probe byte exactly at the file's current
    // end.
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool full = false;
    if (::fstat(fd, &st) == 0) {
        // One byte past the end: ENOSPC, EFBIG or EDQUOT means the disk, a file-size limit or a
        // quota is what stopped the write; any other result counts as not full.
        const ssize_t n = ::pwrite(fd, "", 1, st.st_size);
        full = n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT);
        // A successful probe byte is cut off again so the file keeps its size.
        if (n == 1 && ::ftruncate(fd, st.st_size) != 0) {
            // The staged file is removed next anyway.
        }
    }
    ::close(fd);
    return full;
}

QString diskFullText(const QString &target)
{
    return Msg(743, QStringLiteral("Образ %1 не записан: на диске нет места, начатый образ удалён"))
        .arg(target);
}

// The staged image is made durable before the rename. EINVAL, which fsync gives for a file that
// does not support syncing, counts as success.
bool syncToDisk(const QString &path, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
    if (!ok)
        *why = path + QStringLiteral(": ") + systemError(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

// part and target are empty for a real drive or an in-place pseudo-drive; then only the drive's
// success flag and m_cancel decide.
void DiscBurner::writePrepared(const std::shared_ptr<DiscDrive> &drive, const BurnerSettings &settings,
                               const QString &part, const QString &target)
{
    log(Msg(58));
    m_writing = true;
    if (!drive->startWrite()) {
        m_writing = false;
        refuse(drive, 65, false, drive->lastError());
        return finishJob(false, true);
    }
    waitWhileBusy(*drive);
    // A cancelled write counts as failed even when the drive reports success.
    bool ok = drive->finishWrite() && !m_cancel;
    m_writing = false;
    setPolled(nullptr);
    // Taken before release, since after release the object only answers address().
    QString why = drive->lastError();
    if (!part.isEmpty()) {
        drive->release(false); // closes the staged file before it takes the target's name
        // Only a data disc gets its primary volume ID set on the staged file; the order is volume
        // ID, then sync, then rename, each only when the one before succeeded.
        if (ok && m_job == Job::Data)
            ok = SetPrimaryVolumeId(part, settings.title, &why);
        ok = ok && syncToDisk(part, &why);
        // Checked only after a failure that was not a cancel, and before the staged file is
        // removed.
        if (!ok && !m_cancel && stoppedByFullDisk(part))
            why = diskFullText(target);
        if (ok && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            ok = false;
            why = target + QStringLiteral(": ") + systemError(errno);
        }
        if (!ok)
            QFile::remove(part);
    }
    if (ok) {
        log(Msg(67));
        // The settings' eject applies only to success; a tray request made during the job
        // (openTray) is honoured either way.
        drive->release(settings.ejectBurn || m_ejectRequested);
    } else {
        log(Msg(65) + why, true);
        drive->release(m_ejectRequested);
    }
    finishJob(ok, true);
}

// A data disc on an image file ("stdio:PATH") is written into PATH.part and renamed over PATH when
// the write went well, as an image job is: a failed or cancelled write leaves the old image (or
// none) under the name. A continued session starts from a copy of the old image. Devices and
// other special files behind "stdio:" are written in place.
bool DiscBurner::stageImageFile(const QString &address, bool keepContents, QString *part, QString *target)
{
    part->clear();
    target->clear();
    if (!address.startsWith(QLatin1String(kStdioPrefix)))
        return true;
    // Example: "stdio:/tmp/a.iso" gives "/tmp/a.iso", staged as "/tmp/a.iso.part".
    QString path = address.mid(int(std::strlen(kStdioPrefix)));
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    // A device, or a file its owner made read-only, is left to the drive as it is (and refused
    // there when it cannot be written).
    if (exists && (!S_ISREG(st.st_mode) || ::access(QFile::encodeName(path).constData(), W_OK) != 0))
        return true;
    if (exists)
        path = QFileInfo(path).canonicalFilePath(); // a link stays a link to the new image
    const QString staged = path + QStringLiteral(".part");
    // A leftover from an earlier run is removed so that a fresh image never starts from its bytes.
    QFile::remove(staged);
    std::error_code error;
    // Continuing a session needs the old image's bytes in the staged file; a fresh image needs
    // only an empty file.
    if (exists && keepContents) {
        std::filesystem::copy_file(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                   std::filesystem::path(QFile::encodeName(staged).toStdString()),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            QFile::remove(staged);
            log(Msg(65) + staged + QStringLiteral(": ") + QString::fromLocal8Bit(error.message().c_str()),
                true);
            return false;
        }
    } else {
        // The new file takes over the old image's permission bits, or 0644 when there was none.
        const int fd = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                              exists ? (st.st_mode & 07777) : 0644);
        if (fd < 0) {
            log(Msg(65) + staged + QStringLiteral(": ") + systemError(errno), true);
            return false;
        }
        ::close(fd);
    }
    *part = staged;
    *target = path;
    return true;
}

void DiscBurner::dataJob(std::vector<ImageNode> nodes, QString address, BurnerSettings settings,
                         int sessionIndex)
{
    log(Msg(53));
    QString part, target;
    // sessionIndex is 0-based with -1 meaning a fresh disc; only a continued session copies the
    // old image.
    if (!stageImageFile(address, sessionIndex >= 0, &part, &target))
        return finishJob(false, true);
    // Whatever ends the job before the rename takes the staged file with it.
    struct RemoveOnExit {
        // A reference to part, which outlives the guard in this scope; after a successful rename
        // the removal finds no file.
        const QString &path;
        ~RemoveOnExit()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } staged{part};
    std::shared_ptr<DiscDrive> drive =
        openDrive(part.isEmpty() ? address : QLatin1String(kStdioPrefix) + part);
    if (!drive)
        return finishJob(false, true);
    DiscInfo disc;
    if (!drive->readDisc(&disc) || disc.status == DiscStatus::None) {
        refuse(drive, 56, true);
        return finishJob(false, true);
    }
    WriteParams params;
    params.speedKBs = speedKBs(SpeedFigure(settings.speedIndex, isDvdProfile(disc.profile)));
    // The buffer setting is in MiB, clamped to 1–1024. Example: 0 gives 1048576 bytes, 8 gives
    // 8388608; the maximum, 2^30, still fits an int.
    params.fifoBytes = std::clamp(settings.bufferMb, 1, 1024) * 1048576;
    DataImage image;
    image.volumeId = settings.title;
    image.systemId = QLatin1String(kSystemId);
    image.applicationId = QLatin1String(kApplicationId);
    image.created = QDateTime::currentDateTime();
    // Converts to the 1-based numbering of DataImage. Example: index 0 imports session 1; -1 gives
    // 0, a fresh tree.
    image.importSession = sessionIndex >= 0 ? sessionIndex + 1 : 0;
    image.nodes = std::move(nodes);
    log(Msg(54));
    int64_t blocks = 0;
    if (m_cancel || !drive->prepareData(image, params, &blocks)) {
        refuse(drive, 0, true, Msg(65) + (m_cancel ? Msg(69) : drive->lastError()));
        return finishJob(false, true);
    }
    // Skipped files are reported but do not stop the job.
    for (const QString &path : drive->skipped())
        log(Msg(65) + path, true);
    // Both figures are 2048-byte blocks; the prepared session is dropped before the drive is
    // released.
    if (blocks > disc.freeBlocks) {
        drive->cancelPrepared();
        refuse(drive, 57, true);
        return finishJob(false, true);
    }
    m_startMs = nowMs();
    // Example: 358400 blocks give 734003200 bytes for the final progress figure.
    m_jobBytes = blocks * 2048;
    writePrepared(drive, settings, part, target);
}

void DiscBurner::imageJobRun(std::vector<ImageNode> nodes, QString target, BurnerSettings settings)
{
    log(Msg(53));
    // Written beside the target and renamed when complete: a failed run keeps the old file.
    const QString part = target + QStringLiteral(".part");
    // The target itself is left untouched until the rename.
    QFile::remove(part);
    // Made here first, so a folder that takes no files says so (and not "no space" from a file
    // system that reports none, such as /proc).
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log(Msg(65) + part + QStringLiteral(": ") + systemError(errno), true);
        return finishJob(false, true);
    }
    ::close(fd);
    // The image is written through a stdio pseudo-drive on the staged file, so progress and cancel
    // work as for a disc.
    std::shared_ptr<DiscDrive> drive = openDrive(QLatin1String(kStdioPrefix) + part);
    if (!drive) {
        QFile::remove(part);
        return finishJob(false, true);
    }
    WriteParams params;
    params.fifoBytes = std::clamp(settings.bufferMb, 1, 1024) * 1048576;
    DataImage image;
    image.volumeId = settings.title;
    image.systemId = QLatin1String(kSystemId);
    image.applicationId = QLatin1String(kApplicationId);
    image.created = QDateTime::currentDateTime();
    image.nodes = std::move(nodes);
    log(Msg(54));
    int64_t blocks = 0;
    // The same checks as dataJob, but the drive is a file, so nothing is ejected on refusal.
    if (m_cancel || !drive->prepareData(image, params, &blocks)) {
        refuse(drive, 0, false, Msg(65) + (m_cancel ? Msg(69) : drive->lastError()));
        QFile::remove(part);
        return finishJob(false, true);
    }
    for (const QString &path : drive->skipped())
        log(Msg(65) + path, true);
    log(Msg(55));
    m_startMs = nowMs();
    // Free space is checked in the target's folder, where the staged file lives too. An unreadable
    // size (-1) is below any need; the second call only formats the figure for the message, shown
    // as 0 when unknown.
    if (freeSpace(QFileInfo(target).absolutePath()) < blocks * 2048) {
        drive->cancelPrepared();
        refuse(drive, 57, false,
               formatSize(uint64_t(blocks * 2048)) + QStringLiteral(" > ") +
                   formatSize(uint64_t(std::max<int64_t>(freeSpace(QFileInfo(target).absolutePath()), 0))));
        QFile::remove(part);
        return finishJob(false, true);
    }
    // Read by poll() as the image job's total; the worker sets it before m_writing so the first
    // poll sees it.
    m_imageBytes = blocks * 2048;
    m_jobBytes = blocks * 2048;
    m_writing = true;
    if (!drive->startWrite()) {
        refuse(drive, 65, false, drive->lastError());
        QFile::remove(part);
        return finishJob(false, true);
    }
    waitWhileBusy(*drive);
    bool ok = drive->finishWrite() && !m_cancel;
    m_writing = false;
    setPolled(nullptr);
    const QString error = drive->lastError();
    drive->release(false);
    QString why = error;
    // Probed before anything else touches the staged file.
    if (!ok && !m_cancel && stoppedByFullDisk(part))
        why = diskFullText(target);
    if (ok)
        ok = SetPrimaryVolumeId(part, settings.title, &why);
    ok = ok && syncToDisk(part, &why);
    if (ok) {
        // rename() replaces an old image in one step; it stays as it was when the rename fails.
        ok = ::rename(partName.constData(), QFile::encodeName(target).constData()) == 0;
        if (!ok)
            why = target + QStringLiteral(": ") + systemError(errno);
    }
    if (ok) {
        log(Msg(67));
    } else {
        QFile::remove(part);
        log(Msg(65) + (why.isEmpty() ? target : why), true);
    }
    finishJob(ok, true);
}

void DiscBurner::audioJob(QList<Compilation::Track> tracks, uint64_t totalMs, QString address,
                          BurnerSettings settings, CdDecoderList decoders)
{
    // Worst-case PCM size in the temp folder: 44100 frames per second of 4 bytes (16-bit stereo)
    // is 176.4 bytes per millisecond. Example: a 60-minute compilation (3600000 ms) needs
    // 635040000 bytes.
    const double need = double(totalMs) * 44.1 * 4.0;
    if (!QDir(settings.tempDir).exists() || double(freeSpace(settings.tempDir)) < need) {
        log(Msg(59), true);
        return finishJob(false, true);
    }
    log(Msg(53));
    QString cdText;
    // A title with characters outside the allowed set is logged and dropped; the disc is still
    // written, without CD-Text.
    if (!settings.title.isEmpty()) {
        if (fitsCdText(settings.title))
            cdText = settings.title;
        else
            log(QStringLiteral("CD-Text: \"") + settings.title +
                QStringLiteral("\" — символы вне ISO-8859-1, заголовок не записан"));
    }
    std::shared_ptr<DiscDrive> drive = openDrive(address);
    if (!drive)
        return finishJob(false, true);
    DiscInfo disc;
    if (!drive->readDisc(&disc)) {
        refuse(drive, 60, true, drive->lastError());
        return finishJob(false, true);
    }
    if (disc.status == DiscStatus::None) {
        refuse(drive, 56, true);
        return finishJob(false, true);
    }
    // Audio is written disc-at-once, so only a blank medium is accepted.
    if (disc.status != DiscStatus::Blank) {
        refuse(drive, 60, true);
        return finishJob(false, true);
    }
    if (totalMs > uint64_t(kAudioLimitMs)) {
        refuse(drive, 61, true);
        return finishJob(false, true);
    }
    m_startMs = nowMs();
    log(Msg(54));
    // Decoded files live in a folder of this job inside TMP and go with it, however it ends.
    QTemporaryDir work(settings.tempDir + QStringLiteral("/orva3-burn-XXXXXX"));
    if (!work.isValid()) {
        refuse(drive, 59, true);
        return finishJob(false, true);
    }
    AudioSession session;
    session.cdTextTitle = cdText;
    const int count = int(tracks.size());
    for (int m = 1; m <= count; ++m) {
        if (m_cancel) {
            // Cancelled between files: nothing is written and the job ends here.
            setPolled(nullptr);
            drive->release(false);
            return finishJob(false, true);
        }
        // Overall decode bar per file. Example: 3 tracks give 33, 67 and 100.
        const int bar = int(std::lround(m * 100.0 / count));
        post([this, bar] { Q_EMIT decodeProgress(bar, 0); });
        const Compilation::Track &t = tracks[m - 1];
        const WavData wav = readWavLayout(t.source);
        if (wav.truncated)
            log(QString::asprintf("%s: файл короче, чем сказано в заголовке; записано %.1f с из %.1f с",
                                  qUtf8Printable(QFileInfo(t.source).fileName()),
                                  double(wav.bytes) / 176400.0, double(wav.declaredBytes) / 176400.0));
        // A file already in burnable WAV layout is written from its own PCM range, with no
        // decoding.
        if (wav.burnable) {
            session.tracks.push_back({t.source, wav.offset, wav.bytes});
            continue;
        }
        const QString prefix = Msg(54) + QStringLiteral("...  ") + QFileInfo(t.source).fileName();
        // The three-digit track number keeps names apart when two sources share a base name.
        // Example: track 7 "song.flac" becomes "007 song.wav".
        const QString target = work.path() + QLatin1Char('/') + QString::asprintf("%03d ", m) +
                               QFileInfo(t.source).completeBaseName() + QStringLiteral(".wav");
        // The callback posts per-file progress and returns false once cancel was asked, which lets
        // the decoder stop early.
        const bool decoded = decoders.decode(t.source, target, [this, prefix, bar](int percent) {
            post([this, prefix, bar, percent] {
                Q_EMIT statusText(prefix + QStringLiteral(" [") + QString::number(percent) +
                                  QStringLiteral("%]"));
                Q_EMIT decodeProgress(bar, percent);
            });
            return !m_cancel;
        });
        const WavData out = decoded ? readWavLayout(target) : WavData{};
        if (out.burnable)
            session.tracks.push_back({target, out.offset, out.bytes});
        else if (!m_cancel)
            log(Msg(65) + QFileInfo(t.source).fileName() +
                    (QFileInfo::exists(t.source) ? QStringLiteral(": не декодируется")
                                                 : QStringLiteral(": файл не найден")),
                true);
    }
    if (m_cancel) {
        setPolled(nullptr);
        drive->release(false);
        return finishJob(false, true);
    }
    WriteParams params;
    params.speedKBs = speedKBs(SpeedFigure(settings.speedIndex, false));
    params.fifoBytes = std::clamp(settings.bufferMb, 1, 1024) * 1048576;
    int64_t sectors = 0;
    // Checked before prepareAudio, so a session whose every file failed never reaches the drive;
    // the medium is not ejected then.
    if (session.tracks.empty()) {
        refuse(drive, 65, false, QStringLiteral("нет дорожек для записи"));
        return finishJob(false, true);
    }
    if (!drive->prepareAudio(session, params, &sectors)) {
        refuse(drive, 65, true, drive->lastError());
        return finishJob(false, true);
    }
    // Capacity and size are both in 2352-byte sectors, pregaps included.
    if (sectors > drive->audioCapacitySectors()) {
        drive->cancelPrepared();
        refuse(drive, 57, true);
        return finishJob(false, true);
    }
    if (sectors >= kAudioSizeLimit) {
        drive->cancelPrepared();
        refuse(drive, 0, true, QStringLiteral("Ошибка $F0000!"));
        return finishJob(false, true);
    }
    // Example: 300000 sectors give 705600000 bytes for the final progress figure.
    m_jobBytes = sectors * 2352;
    // No staging here: part and target are empty, so only the drive's flag and m_cancel decide the
    // result.
    writePrepared(drive, settings);
}

void DiscBurner::eraseJob(QString address, bool requireRewritable, BurnerSettings settings)
{
    // Opened without openDrive so the drive is not polled until the rewritable check has passed.
    std::shared_ptr<DiscDrive> drive;
    if (DiscBackend *backend = discBackend()) {
        QString error;
        drive = backend->open(address, &error);
        if (!drive)
            log(Msg(65) + error, true);
    } else {
        log(Msg(65) + discBackendError(), true);
    }
    if (!drive)
        return finishJob(false, false);
    DiscInfo disc;
    const bool read = drive->readDisc(&disc);
    // With requireRewritable, an unreadable medium counts as not rewritable.
    if (requireRewritable && (!read || !disc.erasable)) {
        drive->release(false);
        // The dialog is only asked for when the settings say so; the job ends as failed either
        // way.
        post([this, show = settings.showMsg] {
            if (show)
                Q_EMIT notRewritable();
        });
        return finishJob(false, false);
    }
    setPolled(drive);
    post([this] { Q_EMIT eraseStarted(); });
    log(Msg(63));
    log(Msg(64));
    m_writing = true;
    // Always the fast erase.
    if (!drive->startErase(true)) {
        m_writing = false;
        refuse(drive, 65, false, drive->lastError());
        return finishJob(false, false);
    }
    waitWhileBusy(*drive);
    const bool ok = drive->finishErase();
    m_writing = false;
    setPolled(nullptr);
    if (ok) {
        log(Msg(66));
        // Resets the GUI's erase bar after a successful erase.
        post([this] { Q_EMIT eraseProgress(0); });
        drive->release(settings.ejectErase || m_ejectRequested);
    } else {
        log(Msg(65) + drive->lastError(), true);
        drive->release(m_ejectRequested);
    }
    finishJob(ok, false);
}

// A one-off query outside any job: the drive is opened, read and released here. ok stays false on
// every early return; profileName is filled only when the medium could be read.
QList<SessionEntry> DiscBurner::readSessions(const QString &address, bool *ok, QString *profileName)
{
    *ok = false;
    DiscBackend *backend = discBackend();
    if (!backend)
        return {};
    QString error;
    std::unique_ptr<DiscDrive> drive = backend->open(address, &error);
    if (!drive)
        return {};
    DiscInfo disc;
    if (!drive->readDisc(&disc))
        return {};
    if (profileName)
        *profileName = disc.profileName;
    QList<SessionEntry> rows = drive->sessions(ok);
    drive->release(false);
    return rows;
}

bool DiscBurner::openTray(const QString &address)
{
    // While a job holds the drive, only the request is recorded; writePrepared and eraseJob eject
    // at release when it is set.
    if (busy() && address == m_jobAddress) {
        m_ejectRequested = true; // libburn ejects when the job lets the drive go
        return true;
    }
    return platform::ejectDisc(address);
}

bool DiscBurner::closeTray(const QString &address)
{
    // Nothing is sent to a drive the running job holds; the call counts as done.
    if (busy() && address == m_jobAddress)
        return true; // a drive the job holds has its tray closed already
    return platform::closeDiscTray(address);
}

} // namespace orva3::burner
