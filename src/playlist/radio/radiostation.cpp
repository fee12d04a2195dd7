/*
 * Parses what station directories send into RadioStation values. Names are cleaned of control
 * characters and capped in length, and addresses are kept only when IsStreamAddress passes. Server
 * text goes through decodeLegacyText. ExtractGenrePageLinks pulls quoted links out of a page,
 * ReadStationPls reads one station from a .pls playlist, and ReadJsonStations reads a JSON array
 * of stations. GenreTable exposes the fixed table of kGenreCount genre rows.
 */
#include "playlist/radio/radiostation.h"

#include "base/stringsinifile.h"
#include "base/textcodec.h"
#include "playlist/entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace orva3::radio {

namespace {

bool isControl(char32_t c)
{
    // C0 controls, DEL and the C1 range, the Unicode line and paragraph separators, and the byte
    // order mark.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0xfeff;
}

} // namespace

QString CleanStationName(const QString &name)
{
    QString out;
    out.reserve(qMin(name.size(), qsizetype(kMaxNameChars)));
    // Iterates code points, so a surrogate pair is tested and appended as one character.
    for (const char32_t c : name.toUcs4()) {
        if (isControl(c) || c == 0xfffe || c == 0xffff)
            continue;
        out += QString::fromUcs4(&c, 1);
        // Collection stops at twice the cap, which leaves room for blanks that trimmed removes, so
        // a huge name is never copied in full.
        if (out.size() >= kMaxNameChars * 2)
            break;
    }
    out = out.trimmed();
    if (out.size() > kMaxNameChars) {
        out.truncate(kMaxNameChars);
        // Truncating by UTF-16 length can split a surrogate pair; the lone high half is dropped.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

bool IsStreamAddress(const QString &address)
{
    // Length and IsInternetAddress are checked before the per-character scan and the URL parse.
    if (address.isEmpty() || address.size() > kMaxAddressChars || !IsInternetAddress(address))
        return false;
    // Embedded blanks or control characters reject the address; callers trim it beforehand.
    for (const QChar c : address)
        if (c.isSpace() || isControl(c.unicode()))
            return false;
    const QUrl url(address, QUrl::StrictMode);
    // StrictMode rejects malformed input instead of correcting it; a host is required and file
    // URLs are refused.
    return url.isValid() && !url.host().isEmpty() && !url.isLocalFile();
}

QString DecodeServerText(const QByteArray &bytes)
{
    return decodeLegacyText(bytes);
}

QStringList ExtractGenrePageLinks(const QByteArray &page, const QByteArray &marker)
{
    QStringList links;
    if (marker.isEmpty())
        return links;
    const QByteArray needle = '"' + marker;
    qsizetype lineStart = 0;
    // kMaxLinksPerPage bounds both loops; an empty marker returned no links above.
    while (lineStart < page.size() && links.size() < kMaxLinksPerPage) {
        qsizetype lineEnd = page.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = page.size();
        const QByteArrayView line(page.constData() + lineStart, lineEnd - lineStart);
        qsizetype at = 0;
        while (links.size() < kMaxLinksPerPage) {
            const qsizetype hit = line.indexOf(needle, at);
            if (hit < 0)
                break;
            const qsizetype begin = hit + 1;
            const qsizetype close = line.indexOf('"', begin);
            // A quote left open ends the search on this line.
            if (close < 0)
                break;
            const QByteArrayView link = line.sliced(begin, close - begin);
            // An over-long link is skipped, and the search continues after its closing quote.
            if (link.size() <= kMaxAddressChars)
                links << QString::fromLatin1(link.toByteArray()).trimmed();
            at = close + 1;
        }
        lineStart = lineEnd + 1;
    }
    return links;
}

std::optional<RadioStation> ReadStationPls(const QByteArray &text, const QString &genre)
{
    TscStringsIniFile ini;
    ini.LoadFromText(DecodeServerText(text));
    bool ok = false;
    const int entries =
        ini.ReadString(QStringLiteral("Playlist"), QStringLiteral("NumberOfEntries"), QStringLiteral("0"))
            .trimmed()
            .toInt(&ok);
    // Only the first entry is read; NumberOfEntries must parse as a positive integer, so a missing
    // key (default "0") or non-numeric text rejects the file.
    if (!ok || entries <= 0)
        return std::nullopt;
    RadioStation s;
    s.Genre = genre;
    // A missing title becomes "unknown" before cleaning.
    s.Name = CleanStationName(
        ini.ReadString(QStringLiteral("playlist"), QStringLiteral("title1"), QStringLiteral("unknown")));
    s.Address = ini.ReadString(QStringLiteral("playlist"), QStringLiteral("file1"), QString()).trimmed();
    if (!IsStreamAddress(s.Address))
        return std::nullopt;
    return s;
}

QList<RadioStation> ReadJsonStations(const QByteArray &json, const QString &genre, int limit, bool *ok)
{
    QList<RadioStation> out;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Retried only when the first parse failed and the bytes are not valid UTF-8; a syntax error
    // in valid UTF-8 is not retried.
    if (error.error != QJsonParseError::NoError && !isValidUtf8(json)) {
        // Servers that send a legacy code page: read it as Windows-1251.
        doc = QJsonDocument::fromJson(DecodeServerText(json).toUtf8(), &error);
    }
    const bool isArray = error.error == QJsonParseError::NoError && doc.isArray();
    // ok says whether the top level is an array; an empty array is ok with no stations.
    if (ok)
        *ok = isArray;
    if (!isArray)
        return out;
    const QJsonArray list = doc.array();
    for (const QJsonValue &v : list) {
        // The limit is never above kMaxStationsPerPage; a limit of 0 or less returns no stations.
        if (out.size() >= qMin(limit, kMaxStationsPerPage))
            break;
        const QJsonObject o = v.toObject();
        RadioStation s;
        s.Genre = genre;
        s.Name = CleanStationName(o.value(QLatin1String("name")).toString());
        // url_resolved is preferred and url is the fallback; a non-object entry yields empty
        // values and is skipped.
        s.Address = o.value(QLatin1String("url_resolved")).toString().trimmed();
        if (!IsStreamAddress(s.Address))
            s.Address = o.value(QLatin1String("url")).toString().trimmed();
        if (!IsStreamAddress(s.Address))
            continue;
        // The name default is applied only after the address has passed.
        if (s.Name.isEmpty())
            s.Name = QStringLiteral("unknown");
        out << s;
    }
    return out;
}

namespace {
// clang-format off
const GenreRow kGenres[kGenreCount] = {
    {"TopTen", "-=[Top 25 Streams]=-", ""},
    {"Alternative", "Alternative", "alternative"},
    {"College", " - College", "college"},
    {"Industrial", " - Industrial", "industrial"},
    {"Punk", " - Punk", "punk"},
    {"Hardcore", " - Hardcore", "hardcore"},
    {"Ska", " - Ska", "ska"},
    {"Americana", "Americana", "americana"},
    {"Blues", " - Blues", "blues"},
    {"Folk", " - Folk", "folk"},
    {"Cajun", " - Cajun", "cajun"},
    {"Bluegrass", " - Bluegrass", "bluegrass"},
    {"Classical", "Classical", "classical"},
    {"Contemporary", " - Contemporary", "contemporary classical"},
    {"Opera", " - Opera", "opera"},
    {"Symphonic", " - Symphonic", "symphonic"},
    {"Country", "Country", "country"},
    {"Western%20Swing", " - Western Swing", "western swing"},
    {"New%20Country", " - New Country", "new country"},
    {"Bluegrass", " - Bluegrass", "bluegrass"},
    {"Electronic", "Electronic", "electronic"},
    {"Ambient", " - Ambient", "ambient"},
    {"Drum%20and%20Bass", " - Drum and Bass", "drum and bass"},
    {"Trance", " - Trance", "trance"},
    {"Techno", " - Techno", "techno"},
    {"House", " - House", "house"},
    {"Downtempo", " - Downtempo", "downtempo"},
    {"Breakbeat", " - Breakbeat", "breakbeat"},
    {"Acid%20Jazz", " - Acid Jazz", "acid jazz"},
    {"Hip%20Hop", "Hip-Hop/Rap", "hip hop"},
    {"Hardcore", " - Hardcore", "hardcore"},
    {"Alternative", " - Alternative", "alternative hip hop"},
    {"Turntablism", " - Turntablism", "turntablism"},
    {"Old%20School", " - Old School", "old school"},
    {"New%20School", " - New School", "new school"},
    {"Jazz", "Jazz", "jazz"},
    {"Latin", " - Latin", "latin jazz"},
    {"Swing", " - Swing", "swing"},
    {"Big%20Band", " - Big Band", "big band"},
    {"Classic", " - Classic", "classic jazz"},
    {"Smooth", " - Smooth", "smooth jazz"},
    {"Acid%20Jazz", " - Acid Jazz", "acid jazz"},
    {"Pop/Rock", "Pop/Rock", "pop rock"},
    {"Oldies", " - Oldies", "oldies"},
    {"Classic", " - Classic", "classic rock"},
    {"80s", " - 80s", "80s"},
    {"Top%2040", " - Top 40", "top 40"},
    {"Metal", " - Metal", "metal"},
    {"Rock", " - Rock", "rock"},
    {"Pop", " - Pop", "pop"},
    {"R%26B/Soul", "R&B/Soul", "rnb"},
    {"Contemporary", " - Contemporary", "contemporary r&b"},
    {"Classic", " - Classic", "classic soul"},
    {"Funk", " - Funk", "funk"},
    {"Smooth", " - Smooth", "smooth soul"},
    {"Urban", " - Urban", "urban"},
    {"Spiritual", "Spiritual", "spiritual"},
    {"Pop", " - Pop", "christian pop"},
    {"Rock", " - Rock", "christian rock"},
    {"Alternative", " - Alternative", "christian alternative"},
    {"Gospel", " - Gospel", "gospel"},
    {"Country", " - Country", "christian country"},
    {"Spoken", "Spoken", "spoken"},
    {"Talk", " - Talk", "talk"},
    {"Comedy", " - Comedy", "comedy"},
    {"Spoken%20Word", " - Spoken Word", "spoken word"},
    {"World", "World", "world"},
    {"Reggae", " - Reggae/Island", "reggae"},
    {"African", " - African", "african"},
    {"Latin", " - Latin", "latin"},
    {"European", " - European", "european"},
    {"Middle%20Eastern", " - Middle Eastern", "middle eastern"},
    {"Asian", " - Asian", "asian"},
    {"Other/Mixed", "Other/Mixed", "mixed"},
    {"Eclectic", " - Eclectic", "eclectic"},
    {"Film", " - Film/Show", "soundtrack"},
    {"Instrumental", " - Instrumental", "instrumental"},
};
// clang-format on
} // namespace

// The table has static storage, so the pointer stays valid for the whole run; it points at
// kGenreCount rows.
const GenreRow *GenreTable()
{
    return kGenres;
}

} // namespace orva3::radio
