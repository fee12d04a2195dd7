// orva3-tool burn: the burner's jobs without windows. The log and the progress go to standard
// error; the exit status is the drive's own success flag (0 written, 1 failed or refused, 2 bad
// arguments).
#include "toolcommand.h"

#include "base/apppaths.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "burner/discburner.h"
#include "plugins/pluginregistries.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

namespace orva3::tool {

namespace {

using namespace orva3::burner;

// Joins the drive's write flags into one text, always in the same order, for example writeCdr and
// writeDvdr give "writes CD-R DVD-R"; a drive with no flag set is "read only".
QString capsText(const DriveCaps &c)
{
    QStringList caps;
    if (c.writeCdr)
        caps << QStringLiteral("CD-R");
    if (c.writeCdrw)
        caps << QStringLiteral("CD-RW");
    if (c.writesAudio)
        caps << QStringLiteral("CD-DA");
    if (c.writeDvdr)
        caps << QStringLiteral("DVD-R");
    if (c.writeDvdrw)
        caps << QStringLiteral("DVD-RW");
    if (c.writeDvdram)
        caps << QStringLiteral("DVD-RAM");
    if (c.writeDvdPlusR)
        caps << QStringLiteral("DVD+R");
    if (c.writeDvdPlusRw)
        caps << QStringLiteral("DVD+RW");
    return caps.isEmpty() ? QStringLiteral("read only")
                          : QStringLiteral("writes ") + caps.join(QLatin1Char(' '));
}

// Reads the options in one pass, then does exactly one job: --list, --sessions, or a job started
// on the burner (image, erase, audio or data) whose signals are turned into lines on standard
// error while a local event loop runs until the job ends. Returns 0, 1 or 2 as the usage and the
// job's outcome decide.
int runBurn(const QStringList &args, ToolIo &io)
{
    const QString usage = QStringLiteral(
        "usage: orva3-tool burn --list\n"
        "       orva3-tool burn --drive stdio:PATH|DEVICE (--data|--audio) [--title T] [--session N] "
        "FILE_OR_FOLDER...\n"
        "       orva3-tool burn --iso OUT.iso [--title T] FILE_OR_FOLDER...\n"
        "       orva3-tool burn --drive stdio:PATH|DEVICE (--sessions|--erase)\n");
    QString drive, iso, title;
    bool list = false, data = false, audio = false, sessions = false, erase = false, haveTitle = false;
    int session = -1;
    QStringList inputs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument by moving the loop index past it; when the option is the last
        // word it yields an empty string, so "--drive" at the end leaves drive empty and the later
        // usage check rejects it, while "--title" at the end sets an empty title.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--list"))
            list = true;
        else if (a == QLatin1String("--drive"))
            drive = value();
        else if (a == QLatin1String("--data"))
            data = true;
        else if (a == QLatin1String("--audio"))
            audio = true;
        else if (a == QLatin1String("--iso"))
            iso = value();
        else if (a == QLatin1String("--title"))
            title = value(), haveTitle = true;
        else if (a == QLatin1String("--session")) {
            // An empty or non-numeric value fails toInt, and a negative one is refused too, so
            // session stays -1 only when --session is never given.
            bool ok = false;
            session = value().toInt(&ok);
            if (!ok || session < 0) {
                io.err << usage;
                return 2;
            }
        } else if (a == QLatin1String("--sessions"))
            sessions = true;
        else if (a == QLatin1String("--erase"))
            erase = true;
        else if (a.startsWith(QLatin1String("--"))) {
            // Any other word starting with "--" is refused; every word without it is an input,
            // whatever option it follows.
            io.err << "orva3-tool burn: unknown option " << a << '\n' << usage;
            return 2;
        } else
            inputs << a;
    }

    // The job's log and figures are the burner window's texts: in the interface language, as
    // "msg" gives them. The tool's own lines are English.
    Language::current().open(paths::configFolder(), readOption(Settings::instance(), &Options::langFile));
    // The burner's settings come from the program's options; only the title can be overridden from
    // the command line.
    BurnerSettings settings = BurnerSettings::fromOptions(Settings::instance());
    if (haveTitle)
        settings.title = title;
    // A "stdio:" drive is added to the devices that --list shows, so "--list --drive stdio:PATH"
    // lists that path among the drives.
    QStringList pseudo;
    if (drive.startsWith(QLatin1String(kStdioPrefix)))
        pseudo << drive;

