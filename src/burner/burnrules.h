#pragma once
// The burner's settings (section CDBURNER) and the small rules around a job: the write speed
// figure, which buttons a device enables, and the texts of the progress display.

#include "base/options.h"
#include "burner/compilation.h"
#include "burner/discbackend.h"

#include <QString>

#include <cstdint>

namespace orva3 {
class Settings;
}

namespace orva3::burner {

inline constexpr char kSection[] = "CDBURNER";
// The device-list item that saves an image file instead of writing a disc.
inline constexpr char kIsoBuilderName[] = "O.R.V.A.3 Pro Iso Builder";
inline constexpr char kSystemId[] = "O.R.V.A. 3 System";
inline constexpr char kApplicationId[] = "O.R.V.A. 3";
// Pseudo-drives added to the device list: addresses separated by ';' ("stdio:" is added to a
// bare path).
inline constexpr char kDrivesVariable[] = "ORVA3_BURN_DRIVES";

// What a job takes of the options (keys of section CDBURNER). A job made without the settings
// file gets the options' start values.
struct BurnerSettings {
    QString title = Options().discTitle;   // TITLE
    QString tempDir;                       // TMP, the system's temporary folder when unset
    int speedIndex = Options().speedIndex; // X: 0–4 → 1, 2, 4, 10, 12; 5 → the drive's fastest
    int bufferMb = Options().burnBuffer;   // Buffer
    bool ejectBurn = Options().ejectBurn;
    bool ejectErase = Options().ejectErase;
    bool showMsg = Options().showMsg;
    bool scanSub = Options().scanSub;

    // The keys as the settings file holds them now, each with the options' default (for the
    // "current" ones, the value this process runs with).
    static BurnerSettings fromOptions(const Settings &settings);
};

// The pseudo-drives named by ORVA3_BURN_DRIVES.
QStringList pseudoDrivesFromEnvironment();

// Speed figure in multiples of a CD's 1x: 0 for index 5 (or anything out of range), else
// 1, 2, 4, 10, 12 times 7 on a DVD profile (never for audio discs).
int SpeedFigure(int speedIndex, bool dvdProfile);
// The figure as libburn's kB/s (1x = 176.4 kB/s; 0 stays 0, the fastest).
int speedKBs(int figure);
// True for DVD and later profiles (DVD-ROM and everything after it in MMC's order).
bool isDvdProfile(int profile);

struct EnableState {
    bool write = false;
    bool erase = false;
};
// Data disc: a drive that writes CD-R or CD-RW; audio disc: a drive that writes CD-DA; the
// image builder item: writing always, erasing never. Erasing goes together with writing.
EnableState enablingRule(DiscKind kind, const DriveEntry *drive, bool isoBuilder);

// Sizes with 64-bit counts: "1024 b", "1.0 Kb", "5.0 Mb", "1.5 Gb".
QString formatSize(uint64_t bytes);
// "hh:mm:ss" of whole seconds.
QString formatHms(int64_t seconds);

// One refresh of the progress display.
struct ProgressFigures {
    int64_t written = 0; // bytes
    int64_t total = 0;   // bytes
    int64_t elapsedMs = 0;
    bool imageJob = false; // saving an image file: figures from the percent
    int percent = 0;       // image jobs
    bool done = false;     // the job has completed: speed over the whole time, nothing remains
};
struct ProgressTexts {
    QString data;      // "Данные:" value
    int percent = 0;   // progress bar
    QString speed;     // "Скорость:" value
    QString elapsed;   // "Прошло:"
    QString remaining; // "Осталось:"
};
ProgressTexts progressTexts(const ProgressFigures &f);

} // namespace orva3::burner
