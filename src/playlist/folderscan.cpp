#include "playlist/folderscan.h"

#include "playlist/wildcard.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3 {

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

struct Walker {
    const FolderScanOptions &opt;
    QHash<QString, int> bucketOf;         // extension -> bucket
    QHash<QByteArray, int> asciiBucketOf; // the same for ASCII extensions, upper-cased bytes
    std::vector<QStringList> buckets;
    std::set<std::pair<dev_t, ino_t>> visited;
    int sincePump = 0;

    explicit Walker(const FolderScanOptions &o) : opt(o)
    {
        buckets.resize(size_t(o.extensions.size()));
        for (int i = 0; i < o.extensions.size(); ++i) {
            bucketOf.insert(o.extensions[i], i);
            asciiBucketOf.insert(o.extensions[i].toUtf8(), i);
        }
    }

    void pump()
    {
        if (opt.pump && ++sincePump >= 256) {
            sincePump = 0;
            opt.pump();
        }
    }

    struct Item {
        QByteArray name;
        bool folder;
    };

    // The folder path ends with "/".
    void walk(const QByteArray &folder)
    {
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;
        struct stat st;
        if (::fstat(dirfd(dir), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) {
            ::closedir(dir); // already walked: a link loop or a second way into the same folder
            return;
        }
        std::vector<Item> items;
        while (dirent *d = ::readdir(dir)) {
            const char *n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool isDir = d->d_type == DT_DIR;
            bool isFile = d->d_type == DT_REG;
            if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                struct stat target;
                if (::fstatat(dirfd(dir), n, &target, 0) == 0) {
                    isDir = S_ISDIR(target.st_mode);
                    isFile = S_ISREG(target.st_mode);
                }
            }
            if (isDir || isFile)
                items.push_back({QByteArray(n), isDir});
        }
        ::closedir(dir);
        // readdir order differs between file systems; a stable order that ignores letter case
        // keeps scans repeatable.
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            const int c = ::strcasecmp(a.name.constData(), b.name.constData());
            return c != 0 ? c < 0 : a.name < b.name;
        });
        std::vector<QByteArray> subfolders;
        QString folderText; // decoded once per folder, when a file is found in it
        QByteArray ext;
        for (const Item &item : items) {
            pump();
            if (item.folder) {
                if (item.name[0] != '.')
                    subfolders.push_back(item.name);
                continue;
            }
            const qsizetype dot = item.name.lastIndexOf('.');
            if (dot < 0)
                continue;
            // Most extensions are ASCII: compare upper-cased bytes without making a text first.
            ext = item.name.mid(dot);
            bool ascii = true;
            for (char &c : ext) {
                ascii = ascii && uchar(c) < 0x80;
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            }
            int bucket = -1;
            if (ascii) {
                bucket = asciiBucketOf.value(ext, -1);
            } else {
                bucket = bucketOf.value(QString::fromUtf8(item.name.mid(dot)).toUpper(), -1);
            }
            if (bucket < 0)
                continue;
            const QString name = QFile::decodeName(item.name);
            if (!opt.ignoreFiles.isEmpty() && MatchesAnyPattern(name, opt.ignoreFiles))
                continue;
            if (folderText.isEmpty())
                folderText = QFile::decodeName(folder);
            buckets[size_t(bucket)].append(folderText + name);
        }
        if (!opt.subfolders)
            return;
        for (const QByteArray &sub : subfolders) {
            if (MatchesAnyPattern(QFile::decodeName(sub), opt.ignoreFolders))
                continue;
            walk(folder + sub + '/');
        }
    }
};

} // namespace

QStringList ScanFolder(const QString &folder, const FolderScanOptions &options)
{
    if (options.extensions.isEmpty() || folder.isEmpty())
        return {};
    Walker w(options);
    QByteArray root = QFile::encodeName(folder);
    if (!root.endsWith('/'))
        root += '/';
    w.walk(root);
    QStringList out;
    for (QStringList &b : w.buckets)
        out += std::move(b);
    return out;
}

} // namespace orva3