    if (list) {
        for (const DriveEntry &d : DiscBurner::devices(pseudo))
            io.out << d.address << '\t' << d.name << '\t' << capsText(d.caps) << '\n';
        // The image builder is listed after the real drives, as one more line of its own.
        io.out << kIsoBuilderName << '\n';
        return 0;
    }
    if (sessions) {
        bool ok = false;
        QString profile;
        const QList<SessionEntry> rows = DiscBurner::readSessions(drive, &ok, &profile);
        // A disc whose sessions cannot be read gives the numbered message on standard error and
        // exit 1.
        if (!ok) {
            io.err << Msg(72) << '\n';
            return 1;
        }
        io.out << profile << '\n';
        for (int i = 0; i < rows.size(); ++i) {
            const SessionEntry &r = rows[i];
            io.out << QString::asprintf("%03d", i + 1) << '\t' << r.startLba << '\t'
                   << (r.sizeBytes >= 0 ? QString::number(r.sizeBytes) : QStringLiteral("  ???? MB")) << '\n';
        }
        return 0;
    }
    const bool image = !iso.isEmpty();
    // Without --iso a drive is needed, and unless erasing exactly one of --data and --audio: data
    // == audio catches both given and neither given. Unless erasing, at least one input is needed.
    // For example "--drive D --data --audio x" or "--iso out.iso" with no file both end with exit
    // 2.
    if ((!image && (drive.isEmpty() || (!erase && data == audio))) || (!erase && inputs.isEmpty())) {
        io.err << usage;
        return 2;
    }

    // Only --audio makes an audio compilation; an image or an erase uses a data one.
    Compilation compilation(audio ? DiscKind::Audio : DiscKind::Data);
    CdDecoderList decoders;
    // The CD decoders are restored from the settings only for audio; the length function holds
    // decoders by reference, so decoders must stay alive while the compilation asks for lengths,
    // which holds while both live in this function.
    if (audio) {
        plugins::pluginRegistries().CdDecoders.Restore(Settings::instance().file());
        decoders = CdDecoderList::current();
        compilation.setLengthFunction([&decoders](const QString &path) { return decoders.length(path); });
    }
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        // Folders are scanned only for data; for audio a folder goes to addFile, fails, and is
        // reported as "not a regular file".
        if (info.isDir() && !audio) {
            // A folder that cannot be added ends the run with exit 1; folders met twice and
            // entries left out are only reported, and the run goes on.
            if (!compilation.addFolder(info.absoluteFilePath(), settings.scanSub)) {
                io.err << "orva3-tool burn: cannot add " << input << '\n';
                return 1;
            }
            for (const QString &loop : compilation.loopsSkipped())
                io.err << "orva3-tool burn: folder met twice, not entered again: " << loop << '\n';
            for (const QString &entry : compilation.leftOut())
                io.err << "orva3-tool burn: not added: " << entry << '\n';
        } else if (compilation.addFile(info.absoluteFilePath()).isEmpty()) {
            // The reason is chosen from the file's state: missing (a symlink that does not resolve
            // gets its own text), present but not a regular file, else no decoder reads it. Such a
            // file is reported and skipped, the run goes on.
            const char *why = !info.exists()
                                  ? (info.isSymLink() ? "a link to nowhere or in a loop" : "no such file")
                              : !info.isFile() ? "not a regular file"
                                               : "no decoder reads it";
            io.err << "orva3-tool burn: not added (" << why << "): " << input << '\n';
        }
    }
    // When every input was skipped the root is empty and nothing is written (exit 1); an erase
    // needs no content.
    if (!erase && compilation.root()->children.empty()) {
        io.err << "orva3-tool burn: nothing to write\n";
        return 1;
    }
    if (session >= 0) {
        bool ok = false;
        const QList<SessionEntry> rows = DiscBurner::readSessions(drive, &ok, nullptr);
        // A session number past the last row, or a disc whose sessions cannot be read, ends with
        // exit 1.
        if (!ok || session >= rows.size()) {
            io.err << Msg(72) << '\n';
            return 1;
        }
        uint64_t size = 0;
        // The imported size sums rows 0 to session, an unknown (negative) size counting as 0:
        // sizes 100, -1, 50 with --session 2 give 150, and the session is named "003".
        for (int i = 0; i <= session; ++i)
            size += uint64_t(std::max<int64_t>(rows[i].sizeBytes, 0));
        compilation.importSession(session, size, QString::asprintf("%03d", session + 1));
    }

