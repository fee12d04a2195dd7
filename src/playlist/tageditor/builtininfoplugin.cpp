/*
 * Implements the built-in tag plugin's entry points: reading, writing and removing the six record
 * texts, reading stream facts, and renaming files after their tags. kindOf picks a reader and
 * writer from the format table row on every call, and each entry point switches on it. For Ogg
 * files the Vorbis reader is tried first, and the rich layer takes over when it rejects the file.
 * Texts handed back point into file-scope strings (g_read, g_encoder, g_fullTexts), so they stay
 * valid only until the next call that refills them. TemplateName, FitName and RenameInFolder turn
 * a template number and tags into a new file name and apply it.
 */
#include "builtininfoplugin.h"

#include "base/language.h"
#include "formats/formattable.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v1genres.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/richtags.h"
#include "player/tags/wmafile.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orva3::tageditor {
namespace {

enum class Kind { None, Mpeg, Ogg, Wma, Rich };

// The writer of a file: the format table's tag format of the rows this plugin edits.
Kind kindOf(const char *file)
{
    // A null name or a row without kTagsEditable gives None, even when the row names a known tag
    // format.
    const FormatRow *row = file ? FormatOfFile(file) : nullptr;
    if (!row || !(row->traits & kTagsEditable))
        return Kind::None;
    switch (row->tags) {
    case TagFormat::Mpeg:
        return Kind::Mpeg;
    case TagFormat::Ogg:
        return Kind::Ogg;
    case TagFormat::Wma:
        return Kind::Wma;
    case TagFormat::Rich:
    case TagFormat::Wav: // its INFO list and id3 chunk, both written through the TagLib layer
        return Kind::Rich;
    // These formats have no writer here and fall through to None.
    case TagFormat::Unknown:
    case TagFormat::Cda:
        break;
    }
    return Kind::None;
}

// A file the user protected against writing is not rewritten: the writers replace the file
// through a copy, which would otherwise succeed in a writable folder (and always for root).
bool writable(const char *file)
{
    // Only regular files qualify. A file with no write bit set at all is refused before access(),
    // which alone would succeed for root.
    struct stat st {};
    if (::stat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(file, W_OK) == 0;
}

// A null text pointer reads as an empty string.
std::string text(const char *t)
{
    return t ? std::string(t) : std::string();
}

// The texts handed out by the last read, valid until the plugin's next read.
struct ReadTexts {
    std::array<std::string, 6> t; // title, album, artist, year, comment, genre
    // The pointers point into t, so they change whenever the strings are refilled by the next
    // readInto into the same object.
    void fill(TORVA3Info &info, uint8_t genreNumber)
    {
        info.Title = t[0].c_str();
        info.Album = t[1].c_str();
        info.Artist = t[2].c_str();
        info.Year = t[3].c_str();
        info.Comment = t[4].c_str();
        info.GenreNumber = genreNumber;
        info.GenreText = t[5].c_str();
    }
};
// Filled by ReadTags; GetFullInfo reads into its own ReadTexts, so it leaves these pointers alone.
ReadTexts g_read;      // UI thread only, as every plugin call
// Kept at file scope because TFullInfo::Encoder points into it after GetFullInfo returns.
std::string g_encoder; // the last full information's encoder name
// GetFullInfo's six texts, separate from g_read so that neither call invalidates the other's
// pointers.
std::string g_fullTexts[6];

// The record's six texts under the TagLib layer's field names, in ReadTexts' order.
constexpr const char *kRichNames[6] = {"TITLE", "ALBUM", "ARTIST", "DATE", "COMMENT", "GENRE"};

// A field the file lacks gives an empty text. On a failed read, out keeps the empty texts readInto
// set.
bool readRich(const char *file, ReadTexts &out)
{
    tags::RichTags rich;
    std::string error;
    if (!tags::readRichTags(file, tags::kRichFields, rich, error))
        return false;
    for (size_t i = 0; i < out.t.size(); ++i) {
        const auto it = rich.fields.find(kRichNames[i]);
        out.t[i] = it == rich.fields.end() ? std::string() : it->second;
    }
    return true;
}

// Empty texts remove their fields; every other field of the file stays.
bool writeRich(const char *file, const std::array<std::string, 6> &texts)
{
    // All six names are always passed, empty ones included, so an emptied text reaches the writer
    // as a removal.
    std::map<std::string, std::string> fields;
    for (size_t i = 0; i < texts.size(); ++i)
        fields[kRichNames[i]] = texts[i];
    std::string error;
    return tags::writeRichTags(file, fields, error);
}

// Every text field goes, as a removed ID3 or Vorbis comment takes all of its own; pictures stay.
bool removeRich(const char *file)
{
    tags::RichTags rich;
    std::string error;
    if (!tags::readRichTags(file, tags::kRichFields, rich, error))
        return false;
    // Every text field read is mapped to an empty value. With no fields at all nothing is written
    // and the call succeeds.
    std::map<std::string, std::string> fields;
    for (const auto &field : rich.fields)
        fields[field.first].clear();
    return fields.empty() || tags::writeRichTags(file, fields, error);
}

bool readInto(const char *file, ReadTexts &out, uint8_t &genreNumber)
{
    // Cleared first, so a failed or partial read never leaves the texts of an earlier file.
    genreNumber = 0;
    for (std::string &s : out.t)
        s.clear();
    switch (kindOf(file)) {
    case Kind::Ogg: {
        tags::TOggVorbis ogg;
        if (!ogg.ReadFromFile(file))
            return readRich(file, out); // Ogg FLAC or Opus
        out.t = {ogg.Title, ogg.Album, ogg.Artist, ogg.Date, ogg.Comment, ogg.Genre};
        return true;
    }
    case Kind::Rich:
        return readRich(file, out);
    case Kind::Wma: {
        tags::TWMAFile wma;
        if (!wma.ReadFromFile(file))
            return false;
        out.t = {wma.Title(), wma.Album(), wma.Artist(), wma.Year(), wma.Comment(), wma.Genre()};
        return true;
    }
    case Kind::Mpeg: {
        tags::TID3v1 v1;
        tags::TID3v2 v2;
        // Both readers must succeed: a failing ID3v1 read fails the whole read even when an ID3v2
        // tag exists.
        if (!v1.ReadFromFile(file) || !v2.ReadFromFile(file))
            return false;
        if (v1.Exists) {
            out.t = {v1.Title(), v1.Album(), v1.Artist(), v1.Year(), v1.Comment(), v1.Genre()};
            genreNumber = v1.GenreID;
        }
        if (v2.Exists) {
            // The ID3v2 values replace the short ones; a frame the tag lacks keeps ID3v1's value.
            const std::array<const std::string *, 6> v2t{&v2.Title, &v2.Album,   &v2.Artist,
                                                         &v2.Year,  &v2.Comment, &v2.Genre};
            for (size_t i = 0; i < v2t.size(); ++i)
                if (!v2t[i]->empty())
                    out.t[i] = *v2t[i];
            // An ID3v2 genre text overrides the ID3v1 number. For example, v1 genre 17 with a v2
            // genre "Rock" gives number 0 and text "Rock". A v2 tag without a genre keeps 17 and
            // ID3v1's genre text.
            if (!v2.Genre.empty())
                genreNumber = 0;
        }
        return true;
    }
    case Kind::None:
        break;
    }
    return false;
}

const char *GetAuthor()
{
    return "ORVA3 developers";
}

const char *GetName()
{
    return kBuiltinInfoName;
}

int32_t CanWrite(const char *file)
{
    // Nonzero for every file kindOf can handle; the header puts this function in two slots.
    return kindOf(file) != Kind::None;
}

// The record's text pointers stay valid until the next ReadTags, since they point into g_read.
int32_t ReadTags(const char *file, TORVA3Info *info)
{
    if (!file || !info)
        return 0;
    uint8_t genre = 0;
    if (!readInto(file, g_read, genre))
        return 0;
    g_read.fill(*info, genre);
    return 1;
}

// Same order as kRichNames, so writeRich maps each text to its field.
std::array<std::string, 6> textsOf(const TORVA3Info &info)
{
    return {text(info.Title), text(info.Album),   text(info.Artist),
            text(info.Year),  text(info.Comment), text(info.GenreText)};
}

int32_t WriteTags(const char *file, const TORVA3Info *info)
{
    // Writing is refused before anything is read when the file is not writable.
    if (!file || !info || !writable(file))
        return 0;
    switch (kindOf(file)) {
    case Kind::Ogg: {
        tags::TOggVorbis ogg;
        // An Ogg file the Vorbis reader rejects is written through the rich layer instead.
        if (!ogg.ReadFromFile(file))
            return writeRich(file, textsOf(*info));
        ogg.Title = text(info->Title);
        ogg.Artist = text(info->Artist);
        ogg.Album = text(info->Album);
        ogg.Date = text(info->Year);
        ogg.Genre = text(info->GenreText);
        ogg.Comment = text(info->Comment);
        return ogg.SaveTag(file);
    }
    case Kind::Rich:
        return writeRich(file, textsOf(*info));
    case Kind::Wma: {
        tags::TWMAFile wma;
        // The WMA writer needs the file's parsed structure, so a failed read means no write.
        if (!wma.ReadFromFile(file))
            return 0;
        wma.Text(tags::TWMAFile::fTitle) = text(info->Title);
        wma.Text(tags::TWMAFile::fArtist) = text(info->Artist);
        wma.Text(tags::TWMAFile::fAlbum) = text(info->Album);
        wma.Text(tags::TWMAFile::fYear) = text(info->Year);
        wma.Text(tags::TWMAFile::fGenre) = text(info->GenreText);
        wma.Text(tags::TWMAFile::fComment) = text(info->Comment);
        return wma.SaveTag(file);
    }
    case Kind::Mpeg: {
        // The existing tags are read first so that what the record does not carry (track,
        // lyrics, composer, encoder ...) survives the rewrite.
        tags::TID3v1 v1;
        tags::TID3v2 v2;
        if (!v1.ReadFromFile(file) || !v2.ReadFromFile(file))
            return 0;
        v1.SetTitle(text(info->Title));
        v1.SetArtist(text(info->Artist));
        v1.SetAlbum(text(info->Album));
        v1.SetYear(text(info->Year));
        v1.SetComment(text(info->Comment));
        // Only ID3v1 takes the genre number; ID3v2 gets the genre text.
        v1.GenreID = info->GenreNumber;
        v2.SetTitle(text(info->Title));
        v2.SetArtist(text(info->Artist));
        v2.SetAlbum(text(info->Album));
        v2.SetYear(text(info->Year));
        v2.SetGenre(text(info->GenreText));
        v2.SetComment(text(info->Comment));
        // ID3v2 first: it is the one rebuilt through a copy, so a failure leaves the file as it was.
        return v2.SaveToFile(file) && v1.SaveToFile(file);
    }
    case Kind::None:
        break;
    }
    return 0;
}

int32_t RemoveTags(const char *file)
{
    if (!file || !writable(file))
        return 0;
    // Only the remover of the file's own format: an Ogg stream that happens to end in "TAG"
    // must not lose its last 128 bytes.
    switch (kindOf(file)) {
    case Kind::Ogg: {
        tags::TOggVorbis ogg;
        if (!ogg.ReadFromFile(file))
            return removeRich(file);
        return ogg.ClearTag(file);
    }
    case Kind::Rich:
        return removeRich(file);
    case Kind::Wma: {
        tags::TWMAFile wma;
        return wma.ReadFromFile(file) && wma.RemoveTag(file);
    }
    case Kind::Mpeg: {
        tags::TID3v1 v1;
        tags::TID3v2 v2;
        if (!v1.ReadFromFile(file) || !v2.ReadFromFile(file))
            return 0;
        bool ok = true;
        // ID3v1 removal also runs when only a Lyrics3 block is present. ID3v2 is removed only if
        // that step succeeded.
        if (v1.Exists || v1.Lyrics3Size > 0)
            ok = v1.RemoveFromFile(file, false);
        if (ok && v2.Exists)
            ok = v2.RemoveFromFile(file);
        return ok;
    }
    case Kind::None:
        break;
    }
    return 0;
}

// Three template names, each followed by '|'. Their order gives the numbers RunTemplate passes on:
// 0, 1 and 2, as in TemplateName.
const char *GetTemplates()
{
    // In the interface language; the text stays valid until the next call (UI thread only).
    static std::string names;
    names = (Msg(554, QStringLiteral("[RENAME] заголовок")) + QLatin1Char('|') +
             Msg(555, QStringLiteral("[RENAME] Автор - заголовок")) + QLatin1Char('|') +
             Msg(556, QStringLiteral("[RENAME] Автор: альбом - заголовок")) + QLatin1Char('|'))
                .toStdString();
    return names.c_str();
}

void RunTemplate(int32_t number, const char *const *files, int32_t count, TInfoProgress progress,
                 TInfoReadTags readTags)
{
    if (!files || count <= 0)
        return;
    // At most ORVA3_INFO_MAX_TEMPLATE_FILES names are handled; progress percentages are computed
    // against this capped count.
    count = std::min<int32_t>(count, ORVA3_INFO_MAX_TEMPLATE_FILES);
    for (int32_t i = 0; i < count; ++i) {
        const char *file = files[i];
        if (file && *file) {
            TORVA3Info info{};
            // The caller's reader is used when given, else this plugin's own ReadTags.
            const bool read = readTags ? readTags(file, &info) != 0 : ReadTags(file, &info) != 0;
            if (read) {
                // The reader's texts live until its next call: take the name now.
                const std::string stem = TemplateName(number, info);
                RenameInFolder(file, stem);
            }
        }
        // Reported for every slot, including null or empty names, so 3 files give 33, 67 and 100.
        if (progress)
            progress(int32_t(std::lround((i + 1) * 100.0 / count)));
    }
}

int32_t GetFullInfo(const char *file, TFullInfo *full)
{
    if (!file || !full)
        return 0;
    const Kind kind = kindOf(file);
    double seconds = 0;
    int channels = 0;
    struct stat st {};
    // The stat result later supplies DiskSize.
    if (kind == Kind::None || ::stat(file, &st) != 0)
        return 0;
    switch (kind) {
    case Kind::Ogg:
    case Kind::Rich: {
        tags::TOggVorbis ogg;
        // Rich files skip the Vorbis reader. Either path fails unless the rich layer reports
        // facts.
        if (kind == Kind::Rich || !ogg.ReadFromFile(file)) {
            tags::RichTags rich;
            std::string error;
            if (!tags::readRichTags(file, tags::kRichFacts, rich, error) || !rich.hasFacts)
                return 0;
            full->BitRate = rich.facts.bitRate;
            full->SampleRate = rich.facts.sampleRate;
            seconds = double(rich.facts.lengthMs) / 1000.0;
            channels = rich.facts.channels;
            g_encoder = rich.facts.codec;
            break;
        }
        full->BitRate = ogg.BitRate();
        full->SampleRate = int32_t(ogg.SampleRate);
        seconds = ogg.Duration();
        channels = ogg.ChannelModeID;
        g_encoder = "Vorbis";
        break;
    }
    case Kind::Wma: {
        tags::TWMAFile wma;
        if (!wma.ReadFromFile(file))
            return 0;
        full->BitRate = wma.BitRate;
        full->SampleRate = int32_t(wma.SampleRate);
        seconds = wma.Duration;
        channels = wma.ChannelModeID;
        g_encoder = wma.Text(tags::TWMAFile::fEncoder);
        break;
    }
    default: {
        tags::TMPEGaudio mpeg;
        if (!mpeg.ReadFromFile(file))
            return 0;
        full->BitRate = mpeg.BitRate();
        full->SampleRate = mpeg.SampleRate();
        seconds = mpeg.Duration();
        // MPEG files always report two channels.
        channels = 2;
        g_encoder = mpeg.Encoder();
        break;
    }
    }
    // Truncated to whole seconds first, so 183.7 s gives 183000 ms.
    full->Duration = int32_t(std::trunc(seconds) * 1000);
    full->Channels = channels;
    // Size as 16-bit PCM: 183.7 s in stereo at 44100 Hz gives 183.7 × 2 × 2 × 44100 = 32404680
    // bytes.
    full->DecodedSize = int64_t(std::trunc(seconds * channels * 2 * full->SampleRate));
    full->DiskSize = int64_t(st.st_size);
    // With 4000000 bytes on disk: 400000000 / 32404680 is 12 in integer division, so the result is
    // 88. A zero decoded size gives 0.
    full->Compression = full->DecodedSize > 0 ? int32_t(100 - full->DiskSize * 100 / full->DecodedSize) : 0;
    full->Encoder = g_encoder.c_str();
    uint8_t genre = 0;
    ReadTexts texts;
    // Info is set only when the tags read. The function still returns 1 when they don't, leaving
    // full->Info as the caller passed it.
    if (readInto(file, texts, genre)) {
        for (size_t i = 0; i < 6; ++i)
            g_fullTexts[i] = texts.t[i];
        full->Info = TORVA3Info{g_fullTexts[0].c_str(),
                                g_fullTexts[1].c_str(),
                                g_fullTexts[2].c_str(),
                                g_fullTexts[3].c_str(),
                                g_fullTexts[4].c_str(),
                                genre,
                                {},
                                g_fullTexts[5].c_str()};
    }
    return 1;
}

bool utf8Continuation(unsigned char c)
{
    // True for UTF-8 bytes of the form 10xxxxxx, which never start a character.
    return (c & 0xC0) == 0x80;
}

} // namespace

const TInfoHeader &BuiltinInfoHeader()
{
    // CanWrite fills two slots of the header.
    static const TInfoHeader header{GetAuthor, GetName,  CanWrite,     CanWrite,    RemoveTags,
                                    WriteTags, ReadTags, GetTemplates, RunTemplate, GetFullInfo};
    return header;
}

// Template 0 needs a title, template 1 a title or an artist, and template 2 any of the three.
// Artist "A" with an empty title under template 1 still gives "A - ".
std::string TemplateName(int number, const TORVA3Info &info)
{
    // A name made of nothing but empty tags names nothing (" - " is no title).
    if (text(info.Title).empty() && (number == 0 || text(info.Artist).empty()) &&
        (number != 2 || text(info.Album).empty()))
        return {};
    std::string name;
    switch (number) {
    case 0:
        name = text(info.Title);
        break;
    case 1:
        name = text(info.Artist) + " - " + text(info.Title);
        break;
    case 2:
        name = text(info.Artist) + " - " + text(info.Album) + " - " + text(info.Title);
        break;
    default:
        return {};
    }
    // Characters not allowed in file names become '_'. The '\0' test is needed because strchr also
    // matches the string's terminator. E.g. "AC/DC: Live" gives "AC_DC_ Live".
    for (char &c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0')
            c = '_';
    return name;
}

// The limit counts bytes. With limit 255 and ".mp3", the stem is cut to 251 bytes and then moved
// back further, so no UTF-8 character is split. An extension alone filling the limit gives "",
// which makes the rename skip.
std::string FitName(const std::string &stem, const std::string &extension, size_t limit)
{
    if (stem.size() + extension.size() <= limit)
        return stem + extension;
    if (extension.size() >= limit)
        return {};
    size_t cut = limit - extension.size();
    while (cut > 0 && utf8Continuation(static_cast<unsigned char>(stem[cut])))
        --cut;
    return stem.substr(0, cut) + extension;
}

RenameResult RenameInFolder(const std::string &path, const std::string &newStem)
{
    if (newStem.empty() || newStem == "." || newStem == "..")
        return RenameResult::Skipped;
    const size_t slash = path.rfind('/');
    // "." is only the folder handed to pathconf for a bare name; the target then stays a bare
    // name, relative to the working directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string oldName = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = oldName.rfind('.');
    // The old name's extension, from its last dot, is kept; a name without a dot gets none.
    const std::string extension = dot == std::string::npos ? std::string() : oldName.substr(dot);
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // 255 is used when the folder reports no name limit.
    if (limit <= 0)
        limit = 255;
    const std::string newName = FitName(newStem, extension, size_t(limit));
    if (newName.empty() || newName == "." || newName == "..")
        return RenameResult::Skipped;
    // The same name leaves the file untouched.
    if (newName == oldName)
        return RenameResult::Unchanged;
    const std::string target = (slash == std::string::npos ? std::string() : folder) + newName;
    // RENAME_NOREPLACE never overwrites an existing file; that case comes back as Exists.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST)
        return RenameResult::Exists;
    // Only the errors meaning the flag is unsupported lead to the link fallback; any other error
    // fails.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return RenameResult::Failed;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name, too.
    if (::link(path.c_str(), target.c_str()) != 0)
        return errno == EEXIST ? RenameResult::Exists : RenameResult::Failed;
    // If the old name cannot be removed, the new link is removed again so the file keeps a single
    // name.
    if (::unlink(path.c_str()) != 0) {
        ::unlink(target.c_str());
        return RenameResult::Failed;
    }
    return RenameResult::Renamed;
}

} // namespace orva3::tageditor
