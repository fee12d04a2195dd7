#pragma once
// Playlist files go in and out through a list of readers/writers: playlist plugins first, in
// their order, then the built-in one. For every file the first registration that accepts it
// wins, so a plugin can take an extension over from the built-in reader/writer.

#include "playlist/entry.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orva3 {

class PlaylistReaderWriter {
public:
    virtual ~PlaylistReaderWriter() = default;
    virtual QString moduleFileName() const = 0;
    // Masks it handles, each "*." + extension + ";".
    virtual QString GetFilter() const = 0;
    virtual QString GetAuthor() const = 0;
    virtual bool CanWrite(const QString &fileName) const = 0;
    virtual bool CanRead(const QString &fileName) const = 0;
    // next(i) gives the record of row i, for i = 0 .. count-1.
    virtual bool Write(const QString &fileName, const std::function<TMicroInfo(int)> &next, int count,
                       bool absolute) = 0;
    virtual bool Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add) = 0;
};

class PlaylistRegistry {
public:
    PlaylistRegistry() = default;
    // A list holding only the built-in reader/writer.
    static std::unique_ptr<PlaylistRegistry> withBuiltin();

    // Plugins go before the built-in one; append() adds at the end.
    void insertPlugin(std::unique_ptr<PlaylistReaderWriter> rw);
    void append(std::unique_ptr<PlaylistReaderWriter> rw);
    // Takes out the first plugin registration of that module file name; false when none.
    bool removePlugin(const QString &moduleFileName);
    const std::vector<std::unique_ptr<PlaylistReaderWriter>> &items() const { return m_items; }

    // The rows of a playlist file (empty when nobody reads it).
    TPlaylistRows ReadPlaylistFile(const QString &path) const;
    // Writes rows with the first writer that accepts the path; false when none did or it failed.
    bool WritePlaylistFile(const QString &path, const TPlaylistRows &rows, bool absolute) const;
    bool canRead(const QString &path) const;
    // Concatenated masks of every registration.
    QString PlaylistMasks() const;
    // The masks a playlist can be saved as (CUE sheets are only read).
    QString WritableMasks() const;

private:
    std::vector<std::unique_ptr<PlaylistReaderWriter>> m_items;
    size_t m_pluginCount = 0;
};

// The process-wide list (built-in reader/writer registered on first use).
PlaylistRegistry &playlistRegistry();

} // namespace orva3
