// orva3-tool playlist convert IN OUT [--relative]: reads a playlist in any supported format and
// writes it in the format of OUT's extension.
// orva3-tool playlist show FILE: one line per entry of a playlist file (a CUE sheet too).
#include "base/language.h"
#include "player/cuetrack.h"
#include "player/fileinfo.h"
#include "player/tags/cuesheet.h"
#include "playlist/cuetracks.h"
#include "playlist/playlistio.h"
#include "toolcommand.h"

#include <QFileInfo>

namespace orva3::tool {
namespace {

// "<n>\t<title>\t<length ms>\t<path>" and, for a CUE track, "\t<start ms>" with the path its
// audio file. A length the playlist file does not give is asked of the file itself.
int showPlaylist(const QString &path, ToolIo &io)
{
    TPlaylistRows rows;
    if (path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)) {
        const CueSheetEntries sheet = ReadCueSheetEntries(path);
        if (!sheet.error.isEmpty()) {
            io.err << sheet.error << '\n';
            return 1;
        }
        for (const TMicroInfo &m : sheet.entries)
            rows.append({m.Title, NewEntry(m)});
    } else {
        const PlaylistRegistry &registry = playlistRegistry();
        if (!registry.canRead(path)) {
            io.err << "orva3-tool: no reader for " << path << '\n';
            return 1;
        }
        rows = registry.ReadPlaylistFile(path);
    }
    const FileInfoContext ctx;
    int n = 0;
    int status = 0;
    for (const TPlaylistRow &row : rows) {
        const TMicroInfo &m = row.entry->Micro;
        qint64 length = m.Duration;
        QString file = m.FileName;
        QString start;
        ++n;
        if (const auto track = LoadCueTrack(m.FileName)) {
            TStreamInfo audio;
            const bool known = !track->audioFile.isEmpty() &&
                               GetFileInfo(track->audioFile, audio, false, ctx) && audio.Duration > 0;
            const qint64 startMs = cue::framesToMs(track->startFrames);
            if (known && startMs >= qint64(audio.Duration)) {
                io.err << Msg(680, QStringLiteral("CUE-лист %1 не открыт: %2"))
                              .arg(m.FileName,
                                   Msg(692, QStringLiteral("дорожка %1 начинается после конца файла"))
                                       .arg(track->number))
                       << '\n';
                status = 1;
                continue;
            }
            file = track->audioFile;
            start = u'\t' + QString::number(startMs);
            if (length <= 0 && known)
                length = qint64(audio.Duration) - startMs;
        } else if (length <= 0 && !IsInternetAddress(m.FileName)) {
            TStreamInfo info;
            if (GetFileInfo(m.FileName, info, false, ctx))
                length = info.Duration;
        }
        io.out << n << '\t' << row.text << '\t' << length << '\t' << file << start << '\n';
    }
    return status;
}

int playlistCommand(const QStringList &args, ToolIo &io)
{
    QStringList rest = args;
    const bool relative = rest.removeAll(QStringLiteral("--relative")) > 0;
    // Paths given on the command line are the caller's: relative to the folder it runs in.
    for (int i = 1; i < rest.size(); ++i)
        rest[i] = QFileInfo(rest[i]).absoluteFilePath();
    if (rest.size() >= 2 && !QFileInfo(rest[1]).isFile()) {
        io.err << "orva3-tool: cannot read " << rest[1] << '\n';
        return 1;
    }
    if (rest.size() == 2 && rest[0] == QLatin1String("show"))
        return showPlaylist(rest[1], io);
    if (rest.size() != 3 || rest[0] != QLatin1String("convert")) {
        io.err << "usage: orva3-tool playlist convert IN OUT [--relative] | playlist show FILE\n";
        return 2;
    }
    const PlaylistRegistry &registry = playlistRegistry();
    if (!registry.canRead(rest[1])) {
        io.err << "orva3-tool: no reader for " << rest[1] << '\n';
        return 1;
    }
    // Entries whose files do not exist are dropped while reading; addresses are kept.
    const TPlaylistRows rows = registry.ReadPlaylistFile(rest[1]);
    if (!registry.WritePlaylistFile(rest[2], rows, !relative)) {
        io.err << "orva3-tool: cannot write " << rest[2] << '\n';
        return 1;
    }
    io.out << rows.size() << " entries\n";
    return 0;
}

const ToolCommand command("playlist", "playlist convert IN OUT [--relative] | playlist show FILE",
                          playlistCommand);
} // namespace
} // namespace orva3::tool
