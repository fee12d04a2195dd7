/*
 * Reads and writes the tags of audio files, choosing a reader from the file name or, failing that,
 * from the file's first bytes. Both detectFormat and describeFile go through formatOf, which
 * trusts the format table's row for the name and sniffs the header only when there is no row or it
 * says Unknown. describeFile runs the matching reader and appends one ReaderReport per reader,
 * each a list of name and text-value pairs. writeTags checks the keys, sets them on the format's
 * own tag classes and saves, or hands FLAC-like containers and WAV to the TagLib layer. A failed
 * save appends the reason the file replacement recorded on this thread.
 */
#include "player/tags/filetags.h"
#include "player/tags/filereplace.h"

#include "player/tags/bytesource.h"
#include "player/tags/cdafile.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v1genres.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/richtags.h"
#include "player/tags/textconv.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orva3::tags {

namespace {

// Three decimals in fixed notation, e.g. a duration of 213.4567 seconds becomes "213.457".
std::string number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

// Booleans go through this rather than the long long overload of add, so they read "true" or
// "false" instead of "1" or "0".
std::string flag(bool value)
{
    return value ? "true" : "false";
}

// Constructing one appends an empty ReaderReport to the vector and names it; each add then appends
// a field, so fields appear in the order the report function calls add.
class Report {
public:
    explicit Report(std::vector<ReaderReport> &reports, const char *name) : r_(reports.emplace_back())
    {
        r_.reader = name;
    }
    void add(const char *name, const std::string &value) { r_.fields.emplace_back(name, value); }
    void add(const char *name, long long value) { add(name, std::to_string(value)); }

private:
    // A reference into the vector's last element, which a later emplace_back may move, so each
    // Report must be finished before another is made on the same vector; every report function
    // here builds exactly one.
    ReaderReport &r_;
};

// Each report function copies one reader's members and getters in a fixed order under the member's
// own name, whether or not the tag exists.
void reportID3v1(std::vector<ReaderReport> &reports, const TID3v1 &t)
{
    Report r(reports, "TID3v1");
    r.add("Exists", flag(t.Exists));
    r.add("VersionID", t.VersionID);
    r.add("Title", t.Title());
    r.add("Artist", t.Artist());
    r.add("Album", t.Album());
    r.add("Year", t.Year());
    r.add("Comment", t.Comment());
    r.add("Track", t.Track);
    r.add("GenreID", t.GenreID);
    r.add("Genre", t.Genre());
    r.add("Lyrics3Exists", flag(t.Lyrics3Exists));
    r.add("Lyrics3Size", t.Lyrics3Size);
    r.add("LongTitle", t.LongTitle);
    r.add("LongArtist", t.LongArtist);
    r.add("LongAlbum", t.LongAlbum);
    r.add("LongComment", t.LongComment);
    r.add("Author", t.Author);
    r.add("Lyrics", t.Lyrics);
    r.add("Image", t.Image);
}

void reportID3v2(std::vector<ReaderReport> &reports, const TID3v2 &t)
{
    Report r(reports, "TID3v2");
    r.add("Exists", flag(t.Exists));
    r.add("VersionID", t.VersionID);
    r.add("Size", t.Size);
    r.add("Title", t.Title);
    r.add("Artist", t.Artist);
    r.add("Album", t.Album);
    r.add("Track", t.Track);
    r.add("TrackString", t.TrackString);
    r.add("Year", t.Year);
    r.add("Genre", t.Genre);
    r.add("Comment", t.Comment);
    r.add("Composer", t.Composer);
    r.add("Encoder", t.Encoder);
    r.add("Copyright", t.Copyright);
    r.add("Language", t.Language);
    r.add("Link", t.Link);
    r.add("SizeText", t.SizeText);
}

void reportMpeg(std::vector<ReaderReport> &reports, const TMPEGaudio &m)
{
    Report r(reports, "TMPEGaudio");
    r.add("FileLength", m.FileLength);
    r.add("Valid", flag(m.Valid()));
    r.add("Version", m.Version());
    r.add("Layer", m.Layer());
    r.add("ChannelMode", m.ChannelMode());
    r.add("Emphasis", m.Emphasis());
    r.add("SampleRate", m.SampleRate());
    r.add("BitRate", m.BitRate());
    r.add("Duration", number(m.Duration()));
    r.add("EncoderID", m.EncoderID());
    r.add("Encoder", m.Encoder());
    r.add("VendorID", m.VendorID);
    r.add("AudioStart", m.AudioStart);
    r.add("AudioEnd", m.AudioEnd);
    r.add("VBR.Found", flag(m.VBR.Found));
    r.add("VBR.ID", m.VBR.ID);
    r.add("VBR.Frames", m.VBR.Frames);
    r.add("VBR.Bytes", m.VBR.Bytes);
    r.add("VBR.Scale", m.VBR.Scale);
    r.add("VBR.VendorID", m.VBR.VendorID);
    // Frame entries carry a "Frame." prefix so they stay apart from the top-level Version, Layer
    // and similar entries above.
    const TMPEGaudio::FrameData &f = m.Frame;
    r.add("Frame.Found", flag(f.Found));
    r.add("Frame.Position", f.Position);
    r.add("Frame.Size", f.Size);
    r.add("Frame.Xing", flag(f.Xing));
    r.add("Frame.VersionID", f.VersionID);
    r.add("Frame.LayerID", f.LayerID);
    r.add("Frame.ProtectionBit", flag(f.ProtectionBit));
    r.add("Frame.BitRateID", f.BitRateID);
    r.add("Frame.SampleRateID", f.SampleRateID);
    r.add("Frame.PaddingBit", flag(f.PaddingBit));
    r.add("Frame.PrivateBit", flag(f.PrivateBit));
    r.add("Frame.ModeID", f.ModeID);
    r.add("Frame.ModeExtensionID", f.ModeExtensionID);
    r.add("Frame.CopyrightBit", flag(f.CopyrightBit));
    r.add("Frame.OriginalBit", flag(f.OriginalBit));
    r.add("Frame.EmphasisID", f.EmphasisID);
}

void reportOgg(std::vector<ReaderReport> &reports, const TOggVorbis &o)
{
    Report r(reports, "TOggVorbis");
    r.add("FileSize", o.FileSize);
    r.add("Valid", flag(o.Valid()));
    r.add("ChannelModeID", o.ChannelModeID);
    r.add("SampleRate", o.SampleRate);
    r.add("BitRateNominal", o.BitRateNominal);
    r.add("BitRate", o.BitRate());
    r.add("Samples", o.Samples);
    r.add("Duration", number(o.Duration()));
    r.add("ID3v2Size", o.ID3v2Size);
    r.add("Title", o.Title);
    r.add("Artist", o.Artist);
    r.add("Album", o.Album);
    r.add("Track", o.Track);
    r.add("Date", o.Date);
    r.add("Genre", o.Genre);
    r.add("Comment", o.Comment);
    r.add("Vendor", o.Vendor);
}

void reportWma(std::vector<ReaderReport> &reports, const TWMAFile &w)
{
    Report r(reports, "TWMAFile");
    r.add("Valid", flag(w.Valid));
    r.add("FileSize", w.FileSize);
    r.add("HeaderSize", w.HeaderSize);
    r.add("MaxBitRate", w.MaxBitRate);
    r.add("ChannelModeID", w.ChannelModeID);
    r.add("SampleRate", w.SampleRate);
    r.add("Duration", number(w.Duration));
    r.add("BitRate", w.BitRate);
    r.add("IsVBR", flag(w.IsVBR));
    // Walks every field index 0 … kFieldCount-1, naming each by FieldName, so empty tag texts are
    // listed too.
    for (int f = 0; f < TWMAFile::kFieldCount; ++f)
        r.add(TWMAFile::FieldName(static_cast<TWMAFile::Field>(f)), w.TagData[static_cast<size_t>(f)]);
}

void reportWav(std::vector<ReaderReport> &reports, const TWAVfile &w)
{
    Report r(reports, "TWAVfile");
    r.add("Valid", flag(w.Valid));
    r.add("ChannelModeID", w.ChannelModeID);
    r.add("SampleRate", w.SampleRate);
    r.add("BitsPerSample", w.BitsPerSample);
    r.add("FormatTag", w.FormatTag);
    r.add("Extensible", flag(w.Extensible));
    r.add("BitRate", w.BitRate());
    r.add("FileSize", w.FileSize);
    r.add("DataSize", w.DataSize);
    r.add("Duration", number(w.Duration()));
    r.add("HasInfo", flag(w.HasInfo));
    r.add("HasID3", flag(w.HasID3));
    r.add("Title", w.Title);
    r.add("Artist", w.Artist);
    r.add("Album", w.Album);
    r.add("Year", w.Year);
    r.add("Genre", w.Genre);
    r.add("Comment", w.Comment);
    r.add("Track", w.Track);
}

void reportCda(std::vector<ReaderReport> &reports, const TCDAFile &c)
{
    Report r(reports, "TCDAFile");
    r.add("Valid", flag(c.Valid));
    r.add("TrackNumber", c.TrackNumber);
    r.add("Position", number(c.Position));
    r.add("Duration", number(c.Duration));
    r.add("FileSize", c.FileSize);
}

// What the TagLib layer reads: the stream's facts, then every field under its own name.
bool reportRich(std::vector<ReaderReport> &reports, const std::string &fileName, std::string &error)
{
    // Facts and fields are asked for together; on failure readRichTags sets error and no report is
    // appended, because the Report is only created after it succeeds.
    RichTags rich;
    if (!readRichTags(fileName, kRichFacts | kRichFields, rich, error))
        return false;
    Report r(reports, "TRichTags");
    const AudioFacts &f = rich.facts;
    r.add("Valid", flag(rich.hasFacts));
    r.add("Codec", f.codec);
    r.add("SampleRate", f.sampleRate);
    r.add("Channels", f.channels);
    r.add("BitRate", f.bitRate);
    r.add("BitsPerSample", f.bitsPerSample);
    // Milliseconds to seconds, e.g. 213457 becomes "213.457".
    r.add("Duration", number(double(f.lengthMs) / 1000.0));
    // Fields are listed under TagLib's names as they come, after the fixed facts.
    for (const auto &[name, value] : rich.fields)
        r.add(name.c_str(), value);
    return true;
}

// Reads at most 16 bytes at offset 0; each check first requires the bytes it compares, so a file
// of zero bytes falls through to Unknown. The ID3 check comes first because a tagged MP3 starts
// with its tag rather than a frame.
TagFormat sniff(const ByteSource &source)
{
    uint8_t h[16] = {};
    const size_t got = source.readAt(0, h, sizeof h);
    if (got >= 3 && std::memcmp(h, "ID3", 3) == 0)
        return TagFormat::Mpeg;
    if (got >= 4 && std::memcmp(h, "OggS", 4) == 0)
        return TagFormat::Ogg;
    // The whole 16-byte signature must match.
    if (got >= 16 &&
        std::memcmp(h, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) == 0)
        return TagFormat::Wma;
    if (got >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0)
        return TagFormat::Wav;
    if (got >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "CDDA", 4) == 0)
        return TagFormat::Cda;
    // An MPEG frame sync: 0xFF followed by a byte with its top three bits set; checked after the
    // fixed signatures.
    if (got >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0)
        return TagFormat::Mpeg;
    // The containers of the TagLib layer: FLAC, Monkey's Audio, WavPack, AIFF, MP4.
    if (got >= 4 &&
        (std::memcmp(h, "fLaC", 4) == 0 || std::memcmp(h, "MAC ", 4) == 0 || std::memcmp(h, "wvpk", 4) == 0))
        return TagFormat::Rich;
    if (got >= 12 && std::memcmp(h, "FORM", 4) == 0 &&
        (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0))
        return TagFormat::Rich;
    // The size of the first box takes bytes 0 … 3, so "ftyp" sits at offset 4.
    if (got >= 8 && std::memcmp(h + 4, "ftyp", 4) == 0)
        return TagFormat::Rich;
    return TagFormat::Unknown;
}

