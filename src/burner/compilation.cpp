/*
 * Keeps the disc's compilation as a tree of owned nodes, plus a flat index that maps each folder's
 * disc path to its node and a current folder that the row operations act on. Index entries point
 * into the tree, so removing a folder first drops its entries and its descendants', and renaming a
 * folder rebuilds every path. The total is adjusted on each file add and remove and is rebuilt
 * from the tree when folders or sessions change. File-system folders are identified by device and
 * inode while scanning, so a folder reached twice is entered once.
 */
#include "compilation.h"

#include "base/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace orva3::burner {

namespace {

constexpr char kRootName[] = "CD:";
const QString kSeparator = QStringLiteral("\\");

// exceptRow lets a rename ignore the row's own current name.
bool nameTaken(const TObjectItem *folder, const QString &name, int exceptRow)
{
    for (size_t i = 0; i < folder->children.size(); ++i)
        if (int(i) != exceptRow && folder->children[i].name == name)
            return true;
    return false;
}

// Walks node's parent chain up to the root.
bool isAncestorOrSelf(const TObjectItem *ancestor, const TObjectItem *node)
{
    for (; node; node = node->parent)
        if (node == ancestor)
            return true;
    return false;
}

// Called after stat followed a link, so a folder kind here means a link to a folder; real folders
// are taken before this.
QString kindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("a link to a folder, not followed");
    return QStringLiteral("not a regular file");
}

} // namespace

// The path is ignored; every nameless folder gets the same message text.
QString rootFolderName(const QString &path)
{
    Q_UNUSED(path);
    return Msg(52);
}

Compilation::Compilation(DiscKind kind)
{
    reset(kind);
}

void Compilation::reset(DiscKind kind)
{
    m_kind = kind;
    m_root = std::make_unique<TObjectItem>();
    m_root->kind = TObjectItem::Folder;
    m_root->name = QLatin1String(kRootName);
    m_index.clear();
    // The root is the index's first entry, under "CD:\".
    m_index.push_back({QLatin1String(kRootName) + kSeparator, m_root.get()});
    m_current = m_root.get();
    m_total = 0;
    m_sessionIndex = -1;
    m_importedSize = 0;
    m_loops.clear();
    m_leftOut.clear();
}

// Names are collected from the node up to, but not including, the root, e.g. folder Music under
// Pop gives "CD:\Pop\Music\". It uses the node's own name, which rename keeps equal to the row
// name for folders.
QString Compilation::pathOf(const TObjectItem *folder) const
{
    if (!folder)
        return {};
    QStringList names;
    for (const TObjectItem *f = folder; f && f->parent; f = f->parent)
        names.prepend(f->name);
    QString path = QLatin1String(kRootName) + kSeparator;
    for (const QString &n : names)
        path += n + kSeparator;
    return path;
}

// An exact string match against the index; a path without the trailing separator finds nothing.
bool Compilation::setCurrentPath(const QString &path)
{
    for (const FolderIndexEntry &e : m_index) {
        if (e.path == path) {
            m_current = e.folder;
            return true;
        }
    }
    return false;
}

bool Compilation::enter(int row)
{
    if (!m_current || row < 0 || row >= int(m_current->children.size()))
        return false;
    TObjectItem *node = m_current->children[size_t(row)].node.get();
    // Files and session rows cannot be entered.
    if (node->kind != TObjectItem::Folder)
        return false;
    m_current = node;
    return true;
}

bool Compilation::up()
{
    if (!m_current || !m_current->parent)
        return false;
    // Goes through the index, so the parent must be indexed to be reached.
    return setCurrentPath(pathOf(m_current->parent));
}

