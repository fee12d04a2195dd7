/*
 * Parses CUE sheets into a Sheet of files and tracks with times in frames, finds the audio files
 * they name, and handles "sheet.cue#N" references to single tracks. parse checks size and text,
 * converts to UTF-8, then walks line by line, keeping the current track as the target of INDEX,
 * TITLE and PERFORMER. loadSheet reads the file, runs parse and, unless the sheet describes a disc
 * image, looks for each file beside the sheet; trackRange and findTrack then work on the parsed
 * sheet.
 */
#include "player/tags/cuesheet.h"

#include "base/legacytext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orva3::cue {

namespace {

namespace fs = std::filesystem;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string upper(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
    // which is undefined.
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void appendUtf8(std::string &out, char32_t cp)
{
    // Encodes one code point in one to four bytes; U+042F becomes 0xD0 0xAF.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Sheet text as UTF-8: a BOM is dropped, valid UTF-8 kept, anything else read as Windows-1251
// (the code page of sheets ripped on Russian systems).
std::string toUtf8(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // A sheet that passes legacytext::isValidUtf8 is kept as it is, even if it would also read as
    // Windows-1251.
    if (legacytext::isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendUtf8(out, legacytext::cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Text files hold no control bytes but tab, line ends and a DOS end-of-file mark.
bool looksLikeText(std::string_view bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, so text in a legacy code page is not taken for binary.
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) || c == 0x7F;
    });
}

// One line split into the command and its arguments: a quoted argument runs to its closing
// quote, an unquoted one to the next blank.
struct Line {
    std::string command;
    std::vector<std::string> args;
    std::string rest; // everything after the command, trimmed, quotes removed when it is one quoted string
};

Line splitLine(std::string_view text)
{
    Line line;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    const std::size_t cmdStart = i;
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    line.command = upper(text.substr(cmdStart, i - cmdStart));
    skipBlanks();
    std::string_view rest = text.substr(i);
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    line.rest = std::string(rest);
    // Quotes are stripped only when the first and last characters are the only quotes: "A Title"
    // gives A Title, while "A" "B" keeps all its quotes.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"' && rest.find('"', 1) == rest.size() - 1)
        line.rest = std::string(rest.substr(1, rest.size() - 2));
    // Example: FILE "My Album.wav" WAVE gives the args My Album.wav and WAVE; an unclosed quote
    // takes the rest of the line as one argument.
    while (i < text.size()) {
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            line.args.emplace_back(text.substr(i + 1, end - i - 1));
            i = end == text.size() ? end : end + 1;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i]))
                ++i;
            line.args.emplace_back(text.substr(start, i - start));
        }
        skipBlanks();
    }
    return line;
}

std::optional<int64_t> parseDigits(std::string_view s, std::size_t maxDigits)
{
    // The digit limit bounds the value so it cannot overflow int64; signs, blanks and empty text
    // are refused.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// mm:ss:ff; minutes may pass 99 in sheets of long files.
std::optional<int64_t> parseTime(std::string_view s)
{
    const std::size_t a = s.find(':');
    // Only the first two colons split the fields; a third colon lands in the frame part and fails
    // the digit check.
    const std::size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    const auto mm = parseDigits(s.substr(0, a), 6);
    const auto ss = parseDigits(s.substr(a + 1, b - a - 1), 2);
    const auto ff = parseDigits(s.substr(b + 1), 2);
    if (!mm || !ss || !ff || *ss >= 60 || *ff >= kFramesPerSecond)
        return std::nullopt;
    // Example: 03:25:40 is 205 seconds, so 205 × kFramesPerSecond + 40 frames.
    return (*mm * 60 + *ss) * kFramesPerSecond + *ff;
}

Result failAt(Result r, Error e, int line)
{
    // The result keeps whatever the sheet held so far, next to the error and its line.
    r.error = e;
    r.line = line;
    return r;
}

// The body of a FILE line: the last word is the type, the rest the name (quoted or not).
void splitFileLine(const Line &line, File &file)
{
    if (line.args.size() >= 2) {
        // The type is the last argument upper-cased; the name is rest up to its last blank, so an
        // unquoted name with spaces, as in FILE My Album.wav WAVE, still reads as My Album.wav.
        file.type = upper(line.args.back());
        const std::string_view rest = line.rest;
        const std::size_t lastBlank = rest.find_last_of(" \t");
        std::string_view name = rest.substr(0, lastBlank);
        while (!name.empty() && isBlank(name.back()))
            name.remove_suffix(1);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        file.name = std::string(name);
    } else if (!line.args.empty()) {
        // A FILE line with one argument gives a name and leaves the type empty.
        file.name = line.args.front();
    }
}

} // namespace

int64_t framesToMs(int64_t frames)
{
    // Adding half the divisor before dividing rounds to the nearest millisecond instead of
    // truncating.
    return (frames * 1000 + kFramesPerSecond / 2) / kFramesPerSecond;
}

int64_t framesToSamples(int64_t frames, int sampleRate)
{
    return frames * sampleRate / kFramesPerSecond;
}

