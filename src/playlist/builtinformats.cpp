#include "playlist/builtinformats.h"
#include "base/savefile.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/textcodec.h"
#include "player/tags/cuesheet.h"
#include "playlist/cuetracks.h"
#include "playlist/names.h"
#include "playlist/playlistpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <climits>
#include <map>
#include <optional>
#include <vector>

namespace orva3 {

namespace {

enum class Kind { None, Plain, Pla, M3u, Pls };

Kind kindOf(const QString &fileName)
{
    const QString ext = UpperFileExt(fileName);
    if (ext == QLatin1String(".~S~"))
        return Kind::Plain;
    if (ext == QLatin1String(".PLA"))
        return Kind::Pla;
    if (ext == QLatin1String(".M3U"))
        return Kind::M3u;
    if (ext == QLatin1String(".PLS"))
        return Kind::Pls;
    return Kind::None;
}

// A playlist named without a folder lives beside the program.
QString absolutePlaylistPath(const QString &fileName)
{
    if (IsAbsoluteEntryPath(fileName))
        return fileName;
    return paths::baseFolder() + u'/' + fileName;
}

// Lines ended by CR LF, LF or a lone CR, as text lists split them.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// A title or path written into a line format must stay on its line.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

bool fitsOnLine(const QString &path)
{
    return !path.contains(u'\r') && !path.contains(u'\n');
}

// cue::isSheetName on the path as it is, without making a UTF-8 copy of every entry's path:
// ".cue" in any letter case (ASCII, as it compares bytes) after at least one more character.
bool isSheetName(const QString &fileName)
{
    const qsizetype n = fileName.size();
    if (n <= 4)
        return false;
    const auto lower = [&](qsizetype i) {
        const char16_t c = fileName[i].unicode();
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    return lower(n - 4) == u'.' && lower(n - 3) == u'c' && lower(n - 2) == u'u' && lower(n - 1) == u'e';
}

class EntrySink {
public:
    EntrySink(const QString &playlistPath, const std::function<QString(const QString &)> &rootOf,
              const std::function<void(const TMicroInfo &)> &add)
        : m_playlistPath(playlistPath), m_rootOf(rootOf), m_add(add)
    {}

    // A CUE track reference resolves its sheet's path like any entry.
    QString resolve(const QString &entry)
    {
        const QString sheet = CueSheetOfRef(entry);
        if (sheet.isEmpty())
            return resolvePath(entry);
        const QString path = resolvePath(sheet);
        return path.isEmpty() ? QString() : path + entry.mid(sheet.size());
    }

    QString resolvePath(const QString &entry)
    {
        if (entry.size() <= 1 || IsInternetAddress(entry) || IsAbsoluteEntryPath(entry))
            return ResolveEntryPath(entry, m_playlistPath, QString());
        if (!m_root) {
            m_root = m_rootOf(m_playlistPath);
            if (!m_root->endsWith(u'/'))
                *m_root += u'/';
            m_folder = PlaylistFolder(m_playlistPath);
        }
        // As ResolveEntryPath, with one shortcut: an entry whose first folder does not exist
        // under the root cannot be there, and the entries of one playlist share a few first
        // folders, so their existence is looked up once each instead of once per entry.
        QString relative = entry;
        relative.replace(u'\\', u'/');
        const qsizetype slash = relative.indexOf(u'/');
        bool tryRoot = true;
        if (slash > 0) {
            // Most entries share the first folder of the entry before: that one is checked
            // without a look-up.
            const QStringView first = QStringView(relative).left(slash);
            if (first != m_lastFirst) {
                const QString key = first.toString();
                auto known = m_rootFolders.constFind(key);
                if (known == m_rootFolders.constEnd())
                    known = m_rootFolders.insert(key, QFileInfo(*m_root + key).isDir());
                m_lastFirst = key;
                m_lastFirstUnderRoot = *known;
            }
            tryRoot = m_lastFirstUnderRoot;
        }
        if (tryRoot) {
            QString underRoot = *m_root + relative;
            if (m_probe.exists(underRoot))
                return underRoot;
        }
        return m_folder + relative;
    }

    // Adds the entry when it is an internet address or its file exists; sizeKnown fills the size.
    // A CUE track counts when its sheet still has the track; a listed sheet adds its tracks.
    bool add(TMicroInfo micro, bool fillSize)
    {
        if (m_added >= BuiltinPlaylistFormats::kMaxEntries)
            return false;
        if (!CueSheetOfRef(micro.FileName).isEmpty()) {
            if (!m_cues.fill(micro))
                return false;
            ++m_added;
            m_add(micro);
            return true;
        }
        if (!IsInternetAddress(micro.FileName) && isSheetName(micro.FileName)) {
            const CueSheetEntries sheet = ReadCueSheetEntries(micro.FileName);
            for (const TMicroInfo &track : sheet.entries) {
                if (m_added >= BuiltinPlaylistFormats::kMaxEntries)
                    break;
                ++m_added;
                m_add(track);
            }
            return !sheet.entries.isEmpty();
        }
        if (!IsInternetAddress(micro.FileName)) {
            qint64 size = 0;
            if (!m_probe.exists(micro.FileName, &size))
                return false;
            if (fillSize)
                micro.FileSize = quint32(quint64(size));
        }
        ++m_added;
        m_add(micro);
        return true;
    }

private:
    QString m_playlistPath;
    const std::function<QString(const QString &)> &m_rootOf;
    const std::function<void(const TMicroInfo &)> &m_add;
    std::optional<QString> m_root;
    QString m_folder;
    QHash<QString, bool> m_rootFolders; // first folder of relative entries -> exists under the root
    QString m_lastFirst;                // the first folder looked up last, and its answer
    bool m_lastFirstUnderRoot = false;
    FileProbe m_probe;
    CueRefCache m_cues;
    int m_added = 0;
};

// M3U and PLS written for other players list a CUE track as its audio file, which every player
// plays; this comment line (M3U) or key (PLS) tells our reader which track of which sheet it is.
const QLatin1String kM3uCueTag("#ORVA3-CUE:");
const QLatin1String kPlsCueKey("cue");

void parseLineList(Kind kind, QStringView text, EntrySink &sink)
{
    QString cueRef; // of the M3U path line that follows
    for (QStringView line : splitLines(text)) {
        TMicroInfo m;
        QString path;
        if (kind == Kind::Pla) {
            if (line.isEmpty())
                continue;
            m.Active = line[0] == u'1';
            path = line.mid(1).toString();
        } else if (kind == Kind::M3u) {
            if (line.startsWith(kM3uCueTag))
                cueRef = sink.resolve(line.mid(kM3uCueTag.size()).trimmed().toString());
            if (line.isEmpty() || line[0] == u'#')
                continue;
            const QString ref = std::exchange(cueRef, QString());
            if (!ref.isEmpty()) {
                TMicroInfo track;
                track.FileName = ref;
                if (sink.add(std::move(track), false))
                    continue; // the audio file's line stands in only when the track is gone
            }
            path = line.toString();
        } else {
            path = line.toString();
        }
        m.FileName = sink.resolve(path);
        if (m.FileName.isEmpty())
            continue;
        sink.add(std::move(m), false);
    }
}

// Index n of a key "<prefix>n" written the way a profile lookup of prefix + n would find it:
// decimal digits without leading zeros.
std::optional<qint64> keyIndex(QStringView key, QLatin1String prefix)
{
    if (!key.startsWith(prefix, Qt::CaseInsensitive) || key.size() == prefix.size())
        return std::nullopt;
    const QStringView digits = key.mid(prefix.size());
    if (digits.size() > 10 || digits[0] == u'0')
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// The keys of one entry n of a .pls file: File<n>, title<n>, length<n>, active<n>, as parts
// of the file's text (unquoted), turned into strings only when the entry is made.
struct PlsRow {
    std::optional<QStringView> file, title, length, active, cue;
};

// ini::unquote on a part of the text.
QStringView unquoted(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

void setOnce(std::optional<QStringView> &slot, QStringView value)
{
    if (!slot) // the first spelling of a key wins, as profile lookups behave
        slot = unquoted(value);
}

// The rows by number, in number order. Numbers up to the count of lines (what a written list
// has) go straight into a table; any larger number goes into a map, so a file naming huge
// numbers costs no memory for the ones it skips.
class PlsRows {
public:
    explicit PlsRows(qsizetype lines) : m_limit(std::max<qsizetype>(lines, 0)) {}
    PlsRow &operator[](qint64 n)
    {
        if (n < 0 || n > m_limit)
            return m_sparse[n];
        if (size_t(n) >= m_dense.size()) {
            m_dense.resize(size_t(n) + 1);
            m_present.resize(size_t(n) + 1);
        }
        m_present[size_t(n)] = true;
        return m_dense[size_t(n)];
    }
    // fn(n, row) for every number that was met, in ascending order (the map holds only
    // numbers above the table's).
    template <typename Fn> void forEach(Fn &&fn) const
    {
        for (size_t n = 0; n < m_dense.size(); ++n)
            if (m_present[n])
                fn(qint64(n), m_dense[n]);
        for (const auto &[n, row] : m_sparse)
            fn(n, row);
    }

private:
    qsizetype m_limit;
    std::vector<PlsRow> m_dense;
    std::vector<bool> m_present;
    std::map<qint64, PlsRow> m_sparse;
};

void parsePls(QStringView text, EntrySink &sink)
{
    // Only the first [playlist] section counts. Keys are sorted into rows by their number as
    // they are met, so a long list reads in n log n whatever order the keys come in.
    const QList<QStringView> lines = splitLines(text);
    PlsRows rows(lines.size());
    std::optional<QStringView> countText;
    bool inSection = false, seenSection = false;
    static const QLatin1String kFile("file"), kTitle("title"), kLength("length"), kActive("active");
    for (QStringView raw : lines) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = !seenSection && name.compare(QLatin1String("playlist"), Qt::CaseInsensitive) == 0;
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QStringView value = line.mid(eq + 1).trimmed();
        if (auto n = keyIndex(key, kFile))
            setOnce(rows[*n].file, value);
        else if (auto n = keyIndex(key, kTitle))
            setOnce(rows[*n].title, value);
        else if (auto n = keyIndex(key, kLength))
            setOnce(rows[*n].length, value);
        else if (auto n = keyIndex(key, kActive))
            setOnce(rows[*n].active, value);
        else if (auto n = keyIndex(key, kPlsCueKey))
            setOnce(rows[*n].cue, value);
        else if (key.compare(QLatin1String("NumberOfEntries"), Qt::CaseInsensitive) == 0)
            setOnce(countText, value);
    }
    const int count = ini::parseInteger(countText.value_or(QStringView())).value_or(0);
    // Only indices 1 .. count that have a File key can give an entry (a missing File key reads
    // as an empty path, which is dropped), so walking the keys present bounds the work by the
    // file's size whatever count claims.
    rows.forEach([&](qint64 n, const PlsRow &row) {
        if (n < 1 || n > count || !row.file)
            return;
        TMicroInfo m;
        m.Title = row.title.value_or(QStringView()).toString();
        const int seconds = ini::parseInteger(row.length.value_or(QStringView())).value_or(0);
        // Streams are often listed with length -1; a negative length means "unknown".
        m.Duration = seconds <= 0 ? 0 : (seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000);
        m.Active = ini::parseInteger(row.active.value_or(QStringView())).value_or(1) != 0;
        m.HasInfo = true;
        if (row.cue) {
            TMicroInfo track = m;
            track.FileName = sink.resolve(row.cue->toString());
            if (!track.FileName.isEmpty() && sink.add(std::move(track), false))
                return; // the audio file stands in only when the track is gone
        }
        m.FileName = sink.resolve(row.file->toString());
        if (m.FileName.isEmpty())
            return;
        sink.add(std::move(m), true);
    });
}

} // namespace

BuiltinPlaylistFormats::BuiltinPlaylistFormats() : m_rootOf(RootOfPath)
{}

BuiltinPlaylistFormats::BuiltinPlaylistFormats(std::function<QString(const QString &)> rootOf)
    : m_rootOf(std::move(rootOf))
{}

QString BuiltinPlaylistFormats::moduleFileName() const
{
    return FileNamePart(paths::executablePath());
}

QString BuiltinPlaylistFormats::GetAuthor() const
{
    return QStringLiteral("O.R.V.A. 3 built-in playlists (.~s~ .pla .m3u .pls)");
}

bool BuiltinPlaylistFormats::handles(const QString &fileName)
{
    return kindOf(fileName) != Kind::None;
}

void BuiltinPlaylistFormats::parse(const QString &playlistPath, const QByteArray &bytes,
                                   const std::function<void(const TMicroInfo &)> &add) const
{
    const Kind kind = kindOf(playlistPath);
    if (kind == Kind::None)
        return;
    const QString text = decodeLegacyText(bytes);
    EntrySink sink(playlistPath, m_rootOf, add);
    if (kind == Kind::Pls)
        parsePls(text, sink);
    else
        parseLineList(kind, text, sink);
}

bool BuiltinPlaylistFormats::Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add)
{
    if (!add || !handles(fileName))
        return false;
    const QString path = absolutePlaylistPath(fileName);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileSize)
        parse(path, file.read(kMaxFileSize), add);
    return true;
}

bool BuiltinPlaylistFormats::Write(const QString &fileName, const std::function<TMicroInfo(int)> &next,
                                   int count, bool absolute)
{
    if (!next)
        return false;
    const Kind kind = kindOf(fileName);
    if (kind == Kind::None)
        return false;
    const QString path = absolutePlaylistPath(fileName);
    const QString folder = PlaylistFolder(path);
    auto written = [&](const QString &entry) {
        return absolute ? entry : RelativeEntryPathUnder(entry, folder);
    };

    QString text;
    if (kind == Kind::M3u)
        text += QStringLiteral("#EXTM3U\r\n");
    if (kind == Kind::Pls)
        text += QStringLiteral("[playlist]\r\nNumberOfEntries=%1\r\n").arg(qMax(count, 0));
    CueRefCache cues;
    for (int i = 0; i < count; ++i) {
        const TMicroInfo m = next(i);
        const QString p = written(m.FileName);
        if (!fitsOnLine(p))
            continue; // a name with a line break cannot be stored in a line format
        // A CUE track: our own lists keep the reference; M3U and PLS list the audio file for
        // other players and carry the reference beside it.
        QString cueRef;
        QString listed = p;
        if ((kind == Kind::M3u || kind == Kind::Pls) && !CueSheetOfRef(m.FileName).isEmpty()) {
            const QString audio = cues.audioFile(m.FileName);
            if (!audio.isEmpty() && fitsOnLine(audio)) {
                cueRef = p;
                listed = written(audio);
            }
        }
        const int seconds = qMax(m.Duration, 0) / 1000;
        switch (kind) {
        case Kind::Plain:
            text += p + QStringLiteral("\r\n");
            break;
        case Kind::Pla:
            text += (m.Active ? u'1' : u'0') + p + QStringLiteral("\r\n");
            break;
        case Kind::M3u:
            text += QStringLiteral("#EXTINF:%1,%2\r\n").arg(seconds).arg(oneLine(m.Title));
            if (!cueRef.isEmpty())
                text += kM3uCueTag + cueRef + QStringLiteral("\r\n");
            text += listed + QStringLiteral("\r\n");
            break;
        case Kind::Pls: {
            const QString n = QString::number(i + 1);
            text += QStringLiteral("File") + n + u'=' + listed + QStringLiteral("\r\n");
            if (!cueRef.isEmpty())
                text += kPlsCueKey + n + u'=' + cueRef + QStringLiteral("\r\n");
            text += QStringLiteral("title") + n + u'=' + oneLine(m.Title) + QStringLiteral("\r\n");
            text += QStringLiteral("length") + n + u'=' + QString::number(seconds) + QStringLiteral("\r\n");
            text += QStringLiteral("active") + n + u'=' + (m.Active ? u'1' : u'0') + QStringLiteral("\r\n");
            break;
        }
        case Kind::None:
            break;
        }
    }
    // Whole or not at all: written beside the file and renamed over it.
    return saveFileWhole(path, text.toUtf8());
}

} // namespace orva3
