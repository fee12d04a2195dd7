#include "player/mediakinds.h"

#include <array>

namespace orva3 {

// Only warnings and above are on by default, so the debug messages of ProbeMedia stay silent
// unless enabled.
Q_LOGGING_CATEGORY(lcPlayer, "orva3.player", QtWarningMsg)

namespace {

// Rows with both flags appear in the pattern lists and in the open dialog's filter.
constexpr unsigned kShown = kListed | kInFilter;

// The order of the rows is the order of the pattern lists (the folder scan groups what it finds
// by it): audio as the lists have always been, then video. Rows that no list shows go last.
constexpr MediaRow kMediaRows[] = {
    {".wav", MediaKind::Audio, InfoReader::Wav, kShown},
    {".mp3", MediaKind::Audio, InfoReader::Mpeg, kShown},
    {".mp2", MediaKind::Audio, InfoReader::Mpeg, kShown},
    {".mp1", MediaKind::Audio, InfoReader::Mpeg, kShown},
    {".ogg", MediaKind::Audio, InfoReader::Ogg, kShown},
    {".umx", MediaKind::Module, InfoReader::Module, kShown},
    {".mod", MediaKind::Module, InfoReader::Module, kShown},
    {".mo3", MediaKind::Module, InfoReader::Module, kShown},
    {".it", MediaKind::Module, InfoReader::Module, kShown},
    {".s3m", MediaKind::Module, InfoReader::Module, kShown},
    {".mtm", MediaKind::Module, InfoReader::Module, kShown},
    {".cda", MediaKind::CDAudio, InfoReader::Cda, kShown},
    {".wma", MediaKind::WindowsMedia, InfoReader::Wma, kShown},
    {".xm", MediaKind::Module, InfoReader::Module, kShown | kFirstInSection},
    {".wmv", MediaKind::Video, InfoReader::Video, kShown},
    {".avi", MediaKind::Video, InfoReader::Video, kShown},
    {".cmk", MediaKind::Video, InfoReader::Video, kShown},
    {".asf", MediaKind::Video, InfoReader::Video, kShown},
    {".mpeg", MediaKind::Video, InfoReader::Video, kShown},
    {".mpg", MediaKind::Video, InfoReader::Video, kShown},
    {".divx", MediaKind::Video, InfoReader::Video, kListed},
    {".vob", MediaKind::Video, InfoReader::Video, kListed},
    {".m2v", MediaKind::Video, InfoReader::Video, kListed},
    // Opened as video, but only an input plugin reads its information.
    {".mpe", MediaKind::Video, InfoReader::None, 0},
    // Today's containers play through the same road; they stay out of the lists, the filter and
    // the shell information file, whose contents other programs read as they are.
    {".mp4", MediaKind::Video, InfoReader::Video, 0},
    {".m4v", MediaKind::Video, InfoReader::Video, 0},
    {".mkv", MediaKind::Video, InfoReader::Video, 0},
    {".webm", MediaKind::Video, InfoReader::Video, 0},
    {".mov", MediaKind::Video, InfoReader::Video, 0},
    {"http://", MediaKind::Internet, InfoReader::None, 0},
};

// Indexed by MediaKind.
constexpr MediaKindInfo kKinds[] = {
    {MediaKind::Audio, OpenRoad::File, skFile, MediaNeed::Nothing, "All Audio (%1)"},
    {MediaKind::Module, OpenRoad::Music, skMusic, MediaNeed::Nothing, "Mod Music (%1)"},
    {MediaKind::WindowsMedia, OpenRoad::WindowsMedia, skWindowsMedia, MediaNeed::WindowsMedia,
     "Windows Media Audio (%2)"},
    {MediaKind::CDAudio, OpenRoad::CDAudio, skCDAudio, MediaNeed::CDAudio, "Compact Disk(%2)"},
    {MediaKind::Video, OpenRoad::Video, skVideo, MediaNeed::Nothing, "All Video (%1)"},
    {MediaKind::Internet, OpenRoad::Internet, skInternet, MediaNeed::Nothing, nullptr},
};

// Checked at compile time so KindInfo can index kKinds by the enum's value; reordering the enum or
// the table without the other fails the build.
constexpr bool kindsInOrder()
{
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (size_t(kKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(kindsInOrder(), "kKinds is indexed by MediaKind");

// The open dialog has always named the kinds in these two orders: its "All Supports" entry,
// and its sections.
constexpr MediaKind kAllSupportsOrder[] = {MediaKind::Video, MediaKind::Audio, MediaKind::Module,
                                           MediaKind::WindowsMedia, MediaKind::CDAudio};
// Differs from kAllSupportsOrder only in putting CDAudio ahead of WindowsMedia.
constexpr MediaKind kSectionOrder[] = {MediaKind::Video, MediaKind::Audio, MediaKind::Module,
                                       MediaKind::CDAudio, MediaKind::WindowsMedia};

// Names for the debug log; "?" is returned for a value outside the enum.
const char *roadName(OpenRoad road)
{
    switch (road) {
    case OpenRoad::File:
        return "file";
    case OpenRoad::WindowsMedia:
        return "windows media";
    case OpenRoad::Music:
        return "music";
    case OpenRoad::CDAudio:
        return "cd";
    case OpenRoad::Video:
        return "video";
    case OpenRoad::Internet:
        return "internet";
    }
    return "?";
}

const char *readerName(InfoReader reader)
{
    // One name per InfoReader value in enum order, None first, so the cast indexes it directly.
    constexpr std::array<const char *, 8> names = {"input plugins", "wav", "mpeg", "ogg",
                                                   "module",        "wma", "cda",  "video"};
    return names[size_t(reader)];
}

QString pattern(const MediaRow &row)
{
    // ".wav" becomes "*.wav;"; each pattern ends with ';' like the plugins' own entries.
    return QStringLiteral("*") + QLatin1String(row.ext) + QLatin1Char(';');
}

// The filter patterns of one kind, in table order; sectionOrder puts kFirstInSection rows ahead.
QString kindPatterns(MediaKind kind, bool sectionOrder)
{
    // For Module with sectionOrder, .xm carries kFirstInSection, giving
    // "*.xm;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;"; without sectionOrder .xm stays last as in the
    // table.
    QString first, rest;
    for (const MediaRow &row : kMediaRows)
        if (row.kind == kind && (row.lists & kInFilter))
            ((sectionOrder && (row.lists & kFirstInSection)) ? first : rest) += pattern(row);
    return first + rest;
}

} // namespace

std::span<const MediaRow> MediaRows()
{
    return kMediaRows;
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
    // Reached only by a need value outside the enum, which counts as not ready.
    return false;
}

bool SameExtension(QStringView key, const char *ext)
{
    const QLatin1String want(ext);
    if (key.size() != want.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t have = key[i].unicode();
        const char16_t w = char16_t(uchar(want[i].toLatin1()));
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(have) != fold(w))
            return false;
    }
    return true;
}

const MediaRow *FindMediaRow(QStringView key)
{
    // An empty key, as for a file without extension, has no row.
    if (key.isEmpty())
        return nullptr;
    for (const MediaRow &row : kMediaRows)
        if (SameExtension(key, row.ext))
            return &row;
    return nullptr;
}

const MediaRow *ProbeMedia(const QString &fileName, QStringView key, const MediaReady &ready,
                           const char *what)
{
    const MediaRow *row = FindMediaRow(key);
    if (!row) {
        qCDebug(lcPlayer, "%s %s: no row for \"%s\", the input plugins decide", what,
                qUtf8Printable(fileName), qUtf8Printable(key.toString()));
        return nullptr;
    }
    const MediaKindInfo &kind = KindInfo(row->kind);
    // A row whose kind is not ready, such as .wma when wmaReady is false, gives nullptr just as an
    // unknown key does.
    if (!KindReady(row->kind, ready)) {
        qCDebug(lcPlayer, "%s %s: row %s, but its %s road is not ready, the input plugins decide", what,
                qUtf8Printable(fileName), row->ext, roadName(kind.road));
        return nullptr;
    }
    qCDebug(lcPlayer, "%s %s: row %s, %s road, reader %s", what, qUtf8Printable(fileName), row->ext,
            roadName(kind.road), readerName(row->reader));
    return row;
}

QString AudioPatterns(const MediaReady &ready, const QString &pluginPatterns)
{
    QString exts;
    // Module, Windows Media and CD rows count as audio here; the Internet row and rows without
    // kListed are skipped, and with wmaReady false "*.wma;" is left out.
    for (const MediaRow &row : kMediaRows)
        if (row.kind != MediaKind::Video && (row.lists & kListed) && KindReady(row.kind, ready))
            exts += pattern(row);
    return exts + pluginPatterns;
}

QString VideoPatterns()
{
    QString exts;
    for (const MediaRow &row : kMediaRows)
        if (row.kind == MediaKind::Video && (row.lists & kListed))
            exts += pattern(row);
    return exts;
}

QString OpenDialogFilter(const MediaReady &ready, const QString &pluginPatterns)
{
    // The filter alternates labels and pattern lists, each ended by '|'; the "All Supports" list
    // holds the plugin patterns and then the filter rows of each ready kind.
    QString filter = QStringLiteral("All Supports|") + pluginPatterns;
    for (MediaKind kind : kAllSupportsOrder)
        if (KindReady(kind, ready))
            filter += kindPatterns(kind, false);
    filter += QLatin1Char('|');
    for (MediaKind kind : kSectionOrder) {
        const MediaKindInfo &info = KindInfo(kind);
        // Internet has no label and gets no section, and neither does a kind that is not ready.
        if (!info.filterLabel || !KindReady(kind, ready))
            continue;
        const QString listed = kindPatterns(kind, false);
        QString label = QLatin1String(info.filterLabel);
        label.replace(QLatin1String("%1"), listed);
        // For Windows Media "*.wma;" yields the label "Windows Media Audio (*.wma)", while %1
        // keeps the trailing ';'.
        label.replace(QLatin1String("%2"), listed.chopped(listed.endsWith(QLatin1Char(';')) ? 1 : 0));
        // The label lists patterns in table order, but the section's pattern list puts
        // kFirstInSection rows first.
        filter += label + QLatin1Char('|') + kindPatterns(kind, true) + QLatin1Char('|');
    }
    // Plugins get their own section only when they report patterns.
    if (!pluginPatterns.isEmpty())
        filter += QStringLiteral("Plugins (") + pluginPatterns + QStringLiteral(")|") + pluginPatterns +
                  QLatin1Char('|');
    return filter;
}

} // namespace orva3
