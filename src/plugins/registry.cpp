/*
 * Turns a plugin file name into an opened library and its entry point, calls header entry points
 * into a zeroed scratch block, and keeps each registry's list in its settings section. OpenPlugin
 * runs its checks in order (own program name, folder look-up, the already-loaded test for
 * encoders, the ELF exports, the choice of entry point) before anything is opened, so
 * Registry::Load only ever receives an opened module. Restore reads Count and the numbered keys
 * from one loaded document and Loads each name. Store rewrites only those keys, and only when
 * PluginListsWritable allows it, then saves the document.
 */
#include "registry.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/logging.h"
#include "base/settings.h"
#include "platform/elfsymbols.h"
#include "platform/sharedlibrary.h"
#include "plugins/pluginfolders.h"

#include <QFileInfo>

#include <cstring>

namespace orva3::plugins {

QString ProgramFileName()
{
    // Only the last path component is returned, so a listed plain name can be compared with it
    // directly.
    return QFileInfo(paths::programPath()).fileName();
}

bool PluginListsWritable(const IniFile &settings)
{
    // A read-only base folder, or SYSTEM ALLPLG set, stops writing. ALLPLG counts as false when
    // the key is missing.
    return !paths::isReadOnly() &&
           !settings.readBool(QStringLiteral("SYSTEM"), QStringLiteral("ALLPLG"), false);
}

int OpenPlugin(const PluginKind &kind, const QString &fileName, OpenedPlugin *out)
{
    // The comparison ignores case, like indexOf, so the program itself is never opened as a
    // plugin.
    if (fileName.compare(ProgramFileName(), Qt::CaseInsensitive) == 0)
        return kLoadOwnFile;
    // An empty result means no plugin folder holds the name.
    const QString path = ResolvePluginFile(fileName);
    if (path.isEmpty()) {
        qCDebug(lcPlugins) << "no plugin file" << fileName;
        return kLoadFailed;
    }
    // Encoders only: a path the process already has loaded is reported instead of being opened
    // again.
    if (kind.code == kKindEncoder && platform::SharedLibrary::isLoaded(path))
        return kLoadInProcess;
    // The exports first: a file that is no plugin of this kind is never loaded.
    const platform::ElfExports exports = platform::readElfExportsFromFile(path);
    if (!exports.loadableHere()) {
        qCDebug(lcPlugins) << path << "is no loadable library:" << exports.error;
        return kLoadFailed;
    }
    int entryIndex = -1;
    // Tries entry point 0, then 1, and the first one exported wins; a null name at either index is
    // skipped. Example: a file that exports only the second name gives entryIndex 1.
    for (int i = 0; i < 2 && entryIndex < 0; ++i)
        if (kind.entryPoints[i] && exports.exports(kind.entryPoints[i]))
            entryIndex = i;
    if (entryIndex < 0) {
        qCDebug(lcPlugins) << path << "exports no" << kind.entryPoints[0];
        return kLoadNoEntry;
    }
    QString error;
    // The library is opened only after the exports check has passed, and the handle is never
    // closed here.
    void *module = platform::SharedLibrary::open(path, &error);
    if (!module) {
        qCWarning(lcPlugins) << "cannot load" << path << ':' << error;
        return kLoadFailed;
    }
    void *entry = platform::SharedLibrary::symbol(module, kind.entryPoints[entryIndex]);
    if (!entry)
        return kLoadNoEntry; // the loader's table disagrees with the sections: the library stays
    // out is written only on success, so callers should read it only when kLoadOk comes back.
    out->path = path;
    out->module = module;
    out->entry = entry;
    out->entryIndex = entryIndex;
    return kLoadOk;
}

int CallHeaderEntry(void *entry, void *header, size_t headerBytes, bool returnsValue)
{
    // Room for a plugin that fills more slots than this kind keeps.
    alignas(16) unsigned char block[1024] = {};
    // 1 stands for acceptance when the entry point returns nothing.
    int result = 1;
    if (returnsValue)
        result = reinterpret_cast<int (*)(void *)>(entry)(block);
    else
        reinterpret_cast<void (*)(void *)>(entry)(block);
    // Copies headerBytes, but never more than the 1024-byte block; bytes of header past that stay
    // as they were.
    std::memcpy(header, block, std::min(headerBytes, sizeof block));
    return result;
}

int RegistryBase::indexOf(const QString &fileName) const
{
    // Linear search that ignores case and returns -1 when the name is absent. Load relies on it,
    // so a name that differs only in case counts as already registered.
    for (int i = 0; i < count(); ++i)
        if (fileNameAt(i).compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RegistryBase::Restore(const IniFile &settings)
{
    const QString section = QString::fromLatin1(m_kind.section);
    const QString prefix = QString::fromLatin1(m_kind.keyPrefix);
    // One read of the file for the whole list, with the values as the single-key reads give them.
    const IniDocument doc = settings.load();
    const std::optional<QString> count = doc.value(section, QStringLiteral("Count"));
    // A missing Count, a value that is not a number, or a negative value all give 0. Example:
    // Count="3" unquotes to 3, so prefix1 to prefix3 are read.
    const int listed = std::max(0, count ? ini::parseInteger(ini::unquote(*count)).value_or(0) : 0);
    // Keys are 1-based, and names past kMaxRegistryEntries are never read.
    for (int n = 1; n <= std::min(listed, kMaxRegistryEntries); ++n) {
        const std::optional<QString> value = doc.value(section, prefix + QString::number(n));
        // A missing key or an empty value is skipped; the loop goes on to the next number.
        const QString name = value ? ini::unquote(*value).left(IniFile::kMaxValueLength) : QString();
        if (!name.isEmpty())
            Load(name);
    }
}

bool RegistryBase::Store(Settings &settings) const
{
    // Returns true when writing is off, so callers do not treat it as a failure.
    if (!PluginListsWritable(settings.file()))
        return true;
    const QString section = QString::fromLatin1(m_kind.section);
    const QString prefix = QString::fromLatin1(m_kind.keyPrefix);
    IniDocument doc = settings.load();
    // Only the list's own keys go: a section may hold other settings too (CDBURNER holds the
    // burner's title, speed and folders beside its decoder list).
    const auto listKey = [&prefix](const QString &key) {
        if (key.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
            return true;
        // Matches only the prefix followed by one or more digits, ignoring case. With a prefix
        // "P": "P12" matches, while "P" and "P1a" do not.
        if (!key.startsWith(prefix, Qt::CaseInsensitive) || key.size() == prefix.size())
            return false;
        for (qsizetype i = prefix.size(); i < key.size(); ++i)
            if (!key[i].isDigit())
                return false;
        return true;
    };
    // The inner loop removes every copy of a duplicated key until removeKey reports none left.
    // Stale numbered keys beyond the new Count go as well.
    for (const QString &key : doc.keys(section))
        if (listKey(key))
            while (doc.removeKey(section, key)) {
            }
    // Written after the removal and numbered from 1 in list order, so Restore reads the entries
    // back in the same order.
    doc.setValue(section, QStringLiteral("Count"), QString::number(count()));
    for (int i = 0; i < count(); ++i)
        doc.setValue(section, prefix + QString::number(i + 1), fileNameAt(i));
    // Only the save can report failure.
    return settings.save(doc);
}

} // namespace orva3::plugins