TagFormat formatOf(const std::string &fileName, const ByteSource &source)
{
    // A known name decides even when the bytes disagree; the header is read only when the table
    // has no format for the name.
    const FormatRow *row = FormatOfFile(fileName);
    if (row && row->tags != TagFormat::Unknown)
        return row->tags;
    return sniff(source);
}

// The common keys under TagLib's field names.
bool writeRich(const std::string &fileName, const std::map<std::string, std::string> &values,
               std::string &error)
{
    // Maps the lower-case keys to TagLib's names, year to DATE and track to TRACKNUMBER; keys
    // absent from values are left out, and the values are trimmed.
    static const std::pair<const char *, const char *> names[] = {
        {"title", "TITLE"}, {"artist", "ARTIST"},   {"album", "ALBUM"},      {"year", "DATE"},
        {"genre", "GENRE"}, {"comment", "COMMENT"}, {"track", "TRACKNUMBER"}};
    std::map<std::string, std::string> fields;
    for (const auto &[key, name] : names) {
        const auto it = values.find(key);
        if (it != values.end())
            fields[name] = trim(it->second);
    }
    return writeRichTags(fileName, fields, error);
}

} // namespace

TagFormat detectFormat(const std::string &fileName)
{
    FileSource source(fileName);
    return formatOf(fileName, source);
}

