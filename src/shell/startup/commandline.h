#pragma once
// The command grammar every start of the program speaks: one command letter, a space, and an
// argument that runs to the end of the line (spaces included).

#include "shell/startup/commandtarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orva3::shell {

struct ParsedCommand {
    QChar letter;
    QString argument;
};

// A line is acted on only when it is not empty and holds a space; the letter is its first
// character and the argument starts at the third. Nothing else is checked.
std::optional<ParsedCommand> ParseCommandLine(const QString &line);

// The lines a start hands over for its arguments. Letter commands ("F /music/a song.mp3") are one
// line, as they stand. A bare path (what a file manager or a shell passes) becomes "F" for a file
// and "U" for a folder, made absolute against folder (the caller's): first the arguments joined
// (an unquoted path with spaces), else each argument when every one names an existing file or
// folder. Anything else is the joined line, as before.
QStringList CommandLinesForArguments(const QStringList &arguments, const QString &folder);

class CommandLineExecutor {
public:
    // Milliseconds since the epoch; tests inject their own clock.
    using Clock = std::function<qint64()>;

    explicit CommandLineExecutor(CommandTarget &target, Clock clock = {});

    // Runs one line; unknown letters and lines that do not parse do nothing.
    void ExecuteCommandLine(const QString &line);

    // Milliseconds after which an "F" or "P" takes a new playlist snapshot (0.0001 day).
    static constexpr qint64 kSnapshotGapMs = 8640;
    // "F" commands closer together than this form one burst: only the first may start playback.
    static constexpr qint64 kBurstGapMs = 1500;

private:
    void snapshotRule();
    bool switchToIncomingPlaylist();
    void addFolder(const QString &folder, bool subfolders);
    static QStringList cdaTracks(const QString &folder);

    CommandTarget &m_target;
    Clock m_clock;
    qint64 m_lastFileCommand = 0; // time of the last "F" or "P"; 0 = never
    qint64 m_lastFile = 0;        // time of the last "F"; 0 = never
};

} // namespace orva3::shell
