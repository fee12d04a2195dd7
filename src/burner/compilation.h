#pragma once
// The compilation of a disc: a tree of TObjectItem nodes under the root "CD:", the folder index
// of disc paths ("CD:\", "CD:\Music\", …), the current folder, the total (bytes of a data disc,
// milliseconds of an audio disc, plus the imported sessions' size) and the session choice.
//
// Names inside a folder are unique: a name that is taken gets " (0)", " (1)" … (for a file before
// its extension, so it keeps its type), on add and on rename alike, since an image cannot hold
// two entries of one name. Folder operations work on the nodes themselves, so a folder matches
// by whole path components ("CD:\Music\" is never part of "CD:\Music2\").
//
// User-interface thread only; a job takes a copy of what it writes (imageNodes, audioTracks).

#include "burner/discbackend.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orva3::burner {

enum class DiscKind { Data, Audio };

inline constexpr uint64_t kDataCapacityBytes = 734003200; // 700 MiB, the bar's full scale
inline constexpr int32_t kAudioBarMs = 4800000;           // 80 minutes, the bar's full scale
inline constexpr int32_t kAudioLimitMs = 4740000;         // 79 minutes, the most a write accepts

struct TObjectItem {
    enum Kind { Folder = 0, File = 1, Session = 2 };
    struct Child {
        QString name;
        std::unique_ptr<TObjectItem> node;
    };
    std::vector<Child> children; // folders only
    int kind = Folder;
    uint64_t size = 0;    // file bytes (data disc), or the imported sessions' bytes
    int32_t duration = 0; // ms (audio disc)
    QString name;         // folder: its disc name; file: its source path; session: its caption
    TObjectItem *parent = nullptr;
};

struct FolderIndexEntry {
    QString path; // "CD:\" for the root, then parent path + name + "\"
    TObjectItem *folder = nullptr;
};

class Compilation {
public:
    // Length of an audio file in ms; negative when no decoder accepts it.
    using LengthFunction = std::function<int64_t(const QString &path)>;

    explicit Compilation(DiscKind kind = DiscKind::Data);

    // A new empty compilation of the kind: root "CD:" current, no session chosen.
    void reset(DiscKind kind);
    DiscKind kind() const { return m_kind; }
    void setLengthFunction(LengthFunction length) { m_length = std::move(length); }

    TObjectItem *root() const { return m_root.get(); }
    const std::vector<FolderIndexEntry> &folderIndex() const { return m_index; }
    TObjectItem *currentFolder() const { return m_current; }
    QString currentPath() const { return pathOf(m_current); }
    QString pathOf(const TObjectItem *folder) const;
    // Makes the indexed folder of that path current; false when there is none.
    bool setCurrentPath(const QString &path);
    // Enters the folder of a row of the current folder.
    bool enter(int row);
    // The parent folder; false at the root.
    bool up();

    // Bytes (data) or ms (audio) of the whole compilation, imported sessions included.
    uint64_t total() const { return m_total; }
    void recomputeTotal();

    // Adds one file to the current folder under its file name (made unique). A data file takes
    // its size, an audio file its length; a file no decoder accepts, or that is no regular file,
    // is not added. The row name, or empty.
    QString addFile(const QString &path);
    // Adds a folder from the file system under the current folder (data disc): its regular
    // files (names beginning with "." are left out), then, with scanSub, its subfolders; folder
    // links are not followed and a folder met again (a loop) is not entered twice. The current
    // folder stays. The new node, or nullptr.
    TObjectItem *addFolder(const QString &path, bool scanSub);
    // A new folder named "Новая папка" (made unique) in the current folder.
    TObjectItem *newFolder();
    // An empty folder of that name (made unique) in the current folder; nullptr for an empty name
    // or one with "/".
    TObjectItem *newFolder(const QString &name);
    // Removes rows of the current folder (row numbers into its children).
    void removeRows(QList<int> rows);
    // Renames a row of the current folder; a name that is taken by another row is made unique.
    // Empty names and names with "/" are refused. The name given, or empty.
    QString rename(int row, const QString &newName);

    // The chosen session (index into the session list, -1 none) and the size of the sessions up
    // to it; the session node in the root carries the caption.
    int sessionIndex() const { return m_sessionIndex; }
    uint64_t importedSize() const { return m_importedSize; }
    void importSession(int index, uint64_t size, const QString &caption);
    void forgetSession();

    // Rows of a folder in list order: folders, then imported sessions, then files.
    QList<int> displayOrder(const TObjectItem *folder) const;

    // The name a new entry gets in folder: name itself when free, else the first free
    // name + " (n)" (files: before the extension). exceptRow is the row being renamed.
    static QString uniqueName(const TObjectItem *folder, const QString &name, bool isFile,
                              int exceptRow = -1);

    // The tree as the image builder takes it: in each folder its files, then each subfolder and
    // its contents. Sessions are not part of it.
    std::vector<ImageNode> imageNodes() const;
    // The audio tracks: the root's file nodes in order (source path, row name, length).
    struct Track {
        QString source;
        QString name;
        int32_t durationMs = 0;
    };
    QList<Track> audioTracks() const;

    // Folders met twice by the last addFolder (loops through bind mounts); informational.
    QStringList loopsSkipped() const { return m_loops; }
    // Entries the last addFolder left out as no regular file (pipes, sockets, devices, links to
    // nowhere or in a loop, folder links); each "path: reason" for the user.
    QStringList leftOut() const { return m_leftOut; }

private:
    TObjectItem *appendChild(TObjectItem *folder, const QString &name, std::unique_ptr<TObjectItem> node);
    // A folder or session node under its own name.
    TObjectItem *appendNamed(TObjectItem *folder, std::unique_ptr<TObjectItem> node);
    void fillFolder(TObjectItem *folder, const QString &path, bool scanSub,
                    std::vector<std::pair<uint64_t, uint64_t>> &seen);
    void removeFromIndex(const TObjectItem *folder);
    void refreshIndexPaths();
    void collectNodes(const TObjectItem *folder, QStringList &prefix, std::vector<ImageNode> &out) const;

    DiscKind m_kind;
    std::unique_ptr<TObjectItem> m_root;
    std::vector<FolderIndexEntry> m_index;
    TObjectItem *m_current = nullptr;
    uint64_t m_total = 0;
    int m_sessionIndex = -1;
    uint64_t m_importedSize = 0;
    LengthFunction m_length;
    QStringList m_loops;
    QStringList m_leftOut;
};

// "Диск" + " (" + … + ")" for a folder that has no name of its own (the file system root).
QString rootFolderName(const QString &path);

} // namespace orva3::burner