bool describeFile(const std::string &fileName, std::vector<ReaderReport> &reports, std::string &error)
{
    // One open source serves both the format check and the reader, so the file is opened once.
    FileSource source(fileName);
    if (!source.isOpen()) {
        // ENOENT stands in when the failed open left errno at zero.
        error = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    switch (formatOf(fileName, source)) {
    case TagFormat::Mpeg: {
        TMPEGaudio mpeg;
        if (!mpeg.ReadFromSource(source)) {
            error = "cannot read the file";
            return false;
        }
        // With a frame found the MPEG reader's own ID3 tags are reported; both tag reports come
        // before the stream report in either branch.
        if (mpeg.Frame.Found) {
            reportID3v2(reports, mpeg.ID3v2);
            reportID3v1(reports, mpeg.ID3v1);
        } else {
            // The MPEG reader drops its tags when it finds no frame; read them on their own then.
            TID3v2 v2;
            TID3v1 v1;
            v2.ReadFromSource(source);
            v1.ReadFromSource(source);
            reportID3v2(reports, v2);
            reportID3v1(reports, v1);
        }
        reportMpeg(reports, mpeg);
        return true;
    }
    case TagFormat::Ogg: {
        TOggVorbis ogg;
        // The read result is not checked; Valid() decides which report is given.
        ogg.ReadFromSource(source);
        // An Ogg stream that is not Vorbis (FLAC, Opus) is the TagLib layer's.
        if (!ogg.Valid() && reportRich(reports, fileName, error))
            return true;
        // Reached when the stream is Vorbis, or when TagLib could not read it either: its error is
        // dropped and the Ogg report is given anyway, so any file taken for Ogg succeeds here.
        error.clear();
        reportOgg(reports, ogg);
        return true;
    }
    case TagFormat::Wma: {
        TWMAFile wma;
        if (!wma.ReadFromSource(source)) {
            error = "cannot read the file";
            return false;
        }
        reportWma(reports, wma);
        return true;
    }
    case TagFormat::Wav: {
        TWAVfile wav;
        // WAV and CDA always succeed; the reader's result is not checked and its Valid member
        // shows what it found.
        wav.ReadFromSource(source);
        reportWav(reports, wav);
        return true;
    }
    case TagFormat::Cda: {
        TCDAFile cda;
        cda.ReadFromSource(source);
        reportCda(reports, cda);
        return true;
    }
    case TagFormat::Rich:
        return reportRich(reports, fileName, error);
    case TagFormat::Unknown:
        break;
    }
    // Only Unknown leaves the switch.
    error = "unknown file format";
    return false;
}

bool writeTags(const std::string &fileName, const std::map<std::string, std::string> &values,
               std::string &error)
{
    // Every key is checked before the file is read, so {"title", "mood"} fails with "unknown field
    // 'mood'" and nothing is written.
    for (const auto &entry : values) {
        static const char *known[] = {"title", "artist", "album", "year", "comment", "genre", "track"};
        bool ok = false;
        for (const char *k : known)
            ok = ok || entry.first == k;
        if (!ok) {
            error = "unknown field '" + entry.first + "'";
            return false;
        }
    }
    auto has = [&](const char *key) { return values.count(key) > 0; };
    auto get = [&](const char *key) { return values.at(key); };
    // The track number is parsed once and shared by every writer below; 0 when no track key is
    // given.
    const long long trackNumber = has("track") ? leadingNumber(get("track"), 0) : 0;

    TagFormat format = detectFormat(fileName);
    // An Ogg stream the Vorbis reader rejects goes to the TagLib writer instead of failing.
    if (format == TagFormat::Ogg && !TOggVorbis().ReadFromFile(fileName))
        format = TagFormat::Rich; // Ogg FLAC or Opus: not ours to rewrite
    bool ok = false;
    switch (format) {
    case TagFormat::Mpeg: {
        TID3v2 v2;
        TID3v1 v1;
        // Both tags are read before either is changed, so a failed read leaves the file as it was.
        if (!v2.ReadFromFile(fileName) || !v1.ReadFromFile(fileName)) {
            error = "cannot read the file";
            return false;
        }
        if (has("title"))
            v2.SetTitle(get("title")), v1.SetTitle(get("title"));
        if (has("artist"))
            v2.SetArtist(get("artist")), v1.SetArtist(get("artist"));
        if (has("album"))
            v2.SetAlbum(get("album")), v1.SetAlbum(get("album"));
        if (has("year"))
            v2.SetYear(get("year")), v1.SetYear(get("year"));
        if (has("comment"))
            v2.SetComment(get("comment")), v1.SetComment(get("comment"));
        if (has("genre")) {
            v2.SetGenre(get("genre"));
            // The name is trimmed for the ID3v1 list lookup; a genre not in that list is stored as
            // 255 in ID3v1 while ID3v2 keeps the text as given.
            const int id = ID3v1GenreID(trim(get("genre")));
            v1.GenreID = id >= 0 ? static_cast<uint8_t>(id) : 255;
        }
        if (has("track")) {
            v2.Track = static_cast<uint16_t>(trackNumber);
            // ID3v1 holds one byte: a track 300 becomes 0 there, while the 16-bit ID3v2 field
            // keeps 300.
            v1.SetTrack(static_cast<uint8_t>(trackNumber <= 255 ? trackNumber : 0));
        }
        // Both tags in one rewrite: a kill between two would leave one new and one old.
        int64_t keepUntil = -1;
        std::string endBytes;
        // With an ID3v1 tag present, its reader gives the offset to keep the original until and
        // the bytes that end the new file; otherwise -1 and empty bytes go to the ID3v2 save.
        if (v1.Exists && !v1.endOfFile(fileName, keepUntil, endBytes)) {
            error = "cannot read the file";
            return false;
        }
        ok = v2.SaveToFile(fileName, keepUntil, endBytes);
        break;
    }
    case TagFormat::Ogg: {
        TOggVorbis ogg;
        if (!ogg.ReadFromFile(fileName)) {
            error = "not an Ogg Vorbis file";
            return false;
        }
        if (has("title"))
            ogg.Title = get("title");
        if (has("artist"))
            ogg.Artist = get("artist");
        if (has("album"))
            ogg.Album = get("album");
        if (has("year"))
            ogg.Date = get("year");
        if (has("comment"))
            ogg.Comment = get("comment");
        if (has("genre"))
            ogg.Genre = get("genre");
        if (has("track"))
            ogg.Track = static_cast<uint16_t>(trackNumber);
        ok = ogg.SaveTag(fileName);
        break;
    }
    case TagFormat::Wma: {
        TWMAFile wma;
        // A zero header size means no header was parsed, so the file is treated as not WMA.
        if (!wma.ReadFromFile(fileName) || wma.HeaderSize == 0) {
            error = "not a Windows Media file";
            return false;
        }
        const std::pair<const char *, TWMAFile::Field> map[] = {
            {"title", TWMAFile::fTitle}, {"artist", TWMAFile::fArtist},   {"album", TWMAFile::fAlbum},
            {"year", TWMAFile::fYear},   {"comment", TWMAFile::fComment}, {"genre", TWMAFile::fGenre},
            {"track", TWMAFile::fTrack}};
        // Only given keys are set; TagData is indexed by the field, and values are trimmed as in
        // the rich writer.
        for (const auto &[key, field] : map)
            if (has(key))
                wma.TagData[field] = trim(get(key));
        ok = wma.SaveTag(fileName);
        break;
    }
    case TagFormat::Rich:
    case TagFormat::Wav: // TagLib writes the INFO list and the id3 chunk alike
        // These return directly with the TagLib layer's own error, so no replacement reason is
        // appended below.
        return writeRich(fileName, values, error);
    default:
        error = "this file format has no tag writer";
        return false;
    }
    if (!ok) {
        // Empty when no system call failed, e.g. the writer itself refused, and then only the
        // plain message is given.
        const std::string why = lastReplaceError();
        error = why.empty() ? std::string("writing the tag failed") : "writing the tag failed: " + why;
    }
    return ok;
}

} // namespace orva3::tags
