#pragma once
// A station of the radio directory and the readers of what directory servers send: genre pages
// (links to station playlists), station playlists (".pls" INI text) and the JSON station lists
// of the community directory. Every reader takes untrusted bytes: it never fails hard, bounds
// what it keeps, and only lets stream addresses through.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orva3::radio {

// TORVA3RadioInfo as the program keeps it (the plugin record's four texts, copied).
struct RadioStation {
    QString Genre;
    QString Name;
    QString Address;
    QString Extra;
    bool operator==(const RadioStation &) const = default;
};

// Bounds on what one answer may give.
constexpr int kMaxNameChars = 256;
constexpr int kMaxAddressChars = 2048;
constexpr int kMaxLinksPerPage = 20000;
constexpr int kMaxStationsPerPage = 20000;

// The name without control characters (C0, DEL, C1, line and paragraph separators), trimmed and
// cut to kMaxNameChars.
QString CleanStationName(const QString &name);

// True for an address a player can open as a stream: http, https, mms, mmsh, rtsp or ftp with a
// host, no blanks or control characters. "file:" addresses and local paths are no stream
// addresses.
bool IsStreamAddress(const QString &address);

// Bytes from a server as text: UTF-8 when valid, else Windows-1251.
QString DecodeServerText(const QByteArray &bytes);

// The station playlist links of a genre page: on every line, each text that follows a double
// quote directly followed by marker, up to the next double quote (the marker included, the
// quotes not). Lines without a closing quote give nothing. At most kMaxLinksPerPage links.
inline const char *kGenrePageMarker = "/sbin/shoutcast-playlist.pls?rn=";
QStringList ExtractGenrePageLinks(const QByteArray &page, const QByteArray &marker = kGenrePageMarker);

// The first entry of a station playlist: [playlist] NumberOfEntries above 0 (a value that is no
// number counts 0), Title1 (default "unknown") and File1. Nothing when there is no entry or File1
// is no stream address.
std::optional<RadioStation> ReadStationPls(const QByteArray &text, const QString &genre);

// The stations of a JSON answer of the community directory: an array of objects with "name"
// and "url_resolved" (else "url"). Objects without a stream address are passed over; at most
// limit stations. Nothing (and ok false) when the text is no JSON array.
QList<RadioStation> ReadJsonStations(const QByteArray &json, const QString &genre, int limit,
                                     bool *ok = nullptr);

// One row of the genre table: the query value of the genre pages, the display name on the page
// and the tag of the community directory ("" asks for its most popular stations).
struct GenreRow {
    const char *query;
    const char *display;
    const char *tag;
};
constexpr int kGenreCount = 77;
const GenreRow *GenreTable(); // kGenreCount rows

} // namespace orva3::radio