Result parse(std::string_view bytes)
{
    Result r;
    if (bytes.size() > kMaxSheetBytes)
        return failAt(std::move(r), Error::TooLarge, 0);
    if (!looksLikeText(bytes))
        return failAt(std::move(r), Error::NotText, 0);
    const std::string text = toUtf8(bytes);
    Sheet &sheet = r.sheet;
    Track *track = nullptr;
    int lineNo = 0;
    bool anyLine = false;
    std::size_t pos = 0;
    // The <= lets a last line without a line end be read; after a final line end one empty line is
    // seen and skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view raw = std::string_view(text).substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        // CR LF counts as one line end while a lone CR or LF each end a line, so CR LF files are
        // not counted twice in lineNo.
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        const Line line = splitLine(raw);
        if (line.command.empty())
            continue;
        anyLine = true;
        const std::string &cmd = line.command;
        if (cmd == "FILE") {
            File file;
            splitFileLine(line, file);
            // Binary data files mark the sheet as a disc image, which loadSheet returns without
            // looking for files.
            if (file.type == "BINARY" || file.type == "MOTOROLA")
                sheet.image = true;
            sheet.files.push_back(std::move(file));
        } else if (cmd == "TRACK") {
            if (sheet.files.empty())
                return failAt(std::move(r), Error::NoFile, lineNo);
            const auto number = line.args.empty() ? std::nullopt : parseDigits(line.args[0], 9);
            if (!number || *number < 1)
                return failAt(std::move(r), Error::BadNumber, lineNo);
            // Numbers above kMaxTracks and a sheet already holding kMaxTracks tracks are both
            // refused.
            if (*number > kMaxTracks || int(sheet.tracks.size()) >= kMaxTracks)
                return failAt(std::move(r), Error::TooManyTracks, lineNo);
            // Track numbers must rise strictly; gaps such as 1, 3 are allowed.
            if (!sheet.tracks.empty() && *number <= sheet.tracks.back().number)
                return failAt(std::move(r), Error::OutOfOrder, lineNo);
            if (line.args.size() < 2 || upper(line.args[1]) != "AUDIO")
                sheet.image = true; // data tracks live on discs, not in album files
            // A new track may only start once the previous one has an INDEX 01.
            if (!sheet.tracks.empty() && sheet.tracks.back().index1 < 0)
                return failAt(std::move(r), Error::NoIndex, lineNo);
            sheet.tracks.emplace_back();
            track = &sheet.tracks.back();
            track->number = int(*number);
        } else if (cmd == "INDEX") {
            // An INDEX before the first TRACK, or one without a time, is skipped rather than an
            // error.
            if (!track || line.args.size() < 2)
                continue; // an index outside a track says nothing we use
            const auto which = parseDigits(line.args[0], 2);
            const auto time = parseTime(line.args[1]);
            if (!which || !time)
                return failAt(std::move(r), Error::BadTime, lineNo);
            if (*which == 0) {
                track->index0 = *time;
            } else if (*which == 1) {
                track->index1 = *time;
                // A track belongs to the FILE most recently seen when its INDEX 01 appears.
                track->file = int(sheet.files.size()) - 1;
                if (sheet.tracks.size() >= 2) {
                    const Track &before = sheet.tracks[sheet.tracks.size() - 2];
                    // Within one file INDEX 01 times must rise strictly from track to track; in a
                    // new file they may start again.
                    if (before.file == track->file && before.index1 >= *time)
                        return failAt(std::move(r), Error::OutOfOrder, lineNo);
                }
            }
        } else if (cmd == "TITLE" || cmd == "PERFORMER") {
            // Before the first TRACK these set the album's texts, afterwards the current track's;
            // a repeated line overwrites.
            std::string &slot = cmd == "TITLE" ? (track ? track->title : sheet.title)
                                               : (track ? track->performer : sheet.performer);
            slot = line.rest;
        } else if (cmd == "REM" && !line.args.empty() && !track) {
            const std::string key = upper(line.args[0]);
            // REM is read only before the first track. The value is rest minus the key word,
            // leading blanks and one pair of surrounding quotes: REM GENRE "Jazz Rock" gives Jazz
            // Rock.
            std::string value = line.rest.substr(std::min(line.rest.size(), line.args[0].size()));
            const std::size_t first = value.find_first_not_of(" \t");
            value = first == std::string::npos ? std::string() : value.substr(first);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (key == "DATE")
                sheet.date = value;
            else if (key == "GENRE")
                sheet.genre = value;
        }
    }
    // Final checks: at least one non-blank line, at least one track, and the last track needs its
    // INDEX 01 too.
    if (!anyLine)
        return failAt(std::move(r), Error::Empty, 0);
    if (sheet.tracks.empty())
        return failAt(std::move(r), Error::NoTracks, 0);
    if (sheet.tracks.back().index1 < 0)
        return failAt(std::move(r), Error::NoIndex, lineNo);
    return r;
}

