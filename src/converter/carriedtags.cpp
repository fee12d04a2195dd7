/*
 * Reads a source's title, artist, album, year, genre, track and comment into a CarriedTags map,
 * and writes them into an output. readCarriedTags picks a reader by the detected tag format. Every
 * reader stores through put, which keeps the first non-blank value of a key, so earlier readers
 * and earlier fields win. OfferedTags keeps a per-thread chain of offers: the constructor pushes
 * one, the destructor restores the previous one, and take marks the innermost as taken.
 * writeCarriedTags picks a writer by the output's format row.
 */
#include "converter/carriedtags.h"

#include "formats/formattable.h"
#include "player/tags/filetags.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/richtags.h"
#include "player/tags/wmafile.h"

#include <QFile>

#include <cstdlib>

namespace orva3::converter {

namespace {

// The innermost offer on this thread. Each offer links to the one it replaced, so nested offers
// unwind in order.
thread_local OfferedTags *t_offer = nullptr;

void put(CarriedTags &tags, const char *key, const std::string &value)
{
    // A blank or whitespace-only value stores nothing, and a key already set is never replaced.
    // Surrounding whitespace is trimmed: "  Song \n" is stored as "Song".
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || tags.count(key))
        return;
    const size_t last = value.find_last_not_of(" \t\r\n");
    tags[key] = value.substr(first, last - first + 1);
}

void putTrack(CarriedTags &tags, long long track)
{
    // A track of 0 or below (absent or unparsed) leaves the key out.
    if (track > 0)
        put(tags, "track", std::to_string(track));
}

void readMpeg(const std::string &path, CarriedTags &tags)
{
    tags::TID3v2 v2;
    if (v2.ReadFromFile(path) && v2.Exists) {
        put(tags, "title", v2.Title);
        put(tags, "artist", v2.Artist);
        put(tags, "album", v2.Album);
        put(tags, "year", v2.Year);
        put(tags, "genre", v2.Genre);
        put(tags, "comment", v2.Comment);
        putTrack(tags, v2.Track);
    }
    // ID3v1 fills what the ID3v2 tag left out.
    tags::TID3v1 v1;
    if (v1.ReadFromFile(path) && v1.Exists) {
        // put skips keys that are already set, so ID3v1 values land only where ID3v2 gave none or
        // a blank one.
        put(tags, "title", v1.Title());
        put(tags, "artist", v1.Artist());
        put(tags, "album", v1.Album());
        put(tags, "year", v1.Year());
        put(tags, "genre", v1.Genre());
        put(tags, "comment", v1.Comment());
        putTrack(tags, v1.Track);
    }
}

bool readOgg(const std::string &path, CarriedTags &tags)
{
    tags::TOggVorbis ogg;
    // Returning false lets readCarriedTags fall back to the TagLib reader.
    if (!ogg.ReadFromFile(path) || !ogg.Valid())
        return false;
    put(tags, "title", ogg.Title);
    put(tags, "artist", ogg.Artist);
    put(tags, "album", ogg.Album);
    put(tags, "year", ogg.Date);
    put(tags, "genre", ogg.Genre);
    put(tags, "comment", ogg.Comment);
    putTrack(tags, ogg.Track);
    return true;
}

void readWma(const std::string &path, CarriedTags &tags)
{
    tags::TWMAFile wma;
    if (!wma.ReadFromFile(path))
        return;
    // TagData is indexed by the Field value. The WMA track is stored as its text; it does not go
    // through putTrack.
    const std::pair<const char *, tags::TWMAFile::Field> fields[] = {
        {"title", tags::TWMAFile::fTitle}, {"artist", tags::TWMAFile::fArtist},
        {"album", tags::TWMAFile::fAlbum}, {"year", tags::TWMAFile::fYear},
        {"genre", tags::TWMAFile::fGenre}, {"comment", tags::TWMAFile::fComment},
        {"track", tags::TWMAFile::fTrack}};
    for (const auto &[key, field] : fields)
        put(tags, key, wma.TagData[size_t(field)]);
}

// Every other container (FLAC, Opus, M4A, WavPack, APE, AIFF, the INFO chunk of WAV) through
// the TagLib layer, under its property names.
void readRich(const std::string &path, CarriedTags &tags)
{
    tags::RichTags rich;
    std::string error;
    if (!tags::readRichTags(path, tags::kRichFields, rich, error))
        return;
    auto field = [&](const char *name) {
        const auto it = rich.fields.find(name);
        return it == rich.fields.end() ? std::string() : it->second;
    };
    put(tags, "title", field("TITLE"));
    put(tags, "artist", field("ARTIST"));
    put(tags, "album", field("ALBUM"));
    put(tags, "year", field("DATE"));
    put(tags, "genre", field("GENRE"));
    put(tags, "comment", field("COMMENT"));
    // DESCRIPTION is used only when COMMENT was absent or blank, because put keeps the first
    // value.
    put(tags, "comment", field("DESCRIPTION"));
    // A missing field parses as 0, which putTrack drops.
    putTrack(tags, std::atoll(field("TRACKNUMBER").c_str())); // "7/12" gives 7
}

} // namespace

