/*
 * Gathers the files under a folder whose extensions are wanted. ScanFolder runs one Walker over
 * the tree, and the walker puts each matching file into the bucket of its extension. The result
 * therefore lists every file of the first extension, then of the second, and so on, each in walk
 * order. Inside a folder, names are sorted without regard to ASCII case, and files are taken
 * before subfolders are entered. With CUE sheets on, an album's audio file is replaced by its
 * track references. The caller can stop the walk through stopRequested and follow it through
 * progress.
 */
#include "playlist/folderscan.h"

#include "base/options.h"
#include "player/tags/cuesheet.h"
#include "playlist/cuetracks.h"
#include "playlist/wildcard.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3 {

// Example: "*.mp3;*.ogg;*.Mp3;" gives ".MP3", ".OGG", and the repeated ".MP3" is dropped. A mask
// of two characters or fewer ends the list.
QStringList ExtensionsFromMasks(const QString &masks)
{
    QStringList out;
    const QStringList items = masks.split(u';');
    // Text after the last ";" is not a mask.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        const QString &mask = items[i];
        if (mask.size() <= 2)
            break;
        const QString ext = mask.mid(1).toUpper();
        if (!out.contains(ext))
            out.append(ext);
    }
    return out;
}

namespace {

// State shared across the recursion. Buckets are filled in place, and visited holds each walked
// folder's device and inode. The name buffers are reused by every folder, so subfolder names are
// copied out before recursing, because the next walk clears these buffers.
struct Walker {
    const FolderScanOptions &opt;
    QHash<QString, int> bucketOf;                       // extension -> bucket
    std::unordered_map<std::string, int> asciiBucketOf; // ASCII extensions, upper-cased bytes
    std::vector<QStringList> buckets;
    std::set<std::pair<dev_t, ino_t>> visited;
    int sinceCheck = 0;
    int found = 0;
    bool stopped = false;

    explicit Walker(const FolderScanOptions &o) : opt(o)
    {
        buckets.resize(size_t(o.extensions.size()));
        for (int i = 0; i < o.extensions.size(); ++i) {
            bucketOf.insert(o.extensions[i], i);
            // toStdString gives UTF-8 bytes, so an ASCII extension's key matches a name's
            // upper-cased bytes directly.
            asciiBucketOf.emplace(o.extensions[i].toStdString(), i);
        }
    }

    // True once the caller asked the walk to end (asked now and then, not per name).
    bool stopRequested()
    {
        // With a callback set, it is asked on the 256th call and every 256th after that. Once it
        // says stop, stopped stays true and later calls return at once without asking.
        if (!stopped && opt.stopRequested && ++sinceCheck >= 256) {
            sinceCheck = 0;
            stopped = opt.stopRequested();
        }
        return stopped;
    }

    // One folder's names live in one buffer; items point into it, which spares an allocation
    // per name. The folded copy (ASCII letters lowered) is the sort key.
    struct Item {
        size_t offset, length;
        bool folder;
    };
    std::string names, folded;
    std::vector<Item> items;

    std::string_view nameOf(const Item &i) const { return {names.data() + i.offset, i.length}; }
    std::string_view keyOf(const Item &i) const { return {folded.data() + i.offset, i.length}; }

