/*
 * Turns the constant format table into the player's Qt-facing answers. FindMediaRow looks up a
 * key's row. ProbeMedia adds the readiness check and logs why a file goes to the table's reader or
 * to the input plugins. AudioPatterns, VideoPatterns and OpenDialogFilter build "*.ext;" lists in
 * table order. Each function only reads the table and its arguments, so no call order is needed,
 * and the MediaReady passed in decides which kinds count in the lists and the filter.
 */
#include "formats/mediakinds.h"

#include "base/logging.h"

#include <array>

namespace orva3 {

namespace {

// The open dialog has always named the kinds in these two orders: its "All Supports" entry,
// and its sections.
constexpr MediaKind kAllSupportsOrder[] = {MediaKind::Video, MediaKind::Audio, MediaKind::Module,
                                           MediaKind::WindowsMedia, MediaKind::CDAudio};
// Sections put CD audio ahead of Windows Media, while All Supports has them the other way round;
// changing either array reorders the dialog's text.
constexpr MediaKind kSectionOrder[] = {MediaKind::Video, MediaKind::Audio, MediaKind::Module,
                                       MediaKind::CDAudio, MediaKind::WindowsMedia};

const char *roadName(OpenRoad road)
{
    switch (road) {
    case OpenRoad::None:
        return "none";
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
    // Indexed by the enumerator's value, so the nine names must follow InfoReader's declaration
    // order: None (0) reads "input plugins", Rich (8) reads "taglib".
    constexpr std::array<const char *, 9> names = {"input plugins", "wav", "mpeg",  "ogg",   "module",
                                                   "wma",           "cda", "video", "taglib"};
    return names[size_t(reader)];
}

QString pattern(const FormatRow &row)
{
    // For ext ".mp3" this yields "*.mp3;"; each pattern in every list ends with its own ';'.
    return QStringLiteral("*") + QLatin1String(row.ext) + QLatin1Char(';');
}

// The filter patterns of one kind, in table order; sectionOrder puts kFirstInSection rows ahead.
QString kindPatterns(MediaKind kind, bool sectionOrder)
{
    QString first, rest;
    for (const FormatRow &row : FormatRows())
        if (row.kind == kind && (row.lists & kInFilter))
            ((sectionOrder && (row.lists & kFirstInSection)) ? first : rest) += pattern(row);
    // Example: rows a (plain) then b (kFirstInSection) give "*.b;*.a;" in section order and
    // "*.a;*.b;" otherwise.
    return first + rest;
}

} // namespace

const FormatRow *FindMediaRow(QStringView key)
{
    // The table's extensions are ASCII: a key with other characters has no row.
    for (QChar c : key)
        if (c.unicode() >= 0x80)
            return nullptr;
    const QByteArray ascii = key.toLatin1();
    const FormatRow *row = FindFormat(std::string_view(ascii.constData(), size_t(ascii.size())));
    // A row of kind None is one the player does not open, so callers get the same answer as for no
    // row at all.
    return row && row->kind != MediaKind::None ? row : nullptr;
}

const FormatRow *ProbeMedia(const QString &fileName, QStringView key, const MediaReady &ready,
                            const char *what)
{
    const FormatRow *row = FindMediaRow(key);
    if (!row) {
        qCDebug(lcPlayer, "%s %s: no row for \"%s\", the input plugins decide", what,
                qUtf8Printable(fileName), qUtf8Printable(key.toString()));
        return nullptr;
    }
    const MediaKindInfo &kind = KindInfo(row->kind);
    // A kind that KindReady rejects under ready falls back to the input plugins, just like a
    // missing row.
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
    for (const FormatRow &row : FormatRows())
        if (row.kind != MediaKind::Video && (row.lists & kListed) && KindReady(row.kind, ready))
            exts += pattern(row);
    return exts + pluginPatterns;
}

QString VideoPatterns()
{
    QString exts;
    for (const FormatRow &row : FormatRows())
        if (row.kind == MediaKind::Video && (row.lists & kListed))
            exts += pattern(row);
    return exts;
}

QString OpenDialogFilter(const MediaReady &ready, const QString &pluginPatterns)
{
    // The filter is label|patterns pairs joined by '|'; this first pair's patterns are the
    // plugins' and then each ready kind's.
    QString filter = QStringLiteral("All Supports|") + pluginPatterns;
    for (MediaKind kind : kAllSupportsOrder)
        if (KindReady(kind, ready))
            filter += kindPatterns(kind, false);
    filter += QLatin1Char('|');
    for (MediaKind kind : kSectionOrder) {
        const MediaKindInfo &info = KindInfo(kind);
        if (!info.filterLabel || !KindReady(kind, ready))
            continue;
        const QString listed = kindPatterns(kind, false);
        QString label = QLatin1String(info.filterLabel);
        label.replace(QLatin1String("%1"), listed);
        // %2 drops one trailing ';': "*.wav;*.mp3;" becomes "*.wav;*.mp3".
        label.replace(QLatin1String("%2"), listed.chopped(listed.endsWith(QLatin1Char(';')) ? 1 : 0));
        // The label shows table order, while the section's pattern field puts kFirstInSection rows
        // first.
        filter += label + QLatin1Char('|') + kindPatterns(kind, true) + QLatin1Char('|');
    }
    // The Plugins section appears only when there are plugin patterns.
    if (!pluginPatterns.isEmpty())
        filter += QStringLiteral("Plugins (") + pluginPatterns + QStringLiteral(")|") + pluginPatterns +
                  QLatin1Char('|');
    return filter;
}

} // namespace orva3
