/*
 * Keeps an ordered list of playlist readers/writers and sends each file to the first one that
 * accepts it. Plugins sit at the front, counted by m_pluginCount, so insertPlugin and removePlugin
 * only touch that prefix. The built-in registrations that withBuiltin appends stay behind them.
 */
#include "playlist/playlistio.h"

#include "playlist/builtinformats.h"
#include "playlist/cuetracks.h"

namespace orva3 {

std::unique_ptr<PlaylistRegistry> PlaylistRegistry::withBuiltin()
{
    auto r = std::make_unique<PlaylistRegistry>();
    r->append(std::make_unique<BuiltinPlaylistFormats>());
    r->append(std::make_unique<CuePlaylistReader>());
    return r;
}

void PlaylistRegistry::insertPlugin(std::unique_ptr<PlaylistReaderWriter> rw)
{
    // Inserting at the end of the plugin prefix keeps plugins in arrival order, all ahead of the
    // built-in entries.
    m_items.insert(m_items.begin() + qsizetype(m_pluginCount), std::move(rw));
    ++m_pluginCount;
}

bool PlaylistRegistry::removePlugin(const QString &moduleFileName)
{
    // Only the first m_pluginCount entries are searched, so a built-in registration is never
    // removed. Module names compare without regard to case.
    for (size_t i = 0; i < m_pluginCount; ++i)
        if (m_items[i]->moduleFileName().compare(moduleFileName, Qt::CaseInsensitive) == 0) {
            m_items.erase(m_items.begin() + qsizetype(i));
            --m_pluginCount;
            return true;
        }
    return false;
}

void PlaylistRegistry::append(std::unique_ptr<PlaylistReaderWriter> rw)
{
    m_items.push_back(std::move(rw));
}

bool PlaylistRegistry::canRead(const QString &path) const
{
    for (const auto &rw : m_items)
        if (rw->CanRead(path))
            return true;
    return false;
}

TPlaylistRows PlaylistRegistry::ReadPlaylistFile(const QString &path) const
{
    TPlaylistRows rows;
    for (const auto &rw : m_items) {
        if (!rw->CanRead(path))
            continue;
        rw->Read(path, [&rows](const TMicroInfo &m) {
            EntryPtr e = NewEntry(m);
            rows.append({m.Title.isEmpty() ? FileNamePart(m.FileName) : m.Title, std::move(e)});
        });
        // Only the first reader that accepts the path is used, even if it adds no rows. A row
        // without a title shows its file name part.
        break;
    }
    return rows;
}

bool PlaylistRegistry::WritePlaylistFile(const QString &path, const TPlaylistRows &rows, bool absolute) const
{
    for (const auto &rw : m_items) {
        if (!rw->CanWrite(path))
            continue;
        return rw->Write(
            path, [&rows](int i) { return rows[i].entry->Micro; }, int(rows.size()), absolute);
    }
    return false;
}

QString PlaylistRegistry::PlaylistMasks() const
{
    QString masks;
    for (const auto &rw : m_items)
        masks += rw->GetFilter();
    return masks;
}

QString PlaylistRegistry::WritableMasks() const
{
    QString masks;
    for (const auto &rw : m_items)
        for (const QString &mask : rw->GetFilter().split(u';', Qt::SkipEmptyParts))
            if (mask.size() > 2 && rw->CanWrite(QStringLiteral("x") + mask.mid(1)))
                masks += mask + u';';
    return masks;
}

PlaylistRegistry &playlistRegistry()
{
    // Built on the first call. Function-local static initialization is thread-safe since C++11.
    static std::unique_ptr<PlaylistRegistry> registry = PlaylistRegistry::withBuiltin();
    return *registry;
}

} // namespace orva3
