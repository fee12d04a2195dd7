#pragma once
// The disc layer as the burner sees it: drives, disc information, data images (ISO 9660 with
// Joliet and Rock Ridge, sessions), audio sessions, erasing, the tray and progress figures.
//
// Its one implementation wraps libburn, libisofs and libisoburn and lives in the module
// liborva3_burn.so (backend/libburnbackend.cpp), which discBackend() loads on first use, so no
// process maps those libraries before it burns something. Nothing else includes their headers.
//
// Threads: a DiscDrive is driven by one job thread; status() and cancel() may be called from any
// thread while it runs (they only read the drive's progress and raise libburn's cancel flag).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orva3::burner {

inline constexpr int kDiscBackendAbi = 1;
inline constexpr char kDiscBackendFile[] = "liborva3_burn.so";
inline constexpr char kDiscBackendEntry[] = "orva3_burn_backend";

// Pseudo-drives: "stdio:" + a file path. A data disc written there is an ISO image file (later
// sessions grow it); an audio disc becomes a cue sheet and its raw image (PATH with the
// extensions .cue and .bin, plus .cdt when it carries CD-Text).
inline constexpr char kStdioPrefix[] = "stdio:";

struct DriveCaps {
    bool readCdr = false, readCdrw = false, readDvdr = false, readDvdrw = false, readDvdram = false;
    bool readDvdPlusR = false, readDvdPlusRw = false, readDvd = false;
    bool writeCdr = false, writeCdrw = false, writeDvdr = false, writeDvdrw = false, writeDvdram = false;
    bool writeDvdPlusR = false, writeDvdPlusRw = false, writeTest = false, underrunProtection = false;
    bool writesAudio = false; // CD-DA tracks (disc-at-once)
    int maxWriteKBs = 0, maxReadKBs = 0;
};

struct DriveEntry {
    QString address; // "/dev/sr0" or "stdio:/path"
    QString name;    // shown in the device list
    bool pseudo = false;
    DriveCaps caps;
};

enum class DiscStatus { None, Blank, Appendable, Full, Unsuitable };

struct DiscInfo {
    DiscStatus status = DiscStatus::None;
    int profile = 0;     // MMC profile number (0x09 CD-R, 0x1a DVD+RW …), 0xffff for a file
    QString profileName; // libburn's name of it
    bool erasable = false;
    int64_t freeBlocks = 0; // 2048-byte blocks the next session may take
    int sessions = 0;
};

struct SessionEntry {
    int number = 0;         // 1-based
    int startLba = -1;      // -1: unknown
    int64_t sizeBytes = -1; // -1: unreadable
};

// One node of a data image: a folder (source empty) or a file taken from source. Paths are
// relative to the root with '/' between names; folders come before their contents.
struct ImageNode {
    QStringList discPath;
    QString source;
};

struct DataImage {
    QString volumeId, systemId, applicationId;
    QDateTime created;
    int importSession = 0; // 1-based session whose tree the image continues; 0: a fresh tree
    std::vector<ImageNode> nodes;
};

struct AudioTrack {
    QString wavPath;
    int64_t dataOffset = 0; // of the PCM in the file
    int64_t dataBytes = 0;
};

struct AudioSession {
    std::vector<AudioTrack> tracks;
    QString cdTextTitle; // empty: no CD-Text (the caller checked the character set)
    int pregapSectors = 150;
};

struct WriteParams {
    int speedKBs = 0; // 0: the drive's fastest
    int fifoBytes = 4 * 1024 * 1024;
    bool multiSession = true; // the disc stays open for later sessions
    bool underrunProtection = true;
    bool simulate = false;
};

struct BurnStatus {
    enum Phase { Idle, Preparing, Writing, Finalizing, Erasing, Other };
    Phase phase = Idle;
    int64_t bytesWritten = 0;
    int64_t bytesTotal = 0;
    int bufferPercent = 0; // fill of the fifo (or the drive's buffer)
    int erasePercent = 0;
    int track = 0; // 1-based track being written
};

// The progress figures, shared by the module and the jobs. Sizes past 4 GiB (an image with a
// multi-extent file, a DVD) are normal, so everything is 64-bit: a writer's sector count times
// 2048 passes 2^31 at 2 GiB and 2^32 at 4 GiB.
inline int64_t writtenBytes(int64_t sectors, int sectorBytes, int64_t total)
{
    const int64_t bytes = std::max<int64_t>(sectors, 0) * int64_t(sectorBytes);
    return total > 0 ? std::min(bytes, total) : bytes;
}
// Whole percent of written in total, 0–100 (0 while the total is unknown).
inline int progressPercent(int64_t written, int64_t total)
{
    if (total <= 0)
        return 0;
    return int(std::clamp<int64_t>(written, 0, total) * 100 / total);
}

class DiscDrive {
public:
    virtual ~DiscDrive() = default; // releases the drive without ejecting
    virtual QString address() const = 0;
    virtual DriveEntry entry() = 0;

    // Reads the medium's state; false (and lastError) when the drive cannot be asked.
    virtual bool readDisc(DiscInfo *out) = 0;
    // The sessions of the medium in order; ok is false when the table cannot be read.
    virtual QList<SessionEntry> sessions(bool *ok) = 0;

    // Builds the image (importing a session first when asked) and prepares the write; the
    // image's size in 2048-byte blocks goes to imageBlocks. Nothing is written yet.
    virtual bool prepareData(const DataImage &image, const WriteParams &params, int64_t *imageBlocks) = 0;
    // Prepares an audio session (disc-at-once); its size in 2352-byte sectors, pregaps included.
    virtual bool prepareAudio(const AudioSession &session, const WriteParams &params, int64_t *sectors) = 0;
    // Audio capacity of the medium in sectors.
    virtual int64_t audioCapacitySectors() = 0;
    // Drops what prepare* made without writing it.
    virtual void cancelPrepared() = 0;
    // Starts the prepared write; it runs on its own thread until status() is Idle again.
    virtual bool startWrite() = 0;
    // After the write ended: completes the session (multi-session emulation on overwritable
    // media) and answers the drive's own success flag.
    virtual bool finishWrite() = 0;
    virtual bool startErase(bool fast) = 0;
    // After an erase ended: the drive's success flag.
    virtual bool finishErase() = 0;

    virtual BurnStatus status() = 0;
    virtual void cancel() = 0;
    // Releases the drive, ejecting the medium when asked; the object only answers address()
    // afterwards.
    virtual void release(bool eject) = 0;

    // The files prepareData could not add, each "disc path (reason)" (gone, unreadable, a name
    // taken by the imported session); the rest of the image is written.
    virtual QStringList skipped() const = 0;
    // Why the last call failed: the libraries' own messages, newest last.
    virtual QString lastError() const = 0;
};

class DiscBackend {
public:
    virtual ~DiscBackend() = default;
    virtual int abiVersion() const = 0;
    // The machine's drives (not grabbed) followed by the given pseudo-drives.
    virtual QList<DriveEntry> scan(const QStringList &pseudoDrives) = 0;
    // Grabs a drive for a job; nullptr with the reason in *error.
    virtual std::unique_ptr<DiscDrive> open(const QString &address, QString *error) = 0;
};

using DiscBackendEntry = DiscBackend *(*)();

// The backend of the process, loaded on first call; nullptr (with a warning logged once) when
// the module cannot be loaded. Where it looks: $ORVA3_BURN_BACKEND alone when set, else the
// executable's folder, ../lib/orva3 beside it, and the module's place in the build tree.
DiscBackend *discBackend();
// Why discBackend() gave nullptr.
QString discBackendError();

} // namespace orva3::burner
