/*
 * Turns CUE sheets into playlist entries and maps their track references back to the files they
 * play. ReadCueSheetEntries and CueRefCache both load a sheet and pass the result to entriesOf.
 * entriesOf gives one entry per track, named by CueTrackRef, or a single error text for the user
 * built by errorText. CueRefCache keeps every sheet it has parsed, so fill and audioFile on many
 * references to one sheet parse it once. CuePlaylistReader is the registry's read path: it reports
 * a bad sheet through onError or a warning box and adds nothing.
 */
#include "playlist/cuetracks.h"

#include "base/apppaths.h"
#include "base/dialogs.h"
#include "base/language.h"
#include "player/tags/cuesheet.h"
#include "player/tags/richtags.h"

#include <QFile>
#include <QFileInfo>

namespace orva3 {

namespace {

// Paths go to the cue layer in the file system's local 8-bit encoding, the same one QFile uses, so
// non-ASCII names still open.
std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Text from the cue layer is read as UTF-8.
QString utf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Builds the message for a failed load. Each error kind picks a translated reason and fills in the
// sheet line number or the result's detail (a missing file name or a track number) where it has
// one. None gives an empty text, which callers read as no error.
QString errorText(const cue::Result &r, const QString &sheetPath)
{
    const QString line = QString::number(r.line);
    QString reason;
    switch (r.error) {
    case cue::Error::None:
        return {};
    case cue::Error::Empty:
        reason = Msg(681, QStringLiteral("он пуст"));
        break;
    case cue::Error::TooLarge:
        reason = Msg(682, QStringLiteral("он больше 1 МБ"));
        break;
    case cue::Error::NotText:
        reason = Msg(683, QStringLiteral("это не текстовый файл"));
        break;
    case cue::Error::NoFile:
        reason = Msg(684, QStringLiteral("TRACK стоит до первой строки FILE (строка %1)")).arg(line);
        break;
    case cue::Error::NoTracks:
        reason = Msg(685, QStringLiteral("в нём нет дорожек"));
        break;
    case cue::Error::TooManyTracks:
        reason = Msg(686, QStringLiteral("в нём больше 99 дорожек (строка %1)")).arg(line);
        break;
    case cue::Error::BadNumber:
        reason = Msg(687, QStringLiteral("неверный номер дорожки (строка %1)")).arg(line);
        break;
    case cue::Error::BadTime:
        reason = Msg(688, QStringLiteral("неверное время INDEX (строка %1)")).arg(line);
        break;
    case cue::Error::NoIndex:
        reason = Msg(689, QStringLiteral("у дорожки нет INDEX 01 (строка %1)")).arg(line);
        break;
    case cue::Error::OutOfOrder:
        reason = Msg(690, QStringLiteral("дорожки или их времена идут не по порядку (строка %1)")).arg(line);
        break;
    case cue::Error::FileMissing:
        reason = Msg(691, QStringLiteral("нет звукового файла %1")).arg(utf8(r.detail));
        break;
    case cue::Error::PastEnd:
        reason = Msg(692, QStringLiteral("дорожка %1 начинается после конца файла")).arg(utf8(r.detail));
        break;
    }
    // Every reason goes into the same outer sentence, which names the sheet.
    return Msg(680, QStringLiteral("CUE-лист %1 не открыт: %2")).arg(sheetPath, reason);
}

// Example: track 3 with no title and no performer of its own, on a sheet whose performer is "X",
// gives "X - Track 03". With no performer anywhere it gives just "Track 03".
QString entryTitle(const cue::Sheet &sheet, const cue::Track &track)
{
    const std::string &performer = track.performer.empty() ? sheet.performer : track.performer;
    QString title = utf8(track.title);
    if (title.isEmpty())
        title = QStringLiteral("Track %1").arg(track.number, 2, 10, QLatin1Char('0'));
    return performer.empty() ? title : utf8(performer) + QStringLiteral(" - ") + title;
}

} // namespace

QString CueSheetOfRef(const QString &fileName)
{
    // Cheap test first: most entries are plain files.
    if (!fileName.contains(u'#'))
        return {};
    const auto ref = cue::splitRef(fileName.toStdString());
    return ref ? utf8(ref->sheetPath) : QString();
}

// Example: "/music/album.cue" and 5 give "/music/album.cue#5", which CueSheetOfRef splits again.
QString CueTrackRef(const QString &sheetPath, int number)
{
    return sheetPath + u'#' + QString::number(number);
}

// A plain file is tested first, so an existing file whose name contains '#' counts as a file and
// is not read as a reference. For a reference, the size reported is the sheet's.
bool EntryFileExists(const QString &fileName, qint64 *size)
{
    if (RegularFileExists(fileName, size))
        return true;
    const QString sheet = CueSheetOfRef(fileName);
    return !sheet.isEmpty() && RegularFileExists(sheet, size);
}

namespace {

// The length of each of the sheet's files in CD frames, -1 where it cannot be read: one read of
// each file's header through the tag layer.
std::vector<int64_t> fileLengths(const cue::Sheet &sheet)
{
    std::vector<int64_t> frames;
    for (const cue::File &file : sheet.files) {
        tags::RichTags rich;
        std::string error;
        // -1 covers an empty path, a failed tag read, or a header without a positive length. Such
        // files get no clamp and no past-end check later.
        const bool known = !file.path.empty() &&
                           tags::readRichTags(file.path, tags::kRichFacts, rich, error) && rich.hasFacts &&
                           rich.facts.lengthMs > 0;
        // Milliseconds to frames: 180000 ms gives 180 × kFramesPerSecond frames, and integer
        // division drops any part of a frame.
        frames.push_back(known ? rich.facts.lengthMs * cue::kFramesPerSecond / 1000 : -1);
    }
    return frames;
}

// A failed load gives only the error text, and a disc image gives image set with an error text.
// Otherwise the result is one entry per track, in sheet order.
CueSheetEntries entriesOf(const cue::Result &r, const QString &sheetPath)
{
    CueSheetEntries out;
    if (!r.ok()) {
        out.error = errorText(r, sheetPath);
        return out;
    }
    // Disc images are refused with image set, so callers can tell them apart from broken sheets.
    if (r.sheet.image) {
        out.image = true;
        out.error = Msg(680, QStringLiteral("CUE-лист %1 не открыт: %2"))
                        .arg(sheetPath, Msg(693, QStringLiteral("это образ диска, его дорожки на странице "
                                                                "компакт-диска медиатеки")));
        return out;
    }
    const std::vector<int64_t> lengths = fileLengths(r.sheet);
    for (std::size_t i = 0; i < r.sheet.tracks.size(); ++i) {
        const cue::Track &track = r.sheet.tracks[i];
        cue::Range range = cue::trackRange(r.sheet, i);
        const int64_t fileLength = track.file >= 0 ? lengths[size_t(track.file)] : -1;
        // A track that starts at or after the known end of its file makes the whole sheet fail,
        // not just that track.
        if (fileLength >= 0 && range.start >= fileLength) {
            // Refused whole, like a sheet out of order: its times do not belong to this file.
            cue::Result pastEnd;
            pastEnd.error = cue::Error::PastEnd;
            pastEnd.detail = std::to_string(track.number);
            return CueSheetEntries{{}, errorText(pastEnd, sheetPath), false};
        }
        // A known file length caps the end or supplies a missing one. Example: a last track
        // starting at 2000 frames in a 5000-frame file gets end 5000, a length of 3000 frames.
        if (fileLength >= 0 && (range.end < 0 || range.end > fileLength))
            range.end = fileLength;
        TMicroInfo m;
        m.FileName = CueTrackRef(sheetPath, track.number);
        m.Title = entryTitle(r.sheet, track);
        // With no end at all, Duration stays 0.
        if (range.end >= 0)
            m.Duration = qint32(cue::framesToMs(range.end - range.start));
        out.entries.append(m);
    }
    return out;
}
} // namespace

CueSheetEntries ReadCueSheetEntries(const QString &sheetPath)
{
    // References are entry identities: always absolute.
    const QString path = QFileInfo(sheetPath).absoluteFilePath();
    return entriesOf(cue::loadSheet(nativePath(path)), path);
}

// Finds a sheet by exact path with a linear search, and loads and keeps it on first request. A
// failed load is kept too, so it is not retried.
const CueSheetEntries *CueRefCache::sheet(const QString &path)
{
    for (const Loaded &l : m_sheets)
        if (l.path == path)
            return &l.entries;
    // A playlist refers to a handful of sheets; the list stays short.
    const cue::Result r = cue::loadSheet(nativePath(path));
    Loaded loaded{path, entriesOf(r, path), {}};
    // Index i of audioFiles is the audio file of track i, the same order entriesOf uses for
    // entries. audioFile bounds its loop by both list sizes. The list stays empty for failed or
    // image sheets.
    if (r.ok() && !r.sheet.image)
        for (const cue::Track &t : r.sheet.tracks)
            loaded.audioFiles << QFile::decodeName(
                QByteArray::fromStdString(r.sheet.files[size_t(t.file)].path));
    m_sheets.append(std::move(loaded));
    return &m_sheets.last().entries;
}

// Title and duration stored in the playlist file win; only empty ones are taken from the sheet.
// Returns false for a name that is not a reference, or for a track the loaded entries do not have.
bool CueRefCache::fill(TMicroInfo &micro)
{
    const QString path = CueSheetOfRef(micro.FileName);
    if (path.isEmpty())
        return false;
    const CueSheetEntries *entries = sheet(path);
    for (const TMicroInfo &e : entries->entries)
        if (e.FileName == micro.FileName) {
            if (micro.Title.isEmpty())
                micro.Title = e.Title;
            if (micro.Duration <= 0)
                micro.Duration = e.Duration;
            return true;
        }
    return false;
}

// Gets the sheet through sheet(), finds its Loaded record by the address of its entries, and
// returns the audio path at the reference's index.
QString CueRefCache::audioFile(const QString &ref)
{
    const QString path = CueSheetOfRef(ref);
    if (path.isEmpty())
        return {};
    const CueSheetEntries *entries = sheet(path);
    for (const Loaded &l : m_sheets)
        if (&l.entries == entries)
            for (qsizetype i = 0; i < l.entries.entries.size() && i < l.audioFiles.size(); ++i)
                if (l.entries.entries[i].FileName == ref)
                    return l.audioFiles[i];
    return {};
}

QString CuePlaylistReader::moduleFileName() const
{
    return FileNamePart(paths::executablePath()) + QStringLiteral(":cue");
}

bool CuePlaylistReader::CanRead(const QString &fileName) const
{
    return cue::isSheetName(fileName.toStdString());
}

bool CuePlaylistReader::Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add)
{
    // Refuses when there is no sink, or when the name is not a sheet.
    if (!add || !CanRead(fileName))
        return false;
    const CueSheetEntries sheet = ReadCueSheetEntries(fileName);
    // A sheet that gives an error adds no entries at all, so the caller never gets part of a
    // sheet.
    if (!sheet.error.isEmpty()) {
        if (onError)
            onError(sheet.error);
        else
            dialogs().message(sheet.error, QStringLiteral("CUE"), DialogButton::Ok, DialogIcon::Warning);
        return false;
    }
    for (const TMicroInfo &m : sheet.entries)
        add(m);
    return true;
}

} // namespace orva3
