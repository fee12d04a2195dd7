// orva3-tool convert: the converter's batch without windows, with the built-in codecs and the
// encoder plugins listed in the settings ([Encoder Plugins]). Progress goes to standard error;
// every file that fails is named there with the reason, and the exit code is non-zero.
#include "toolcommand.h"

#include "base/settings.h"
#include "converter/batchrunner.h"
#include "converter/encoderregistry.h"
#include "plugins/pluginregistries.h"

#include <QEventLoop>
#include <QFileInfo>

namespace orva3::tool {

namespace {

using namespace orva3::converter;

// Prints each encoder's name and its formats indented, numbered from 0; that number is the value
// --format takes.
int listEncoders(ToolIo &io)
{
    for (const EncPluginPtr &encoder : EncoderRegistry::instance().encoders()) {
        io.out << encoder->name() << '\n';
        const QStringList formats = encoder->formats();
        for (int i = 0; i < formats.size(); ++i)
            io.out << "  " << i << "  " << formats[i] << '\n';
    }
    return 0;
}

// Reads the options, restores the encoder plugins, then either lists the encoders or runs one
// batch in a local event loop until the runner reports it finished. Exit 2 for bad usage, 1 when
// the batch cannot start or any file fails.
int runConvert(const QStringList &args, ToolIo &io)
{
    const QString usage =
        QStringLiteral("usage: orva3-tool convert --list | convert --encoder NAME --format N "
                       "[--out DIR] [--delete-sources [--delete-always]] FILE...\n");
    QString encoderName, outDir;
    int format = -1;
    bool list = false;
    BatchOptions options;
    QList<ConversionJob> jobs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next word by moving the index past it, or an empty string when the option is
        // last, which the checks below then reject.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--list")) {
            list = true;
        } else if (a == QLatin1String("--encoder")) {
            encoderName = value();
        } else if (a == QLatin1String("--format")) {
            bool ok = false;
            // A value that is not a number becomes -1, which the range check below refuses.
            format = value().toInt(&ok);
            if (!ok)
                format = -1;
        } else if (a == QLatin1String("--out")) {
            outDir = value();
        } else if (a == QLatin1String("--delete-sources")) {
            options.deleteSources = true;
        } else if (a == QLatin1String("--delete-always")) {
            options.deleteAlways = true;
        } else if (a == QLatin1String("--")) {
            // After "--" every remaining word is a file, even one that starts with "--".
            for (++i; i < args.size(); ++i)
                jobs << ConversionJob{QFileInfo(args[i]).absoluteFilePath(), true};
        } else if (a.startsWith(QLatin1String("--"))) {
            io.err << "orva3-tool convert: unknown option " << a << '\n' << usage;
            return 2;
        } else {
            jobs << ConversionJob{QFileInfo(a).absoluteFilePath(), true};
        }
    }
    // The encoder plugins of the settings join the built-in codecs, as in the program.
    plugins::pluginRegistries().Encoders.Restore(Settings::instance().file());
    // The plugins are restored before --list, so the list shows plugin encoders next to the
    // built-in ones.
    if (list)
        return listEncoders(io);
    if (encoderName.isEmpty() || jobs.isEmpty()) {
        io.err << usage;
        return 2;
    }
    // Encoders are found by name in the registry; no match is exit 2 with a pointer to --list.
    options.encoder = EncoderRegistry::instance().findEncoder(encoderName);
    if (!options.encoder) {
        io.err << "orva3-tool convert: no encoder named \"" << encoderName << "\" (see convert --list)\n";
        return 2;
    }
    const int formatCount = int(options.encoder->formats().size());
    // The index must fall inside the chosen encoder's formats: with three formats 0..2 pass and
    // the message reads "0..2"; an encoder with no formats refuses every index.
    if (format < 0 || format >= formatCount) {
        io.err << "orva3-tool convert: --format must be 0.." << formatCount - 1 << " for " << encoderName
               << '\n';
        return 2;
    }
    options.formatIndex = format;
    if (!outDir.isEmpty())
        options.outputFolder = QFileInfo(outDir).absoluteFilePath();

    BatchRunner runner;
    QEventLoop loop;
    int failed = 0;
    int lastPercent = -1;
    // A line is printed when a file's percent enters a new tens: with lastPercent -1, -1 / 10 is 0
    // in integer division, so percents 0 to 9 print nothing and the first line comes at 10%, then
    // at 20%, and so on.
    QObject::connect(&runner, &BatchRunner::progressChanged, &loop, [&](const BatchProgress &p) {
        if (p.filePercent / 10 == lastPercent / 10)
            return;
        lastPercent = p.filePercent;
        io.err << "[" << p.fileNumber << "/" << p.fileCount << "] " << p.filePercent << "%\n";
        io.err.flush();
    });
    QObject::connect(&runner, &BatchRunner::fileFinished, &loop, [&](const FileReport &r) {
        // Resetting per file lets the next file's progress start its tens afresh.
        lastPercent = -1;
        if (r.outcome == FileOutcome::Done) {
            io.err << "converted: " << r.source << " -> " << r.output
                   << (r.sourceDeleted ? " (source deleted)" : "") << '\n';
        } else {
            io.err << "orva3-tool convert: " << r.source << ": " << outcomeName(r.outcome) << ": "
                   << r.message << '\n';
        }
        io.err.flush();
    });
    // The failed count is kept for the exit code, the summary is written, and the loop is left.
    QObject::connect(&runner, &BatchRunner::finished, &loop, [&](int failedFiles, bool, qint64 elapsedMs) {
        failed = failedFiles;
        io.err << BatchRunner::summaryText(failedFiles, int(jobs.size()), elapsedMs) << '\n';
        loop.quit();
    });
    // A batch that cannot start is reported with the runner's own error and ends with 1, before
    // the loop runs.
    if (!runner.start(jobs, options)) {
        io.err << "orva3-tool convert: " << runner.lastError() << '\n';
        return 1;
    }
    loop.exec();
    // The runner is waited on after the loop and before it goes out of scope at return.
    runner.wait();
    return failed == 0 ? 0 : 1;
}

const ToolCommand convertCommand("convert",
                                 "convert --list | convert --encoder NAME --format N [--out DIR] "
                                 "[--delete-sources [--delete-always]] FILE...",
                                 runConvert);

} // namespace

} // namespace orva3::tool