    // The folder path ends with "/".
    void walk(const QByteArray &folder)
    {
        if (stopped)
            return;
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;
        struct stat st;
        if (::fstat(dirfd(dir), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) {
            ::closedir(dir); // already walked: a link loop or a second way into the same folder
            return;
        }
        names.clear();
        items.clear();
        while (dirent *d = ::readdir(dir)) {
            const char *n = d->d_name;
            // Skips "." and ".."; other hidden names are kept here, and hidden folders are dropped
            // later.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool isDir = d->d_type == DT_DIR;
            bool isFile = d->d_type == DT_REG;
            // Links, and file systems that leave d_type unset, are resolved with a following
            // fstatat. A broken link fails it and is skipped as neither folder nor file.
            if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                struct stat target;
                if (::fstatat(dirfd(dir), n, &target, 0) == 0) {
                    isDir = S_ISDIR(target.st_mode);
                    isFile = S_ISREG(target.st_mode);
                }
            }
            if (!isDir && !isFile)
                continue;
            const size_t length = ::strlen(n);
            // Offsets are stored, not pointers, because appending to names may move its buffer.
            items.push_back({names.size(), length, isDir});
            names.append(n, length);
        }
        ::closedir(dir);
        // folded has the same length as names, so each item's offset and length index both
        // buffers.
        folded = names;
        for (char &c : folded)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // readdir order differs between file systems; a stable order that ignores letter case
        // keeps scans repeatable.
        std::sort(items.begin(), items.end(), [this](const Item &a, const Item &b) {
            const std::string_view ka = keyOf(a), kb = keyOf(b);
            // Example: "b.mp3", "A.mp3", "a.mp3" sort to "A.mp3", "a.mp3", "b.mp3". Equal folded
            // keys fall back to the raw bytes, where uppercase comes first.
            return ka != kb ? ka < kb : nameOf(a) < nameOf(b);
        });
        std::vector<QByteArray> subfolders;
        std::vector<std::string> sheets; // CUE sheets of this folder
        // Where each bucket stood before this folder, so putSheetTracks searches only this
        // folder's files.
        std::vector<qsizetype> folderStart(buckets.size());
        for (size_t b = 0; b < buckets.size(); ++b)
            folderStart[b] = buckets[b].size();
        QString folderText; // decoded once per folder, when a file is found in it
        std::string ext;    // reused: short extensions never allocate
        for (const Item &item : items) {
            // A stop ends this folder without progress or subfolders, and every enclosing walk
            // then returns at its next check.
            if (stopRequested())
                return;
            const std::string_view itemName = nameOf(item);
            if (item.folder) {
                // Folders whose names start with '.' are not entered.
                if (itemName[0] != '.')
                    subfolders.emplace_back(itemName.data(), qsizetype(itemName.size()));
                continue;
            }
            // The extension is everything from the last dot on, so "a.tar.mp3" gives ".MP3". Names
            // with no dot are skipped.
            const size_t dot = itemName.rfind('.');
            if (dot == std::string_view::npos)
                continue;
            // Most extensions are ASCII: compare upper-cased bytes without making a text first.
            ext.assign(itemName.substr(dot));
            bool ascii = true;
            for (char &c : ext) {
                ascii = ascii && uchar(c) < 0x80;
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            }
            // A sheet is noted before the bucket test, so it is found even when ".CUE" is not a
            // wanted extension.
            if (opt.cueSheets && ext == ".CUE")
                sheets.emplace_back(folder.toStdString() + std::string(itemName));
            int bucket = -1;
            if (ascii) {
                const auto found = asciiBucketOf.find(ext);
                bucket = found == asciiBucketOf.end() ? -1 : found->second;
            } else {
                // Non-ASCII extensions take the slower path: Unicode upper-casing and a lookup in
                // the QString table.
                bucket = bucketOf.value(QString::fromUtf8(itemName.substr(dot)).toUpper(), -1);
            }
            if (bucket < 0)
                continue;
            const QString name = QFile::decodeName(QByteArray(itemName.data(), qsizetype(itemName.size())));
            // Ignore patterns are matched against the bare decoded name, not the path.
            if (!opt.ignoreFiles.isEmpty() && MatchesAnyPattern(name, opt.ignoreFiles))
                continue;
            if (folderText.isEmpty())
                folderText = QFile::decodeName(folder);
            buckets[size_t(bucket)].append(folderText + name);
            ++found;
        }
        // Sheets are applied only after every file of the folder is bucketed, so a sheet sorted
        // before its audio file still finds it.
        for (const std::string &sheet : sheets)
            putSheetTracks(sheet, folderStart);
        if (opt.progress)
            opt.progress(found);
        if (!opt.subfolders)
            return;
        for (const QByteArray &sub : subfolders) {
            // Ignore-folder patterns are tested against the subfolder's name alone.
            if (MatchesAnyPattern(QFile::decodeName(sub), opt.ignoreFolders))
                continue;
            walk(folder + sub + '/');
        }
    }

    // Puts the track references of an album sheet where its audio files were found in this
    // folder (from folderStart on); a sheet whose files were not found adds nothing.
    void putSheetTracks(const std::string &sheetPath, const std::vector<qsizetype> &folderStart)
    {
        // A sheet that fails to load or describes a disc image changes nothing.
        const cue::Result r = cue::loadSheet(sheetPath);
        if (!r.ok() || r.sheet.image)
            return;
        const QString sheet = QFile::decodeName(QByteArray::fromStdString(sheetPath));
        for (size_t f = 0; f < r.sheet.files.size(); ++f) {
            const QString audio = QFile::decodeName(QByteArray::fromStdString(r.sheet.files[f].path));
            const qsizetype dot = audio.lastIndexOf(u'.');
            // Only a file with a wanted extension can be in a bucket; any other file of the sheet
            // is skipped.
            const int bucket = dot < 0 ? -1 : bucketOf.value(audio.mid(dot).toUpper(), -1);
            if (bucket < 0)
                continue;
            QStringList &list = buckets[size_t(bucket)];
            // The search starts at this folder's first entry in the bucket, so an audio file that
            // was found outside this folder stays a plain file.
            const qsizetype at = list.indexOf(audio, folderStart[size_t(bucket)]);
            if (at < 0)
                continue;
            QStringList tracks;
            for (const cue::Track &t : r.sheet.tracks)
                if (t.file == int(f))
                    tracks << CueTrackRef(sheet, t.number);
            // The audio file is replaced in place by its tracks, in sheet order, and found counts
            // n tracks in place of one. Example: 12 tracks raise found by 11. A file that no track
            // uses is removed, which lowers found by one.
            list.removeAt(at);
            for (qsizetype k = 0; k < tracks.size(); ++k)
                list.insert(at + k, tracks[k]);
            found += int(tracks.size()) - 1;
        }
    }
};

} // namespace

// Subfolder walking and both ignore lists come from the settings, and CUE sheets are always
// expanded.
FolderScanOptions PlaylistFolderScanOptions(const QString &masks, const Options &settings)
{
    FolderScanOptions scan;
    scan.extensions = ExtensionsFromMasks(masks);
    scan.subfolders = settings.subDir;
    scan.ignoreFiles = SplitPatternList(settings.ignoreExts);
    scan.ignoreFolders = SplitPatternList(settings.ignoreNames);
    scan.cueSheets = true;
    return scan;
}

QStringList ScanFolder(const QString &folder, const FolderScanOptions &options)
{
    // An empty extension list or an empty folder gives an empty result at once.
    if (options.extensions.isEmpty() || folder.isEmpty())
        return {};
    Walker w(options);
    QByteArray root = QFile::encodeName(folder);
    // walk appends names directly to the folder path, so the root needs a trailing slash.
    if (!root.endsWith('/'))
        root += '/';
    w.walk(root);
    QStringList out;
    // Buckets are joined in extension order.
    for (QStringList &b : w.buckets)
        out += std::move(b);
    return out;
}

} // namespace orva3
