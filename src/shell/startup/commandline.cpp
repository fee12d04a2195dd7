#include "commandline.h"

#include "base/options.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace orva3::shell {

std::optional<ParsedCommand> ParseCommandLine(const QString &line)
{
    if (line.isEmpty() || !line.contains(QLatin1Char(' ')))
        return std::nullopt;
    return ParsedCommand{line.front(), line.mid(2)};
}

namespace {
// "F path" or "U path" for an existing file or folder (absolute against folder), else nothing.
std::optional<QString> lineForPath(const QString &argument, const QString &folder)
{
    if (argument.isEmpty())
        return std::nullopt;
    const QFileInfo info(QDir(folder), argument);
    if (!info.exists())
        return std::nullopt;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    return (info.isDir() ? QStringLiteral("U ") : QStringLiteral("F ")) + path;
}

bool isLetterCommand(const QStringList &arguments)
{
    // One known letter followed by an argument: the grammar's own form wins over a file named so.
    static const QString kLetters = QStringLiteral("ABCEFMPRSTUW");
    return arguments.size() >= 2 && arguments.first().size() == 1 && kLetters.contains(arguments.first());
}
} // namespace

QStringList CommandLinesForArguments(const QStringList &arguments, const QString &folder)
{
    const QString joined = arguments.join(QLatin1Char(' '));
    if (arguments.isEmpty() || isLetterCommand(arguments))
        return {joined};
    if (const std::optional<QString> whole = lineForPath(joined, folder))
        return {*whole};
    QStringList lines;
    for (const QString &argument : arguments) {
        const std::optional<QString> line = lineForPath(argument, folder);
        if (!line)
            return {joined};
        lines << *line;
    }
    return lines;
}

CommandLineExecutor::CommandLineExecutor(CommandTarget &target, Clock clock)
    : m_target(target), m_clock(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{}

void CommandLineExecutor::snapshotRule()
{
    const qint64 now = m_clock();
    if (m_lastFileCommand == 0 || now - m_lastFileCommand > kSnapshotGapMs)
        m_target.save2Restore();
    m_lastFileCommand = now;
}

bool CommandLineExecutor::switchToIncomingPlaylist()
{
    const int previous = m_target.currentPlaylistIndex();
    m_target.setCurrentPlaylistIndex(-1);
    if (m_target.ensurePlaylist())
        return true;
    m_target.setCurrentPlaylistIndex(previous);
    return false;
}

void CommandLineExecutor::addFolder(const QString &folder, bool subfolders)
{
    m_target.ensurePlaylist();
    m_target.setScanSubfolders(subfolders);
    m_target.addFolder(folder);
    m_target.setScanSubfolders(options().subDir); // back to the user's setting
}

QStringList CommandLineExecutor::cdaTracks(const QString &folder)
{
    // Every name matching folder + "*.cda", any attributes, in the order the file system lists
    // them; each as folder + name.
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.cda")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Unsorted);
    QStringList out;
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        out << folder + name;
    return out;
}

void CommandLineExecutor::ExecuteCommandLine(const QString &line)
{
    const std::optional<ParsedCommand> cmd = ParseCommandLine(line);
    if (!cmd)
        return;
    const QString &arg = cmd->argument;
    switch (cmd->letter.unicode()) {
    case 'A': {
        if (options().addInNew && m_target.currentPlaylistIndex() >= 0 && !switchToIncomingPlaylist())
            return;
        const QStringList tracks = cdaTracks(arg);
        if (!tracks.isEmpty())
            m_target.addFiles(tracks, true);
        return;
    }
    case 'B':
    case 'W':
        m_target.openBurner(cmd->letter == QLatin1Char('B') ? BurnerDiscKind::Data : BurnerDiscKind::Audio,
                            QFileInfo::exists(arg) ? arg : QString());
        return;
    case 'C':
        addFolder(arg, false);
        return;
    case 'U':
        addFolder(arg, true);
        return;
    case 'E':
        m_target.addToConverter(arg);
        return;
    case 'F': {
        // Files a file manager hands over together (one start per file, moments apart) play
        // from the first: the later ones of the burst only join the playlist.
        const qint64 now = m_clock();
        const bool burstGoesOn = m_lastFile != 0 && now - m_lastFile <= kBurstGapMs;
        m_lastFile = now;
        snapshotRule();
        if (options().addInNew && !switchToIncomingPlaylist())
            return;
        m_target.addFiles({arg}, !burstGoesOn);
        return;
    }
    case 'M': {
        const qsizetype space = arg.indexOf(QLatin1Char(' '));
        m_target.sendAddonText(space < 0 ? arg : arg.left(space), space < 0 ? QString() : arg.mid(space + 1));
        return;
    }
    case 'P':
        snapshotRule();
        m_target.openPlaylistFile(arg);
        return;
    case 'R': {
        const QStringList tracks = cdaTracks(arg);
        for (const QString &track : tracks)
            m_target.addToConverter(track);
        return;
    }
    case 'S': {
        // The classic rule: argument + "p" when that file exists and the argument's extension
        // holds ".O3S". A full package path (what the file-type registration passes) is applied
        // as it is.
        const QString withP = arg + QLatin1Char('p');
        const QString suffix = QLatin1Char('.') + QFileInfo(arg).suffix().toUpper();
        if (suffix.contains(QLatin1String(".O3S")) && QFileInfo(withP).isFile())
            m_target.applySkinPackage(withP);
        else if (suffix == QLatin1String(".O3SP") && QFileInfo(arg).isFile())
            m_target.applySkinPackage(arg);
        return;
    }
    case 'T':
        m_target.openTagEditor(arg);
        return;
    default:
        return; // unknown letter
    }
}

} // namespace orva3::shell
