// orva3-tool tags: shows what the tag and header readers see in files, and writes tags.
#include "toolcommand.h"

#include "player/tags/filetags.h"

#include <map>

namespace orva3::tool {

namespace {

// One line per field: line breaks and backslashes are escaped.
QString escaped(const std::string &value)
{
    QString text = QString::fromStdString(value);
    // Backslashes are doubled before the line breaks are replaced, so the backslashes added for \r
    // and \n are not doubled again. A real newline becomes \n, while a literal backslash followed
    // by n becomes \\n, so the two stay distinct.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

int runTags(const QStringList &args, ToolIo &io)
{
    // Names are lowercased before they are stored, so a repeated --set of the same name, in any
    // case, keeps only the last value.
    std::map<std::string, std::string> edits;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--set")) {
            // When --set is the last argument the pair is empty and fails the check below.
            const QString pair = i + 1 < args.size() ? args[++i] : QString();
            const int eq = pair.indexOf(QLatin1Char('='));
            // An eq of -1 (no '=') and 0 (empty name) are both rejected. An empty value, as in
            // "NAME=", is accepted.
            if (eq <= 0) {
                io.err << "orva3-tool tags: --set needs NAME=VALUE\n";
                return 2;
            }
            edits[pair.left(eq).toLower().toStdString()] = pair.mid(eq + 1).toStdString();
        } else {
            files << args[i];
        }
    }
    // Edits need exactly one file. Without edits any number of files is described.
    if (files.isEmpty() || (!edits.empty() && files.size() != 1)) {
        io.err << "usage: orva3-tool tags FILE... | tags --set NAME=VALUE... FILE\n";
        return 2;
    }

    if (!edits.empty()) {
        std::string error;
        // All edits go to writeTags in one call, and nothing is printed on success.
        if (!tags::writeTags(files.first().toStdString(), edits, error)) {
            io.err << "orva3-tool tags: " << files.first() << ": " << QString::fromStdString(error) << '\n';
            return 1;
        }
        return 0;
    }

    int status = 0;
    for (const QString &file : files) {
        std::vector<tags::ReaderReport> reports;
        std::string error;
        // A file that cannot be described is reported on io.err and sets status 1, and the
        // remaining files are still shown.
        if (!tags::describeFile(file.toStdString(), reports, error)) {
            io.err << "orva3-tool tags: " << file << ": " << QString::fromStdString(error) << '\n';
            status = 1;
            continue;
        }
        // The "== file" header is printed only when several files are given, to separate their
        // reports.
        if (files.size() > 1)
            io.out << "== " << file << '\n';
        for (const tags::ReaderReport &report : reports) {
            io.out << '[' << QString::fromStdString(report.reader) << "]\n";
            for (const auto &[name, value] : report.fields)
                io.out << QString::fromStdString(name) << '=' << escaped(value) << '\n';
        }
    }
    return status;
}

const ToolCommand tagsCommand("tags", "tags FILE... | tags --set NAME=VALUE... FILE", runTags);

} // namespace

} // namespace orva3::tool