void Compilation::recomputeTotal()
{
    uint64_t total = 0;
    // A data total sums file sizes over all indexed folders, so files in a folder dropped from the
    // index no longer count. An audio total counts only the root's files, with negative lengths as
    // 0.
    if (m_kind == DiscKind::Data) {
        for (const FolderIndexEntry &e : m_index)
            for (const TObjectItem::Child &c : e.folder->children)
                if (c.node->kind == TObjectItem::File)
                    total += c.node->size;
    } else {
        for (const TObjectItem::Child &c : m_root->children)
            if (c.node->kind == TObjectItem::File)
                total += uint64_t(std::max<int32_t>(c.node->duration, 0));
    }
    m_total = total + m_importedSize;
}

QString Compilation::uniqueName(const TObjectItem *folder, const QString &name, bool isFile, int exceptRow)
{
    if (!nameTaken(folder, name, exceptRow))
        return name;
    QString stem = name, ext;
    if (isFile) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        // dot > 0 keeps names such as ".hidden" whole, so they become ".hidden (0)".
        if (dot > 0) {
            stem = name.left(dot);
            ext = name.mid(dot);
        }
    }
    // Numbering starts at 0: with "a.wav" and "a (0).wav" taken, "a (1).wav" is returned.
    for (int n = 0;; ++n) {
        const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        if (!nameTaken(folder, candidate, exceptRow))
            return candidate;
    }
}

TObjectItem *Compilation::appendChild(TObjectItem *folder, const QString &name,
                                      std::unique_ptr<TObjectItem> node)
{
    // parent is set before indexing because pathOf walks the parent chain; the index path uses the
    // node's own name, not the row name passed here.
    node->parent = folder;
    TObjectItem *raw = node.get();
    folder->children.push_back({name, std::move(node)});
    if (raw->kind == TObjectItem::Folder)
        m_index.push_back({pathOf(raw), raw});
    return raw;
}

TObjectItem *Compilation::appendNamed(TObjectItem *folder, std::unique_ptr<TObjectItem> node)
{
    const QString name = node->name;
    return appendChild(folder, name, std::move(node));
}

QString Compilation::addFile(const QString &path)
{
    if (!m_current)
        return {};
    const QFileInfo info(path);
    // Regular files only (a link to one is fine); folders, devices and pipes are no tracks.
    if (!info.isFile())
        return {};
    auto node = std::make_unique<TObjectItem>();
    node->kind = TObjectItem::File;
    node->name = info.absoluteFilePath();
    if (m_kind == DiscKind::Data) {
        node->size = uint64_t(std::max<qint64>(info.size(), 0));
        m_total += node->size;
    } else {
        // Without a length function the length is -1 and the file is refused; lengths past
        // INT32_MAX ms are capped.
        const int64_t length = m_length ? m_length(node->name) : -1;
        if (length < 0)
            return {};
        node->duration = int32_t(std::min<int64_t>(length, INT32_MAX));
        m_total += uint64_t(node->duration);
    }
    const QString rowName = uniqueName(m_current, info.fileName(), true);
    appendChild(m_current, rowName, std::move(node));
    return rowName;
}

TObjectItem *Compilation::addFolder(const QString &path, bool scanSub)
{
    if (!m_current || m_kind != DiscKind::Data)
        return nullptr;
    const QFileInfo info(path);
    if (!info.isDir())
        return nullptr;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    QString name = QFileInfo(clean).fileName();
    // A cleaned root path has no file name, so it gets the fixed root folder name.
    if (name.isEmpty())
        name = rootFolderName(clean);
    auto node = std::make_unique<TObjectItem>();
    node->kind = TObjectItem::Folder;
    node->name = uniqueName(m_current, name, false);
    TObjectItem *folder = appendNamed(m_current, std::move(node));
    // seen and the two reports start fresh for each addFolder, so they cover only this call.
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    m_loops.clear();
    m_leftOut.clear();
    // The folder node stays even when its path cannot be read.
    fillFolder(folder, clean, scanSub, seen);
    return folder;
}

