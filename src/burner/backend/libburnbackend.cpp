// The disc backend over libburn, libisofs and libisoburn: the only file of the program that sees
// those libraries. Built as the module liborva3_burn.so and loaded by discBackend() on first use.
//
// Data discs go through libisoburn, which gives real media and "stdio:" image files the same
// session handling (a later session grows an image file and rewrites its first 64 KiB). Audio
// discs are libburn sessions of CD-DA tracks written disc-at-once; a "stdio:" pseudo-drive cannot
// take CD-DA, so there the same session is written as a cue sheet with its raw image.
//
// libburn.h wraps itself into a C++ namespace that libisofs.h and libisoburn.h do not expect;
// including it with its declaration macros off keeps every type in the global namespace.

// clang-format off
#define DOXYGEN 1
extern "C" {
#include <libburn/libburn.h>
}
#undef DOXYGEN
namespace burn { using ::burn_disc_status; }
#include <cstdint>
#include <libisofs/libisofs.h>
#include <libisoburn/libisoburn.h>
// clang-format on

#include "burner/discbackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace orva3::burner {

namespace {

// One CD-DA sector carries 2352 bytes of PCM, and msf() counts 75 of them to a second.
constexpr int kAudioSectorBytes = 2352;
// Data sessions count in 2048-byte blocks, the unit of freeBlocks, imageBlocks and the session
// sizes.
constexpr int kDataBlockBytes = 2048;
// 80 × 60 × 75 = 360000 sectors, the capacity reported when no ATIP lead-out is known.
constexpr int64_t kAudioDiscSectors = 360000; // 80 minutes
// A file of this size or more forces ISO level 3 in prepareData.
constexpr int64_t kFourGiB = int64_t(4) << 30;

std::mutex g_messageMutex; // guards the libraries' message queues as we drain them
// scan() holds it across the whole polling loop of burn_drive_scan.
std::mutex g_scanMutex;    // one drive scan at a time

char *cs(const char *text)
{
    return const_cast<char *>(text); // the libraries' APIs take char * for texts they only read
}

// Takes every queued message of the libraries; those of severity SORRY and above make the text.
QString drainMessages()
{
    // Both the libburn and the libisofs queues are emptied under one lock, so two drives draining
    // at once cannot interleave their reads.
    std::lock_guard lock(g_messageMutex);
    QStringList lines;
    int code = 0, osErrno = 0;
    char severity[80];
    // libburn writes up to BURN_MSGS_MESSAGE_LEN bytes into text; c_str() below stops at the first
    // NUL.
    std::string text(BURN_MSGS_MESSAGE_LEN, '\0');
    // Every message is dequeued whatever its severity, so a call also discards old messages before
    // an operation, as grab() and prepareData() use it.
    while (burn_msgs_obtain(cs("ALL"), &code, text.data(), &osErrno, severity) > 0) {
        int rank = 0;
        burn_text_to_sev(severity, &rank, 0);
        // The SORRY rank is looked up and compared numerically, so lower severities are dropped
        // and anything from SORRY up is kept.
        int sorry = 0;
        burn_text_to_sev(cs("SORRY"), &sorry, 0);
        if (rank >= sorry)
            lines << QString::fromUtf8(text.c_str()).trimmed();
    }
    char isoText[4096];
    int imageId = 0;
    // libisofs filters by severity itself: this call hands out only messages of SORRY and above.
    while (iso_obtain_msgs(cs("SORRY"), &code, &imageId, isoText, severity) > 0)
        lines << QString::fromUtf8(isoText).trimmed();
    // The same failure can be queued by several layers; duplicates go and the rest are joined with
    // "; ", which gives an empty string when nothing serious was queued.
    lines.removeDuplicates();
    return lines.join(QStringLiteral("; "));
}

bool initLibraries(QString *error)
{
    // call_once makes the first caller run the initialisation, and every later caller on any
    // thread reuses its result and error text; a failed initialisation is not retried.
    static std::once_flag once;
    static bool ok = false;
    static QString why;
    std::call_once(once, [] {
        char msg[1024] = {0};
        // On failure libisoburn leaves its reason in msg, which becomes the error for every later
        // open.
        if (isoburn_initialize(msg, 0) <= 0) {
            why = QStringLiteral("libisoburn: ") + QString::fromUtf8(msg);
            return;
        }
        // Messages are queued for the job's log; nothing is printed by the libraries.
        burn_msgs_set_severities(cs("ALL"), cs("NEVER"), cs("orva3: "));
        iso_set_msgs_severities(cs("SORRY"), cs("NEVER"), cs("orva3: "));
        // Without it names outside ASCII become underscores under a C locale.
        iso_set_local_charset(cs("UTF-8"), 0);
        ok = true;
    });
    // error may be null, as scan() passes it; only the boolean is reported then.
    if (!ok && error)
        *error = why;
    return ok;
}

DriveCaps capsOf(const burn_drive_info &info)
{
    DriveCaps c;
    c.readCdr = info.read_cdr;
    c.readCdrw = info.read_cdrw;
    c.readDvdr = info.read_dvdr;
    c.readDvdram = info.read_dvdram;
    c.readDvd = info.read_dvdrom;
    c.writeCdr = info.write_cdr;
    c.writeCdrw = info.write_cdrw;
    c.writeDvdr = info.write_dvdr;
    c.writeDvdram = info.write_dvdram;
    c.writeTest = info.write_simulate;
    // Audio needs a CD writer offering session-at-once blocks, since prepareAudio asks for
    // BURN_WRITE_SAO.
    c.writesAudio = (info.write_cdr || info.write_cdrw) && (info.sao_block_types & BURN_BLOCK_SAO);
    // Profiles the capability page cannot tell (DVD±RW, DVD+R) come from the profile list.
    int count = 0;
    int profiles[64];
    char current[64];
    // Profiles are read only when the drive handle exists, and the loop also stops at the size of
    // the local array.
    if (info.drive && burn_drive_get_all_profiles(info.drive, &count, profiles, current) > 0) {
        for (int i = 0; i < count && i < 64; ++i) {
            switch (profiles[i]) {
            case 0x13:
            case 0x14:
                c.readDvdrw = c.writeDvdrw = true;
                break;
            case 0x1a:
                c.readDvdPlusRw = c.writeDvdPlusRw = true;
                break;
            case 0x1b:
            case 0x2b:
                c.readDvdPlusR = c.writeDvdPlusR = true;
                break;
            default:
                break;
            }
        }
    }
    c.underrunProtection = true; // every MMC burner libburn drives has BUFE
    return c;
}

// Used for the given pseudo drives and for any drive entry() cannot grab; its caps claim CD
// reading and writing, audio included.
DriveEntry pseudoEntry(const QString &address)
{
    DriveEntry e;
    e.address = address;
    e.name = address;
    e.pseudo = true;
    // An image file takes any disc kind.
    e.caps.writeCdr = e.caps.writeCdrw = e.caps.writesAudio = true;
    e.caps.readCdr = e.caps.readCdrw = true;
    return e;
}

bool isStdio(const QString &address)
{
    return address.startsWith(QLatin1String(kStdioPrefix));
}

QString stdioPath(const QString &address)
{
    // The part after kStdioPrefix, which is the image file's path.
    return address.mid(int(std::strlen(kStdioPrefix)));
}

// Writes all of buffer or fails.
bool writeAll(int fd, const char *data, size_t length)
{
    // A short write advances and loops and EINTR retries; any other zero or negative result fails,
    // with errno left for the caller's message.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

QString msf(int64_t sectors)
{
    // 75 frames to a second: 352 sectors print as 00:04:52, and a 150-sector pregap as 00:02:00.
    const int64_t frames = sectors % 75, seconds = (sectors / 75) % 60, minutes = sectors / 75 / 60;
    return QString::asprintf("%02lld:%02lld:%02lld", (long long)minutes, (long long)seconds,
                             (long long)frames);
}

// One drive or image-file address. The drive is grabbed lazily and kept until release(). A prepare
// call builds m_disc and m_opts, startWrite hands them to the library writer or starts writeCueBin
// on m_fileThread, status() polls, and finishWrite frees them.
class LibburnDrive final : public DiscDrive {
public:
    explicit LibburnDrive(QString address) : m_address(std::move(address)) {}
    // Destruction releases without ejecting, and joins a cue/bin thread that is still running.
    ~LibburnDrive() override { release(false); }

    QString address() const override { return m_address; }

    bool grab()
    {
        if (m_drive)
            return true;
        // m_released makes release final: a drive released once never grabs again.
        if (m_released) {
            m_error = QStringLiteral("the drive was released");
            return false;
        }
        QByteArray adr = QFile::encodeName(m_address);
        // Old messages are discarded so that any text read after a failed grab belongs to this
        // grab.
        drainMessages();
        // m_info is libburn's array for this one address; the drive handle of its first entry
        // becomes m_drive.
        if (isoburn_drive_scan_and_grab(&m_info, adr.data(), 1) <= 0 || !m_info || !m_info[0].drive) {
            m_error = drainMessages();
            if (m_error.isEmpty())
                m_error = QStringLiteral("cannot open drive ") + m_address;
            m_info = nullptr;
            return false;
        }
        m_drive = m_info[0].drive;
        return true;
    }

    DriveEntry entry() override
    {
        // An image file, or a drive that cannot be grabbed, is described by the generic pseudo
        // entry instead of failing.
        if (isStdio(m_address) || !grab())
            return pseudoEntry(m_address);
        DriveEntry e;
        e.address = m_address;
        e.name = QString::fromLatin1(m_info[0].vendor).trimmed() + QLatin1Char(' ') +
                 QString::fromLatin1(m_info[0].product).trimmed() + QStringLiteral(" (") + m_address +
                 QLatin1Char(')');
        e.caps = capsOf(m_info[0]);
        // Speeds are the ones libburn reports for the grabbed drive.
        e.caps.maxWriteKBs = burn_drive_get_write_speed(m_drive);
        e.caps.maxReadKBs = burn_drive_get_read_speed(m_drive);
        return e;
    }

    bool readDisc(DiscInfo *out) override
    {
        *out = DiscInfo{};
        // out was reset just above, so a failed grab still leaves a default DiscInfo.
        if (!grab())
            return false;
        char name[80] = {0};
        int profile = 0;
        burn_disc_get_profile(m_drive, &profile, name);
        out->profile = profile;
        out->profileName = QString::fromLatin1(name);
        // The status is asked of libisoburn rather than libburn, in line with the session handling
        // it gives image files and real media alike.
        switch (isoburn_disc_get_status(m_drive)) {
        case BURN_DISC_BLANK:
            out->status = DiscStatus::Blank;
            break;
        case BURN_DISC_APPENDABLE:
            out->status = DiscStatus::Appendable;
            break;
        case BURN_DISC_FULL:
            out->status = DiscStatus::Full;
            break;
        case BURN_DISC_EMPTY:
            out->status = DiscStatus::None;
            break;
        default:
            out->status = DiscStatus::Unsuitable;
            break;
        }
        out->erasable = isoburn_disc_erasable(m_drive) > 0;
        // Free space depends on the write options, so a throwaway set is made for the query and
        // freed at once. The answer is in bytes and becomes 2048-byte blocks, with a negative
        // answer shown as zero.
        burn_write_opts *opts = burn_write_opts_new(m_drive);
        const off_t space = isoburn_disc_available_space(m_drive, opts);
        burn_write_opts_free(opts);
        out->freeBlocks = space > 0 ? int64_t(space) / kDataBlockBytes : 0;
        // ok is ignored: a disc whose table cannot be read counts zero sessions.
        bool ok = false;
        out->sessions = int(sessions(&ok).size());
        return true;
    }

    QList<SessionEntry> sessions(bool *ok) override
    {
        QList<SessionEntry> rows;
        *ok = false;
        if (!grab())
            return rows;
        isoburn_toc_disc *disc = isoburn_toc_drive_get_disc(m_drive);
        if (!disc) {
            // A blank medium has no table; that is an empty list, not a failure.
            *ok = isoburn_disc_get_status(m_drive) == BURN_DISC_BLANK;
            return rows;
        }
        int count = 0;
        isoburn_toc_session **list = isoburn_toc_disc_get_sessions(disc, &count);
        for (int i = 0; i < count; ++i) {
            SessionEntry row;
            // Sessions are numbered from 1 in table order.
            row.number = i + 1;
            int trackCount = 0;
            isoburn_toc_track **tracks = isoburn_toc_session_get_tracks(list[i], &trackCount);
            if (trackCount > 0) {
                burn_toc_entry entry{};
                isoburn_toc_track_get_entry(tracks[0], &entry);
                // Start and size come from the first track only, and only when its extension
                // fields are marked valid; otherwise both keep their defaults.
                if (entry.extensions_valid & 1) {
                    row.startLba = entry.start_lba;
                    if (entry.track_blocks > 0)
                        row.sizeBytes = int64_t(entry.track_blocks) * kDataBlockBytes;
                }
                if (row.sizeBytes < 0 && row.startLba >= 0) {
                    // No size from the drive: the volume space of the session's own descriptor.
                    char info[2048];
                    int blocks = 0;
                    // The volume space read from the ISO head at startLba is in 2048-byte blocks,
                    // so 1000 blocks give 2048000 bytes.
                    if (isoburn_read_iso_head(m_drive, row.startLba, &blocks, info, 0) > 0)
                        row.sizeBytes = int64_t(blocks) * kDataBlockBytes;
                }
            }
            rows << row;
        }
        // The table is freed before returning; only the numbers copied into rows outlive it.
        isoburn_toc_disc_free(disc);
        *ok = true;
        return rows;
    }

    // Returns the directory already there under that name, or makes one with mode 0555; a
    // non-directory of that name gives nullptr, which dirOf carries down to every deeper path.
    IsoDir *ensureDir(IsoImage *image, IsoDir *parent, const QString &name)
    {
        const QByteArray n = name.toUtf8();
        IsoNode *existing = nullptr;
        if (iso_dir_get_node(parent, n.constData(), &existing) == 1 && existing) {
            if (iso_node_get_type(existing) == LIBISO_DIR)
                return reinterpret_cast<IsoDir *>(existing);
            return nullptr;
        }
        IsoDir *dir = nullptr;
        if (iso_image_add_new_dir(image, parent, n.constData(), &dir) < 0)
            return nullptr;
        iso_node_set_permissions(reinterpret_cast<IsoNode *>(dir), 0555);
        return dir;
    }

    bool prepareData(const DataImage &spec, const WriteParams &params, int64_t *imageBlocks) override
    {
        *imageBlocks = 0;
        // Cleared on every prepare, so lastError() reports only the files skipped from this image.
        m_skipped.clear();
        if (!grab())
            return false;
        drainMessages();
        // With a session number, that session's tree is loaded and the new session builds on it;
        // without one, the medium is read as blank and the image starts empty.
        if (spec.importSession > 0) {
            const QByteArray number = QByteArray::number(spec.importSession);
            if (isoburn_set_msc1(m_drive, 1, const_cast<char *>(number.constData()), 0) <= 0) {
                m_error = drainMessages();
                return false;
            }
        }
        isoburn_read_opts *ropts = nullptr;
        isoburn_ropt_new(&ropts, 0);
        int ext = isoburn_ropt_noaaip | isoburn_ropt_noacl | isoburn_ropt_noea;
        if (spec.importSession <= 0)
            ext |= isoburn_ropt_pretend_blank;
        isoburn_ropt_set_extensions(ropts, ext);
        isoburn_ropt_set_input_charset(ropts, cs("UTF-8"));
        IsoImage *image = nullptr;
        // A successful read gives image a reference, which is dropped with iso_image_unref after
        // isoburn_prepare_disc.
        const int read = isoburn_read_image(m_drive, ropts, &image);
        isoburn_ropt_destroy(&ropts, 0);
        if (read <= 0 || !image) {
            m_error = drainMessages();
            if (m_error.isEmpty())
                m_error = QStringLiteral("cannot read the session");
            return false;
        }
        const QByteArray volume = spec.volumeId.toUtf8(), system = spec.systemId.toUtf8(),
                         application = spec.applicationId.toUtf8();
        iso_image_set_volume_id(image, volume.constData());
        iso_image_set_system_id(image, system.constData());
        iso_image_set_application_id(image, application.constData());
        // The publisher is set to empty rather than left as it is.
        iso_image_set_publisher_id(image, "");

        bool large = spec.importSession > 0; // an imported tree may hold files of any size
        // Caches directories by their "/"-joined disc path so later nodes reuse parents already
        // looked up; a failed lookup is cached as nullptr too.
        QHash<QString, IsoDir *> dirs;
        IsoDir *root = iso_image_get_root(image);
        // Walks path from the root one name at a time: {"Music","A"} looks up "/Music" and then
        // "/Music/A". Once a level is null, every deeper level is stored as null without calling
        // ensureDir.
        auto dirOf = [&](const QStringList &path) -> IsoDir * {
            IsoDir *dir = root;
            QString key;
            for (const QString &name : path) {
                key += QLatin1Char('/') + name;
                if (IsoDir *known = dirs.value(key)) {
                    dir = known;
                    continue;
                }
                dir = dir ? ensureDir(image, dir, name) : nullptr;
                dirs.insert(key, dir);
            }
            return dir;
        };
        // A node without a source is a folder; any other node is a file whose parent chain is made
        // on demand.
        for (const ImageNode &node : spec.nodes) {
            if (node.discPath.isEmpty())
                continue;
            if (node.source.isEmpty()) {
                if (!dirOf(node.discPath))
                    m_skipped << node.discPath.join(QLatin1Char('/'));
                continue;
            }
            // Every name of discPath except the last makes the folder; the last one is the entry's
            // own name.
            IsoDir *parent = dirOf(node.discPath.mid(0, node.discPath.size() - 1));
            const QByteArray name = node.discPath.last().toUtf8();
            const QByteArray source = QFile::encodeName(node.source);
            IsoNode *added = nullptr;
            // The node is taken from the local path in source; a null parent skips the call and
            // counts as the failure -1.
            const int result =
                parent ? iso_tree_add_new_node(image, parent, name.constData(), source.constData(), &added)
                       : -1;
            if (result < 0) {
                // The disc path and why (gone since it was added, unreadable, a name taken).
                m_skipped << node.discPath.join(QLatin1Char('/')) + QStringLiteral(" (") +
                                 (parent ? QString::fromUtf8(iso_error_to_msg(result))
                                         : QStringLiteral("its folder could not be made")) +
                                 QLatin1Char(')');
                continue;
            }
            struct stat st {};
            // Each added file is stat'ed again to see whether it reaches 4 GiB; a failed stat
            // leaves the level choice as it was.
            if (::stat(source.constData(), &st) == 0 && int64_t(st.st_size) >= kFourGiB)
                large = true;
        }
        drainMessages(); // the reasons of skipped files are reported through skipped()

        isoburn_imgen_opts *opts = nullptr;
        isoburn_igopt_new(&opts, 0);
        // Files of 4 GiB and more need multi-extent files, which only level 3 allows.
        isoburn_igopt_set_level(opts, large ? 3 : 2);
        isoburn_igopt_set_extensions(opts, isoburn_igopt_rockridge | isoburn_igopt_joliet);
        isoburn_igopt_set_relaxed(opts, isoburn_igopt_joliet_long_names | isoburn_igopt_allow_deep_paths |
                                            isoburn_igopt_joliet_longer_paths);
        isoburn_igopt_set_out_charset(opts, cs("UTF-8"));
        // The FIFO never drops below 64 KiB, whatever params.fifoBytes asks.
        isoburn_igopt_set_fifo_size(opts, std::max(params.fifoBytes, 64 * 1024));
        // A valid spec.created fixes the volume times; otherwise the current time is used.
        const time_t created =
            spec.created.isValid() ? time_t(spec.created.toSecsSinceEpoch()) : time(nullptr);
        // Creation, modification and effective times all get created, the expiration time is 0,
        // and the uuid text is empty.
        isoburn_igopt_set_pvd_times(opts, created, created, 0, created, cs(""));
        burn_disc *disc = nullptr;
        const int prepared = isoburn_prepare_disc(m_drive, &disc, opts);
        isoburn_igopt_destroy(&opts, 0);
        iso_image_unref(image); // the drive holds its own reference
        if (prepared <= 0 || !disc) {
            m_error = drainMessages();
            return false;
        }
        m_disc = disc;
        m_sectorBytes = kDataBlockBytes;
        // m_total is in bytes for status(): a 1000-block image is 2048000 bytes.
        m_total = int64_t(burn_disc_get_sectors(disc)) * kDataBlockBytes;
        *imageBlocks = burn_disc_get_sectors(disc);
        // BURN_WRITE_NONE asks makeOptions to pick the write type for this disc itself.
        return makeOptions(params, BURN_WRITE_NONE);
    }

    QStringList skipped() const override { return m_skipped; }

    // Builds m_opts for m_disc and the given write type. On a failure it sets m_error and cancels
    // the prepared disc, so a false return leaves nothing prepared.
    bool makeOptions(const WriteParams &params, burn_write_types type)
    {
        m_opts = burn_write_opts_new(m_drive);
        burn_write_opts_set_perform_opc(m_opts, 0);
        // Overwritable media and image files have no sessions to leave open; libisoburn emulates
        // them there.
        burn_multi_caps *caps = nullptr;
        bool canMulti = false;
        if (burn_disc_get_multi_caps(m_drive, type, &caps, 0) > 0 && caps)
            canMulti = caps->multi_session;
        // caps is freed even when the query failed.
        burn_disc_free_multi_caps(&caps);
        burn_write_opts_set_multi(m_opts, params.multiSession && canMulti ? 1 : 0);
        burn_write_opts_set_underrun_proof(m_opts, params.underrunProtection ? 1 : 0);
        burn_write_opts_set_simulate(m_opts, params.simulate ? 1 : 0);
        // An image file is synced once at its end, not every 16 MB (libburn's default), which
        // held the writer to about the disk's synced rate while the data was still in flight.
        if (isStdio(m_address))
            burn_write_opts_set_stdio_fsync(m_opts, 1);
        // Only the write speed comes from params; the read speed is passed as 0.
        burn_drive_set_speed(m_drive, 0, params.speedKBs);
        if (type == BURN_WRITE_NONE) {
            char reasons[BURN_REASONS_LEN] = {0};
            // The automatic choice fails, with a reasons text, when no write type fits this disc
            // on this medium; that text becomes the error.
            if (burn_write_opts_auto_write_type(m_opts, m_disc, reasons, 0) == BURN_WRITE_NONE) {
                m_error = QString::fromUtf8(reasons).trimmed();
                cancelPrepared();
                return false;
            }
        } else if (burn_write_opts_set_write_type(m_opts, type, BURN_BLOCK_SAO) <= 0) {
            m_error = drainMessages();
            cancelPrepared();
            return false;
        }
        return true;
    }

    // An audio session whose target is an image file goes to writeCueBin instead of libburn.
    bool audioToFile() const { return isStdio(m_address); }

    bool prepareAudio(const AudioSession &session, const WriteParams &params, int64_t *sectors) override
    {
        *sectors = 0;
        m_audio = session;
        int64_t total = 0;
        // Each track costs the pregap plus its PCM rounded up to whole sectors: with a 150-sector
        // pregap, 2353 bytes cost 150 + 2 = 152 sectors. The first track's pregap is counted too.
        for (const AudioTrack &t : session.tracks)
            total += session.pregapSectors + (t.dataBytes + kAudioSectorBytes - 1) / kAudioSectorBytes;
        *sectors = total;
        m_sectorBytes = kAudioSectorBytes;
        m_total = total * kAudioSectorBytes;
        // File mode only records the session: no drive is grabbed and no file is opened until
        // writeCueBin runs.
        if (audioToFile()) {
            m_fileMode = true;
            return true;
        }
        if (!grab())
            return false;
        drainMessages();
        burn_disc *disc = burn_disc_create();
        burn_session *s = burn_session_create();
        burn_disc_add_session(disc, s, BURN_POS_END);
        bool ok = true;
        // The loop stops at the first track that fails, leaving ok false.
        for (size_t i = 0; i < session.tracks.size() && ok; ++i) {
            const AudioTrack &t = session.tracks[i];
            // The fd source reads dataBytes from the current offset, so the seek to dataOffset is
            // what skips the WAV header.
            const int fd = ::open(QFile::encodeName(t.wavPath).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::lseek(fd, off_t(t.dataOffset), SEEK_SET) < 0) {
                if (fd >= 0)
                    ::close(fd);
                m_error = t.wavPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
                ok = false;
                break;
            }
            burn_source *src = burn_fd_source_new(fd, -1, off_t(t.dataBytes));
            burn_track *track = burn_track_create();
            burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
            if (!src || burn_track_set_source(track, src) != BURN_SOURCE_OK)
                ok = false;
            // Only later tracks get the pregap set here.
            if (i > 0)
                burn_track_set_pregap_size(track, session.pregapSectors, 0);
            burn_session_add_track(s, track, BURN_POS_END);
            // Freed right after adding, since the session holds the track from here on.
            burn_track_free(track);
            if (src)
                burn_source_free(src);
        }
        if (ok && !session.cdTextTitle.isEmpty())
            ok = setCdText(s, session.cdTextTitle);
        burn_session_free(s);
        if (!ok) {
            // A file error found in the loop is kept in preference to the library messages.
            if (m_error.isEmpty())
                m_error = drainMessages();
            burn_disc_free(disc);
            return false;
        }
        m_disc = disc;
        return makeOptions(params, BURN_WRITE_SAO);
    }

    static bool setCdText(burn_session *s, const QString &title)
    {
        int charCodes[8] = {0x00, 0, 0, 0, 0, 0, 0, 0}; // ISO-8859-1
        int copyrights[8] = {0};
        int languages[8] = {0x09, 0, 0, 0, 0, 0, 0, 0}; // English, the usual block 0
        if (burn_session_set_cdtext_par(s, charCodes, copyrights, languages, 0) <= 0)
            return false;
        // The title goes out as Latin-1 with its terminating NUL counted in the length, matching
        // the ISO-8859-1 code of block 0; toLatin1 replaces any character outside Latin-1.
        QByteArray text = title.toLatin1();
        return burn_session_set_cdtext(s, 0, 0x80, cs("TITLE"),
                                       reinterpret_cast<unsigned char *>(text.data()), int(text.size()) + 1,
                                       0) > 0;
    }

    // Counted in 2352-byte sectors; image files and drives that cannot be grabbed report the
    // 80-minute default.
    int64_t audioCapacitySectors() override
    {
        if (audioToFile() || !grab())
            return kAudioDiscSectors;
        // The lead-out start the ATIP announces; a drive without ATIP reports an 80-minute disc.
        int start = 0, leadout = 0;
        if (burn_disc_read_atip(m_drive) > 0 &&
            burn_drive_get_start_end_lba(m_drive, &start, &leadout, 0) > 0 && leadout > 0)
            return leadout;
        return kAudioDiscSectors;
    }

    void cancelPrepared() override
    {
        // Only a data write prepared on a grabbed drive has libisoburn state to undo; for audio
        // and file mode the disc and the options are just freed.
        if (m_disc && m_drive && !m_fileMode && m_sectorBytes == kDataBlockBytes)
            isoburn_cancel_prepared_write(m_drive, nullptr, 0);
        if (m_disc)
            burn_disc_free(m_disc);
        m_disc = nullptr;
        if (m_opts)
            burn_write_opts_free(m_opts);
        m_opts = nullptr;
    }

    bool startWrite() override
    {
        // Per-write state is reset before either path starts, so status() does not show the
        // previous job's counts.
        m_cancel = false;
        m_written = 0;
        m_wroteWell = false;
        if (m_fileMode) {
            m_fileRunning = true;
            // writeCueBin runs on its own thread, which finishWrite or release joins.
            m_fileThread = std::thread([this] { writeCueBin(); });
            return true;
        }
        if (!m_disc || !m_opts) {
            m_error = QStringLiteral("nothing prepared");
            return false;
        }
        m_writing = true;
        // Data goes through libisoburn and audio through libburn directly; either way the
        // library's own writer does the work.
        if (m_sectorBytes == kDataBlockBytes)
            isoburn_disc_write(m_opts, m_disc);
        else
            burn_disc_write(m_opts, m_disc);
        // An accepted write leaves the idle state before the call returns (libburn marks the drive
        // as spawning its writer); a refused one stays idle with its reason in the messages, and
        // must not be finished as if it had been written.
        if (burn_drive_get_status(m_drive, nullptr) == BURN_DRIVE_IDLE) {
            const QString why = drainMessages();
            if (!why.isEmpty()) {
                m_error = why;
                m_writing = false;
                return false;
            }
        }
        return true;
    }

    bool finishWrite() override
    {
        // Waits for the writer thread and returns its result; clearing m_fileMode means the next
        // job needs a fresh prepare.
        if (m_fileMode) {
            if (m_fileThread.joinable())
                m_fileThread.join();
            m_fileMode = false;
            return m_wroteWell;
        }
        if (!m_drive)
            return false;
        // For data, the libisoburn verdict replaces libburn's, and only a good write is activated
        // as the new session; the sync runs either way.
        bool ok = burn_drive_wrote_well(m_drive) > 0;
        if (m_sectorBytes == kDataBlockBytes) {
            ok = isoburn_drive_wrote_well(m_drive) > 0;
            if (ok && isoburn_activate_session(m_drive) <= 0)
                ok = false;
            isoburn_sync_after_write(m_drive, nullptr, 0);
        }
        if (!ok)
            m_error = drainMessages();
        // The disc and the options are freed whether or not the write went well.
        if (m_disc)
            burn_disc_free(m_disc);
        m_disc = nullptr;
        if (m_opts)
            burn_write_opts_free(m_opts);
        m_opts = nullptr;
        m_writing = false;
        return ok;
    }

    // The audio session as a .bin of its tracks' PCM (each padded to whole sectors), a .cue
    // with a two-second pregap per track, and with CD-Text the packs libburn makes for it.
    void writeCueBin()
    {
        const QString target = stdioPath(m_address);
        const QFileInfo info(target);
        // completeBaseName keeps every dot except the last: "/x/my.album.bin" gives "/x/my.album"
        // as the base for all three files.
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        const QString binPath = base + QStringLiteral(".bin"), cuePath = base + QStringLiteral(".cue"),
                      cdtPath = base + QStringLiteral(".cdt");
        auto fail = [&](const QString &why) {
            m_error = why;
            m_wroteWell = false;
            m_fileRunning = false;
        };
        // Written beside the targets and renamed at the end, so a failed run leaves what was there.
        const QString binPart = binPath + QStringLiteral(".part");
        // O_TRUNC overwrites a .part left over from an earlier run.
        const int out =
            ::open(QFile::encodeName(binPart).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // fail is used only before anything is written; later errors go through ok, so that the
        // .part files are removed at the end.
        if (out < 0)
            return fail(binPart + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        QString cue;
        if (!m_audio.cdTextTitle.isEmpty()) {
            // The cue text is built while the bin is written and saved only once the bin is
            // complete; its lines end in CRLF.
            cue += QStringLiteral("TITLE \"") + m_audio.cdTextTitle + QStringLiteral("\"\r\n");
            cue += QStringLiteral("CDTEXTFILE \"") + QFileInfo(cdtPath).fileName() + QStringLiteral("\"\r\n");
        }
        cue += QStringLiteral("FILE \"") + QFileInfo(binPath).fileName() + QStringLiteral("\" BINARY\r\n");
        // A copy buffer of 64 sectors, or 150528 bytes.
        std::vector<char> buffer(kAudioSectorBytes * 64);
        int64_t binSectors = 0;
        bool ok = true;
        for (size_t i = 0; i < m_audio.tracks.size() && ok; ++i) {
            const AudioTrack &t = m_audio.tracks[i];
            cue += QString::asprintf("  TRACK %02d AUDIO\r\n", int(i + 1));
            // Every track, the first included, gets a PREGAP line; INDEX 01 is the track's start
            // in the bin, in sectors from the bin's beginning.
            cue += QStringLiteral("    PREGAP ") + msf(m_audio.pregapSectors) + QStringLiteral("\r\n");
            cue += QStringLiteral("    INDEX 01 ") + msf(binSectors) + QStringLiteral("\r\n");
            m_written += int64_t(m_audio.pregapSectors) * kAudioSectorBytes; // generated by the player
            const int in = ::open(QFile::encodeName(t.wavPath).constData(), O_RDONLY | O_CLOEXEC);
            if (in < 0 || ::lseek(in, off_t(t.dataOffset), SEEK_SET) < 0) {
                m_error = t.wavPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
                if (in >= 0)
                    ::close(in);
                ok = false;
                break;
            }
            int64_t left = t.dataBytes;
            // m_cancel is checked between chunks, so a cancel takes effect within one 150528-byte
            // read.
            while (left > 0 && ok) {
                if (m_cancel) {
                    m_error = QStringLiteral("cancelled");
                    ok = false;
                    break;
                }
                // A read never asks past dataBytes, so anything after the PCM in the WAV file is
                // not copied.
                const ssize_t n =
                    ::read(in, buffer.data(), size_t(std::min<int64_t>(left, int64_t(buffer.size()))));
                if (n < 0 && errno == EINTR)
                    continue;
                // A file shorter than its stated dataBytes fails the job instead of being padded.
                if (n <= 0) {
                    m_error = t.wavPath + QStringLiteral(": ended early");
                    ok = false;
                    break;
                }
                if (!writeAll(out, buffer.data(), size_t(n))) {
                    m_error = binPart + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
                    ok = false;
                    break;
                }
                left -= n;
                m_written += n;
            }
            ::close(in);
            // Pads each track to a whole sector: 2353 bytes leave 1 byte in the last sector, so
            // the tail is 2351; an exact multiple gives 0, not 2352.
            const int64_t tail = (kAudioSectorBytes - t.dataBytes % kAudioSectorBytes) % kAudioSectorBytes;
            if (ok && tail > 0) {
                std::vector<char> zeros(size_t(tail), 0);
                ok = writeAll(out, zeros.data(), zeros.size());
                m_written += tail;
            }
            // This is the next track's INDEX 01 position: after a 2353-byte first track it is 2.
            binSectors += (t.dataBytes + tail) / kAudioSectorBytes;
        }
        // From here status() reports Finalizing while the bin is synced and the smaller files are
        // written.
        m_finalizing = true;
        // The bin is synced before any rename, and close is checked as well and runs in every
        // case.
        if (ok && (::fsync(out) != 0))
            ok = false;
        if (::close(out) != 0)
            ok = false;
        // The .cdt is written directly at its final name, not through a .part.
        if (ok && !m_audio.cdTextTitle.isEmpty())
            ok = writeCdTextFile(cdtPath);
        if (ok) {
            QFile cueFile(cuePath + QStringLiteral(".part"));
            // The whole Latin-1 cue must be written and flushed; then the bin is renamed first and
            // the cue second.
            ok = cueFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 cueFile.write(cue.toLatin1()) == cue.toLatin1().size() && cueFile.flush();
            cueFile.close();
            ok = ok &&
                 ::rename(QFile::encodeName(binPart).constData(), QFile::encodeName(binPath).constData()) ==
                     0 &&
                 ::rename(QFile::encodeName(cuePath + QStringLiteral(".part")).constData(),
                          QFile::encodeName(cuePath).constData()) == 0;
            if (!ok && m_error.isEmpty())
                m_error = cuePath + QStringLiteral(": cannot be written");
        }
        // On failure both .part files are removed, and the .bin and .cue already at the targets
        // are not touched.
        if (!ok) {
            QFile::remove(binPart);
            QFile::remove(cuePath + QStringLiteral(".part"));
        }
        // m_wroteWell is set before m_fileRunning drops, so a status() that already shows Idle
        // finds the result in place.
        m_wroteWell = ok;
        m_fileRunning = false;
    }

    // The CD-Text packs libburn would send in the lead-in, as a CDTEXTFILE (a 4-byte header with
    // the length, then the 18-byte packs).
    bool writeCdTextFile(const QString &path)
    {
        // A throwaway session holding the title and one empty audio track per real track lets
        // libburn compute the packs for this track count.
        burn_session *s = burn_session_create();
        bool ok = setCdText(s, m_audio.cdTextTitle);
        for (size_t i = 0; ok && i < m_audio.tracks.size(); ++i) {
            burn_track *t = burn_track_create();
            burn_track_define_data(t, 0, 0, 1, BURN_AUDIO);
            burn_session_add_track(s, t, BURN_POS_END);
            burn_track_free(t);
        }
        unsigned char *packs = nullptr;
        int count = 0;
        ok = ok && burn_cdtext_from_session(s, &packs, &count, 0) > 0 && packs && count > 0;
        burn_session_free(s);
        if (!ok) {
            m_error = drainMessages();
            return false;
        }
        QByteArray data;
        // The header length counts the packs plus two: 5 packs give 5 × 18 + 2 = 92, stored high
        // byte first as 0x00 0x5C and followed by two zero bytes.
        const int length = count * 18 + 2;
        data.append(char((length >> 8) & 0xff)).append(char(length & 0xff)).append('\0').append('\0');
        data.append(reinterpret_cast<const char *>(packs), count * 18);
        // The packs buffer came from libburn and is released with free once it has been copied.
        std::free(packs);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }

    bool startErase(bool fast) override
    {
        if (!grab())
            return false;
        drainMessages();
        // Erasability is checked first, so an unerasable medium fails before anything starts.
        if (isoburn_disc_erasable(m_drive) <= 0) {
            m_error = QStringLiteral("the medium cannot be erased");
            return false;
        }
        m_erasing = true;
        // The erase runs on in the background; status() reports its progress and finishErase
        // collects the verdict.
        isoburn_disc_erase(m_drive, fast ? 1 : 0);
        return true;
    }

    bool finishErase() override
    {
        m_erasing = false;
        // Uses the same wrote-well verdict as writing; a drive that was never grabbed counts as a
        // failure.
        const bool ok = m_drive && burn_drive_wrote_well(m_drive) > 0;
        if (!ok)
            m_error = drainMessages();
        return ok;
    }

    BurnStatus status() override
    {
        BurnStatus s;
        s.bytesTotal = m_total;
        // The file writer has no drive or buffer: its phase comes from the two flags, its buffer
        // is shown as full, and it counts as one track.
        if (m_fileMode) {
            s.phase = m_fileRunning ? (m_finalizing ? BurnStatus::Finalizing : BurnStatus::Writing)
                                    : BurnStatus::Idle;
            s.bytesWritten = m_written;
            s.bufferPercent = 100;
            s.track = 1;
            return s;
        }
        // Outside a write or an erase, the default status is returned, with only bytesTotal set.
        if (!m_drive || (!m_writing && !m_erasing))
            return s;
        burn_progress p{};
        const burn_drive_status st = burn_drive_get_status(m_drive, &p);
        switch (st) {
        case BURN_DRIVE_IDLE:
            s.phase = BurnStatus::Idle;
            break;
        case BURN_DRIVE_SPAWNING:
        case BURN_DRIVE_GRABBING:
            s.phase = BurnStatus::Preparing;
            break;
        case BURN_DRIVE_WRITING:
        case BURN_DRIVE_WRITING_LEADIN:
        case BURN_DRIVE_WRITING_LEADOUT:
        case BURN_DRIVE_WRITING_PREGAP:
        case BURN_DRIVE_WRITING_SYNC:
            s.phase = BurnStatus::Writing;
            break;
        case BURN_DRIVE_CLOSING_TRACK:
        case BURN_DRIVE_CLOSING_SESSION:
            s.phase = BurnStatus::Finalizing;
            break;
        case BURN_DRIVE_ERASING:
        case BURN_DRIVE_FORMATTING:
            s.phase = BurnStatus::Erasing;
            break;
        default:
            s.phase = BurnStatus::Other;
            break;
        }
        if (m_erasing) {
            // During an erase the drive may pass through other states; any state other than idle
            // is shown as Erasing.
            s.erasePercent = progressPercent(p.sector, p.sectors);
            if (st != BURN_DRIVE_IDLE && s.phase != BurnStatus::Erasing)
                s.phase = BurnStatus::Erasing;
            return s;
        }
        // libburn counts tracks from 0.
        s.track = p.track + 1;
        // The sector reached becomes bytes, using the current sector size and the job total.
        s.bytesWritten = writtenBytes(p.sector, m_sectorBytes, m_total);
        if (m_sectorBytes == kDataBlockBytes) {
            int size = 0, freeBytes = 0;
            char *text = nullptr;
            // Data writes show the fill of libisofs's FIFO: with size 1048576 and freeBytes 262144
            // it shows 75%.
            if (isoburn_get_fifo_status(m_drive, &size, &freeBytes, &text) >= 0 && size > 0)
                s.bufferPercent = int(int64_t(size - freeBytes) * 100 / size);
        } else if (p.buffer_capacity > 0) {
            // Audio writes show the fill of the drive's buffer in the same way.
            s.bufferPercent = int(int64_t(p.buffer_capacity - p.buffer_available) * 100 / p.buffer_capacity);
        }
        return s;
    }

    void cancel() override
    {
        // The flag stops writeCueBin at its next chunk; a drive job is cancelled through libburn.
        m_cancel = true;
        if (m_drive && (m_writing || m_erasing))
            burn_drive_cancel(m_drive);
    }

    void release(bool eject) override
    {
        // A running cue/bin writer is cancelled and joined first, so the thread never outlives the
        // object.
        if (m_fileThread.joinable()) {
            m_cancel = true;
            m_fileThread.join();
        }
        // Anything prepared but not yet written is undone before the drive is let go.
        cancelPrepared();
        if (m_drive)
            isoburn_drive_release(m_drive, eject ? 1 : 0);
        if (m_info)
            burn_drive_info_free(m_info);
        m_drive = nullptr;
        m_info = nullptr;
        m_released = true;
    }

    QString lastError() const override
    {
        // Skipped files become the error only when nothing else failed.
        if (!m_skipped.isEmpty() && m_error.isEmpty())
            return QStringLiteral("not added: ") + m_skipped.join(QStringLiteral(", "));
        return m_error;
    }

private:
    QString m_address;
    burn_drive_info *m_info = nullptr;
    burn_drive *m_drive = nullptr;
    burn_disc *m_disc = nullptr;
    burn_write_opts *m_opts = nullptr;
    QString m_error;
    QStringList m_skipped;
    AudioSession m_audio;
    // 2352 while an audio session is prepared, 2048 otherwise; cancelPrepared, startWrite,
    // finishWrite and status() choose the data path by it.
    int m_sectorBytes = kDataBlockBytes;
    int64_t m_total = 0;
    bool m_released = false;
    // Set by prepareAudio for an image file and cleared by finishWrite.
    bool m_fileMode = false;
    std::thread m_fileThread;
    // Atomic because the writer thread updates them while status() and cancel() run on another
    // thread.
    std::atomic<bool> m_writing{false}, m_erasing{false}, m_cancel{false};
    std::atomic<bool> m_fileRunning{false}, m_finalizing{false}, m_wroteWell{false};
    std::atomic<int64_t> m_written{0};
};

class LibburnBackend final : public DiscBackend {
public:
    int abiVersion() const override { return kDiscBackendAbi; }

    QList<DriveEntry> scan(const QStringList &pseudoDrives) override
    {
        QList<DriveEntry> list;
        if (initLibraries(nullptr)) {
            burn_drive_info *infos = nullptr;
            unsigned int count = 0;
            // The scan runs on a worker of libburn's own and must be asked until it says it is
            // done; a scan left running makes every later write refuse ("A drive operation is
            // still going on").
            std::lock_guard lock(g_scanMutex);
            int scanned = 0;
            // A return of 0 means the scan is still running; a positive result ends it with infos
            // filled.
            while ((scanned = burn_drive_scan(&infos, &count)) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (scanned > 0 && infos) {
                for (unsigned int i = 0; i < count; ++i) {
                    char adr[BURN_DRIVE_ADR_LEN] = {0};
                    // Drives whose address cannot be read are left out of the list.
                    if (burn_drive_d_get_adr(infos[i].drive, adr) <= 0)
                        continue;
                    DriveEntry e;
                    e.address = QFile::decodeName(adr);
                    e.name = QString::fromLatin1(infos[i].vendor).trimmed() + QLatin1Char(' ') +
                             QString::fromLatin1(infos[i].product).trimmed() + QStringLiteral(" (") +
                             e.address + QLatin1Char(')');
                    e.caps = capsOf(infos[i]);
                    list << e;
                }
                // The scan's info array is freed here; open() grabs the drive again by its
                // address.
                burn_drive_info_free(infos);
            }
            drainMessages();
        }
        // Pseudo drives are appended even when the libraries could not be started.
        for (const QString &address : pseudoDrives)
            list << pseudoEntry(address);
        return list;
    }

    std::unique_ptr<DiscDrive> open(const QString &address, QString *error) override
    {
        if (!initLibraries(error))
            return nullptr;
        auto drive = std::make_unique<LibburnDrive>(address);
        if (isStdio(address)) {
            // Grabbed when first used: an audio session on an image file never takes the drive.
            const QFileInfo target(stdioPath(address));
            // The image file itself need not exist yet, but its folder must.
            if (stdioPath(address).isEmpty() || !target.absoluteDir().exists()) {
                *error = address + QStringLiteral(": no such folder");
                return nullptr;
            }
            return drive;
        }
        // Real drives are grabbed at open, so a busy or missing drive fails here with the
        // library's reason.
        if (!drive->grab()) {
            *error = drive->lastError();
            return nullptr;
        }
        return drive;
    }
};

} // namespace

} // namespace orva3::burner

// The module's one entry point: a function-local static backend, built on the first call and
// returned to every caller.
extern "C" __attribute__((visibility("default"))) orva3::burner::DiscBackend *orva3_burn_backend()
{
    static orva3::burner::LibburnBackend backend;
    return &backend;
}
