#pragma once
// Playlist entries and rows. An entry is shared by every list that shows it (playlists, the
// playlist editor's lists, a scan in flight holds only a weak reference), and is released when
// the last list lets go of it.

#include "playlist/playlistplayer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace orva3 {

// The short information of an entry: what playlist files store.
struct TMicroInfo {
    QString FileName; // identity of the entry; never changes once made
    QString Title;
    quint32 FileSize = 0;
    qint32 Duration = 0; // ms
    bool Active = true;
    bool HasInfo = false;
};

struct TMaxInfo {
    TEntryInfo Info; // valid when InfoRead
    TMicroInfo Micro;
    bool InfoRead = false;
};

using EntryPtr = std::shared_ptr<TMaxInfo>;

// A new enabled entry for a path, nothing known about it yet.
EntryPtr NewEntry(const QString &fileName);
EntryPtr NewEntry(const TMicroInfo &micro);

// The text a row shows for an entry that was just added or read from a file.
QString DisplayText(const TMaxInfo &entry);

// The file-name part of a path or address ("" for a path ending in "/").
QString FileNamePart(const QString &path);

struct TPlaylistRow {
    QString text;
    EntryPtr entry;
};
using TPlaylistRows = QList<TPlaylistRow>;

struct TPlaylist {
    QString name;
    TPlaylistRows rows;
};
using PlaylistPtr = std::shared_ptr<TPlaylist>;

// Internet addresses are kept as they stand and never tested for existence. An address is a
// name that starts with a stream scheme (http, https, mms, mmsh, ftp, rtsp): testing the start
// keeps local paths that merely contain those letters ordinary files.
bool IsInternetAddress(QStringView name);

// True when a regular file (or a link to one) exists at path; size is filled when asked.
bool RegularFileExists(const QString &path, qint64 *size = nullptr);

// RegularFileExists for many paths in a row: consecutive paths in one folder are looked up
// relative to that folder, which spares the kernel walking the whole path each time.
class FileProbe {
public:
    FileProbe() = default;
    FileProbe(const FileProbe &) = delete;
    FileProbe &operator=(const FileProbe &) = delete;
    ~FileProbe();
    bool exists(const QString &path, qint64 *size = nullptr);

private:
    QByteArray m_folder;
    int m_fd = -1;
};

// A file path, or the sheet of a CUE track reference (cuetracks.h), exists.
bool EntryFileExists(const QString &fileName, qint64 *size = nullptr);

// Present for playback: an internet address, or an existing file or CUE track's sheet.
inline bool EntryPresent(const QString &fileName)
{
    return IsInternetAddress(fileName) || EntryFileExists(fileName);
}

} // namespace orva3