void Compilation::fillFolder(TObjectItem *folder, const QString &path, bool scanSub,
                             std::vector<std::pair<uint64_t, uint64_t>> &seen)
{
    struct stat dirStat {};
    if (::stat(QFile::encodeName(path).constData(), &dirStat) != 0)
        return;
    const std::pair<uint64_t, uint64_t> id{uint64_t(dirStat.st_dev), uint64_t(dirStat.st_ino)};
    // seen is never popped, so any folder reached twice in one scan is entered once, loops and
    // repeated mounts alike.
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
        m_loops << path;
        return;
    }
    seen.push_back(id);

    const QDir dir(path);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList subfolders;
    for (const QString &name : names) {
        // Dot names are skipped although the listing includes hidden entries.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString full = path + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(full);
        struct stat st {};
        // lstat does not follow links, so a link to a folder is never taken as a subfolder.
        if (::lstat(encoded.constData(), &st) != 0) {
            m_leftOut << full + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            subfolders << name;
            continue;
        }
        // A link counts as what it points to, except that folder links are never followed.
        if (S_ISLNK(st.st_mode) && ::stat(encoded.constData(), &st) != 0) {
            m_leftOut << full + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            m_leftOut << full + QStringLiteral(": ") + kindText(st.st_mode);
            continue;
        }
        auto node = std::make_unique<TObjectItem>();
        node->kind = TObjectItem::File;
        node->name = full;
        node->size = uint64_t(st.st_size);
        m_total += node->size;
        // Files are appended before the subfolders, so a subfolder whose name a file already took
        // is renamed, not the file.
        appendChild(folder, uniqueName(folder, name, true), std::move(node));
    }
    if (!scanSub)
        return;
    for (const QString &name : subfolders) {
        auto node = std::make_unique<TObjectItem>();
        node->kind = TObjectItem::Folder;
        node->name = uniqueName(folder, name, false);
        TObjectItem *sub = appendNamed(folder, std::move(node));
        fillFolder(sub, path + QLatin1Char('/') + name, scanSub, seen);
    }
}

TObjectItem *Compilation::newFolder()
{
    return newFolder(Msg(49));
}

TObjectItem *Compilation::newFolder(const QString &name)
{
    if (!m_current || name.isEmpty() || name.contains(QLatin1Char('/')))
        return nullptr;
    auto node = std::make_unique<TObjectItem>();
    node->kind = TObjectItem::Folder;
    node->name = uniqueName(m_current, name, false);
    return appendNamed(m_current, std::move(node));
}

void Compilation::removeFromIndex(const TObjectItem *folder)
{
    // Drops the folder's own entry and those of all its descendants, before the nodes the entries
    // point to are destroyed.
    m_index.erase(
        std::remove_if(m_index.begin(), m_index.end(),
                       [&](const FolderIndexEntry &e) { return isAncestorOrSelf(folder, e.folder); }),
        m_index.end());
}

void Compilation::removeRows(QList<int> rows)
{
    if (!m_current)
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Nodes are taken by pointer before any erase, since erasing shifts row numbers; each is then
    // found again by pointer.
    std::vector<const TObjectItem *> chosen;
    for (int row : rows)
        if (row >= 0 && row < int(m_current->children.size()))
            chosen.push_back(m_current->children[size_t(row)].node.get());
    for (const TObjectItem *node : chosen) {
        auto &kids = m_current->children;
        auto it = std::find_if(kids.begin(), kids.end(),
                               [&](const TObjectItem::Child &c) { return c.node.get() == node; });
        if (it == kids.end())
            continue; // already gone with the other session nodes
        switch (node->kind) {
        case TObjectItem::Session: {
            // forgetSession erases all session nodes of the root and resets the imported size,
            // then rebuilds the total.
            forgetSession();
            break;
        }
        case TObjectItem::File:
            // Subtraction is clamped at 0 so the unsigned total cannot wrap.
            if (m_kind == DiscKind::Data)
                m_total -= std::min<uint64_t>(m_total, node->size);
            else
                m_total -= std::min<uint64_t>(m_total, uint64_t(std::max<int32_t>(node->duration, 0)));
            kids.erase(it);
            break;
        default:
            if (isAncestorOrSelf(node, m_current))
                continue; // never the folder being shown or one above it
            removeFromIndex(node);
            kids.erase(it);
            // A folder's size is not known without walking it, so the total is rebuilt from the
            // remaining index.
            recomputeTotal();
            break;
        }
    }
}