    DiscBurner burner;
    // The loop keeps the job's signals flowing; the handlers below must be connected before the
    // job starts so none is missed.
    QEventLoop loop;
    bool success = false;
    // One line per percent; the job's last figures (its average speed, nothing left) come after
    // the last poll, often at the same percent, and are shown once the job has ended.
    int lastPercent = -1;
    QString lastShown, lastFigures;
    QObject::connect(&burner, &DiscBurner::logLine,
                     [&](const QString &time, const QString &text, bool error) {
                         io.err << time << (error ? " ! " : "   ") << text << '\n';
                         io.err.flush();
                     });
    // Every progress rebuilds lastFigures, but a line is printed only when the percent changes:
    // polls at 41, 41, 42 print two lines, and lastFigures keeps the latest ones.
    QObject::connect(&burner, &DiscBurner::OnProgress, [&](const ProgressTexts &t, int buffer) {
        lastFigures = QString::number(t.percent) + QStringLiteral("%  ") + t.data + QStringLiteral("  ") +
                      t.speed + QStringLiteral("  ") + t.elapsed + QStringLiteral(" / ") + t.remaining +
                      QStringLiteral("  buffer ") + QString::number(buffer) + QLatin1Char('%');
        if (t.percent == lastPercent)
            return;
        lastPercent = t.percent;
        lastShown = lastFigures;
        io.err << lastShown << '\n';
        io.err.flush();
    });
    QObject::connect(&burner, &DiscBurner::decodeProgress, [&](int bar, int file) {
        // Decoding is shown only when a file starts or ends (0 or 100 percent), not at each step.
        if (file == 0 || file == 100)
            io.err << "decoding " << bar << "% (file " << file << "%)\n";
    });
    QObject::connect(&burner, &DiscBurner::notRewritable, [&] { io.err << Msg(62) << '\n'; });
    // success is set by whichever done signal the job sends; a job that ends without one leaves it
    // false and the exit status 1.
    QObject::connect(&burner, &DiscBurner::OnWriteDone, [&](bool ok) { success = ok; });
    QObject::connect(&burner, &DiscBurner::OnEraseDone, [&](bool ok) { success = ok; });
    // The job's end is what stops the loop; nothing else quits it.
    QObject::connect(&burner, &DiscBurner::jobEnded, &loop, &QEventLoop::quit);

    // The drive text goes to the burner unchanged, whether a stdio: path or a device.
    const QString &address = drive; // libburn takes a device path as it is
    bool started = false;
    if (image)
        started = burner.startImage(compilation, iso, settings);
    else if (erase)
        started = burner.startErase(address, true, settings);
    else if (audio)
        started = burner.startAudio(compilation, address, settings, decoders);
    else
        started = burner.startData(compilation, address, settings);
    // A job that does not start returns 1 at once, before the loop runs.
    if (!started)
        return 1;
    loop.exec();
    // Figures that came after the last printed percent are written once here, so the final average
    // speed is not lost.
    if (lastFigures != lastShown)
        io.err << lastFigures << '\n';
    return success ? 0 : 1;
}

// Registers "burn" with its help text at static initialisation; the object is in an unnamed
// namespace, so only its registration is seen outside.
const ToolCommand burnCommand("burn",
                              "burn --list | burn --drive stdio:PATH|DEVICE (--data|--audio) [--title T] "
                              "[--session N] FILE_OR_FOLDER... | burn --iso OUT.iso FILE_OR_FOLDER... | "
                              "burn --drive ADDRESS (--sessions|--erase)",
                              runBurn);

} // namespace

} // namespace orva3::tool
