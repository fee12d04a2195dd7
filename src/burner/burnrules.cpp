/*
 * Turns the CDBURNER options and a job's raw figures into what the burner uses: a settings
 * snapshot, the list of pseudo-drives from the environment, a write speed in kB/s, which buttons a
 * device enables, and the texts of each progress refresh. Every function works only on its
 * arguments, with no shared state. Speeds go from SpeedFigure to speedKBs, and progressTexts
 * builds its strings with formatSize and formatHms.
 */
#include "burnrules.h"

#include "base/language.h"
#include "base/settings.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace orva3::burner {

BurnerSettings BurnerSettings::fromOptions(const Settings &settings)
{
    BurnerSettings b;
    b.title = readOption(settings, &Options::discTitle);
    b.tempDir = readOption(settings, &Options::tmpFolder);
    // An unset TMP falls back to the system folder, so a job never gets an empty temp folder.
    if (b.tempDir.isEmpty())
        b.tempDir = defaultTempFolder();
    b.speedIndex = readOption(settings, &Options::speedIndex);
    b.bufferMb = readOption(settings, &Options::burnBuffer);
    b.ejectBurn = readOption(settings, &Options::ejectBurn);
    b.ejectErase = readOption(settings, &Options::ejectErase);
    b.showMsg = readOption(settings, &Options::showMsg);
    b.scanSub = readOption(settings, &Options::scanSub);
    return b;
}

QStringList pseudoDrivesFromEnvironment()
{
    QStringList drives;
    const QString value = QString::fromLocal8Bit(qgetenv(kDrivesVariable));
    // SkipEmptyParts drops ";;" and trimming drops blank items; " /a.iso ;stdio:/b" yields
    // "stdio:/a.iso" and "stdio:/b", with the prefix added only when it is missing.
    for (QString item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        if (!item.startsWith(QLatin1String(kStdioPrefix)))
            item.prepend(QLatin1String(kStdioPrefix));
        drives << item;
    }
    return drives;
}

int SpeedFigure(int speedIndex, bool dvdProfile)
{
    static constexpr std::array<int, 5> kFigures{1, 2, 4, 10, 12};
    // Index 5, the drive's fastest, lands here as 0; index 3 on a DVD gives 10 × 7 = 70.
    if (speedIndex < 0 || speedIndex >= int(kFigures.size()))
        return 0;
    return kFigures[size_t(speedIndex)] * (dvdProfile ? 7 : 1);
}

int speedKBs(int figure)
{
    // Rounds up: figure 4 gives 705.6, which becomes 706.
    return figure <= 0 ? 0 : int(std::ceil(figure * 176.4));
}

bool isDvdProfile(int profile)
{
    // MMC numbers CD profiles 0x08–0x0a and everything from DVD-ROM (0x10) on is DVD or newer;
    // image files (0xffff) and unknown media count as CDs.
    return profile >= 0x10 && profile < 0xffff;
}

EnableState enablingRule(DiscKind kind, const DriveEntry *drive, bool isoBuilder)
{
    if (isoBuilder)
        return {true, false};
    if (!drive)
        return {};
    // Erase follows write, so a drive that cannot write here cannot erase either.
    const bool ok =
        kind == DiscKind::Data ? (drive->caps.writeCdr || drive->caps.writeCdrw) : drive->caps.writesAudio;
    return {ok, ok};
}

QString formatSize(uint64_t bytes)
{
    auto fixed = [](double v) { return QString::number(v, 'f', 1); };
    // The comparisons are strict, so exactly 1024 bytes stays "1024 b", while 1536 shows "1.5 Kb".
    if (bytes > 1073741824ull)
        return fixed(double(bytes) / 1073741824.0) + QStringLiteral(" Gb");
    if (bytes > 1048576ull)
        return fixed(double(bytes) / 1048576.0) + QStringLiteral(" Mb");
    if (bytes > 1024ull)
        return fixed(double(bytes) / 1024.0) + QStringLiteral(" Kb");
    return QString::number(bytes) + QStringLiteral(" b");
}

QString formatHms(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%02lld:%02lld:%02lld", (long long)(seconds / 3600),
                             (long long)(seconds / 60 % 60), (long long)(seconds % 60));
}

ProgressTexts progressTexts(const ProgressFigures &f)
{
    ProgressTexts t;
    const int64_t total = std::max<int64_t>(f.total, 0);
    const int64_t written =
        f.imageJob ? total * std::clamp(f.percent, 0, 100) / 100 : std::clamp<int64_t>(f.written, 0, total);
    t.percent = f.imageJob ? std::clamp(f.percent, 0, 100)
                           : (total > 0 ? int(std::lround(double(written) * 100.0 / double(total))) : 0);
    t.data = formatSize(uint64_t(written)) + QLatin1Char('/') + formatSize(uint64_t(total));
    const int64_t seconds = f.elapsedMs / 1000;
    t.elapsed = formatHms(seconds);
    // While writing, whole seconds (no speed before the first); a completed job, even one shorter
    // than a second, shows its average.
    const double span = f.done ? double(std::max<int64_t>(f.elapsedMs, 1)) / 1000.0 : double(seconds);
    const double speed = span > 0 ? double(written) / span : 0.0;
    // Divides by 153600 B/s per X, so 307200 B/s shows "2.0 X".
    t.speed = formatSize(uint64_t(speed)) + QStringLiteral("/s  [") +
              QString::number(speed / 153600.0, 'f', 1) + QStringLiteral(" X]");
    t.remaining = f.done      ? formatHms(0)
                  : speed > 0 ? formatHms(int64_t(double(total - written) / speed))
                              : Msg(70);
    return t;
}

} // namespace orva3::burner