void Compilation::refreshIndexPaths()
{
    // A renamed folder changes the paths of all folders below it, so every entry is rebuilt.
    for (FolderIndexEntry &e : m_index)
        e.path = pathOf(e.folder);
}

QString Compilation::rename(int row, const QString &newName)
{
    if (!m_current || row < 0 || row >= int(m_current->children.size()))
        return {};
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed == QLatin1String(".") ||
        trimmed == QLatin1String(".."))
        return {};
    TObjectItem::Child &child = m_current->children[size_t(row)];
    if (child.name == trimmed)
        return trimmed;
    const QString name = uniqueName(m_current, trimmed, child.node->kind == TObjectItem::File, row);
    child.name = name;
    // A file node keeps its source path as its name; only the row name changes for it.
    if (child.node->kind != TObjectItem::File)
        child.node->name = name;
    if (child.node->kind == TObjectItem::Folder)
        refreshIndexPaths();
    return name;
}

void Compilation::forgetSession()
{
    m_sessionIndex = -1;
    m_importedSize = 0;
    auto &kids = m_root->children;
    kids.erase(
        std::remove_if(kids.begin(), kids.end(),
                       [](const TObjectItem::Child &c) { return c.node->kind == TObjectItem::Session; }),
        kids.end());
    recomputeTotal();
}

void Compilation::importSession(int index, uint64_t size, const QString &caption)
{
    // Only one imported session exists at a time; the earlier one and its size are dropped first.
    forgetSession();
    m_sessionIndex = index;
    m_importedSize = size;
    auto node = std::make_unique<TObjectItem>();
    node->kind = TObjectItem::Session;
    node->size = size;
    node->name = uniqueName(m_root.get(), caption, false);
    appendNamed(m_root.get(), std::move(node));
    recomputeTotal();
}

QList<int> Compilation::displayOrder(const TObjectItem *folder) const
{
    QList<int> order;
    if (!folder)
        return order;
    // Three passes over the children, one per kind, keep the original order within each kind.
    for (int kind : {int(TObjectItem::Folder), int(TObjectItem::Session), int(TObjectItem::File)})
        for (size_t i = 0; i < folder->children.size(); ++i)
            if (folder->children[i].node->kind == kind)
                order << int(i);
    return order;
}

void Compilation::collectNodes(const TObjectItem *folder, QStringList &prefix,
                               std::vector<ImageNode> &out) const
{
    // Files come first with their full component path; then each folder is listed with an empty
    // source before its contents. For example, root a.wav and folder M with b give [a.wav], [M],
    // [M, b]. Session nodes are never listed.
    for (const TObjectItem::Child &c : folder->children)
        if (c.node->kind == TObjectItem::File)
            out.push_back({prefix + QStringList{c.name}, c.node->name});
    for (const TObjectItem::Child &c : folder->children) {
        if (c.node->kind != TObjectItem::Folder)
            continue;
        prefix << c.name;
        out.push_back({prefix, QString()});
        collectNodes(c.node.get(), prefix, out);
        // prefix is restored after each folder so siblings start from the same components.
        prefix.removeLast();
    }
}

std::vector<ImageNode> Compilation::imageNodes() const
{
    std::vector<ImageNode> out;
    QStringList prefix;
    collectNodes(m_root.get(), prefix, out);
    return out;
}

QList<Compilation::Track> Compilation::audioTracks() const
{
    QList<Track> tracks;
    // Only the root's file rows are tracks, in row order; files inside folders are not.
    for (const TObjectItem::Child &c : m_root->children)
        if (c.node->kind == TObjectItem::File)
            tracks << Track{c.node->name, c.name, c.node->duration};
    return tracks;
}

} // namespace orva3::burner
