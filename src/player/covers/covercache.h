#pragma once
// Copies of covers for other programs (the desktop's remote control reads a file, not bytes) in
// $XDG_CACHE_HOME/orva3/covers (~/.cache/orva3/covers). Each file is named by the SHA-256 of its
// bytes, so a picture shared by an album's tracks is one file, and a name never changes its
// content. The folder is kept under a size cap by removing the least recently used files.
//
// Folder images are copied too, not referenced where they lie: the remote sees one place it
// may read (sandboxed players are often allowed the cache alone), and a plain name.
//
// Every function may run on any thread; writers of one folder are serialised within a process
// and a file appears whole (written beside and renamed).

#include "player/covers/coverfinder.h"

#include <QString>

namespace orva3::covers {

class CoverCache {
public:
    static constexpr qint64 kDefaultCapBytes = 50 << 20;

    explicit CoverCache(QString folder = defaultFolder(), qint64 capBytes = kDefaultCapBytes);

    static QString defaultFolder();
    const QString &folder() const { return m_folder; }

    // The path of the file that holds the cover's bytes: written when missing, its time renewed
    // when there (it is then the newest), and the folder pruned. "" when it cannot be written.
    QString store(const Cover &cover);

    // Removes the oldest files until the folder holds at most the cap; keep is left.
    void prune(const QString &keep = {}) const;

    // The name a cover gets: the hex SHA-256 of its bytes and the format's extension.
    static QString fileNameFor(const Cover &cover);

private:
    void pruneUnlocked(const QString &keep) const;

    QString m_folder;
    qint64 m_capBytes;
};

} // namespace orva3::covers