CarriedTags readCarriedTags(const QString &source)
{
    // encodeName gives the path in the local file-system encoding, for the readers that take
    // narrow strings.
    const std::string path = QFile::encodeName(source).toStdString();
    CarriedTags tags;
    switch (tags::detectFormat(path)) {
    case TagFormat::Mpeg:
        readMpeg(path, tags);
        break;
    case TagFormat::Ogg:
        // Ogg FLAC and Opus in an .ogg file are no Vorbis streams: TagLib reads them.
        if (!readOgg(path, tags))
            readRich(path, tags);
        break;
    case TagFormat::Wma:
        readWma(path, tags);
        break;
    default:
        readRich(path, tags);
        break;
    }
    return tags;
}

std::vector<std::pair<std::string, std::string>> vorbisComments(const CarriedTags &tags)
{
    static const std::pair<const char *, const char *> names[] = {
        {"title", "TITLE"}, {"artist", "ARTIST"},     {"album", "ALBUM"},    {"year", "DATE"},
        {"genre", "GENRE"}, {"track", "TRACKNUMBER"}, {"comment", "COMMENT"}};
    std::vector<std::pair<std::string, std::string>> out;
    // The output follows this table's order, not the map's. Keys outside the table and empty
    // values are dropped.
    for (const auto &[key, field] : names) {
        const auto it = tags.find(key);
        if (it != tags.end() && !it->second.empty())
            out.emplace_back(field, it->second);
    }
    return out;
}

// m_tags holds a reference, so the map passed in must outlive the offer. The constructor makes
// this the thread's current offer.
OfferedTags::OfferedTags(const CarriedTags &tags) : m_tags(tags), m_previous(t_offer)
{
    t_offer = this;
}

// The destructor restores the offer it replaced. Offers on one thread must therefore end in the
// reverse order of their creation.
OfferedTags::~OfferedTags()
{
    t_offer = m_previous;
}

const CarriedTags *OfferedTags::take()
{
    // Only the innermost offer on this thread is marked and returned.
    if (!t_offer)
        return nullptr;
    t_offer->m_taken = true;
    return &t_offer->m_tags;
}

bool writeCarriedTags(const QString &output, const CarriedTags &tags, QString &error)
{
    // With no fields the output is not opened at all.
    if (tags.empty())
        return true;
    const std::string path = QFile::encodeName(output).toStdString();
    // By the output's name: its encoder chose the extension.
    const FormatRow *row = FormatOfFile(path);
    if (!row || row->tags == TagFormat::Wav || row->tags == TagFormat::Cda)
        return true; // a plain WAV keeps its canonical header; a plugin's own format stays as it is
    std::string why;
    bool ok = true;
    // These three formats go to tags::writeTags under the CarriedTags keys themselves.
    if (row->tags == TagFormat::Mpeg || row->tags == TagFormat::Ogg || row->tags == TagFormat::Wma) {
        ok = tags::writeTags(path, tags, why);
    } else {
        // Another container (an encoder plugin's FLAC or M4A): through the TagLib layer.
        std::map<std::string, std::string> fields;
        // Other containers get the Vorbis comment names. The map keeps one value per name.
        for (const auto &[name, value] : vorbisComments(tags))
            fields[name] = value;
        ok = tags::writeRichTags(path, fields, why);
    }
    // error is written only on failure; otherwise it keeps what the caller put in it.
    if (!ok)
        error = QString::fromStdString(why);
    return ok;
}

} // namespace orva3::converter
