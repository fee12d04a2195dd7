// orva3-tool play FILE [FILE...] [...]: plays files in a row through the player and the engine
// (each following the one before without a gap where the engine can queue it) and prints the
// player's events as they happen.
#include "audio/engine.h"
#include "base/dialogs.h"
#include "player/effects/builtinset.h"
#include "player/player.h"
#include "player/presets/presets.h"
#include "player/tags/cuesheet.h"
#include "playlist/cuetracks.h"
#include "toolcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cmath>
#include <optional>

namespace orva3::tool {

namespace {

// Message boxes of a command-line run go to stderr.
class ConsoleDialogs final : public DialogService {
public:
    // Answers every message box by writing its caption and text to the given stream and returning
    // Ok; input and the file and folder choosers return empty results, so no question waits for a
    // user.
    explicit ConsoleDialogs(QTextStream &err) : m_err(err) {}
    DialogButton message(const QString &text, const QString &caption, DialogButtons, DialogIcon) override
    {
        m_err << caption << ' ' << text << '\n';
        m_err.flush();
        return DialogButton::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QStringList chooseOpenFiles(const QString &, const QString &, const QList<FileFilter> &, bool,
                                int *) override
    {
        return {};
    }
    QString chooseSaveFile(const QString &, const QString &, const QString &, const QList<FileFilter> &,
                           int *) override
    {
        return {};
    }

private:
    QTextStream &m_err;
};

// Serves both as the usage line on errors and as the command's help text.
const char *kUsage =
    "play FILE [FILE...] [--seconds N] [--speed P] [--balance B] [--volume V] [--out out.wav] "
    "[--realtime] [--eq G1,...,G10] [--preset FILE.eq3|FILE.eqf] "
    "[--effect NAME[=V1,...]]... [--replaygain off|track|album] [--preamp DB]";

// "--eq": ten gains in dB, comma-separated.
std::optional<std::array<float, 10>> parseGains(const QString &text)
{
    // Exactly ten numbers are needed: "1,2" or any part that is not a number gives no gains.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 10)
        return {};
    std::array<float, 10> gains{};
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        gains[size_t(i)] = parts[i].trimmed().toFloat(&ok);
        if (!ok)
            return {};
    }
    return gains;
}

// "--preset": the file's suffix picks the format.
std::optional<std::array<float, 10>> readPreset(const QString &path, QTextStream &err)
{
    // A ".eqf" suffix (any case) proposes that format, anything else proposes Eq3; presetFormatOf
    // gets the path as well as the proposal.
    const bool eqf = path.endsWith(QStringLiteral(".eqf"), Qt::CaseInsensitive);
    if (auto gains =
            presets::readPresetFile(path, presets::presetFormatOf(path, eqf ? presets::PresetFormat::Eqf
                                                                            : presets::PresetFormat::Eq3)))
        return gains;
    err << "cannot read the preset " << path << '\n';
    return {};
}

// "--effect NAME[=V1,...]": one of the built-in set's effects by name, its value bytes (0 ... 100,
// missing ones keep the effect's defaults).
bool enableEffect(const QString &spec, QTextStream &err)
{
    // The name is what comes before the first "=", the values what follows it: "NAME=10,20" sets
    // the first two values and the rest keep the effect's defaults.
    const QString name = spec.section(QLatin1Char('='), 0, 0);
    const QString values = spec.section(QLatin1Char('='), 1);
    for (int i = 0; i < effects::kBuiltinEffectCount; ++i) {
        if (name.compare(QLatin1String(effects::BuiltinEffect(i).name), Qt::CaseInsensitive) != 0)
            continue;
        effects::TEffectParams bytes = effects::builtinSet().GetDefaults(i);
        const QStringList parts = values.isEmpty() ? QStringList() : values.split(QLatin1Char(','));
        // More values than the effect has parameters are refused.
        if (parts.size() > ORVA3_EFFECT_PARAM_COUNT) {
            err << "too many values for " << name << '\n';
            return false;
        }
        for (int v = 0; v < parts.size(); ++v) {
            bool ok = false;
            const int value = parts[v].trimmed().toInt(&ok);
            if (!ok || value < 0 || value > 100) {
                err << "effect values are whole numbers 0 ... 100: " << parts[v] << '\n';
                return false;
            }
            bytes.Values[v] = uint8_t(value);
        }
        // The filled values are stored for that effect with true passed to Restore; only the first
        // effect matching the name is used.
        effects::builtinSet().Restore(i, bytes, true);
        return true;
    }
    // An unknown name lists all built-in effect names so the user can pick one.
    err << "no effect named " << name << "; the effects are:";
    for (int i = 0; i < effects::kBuiltinEffectCount; ++i)
        err << ' ' << effects::BuiltinEffect(i).name;
    err << '\n';
    return false;
}

// "--replaygain", "--preamp": over what the settings file says.
void applyReplayGainOptions(TPlayer &player, std::optional<ReplayGainMode> mode, std::optional<double> preamp)
{
    // Starts from the player's current setting and changes only what was given on the command
    // line.
    ReplayGainConfig config = player.ReplayGain();
    if (mode)
        config.mode = *mode;
    if (preamp)
        config.preampDb = *preamp;
    player.SetReplayGain(config);
}

// The factor the open file plays with, in dB ("replaygain=off" when off).
void printReplayGain(const TPlayer &player, QTextStream &out)
{
    if (player.ReplayGain().mode == ReplayGainMode::Off) {
        out << "replaygain=off\n";
        return;
    }
    // The channel's factor is turned into decibels as 20 * log10(factor): 0.5 gives -6.02 dB; a
    // factor of 0 or less prints no line.
    const float factor = audio::Engine::instance().channelGetReplayGain(player.ChannelHandle());
    if (factor > 0)
        out << "replaygain=" << QString::number(20.0 * std::log10(double(factor)), 'f', 2) << " dB\n";
}

int play(const QStringList &args, ToolIo &io)
{
    QStringList files;
    QString out;
    double seconds = -1;
    int speed = 100, balance = 0, volume = 100;
    bool realTime = false;
    std::optional<std::array<float, 10>> gains;
    bool anyEffect = false;
    std::optional<ReplayGainMode> replayGain;
    std::optional<double> preamp;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given as the last word has no value, falls through to the final else and gives
        // the usage with exit 2.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QStringLiteral("--seconds") && hasValue)
            seconds = args[++i].toDouble(&ok);
        else if (a == QStringLiteral("--speed") && hasValue)
            speed = args[++i].toInt(&ok);
        else if (a == QStringLiteral("--balance") && hasValue)
            balance = args[++i].toInt(&ok);
        else if (a == QStringLiteral("--volume") && hasValue)
            volume = args[++i].toInt(&ok);
        else if (a == QStringLiteral("--out") && hasValue)
            out = args[++i];
        else if (a == QStringLiteral("--realtime"))
            realTime = true;
        else if (a == QStringLiteral("--eq") && hasValue)
            ok = (gains = parseGains(args[++i])).has_value();
        else if (a == QStringLiteral("--preset") && hasValue) {
            if (!(gains = readPreset(args[++i], io.err)))
                return 2;
        } else if (a == QStringLiteral("--effect") && hasValue) {
            if (!enableEffect(args[++i], io.err))
                return 2;
            anyEffect = true;
        } else if (a == QStringLiteral("--replaygain") && hasValue)
            ok = (replayGain = replayGainModeByName(args[++i].toStdString())).has_value();
        else if (a == QStringLiteral("--preamp") && hasValue) {
            preamp = args[++i].toDouble(&ok);
            // A pre-amplification outside the configured range counts as a bad option, like a
            // value that is not a number.
            ok = ok && *preamp >= ReplayGainConfig::kMinDb && *preamp <= ReplayGainConfig::kMaxDb;
        } else if (!a.startsWith(QStringLiteral("--")))
            files.append(a);
        else
            ok = false;
        if (!ok) {
            io.err << "usage: orva3-tool " << kUsage << '\n';
            return 2;
        }
    }
    if (files.isEmpty()) {
        io.err << "usage: orva3-tool " << kUsage << '\n';
        return 2;
    }
    // An album sheet plays as its tracks, one after the other.
    QStringList tracks;
    for (const QString &file : std::as_const(files)) {
        // Files whose names are not cue sheets are kept as they are; a sheet is replaced by the
        // files of its entries in order.
        if (!cue::isSheetName(QFile::encodeName(file).toStdString())) {
            tracks.append(file);
            continue;
        }
        const CueSheetEntries sheet = ReadCueSheetEntries(file);
        // A sheet that cannot be read ends the command with exit 1 before any output starts.
        if (!sheet.error.isEmpty()) {
            io.err << sheet.error << '\n';
            return 1;
        }
        for (const TMicroInfo &entry : sheet.entries)
            tracks.append(entry.FileName);
    }
    files = tracks;

