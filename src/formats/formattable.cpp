#include "formats/formattable.h"

#include <algorithm>
#include <vector>

namespace orva3 {

namespace {

using K = MediaKind;
using R = InfoReader;
using T = TagFormat;
using C = FileCategory;

constexpr unsigned kShown = kListed | kInFilter;
constexpr unsigned kEditable = kTagsEditable;
constexpr unsigned kBytes = kByteSeeking;

// The order of the rows is the order of the pattern lists (the folder scan groups what it finds
// by it): audio as the lists have always been, then video. Rows that no list shows go last.
// Columns: extension, media kind, information reader, lists, tag format, traits, converter
// decoder order, file-type category, MIME types.
constexpr FormatRow kFormatRows[] = {
    {".wav", K::Audio, R::Wav, kShown, T::Wav, kEditable, 7, C::Audio, "audio/x-wav;audio/wav"},
    {".mp3", K::Audio, R::Mpeg, kShown, T::Mpeg, kEditable, 1, C::Audio, "audio/mpeg"},
    {".mp2", K::Audio, R::Mpeg, kShown, T::Mpeg, kEditable, 10, C::Audio, "audio/mpeg;audio/mp2"},
    {".mp1", K::Audio, R::Mpeg, kShown, T::Mpeg, kEditable, 9, C::Audio, "audio/mpeg"},
    {".ogg", K::Audio, R::Ogg, kShown, T::Ogg, kEditable, 8, C::Audio, "audio/ogg;audio/x-vorbis+ogg"},
    {".umx", K::Module, R::Module, kShown, T::Unknown, 0, 4, C::Audio, ""},
    {".mod", K::Module, R::Module, kShown, T::Unknown, 0, 2, C::Audio, "audio/x-mod"},
    {".mo3", K::Module, R::Module, kShown, T::Unknown, 0, 12, C::Audio, "audio/x-mo3"},
    {".it", K::Module, R::Module, kShown, T::Unknown, 0, 6, C::Audio, "audio/x-it"},
    {".s3m", K::Module, R::Module, kShown, T::Unknown, 0, 11, C::Audio, "audio/x-s3m"},
    {".mtm", K::Module, R::Module, kShown, T::Unknown, 0, 3, C::Audio, "audio/x-mod"},
    {".cda", K::CDAudio, R::Cda, kShown, T::Cda, 0, 14, C::Audio, ""},
    {".wma", K::WindowsMedia, R::Wma, kShown, T::Wma, kEditable, 13, C::Audio, "audio/x-ms-wma"},
    {".xm", K::Module, R::Module, kShown | kFirstInSection, T::Unknown, 0, 5, C::Audio, "audio/x-xm"},
    // Today's audio containers: the engine's own file source plays them, TagLib (loaded on first
    // use) reads their facts and tags. An .ogg holding FLAC or Opus keeps its Vorbis row: its
    // readers fall back to TagLib when the stream is not Vorbis.
    {".flac", K::Audio, R::Rich, kShown, T::Rich, kEditable, 15, C::Audio, "audio/flac;audio/x-flac"},
    {".oga", K::Audio, R::Rich, kShown, T::Rich, kEditable, 18, C::Audio, "audio/ogg;audio/x-flac+ogg"},
    {".opus", K::Audio, R::Rich, kShown, T::Rich, kEditable, 16, C::Audio, "audio/x-opus+ogg"},
    {".m4a", K::Audio, R::Rich, kShown, T::Rich, kEditable, 17, C::Audio, "audio/mp4;audio/x-m4a"},
    {".m4b", K::Audio, R::Rich, kShown, T::Rich, kEditable, 23, C::Audio, "audio/x-m4b"},
    {".wv", K::Audio, R::Rich, kShown, T::Rich, kEditable, 19, C::Audio, "audio/x-wavpack"},
    {".ape", K::Audio, R::Rich, kShown, T::Rich, kEditable, 20, C::Audio, "audio/x-ape"},
    {".aif", K::Audio, R::Rich, kShown, T::Rich, kEditable, 21, C::Audio, "audio/x-aiff"},
    {".aiff", K::Audio, R::Rich, kShown, T::Rich, kEditable, 22, C::Audio, "audio/x-aiff"},
    {".wmv", K::Video, R::Video, kShown, T::Unknown, 0, 0, C::Video, "video/x-ms-wmv"},
    {".avi", K::Video, R::Video, kShown, T::Unknown, 0, 0, C::Video, "video/x-msvideo"},
    {".cmk", K::Video, R::Video, kShown, T::Unknown, 0, 0, C::Video, ""},
    // The tag readers know its header as Windows Media; the tag editor leaves it alone.
    {".asf", K::Video, R::Video, kShown, T::Wma, 0, 0, C::Video, "application/vnd.ms-asf;video/x-ms-asf"},
    {".mpeg", K::Video, R::Video, kShown, T::Unknown, kBytes, 0, C::Video, "video/mpeg"},
    {".mpg", K::Video, R::Video, kShown, T::Unknown, kBytes, 0, C::Video, "video/mpeg"},
    {".divx", K::Video, R::Video, kListed, T::Unknown, 0, 0, C::Video, "video/x-msvideo"},
    {".vob", K::Video, R::Video, kListed, T::Unknown, kBytes, 0, C::Video, "video/mpeg"},
    {".m2v", K::Video, R::Video, kListed, T::Unknown, kBytes, 0, C::Video, "video/mpeg"},
    // Opened as video, but only an input plugin reads its information.
    {".mpe", K::Video, R::None, 0, T::Unknown, kBytes, 0, C::Video, "video/mpeg"},
    // Today's containers play through the same road; they stay out of the lists, the filter and
    // the shell information file, whose contents other programs read as they are.
    {".mp4", K::Video, R::Video, 0, T::Unknown, 0, 0, C::Video, "video/mp4"},
    {".m4v", K::Video, R::Video, 0, T::Unknown, 0, 0, C::Video, "video/mp4"},
    {".mkv", K::Video, R::Video, 0, T::Unknown, 0, 0, C::Video, "video/x-matroska"},
    {".webm", K::Video, R::Video, 0, T::Unknown, 0, 0, C::Video, "video/webm"},
    {".mov", K::Video, R::Video, 0, T::Unknown, 0, 0, C::Video, "video/quicktime"},
    {"http://", K::Internet, R::None, 0, T::Unknown, 0, 0, C::None, ""},
    // Not opened as media: an MPEG transport stream reaches video only through an input plugin.
    {".ts", K::None, R::None, 0, T::Unknown, kBytes, 0, C::None, ""},
    // Playlists and skin packages: file types of their own launchers.
    {".m3u", K::None, R::None, 0, T::Unknown, 0, 0, C::Playlist, "audio/x-mpegurl"},
    {".pls", K::None, R::None, 0, T::Unknown, 0, 0, C::Playlist, "audio/x-scpls"},
    {".pla", K::None, R::None, 0, T::Unknown, 0, 0, C::Playlist, "audio/x-iriver-pla"},
    {".~s~", K::None, R::None, 0, T::Unknown, 0, 0, C::Playlist, ""},
    // An album's CUE sheet opens as a playlist of its tracks.
    {".cue", K::None, R::None, 0, T::Unknown, 0, 0, C::Playlist, "application/x-cue"},
    {".o3sp", K::None, R::None, 0, T::Unknown, 0, 0, C::SkinPackage, "application/x-orva3-o3sp"},
};

// Indexed by MediaKind.
constexpr MediaKindInfo kKinds[] = {
    {K::None, OpenRoad::None, skNone, MediaNeed::Nothing, nullptr},
    {K::Audio, OpenRoad::File, skFile, MediaNeed::Nothing, "All Audio (%1)"},
    {K::Module, OpenRoad::Music, skMusic, MediaNeed::Nothing, "Mod Music (%1)"},
    {K::WindowsMedia, OpenRoad::WindowsMedia, skWindowsMedia, MediaNeed::WindowsMedia,
     "Windows Media Audio (%2)"},
    {K::CDAudio, OpenRoad::CDAudio, skCDAudio, MediaNeed::CDAudio, "Compact Disk(%2)"},
    {K::Video, OpenRoad::Video, skVideo, MediaNeed::Nothing, "All Video (%1)"},
    {K::Internet, OpenRoad::Internet, skInternet, MediaNeed::Nothing, nullptr},
};

constexpr bool kindsInOrder()
{
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (size_t(kKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(kindsInOrder(), "kKinds is indexed by MediaKind");

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Each extension has one row, or the lookups would hide the second.
constexpr bool extensionsUnique()
{
    for (size_t i = 0; i < std::size(kFormatRows); ++i)
        for (size_t j = i + 1; j < std::size(kFormatRows); ++j)
            if (sameText(kFormatRows[i].ext, kFormatRows[j].ext))
                return false;
    return true;
}
static_assert(extensionsUnique(), "two rows of one extension");

bool claims(Launcher launcher, FileCategory category)
{
    switch (launcher) {
    case Launcher::Player:
        return category == FileCategory::Audio || category == FileCategory::Video;
    case Launcher::Playlist:
        return category == FileCategory::Playlist;
    case Launcher::Skin:
        return category == FileCategory::SkinPackage;
    }
    return false;
}

} // namespace

std::span<const FormatRow> FormatRows()
{
    return kFormatRows;
}

const MediaKindInfo &KindInfo(MediaKind kind)
{
    return kKinds[size_t(kind)];
}

bool KindReady(MediaKind kind, const MediaReady &ready)
{
    switch (KindInfo(kind).need) {
    case MediaNeed::Nothing:
        return true;
    case MediaNeed::WindowsMedia:
        return ready.wmaReady;
    case MediaNeed::CDAudio:
        return ready.cdReady;
    }
    return false;
}

const FormatRow *FindFormat(std::string_view ext)
{
    if (ext.empty())
        return nullptr;
    for (const FormatRow &row : kFormatRows)
        if (sameText(ext, row.ext))
            return &row;
    return nullptr;
}

std::string_view ExtensionOf(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot);
}

const FormatRow *FormatOfFile(std::string_view path)
{
    return FindFormat(ExtensionOf(path));
}

std::string LauncherMimeTypes(Launcher launcher)
{
    std::vector<std::string_view> seen;
    std::string line;
    for (const FormatRow &row : kFormatRows) {
        if (!claims(launcher, row.category))
            continue;
        std::string_view rest = row.mimeTypes;
        while (!rest.empty()) {
            const size_t semicolon = rest.find(';');
            const std::string_view type = rest.substr(0, semicolon);
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            if (type.empty() || std::find(seen.begin(), seen.end(), type) != seen.end())
                continue;
            seen.push_back(type);
            line.append(type).append(1, ';');
        }
    }
    return line;
}

} // namespace orva3