namespace {

// Audio files a sheet may have been re-pointed to, most likely first.
constexpr std::array<std::string_view, 14> kAudioExts = {".flac", ".wv",   ".ape", ".wav", ".mp3",
                                                         ".ogg",  ".opus", ".m4a", ".tta", ".aiff",
                                                         ".aif",  ".wma",  ".mpc", ".alac"};

bool isRegular(const fs::path &p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string resolveFile(const fs::path &folder, std::string name)
{
    // Separators are made forward slashes first, so names written on Windows resolve on POSIX
    // paths.
    std::replace(name.begin(), name.end(), '\\', '/');
    // A Windows drive path ("C:/Music/x.wav") only tells the file's name.
    if (name.size() > 2 && name[1] == ':' && name[2] == '/')
        name = name.substr(name.rfind('/') + 1);
    if (name.empty())
        return {};
    const fs::path written = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    if (isRegular(written))
        return written.string();
    const fs::path dir = written.parent_path();
    const std::string base = written.filename().string();
    const std::string stem = written.stem().string();
    std::error_code ec;
    std::string sameName;
    std::string sameStem;
    std::size_t stemRank = kAudioExts.size();
    int seen = 0;
    // The scan covers at most 100000 entries and stops on the first directory error; an unreadable
    // folder yields nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && seen < 100000;
         it.increment(ec), ++seen) {
        const fs::path p = it->path();
        if (!isRegular(p))
            continue;
        const std::string fileName = p.filename().string();
        // A case-insensitive match of the whole name wins at once, so X.WAV is found for x.wav.
        if (equalsNoCase(fileName, base)) {
            sameName = p.string();
            break;
        }
        if (!equalsNoCase(p.stem().string(), stem))
            continue;
        // Only an extension ranked before the best so far replaces it: with x.mp3 and x.flac
        // present, x.flac is kept whichever comes first.
        for (std::size_t k = 0; k < stemRank; ++k)
            if (equalsNoCase(p.extension().string(), kAudioExts[k])) {
                sameStem = p.string();
                stemRank = k;
                break;
            }
    }
    // Empty when neither a same-name nor a same-stem audio file exists.
    return sameName.empty() ? sameStem : sameName;
}

} // namespace

Result loadSheet(const std::string &sheetPath)
{
    std::ifstream in(sheetPath, std::ios::binary);
    if (!in) {
        Result r;
        r.error = Error::FileMissing;
        r.detail = sheetPath;
        return r;
    }
    // One byte beyond the limit is read so an oversized sheet still reaches parse and fails as
    // TooLarge, without reading the rest.
    std::string bytes(kMaxSheetBytes + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    Result r = parse(bytes);
    if (!r.ok() || r.sheet.image)
        return r;
    const fs::path folder = fs::path(sheetPath).parent_path();
    for (File &file : r.sheet.files) {
        // Only files that hold a track must be there.
        const auto index = std::size_t(&file - r.sheet.files.data());
        // Every file is resolved, but a missing one is an error only when some track points to it.
        const bool used = std::any_of(r.sheet.tracks.begin(), r.sheet.tracks.end(),
                                      [&](const Track &t) { return t.file == int(index); });
        file.path = resolveFile(folder, file.name);
        if (used && file.path.empty()) {
            r.error = Error::FileMissing;
            r.detail = file.name;
            return r;
        }
    }
    return r;
}

Range trackRange(const Sheet &sheet, std::size_t i)
{
    Range range;
    if (i >= sheet.tracks.size())
        return range;
    const Track &t = sheet.tracks[i];
    // The start is INDEX 01, clamped to 0 when it holds the negative not-set value.
    range.start = std::max<int64_t>(t.index1, 0);
    // The range ends at the next track's INDEX 01 when that track is in the same file, so the next
    // track's pregap belongs to this one; otherwise end keeps its default.
    if (i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file)
        range.end = sheet.tracks[i + 1].index1;
    return range;
}

bool isSheetName(std::string_view fileName)
{
    // More than four characters are required, so ".cue" alone is not a sheet name; the suffix
    // check ignores case.
    return fileName.size() > 4 && equalsNoCase(fileName.substr(fileName.size() - 4), ".cue");
}

std::string makeRef(const std::string &sheetPath, int number)
{
    return sheetPath + '#' + std::to_string(number);
}

std::optional<Ref> splitRef(std::string_view fileName)
{
    // rfind splits at the last '#', so a '#' inside the sheet path survives: /m/a#b.cue#07 gives
    // /m/a#b.cue and 7.
    const std::size_t hash = fileName.rfind('#');
    if (hash == std::string_view::npos)
        return std::nullopt;
    const std::string_view sheet = fileName.substr(0, hash);
    const auto number = parseDigits(fileName.substr(hash + 1), 2);
    // At most two digits, leading zeros allowed, and the number must lie in 1 … kMaxTracks.
    if (!isSheetName(sheet) || !number || *number < 1 || *number > kMaxTracks)
        return std::nullopt;
    return Ref{std::string(sheet), int(*number)};
}

int findTrack(const Sheet &sheet, int number)
{
    // Looks up by the sheet's track number, not position; -1 when absent.
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i)
        if (sheet.tracks[i].number == number)
            return int(i);
    return -1;
}

} // namespace orva3::cue