    // The output comes from the environment unless --out is given; then it writes a file,
    // --seconds bounding it to seconds * 44100 frames, the rate the engine is started with below.
    audio::OutputSpec spec = audio::OutputSpec::fromEnvironment();
    if (!out.isEmpty()) {
        spec.kind = audio::OutputSpec::File;
        spec.path = out;
        spec.realTime = realTime;
        if (seconds >= 0)
            spec.maxFrames = int64_t(seconds * 44100);
    }
    // Without an output nothing can play; the engine's last error is shown and the exit status is
    // 1.
    if (!audio::Engine::instance().init(1, 44100, spec)) {
        io.err << "cannot start the audio output (error " << audio::lastError() << ")\n";
        return 1;
    }
    io.out << "output=" << audio::Engine::instance().info().driver << '\n';

    // The console dialogs are installed for the run and removed at the end; console lives on the
    // stack until then.
    ConsoleDialogs console(io.err);
    setDialogService(&console);
    int code = 0;
    {
        // The player lives in this block so it is destroyed before the engine is freed below.
        TPlayer player;
        applyReplayGainOptions(player, replayGain, preamp);
        if (gains) {
            // The equalizer bit is added to the effects already set, then given the gains.
            player.SetSoundEffects(player.SoundEffects() | Equalizer);
            player.SetEqualizerGains(*gains);
        }
        // The chosen built-in effects join every channel the player starts, as in the main window.
        if (anyEffect)
            player.ApplySoundEffects = [](audio::Handle channel) { effects::builtinSet().Attach(channel); };
        QElapsedTimer clock;
        clock.start();
        // Each event line carries the time since the start, the player's mode as a number and its
        // position.
        const auto event = [&](const char *name) {
            io.out << clock.elapsed() << "ms " << name << " mode=" << int(player.Mode())
                   << " position=" << player.Position() << '\n';
            io.out.flush();
        };
        player.ONpreparetoOpen = [&](TPlayer *) { event("ONpreparetoOpen"); };
        player.OncompliteOPen = [&](TPlayer *) { event("OncompliteOPen"); };
        player.OnFileInfoChange = [&](TPlayer *, TStreamInfo &info) {
            event("OnFileInfoChange");
            io.out << "  " << FormatTitle(QStringLiteral("%t%a%N%E%H%B%C%S"), info) << '\n';
        };
        // Like the main window: speed and balance are applied again for every new medium.
        player.OnSpeedChange = [&](TPlayer *p, int) {
            event("OnSpeedChange");
            p->SetSpeedAndBalance(speed, balance);
        };
        // Volume and the chosen effects are applied each time a channel starts, since each file
        // gets its own channel.
        player.OnStart = [&](TPlayer *p) {
            event("OnStart");
            p->SetSpeedAndBalance(speed, balance);
            p->SetVolume(volume);
            if (p->ApplySoundEffects)
                p->ApplySoundEffects(p->ChannelHandle());
        };
        player.OnPause = [&](TPlayer *) { event("OnPause"); };
        player.OnStop = [&](TPlayer *) { event("OnStop"); };
        // The files in a row, as a playlist plays them: the next one is queued behind the one
        // playing (at once when the output does not keep time, or it would end first).
        int current = 0;
        // The next file is the one after current, or empty after the last file, which ends the
        // row.
        player.NextFile = [&] { return current + 1 < files.size() ? files[current + 1] : QString(); };
        // With a null output or one that does not keep time the next file is queued at once, with
        // no lead.
        if (!spec.realTime || spec.kind == audio::OutputSpec::Null)
            player.SetGaplessLead(0);
        QEventLoop loop;
        bool stopNow = false;
        // Opens files from `current` on until one opens; false when none is left.
        const auto openFrom = [&]() {
            for (; current < files.size(); ++current) {
                if (player.Open(files[current])) {
                    io.out << "file=" << files[current] << " joined=" << int(player.Joined()) << '\n';
                    io.out << "length=" << player.GetLength() << '\n';
                    printReplayGain(player, io.out);
                    return true;
                }
                code = 1;
            }
            return false;
        };
        // At a file's end the next one that opens is played; after the time limit (stopNow) or
        // past the last file the loop is left.
        player.OnPlayEnd = [&](TPlayer *p) {
            event("OnPlayEnd");
            ++current;
            if (!stopNow && openFrom()) {
                p->Play();
                return;
            }
            loop.quit();
        };
        if (openFrom()) {
            QTimer limit;
            limit.setSingleShot(true);
            // The time limit uses a timer only for output that keeps time; a file written faster
            // than real time is bounded by maxFrames instead.
            if (seconds >= 0 && (spec.kind != audio::OutputSpec::File || realTime)) {
                QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
                    stopNow = true;
                    loop.quit();
                });
                limit.start(int(seconds * 1000));
            }
            player.Play();
            // When playing does not start the loop is skipped, so the command never waits for an
            // end that will not come.
            if (player.Mode() == plmPlaying)
                loop.exec();
            if (stopNow)
                player.Stop();
            // From here a play end only prints, so events handled while closing do not open and
            // play the next file.
            player.OnPlayEnd = [&](TPlayer *) { event("OnPlayEnd"); };
            QCoreApplication::processEvents();
            player.Close();
        }
    }
    // The engine is freed only after the player block has ended.
    audio::Engine::instance().free(); // this command started it
    setDialogService(nullptr);
    return code;
}

const ToolCommand playCommand("play", kUsage, play);

} // namespace

} // namespace orva3::tool
