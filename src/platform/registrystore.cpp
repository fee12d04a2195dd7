/*
 * Keeps a registry-like store of keys and named values in one INI file. Each key is an INI section
 * whose path is normalised to backslashes, and value names and values are escaped to survive INI
 * lines. Writers take an exclusive flock on a lock file beside the store, then reload, change and
 * save the whole file. Readers only load it. LockedKey is the adaptor between one section of a
 * loaded IniDocument and the RegistryKey interface.
 */
#include "registrystore.h"
#include "base/savefile.h"

#include "base/inidocument.h"
#include "base/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orva3::platform {
namespace {

// Value names and values are escaped so any text survives the INI lines: names may not hold
// "=" or start a comment or section, values keep their spaces and line breaks.
QString escapeName(const QString &name)
{
    // "@" stands for the empty name, so a real name starting with "@" has that first character
    // escaped.
    if (name.isEmpty())
        return QStringLiteral("@"); // the key's default value
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool edgeSpace = c == QLatin1Char(' ') && (i == 0 || i == name.size() - 1);
        // Each escaped character becomes "%" and two hex digits, so " a=b" is written as
        // "%20a%3db".
        if (c == QLatin1Char('%') || c == QLatin1Char('=') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r') ||
            (i == 0 && (c == QLatin1Char(';') || c == QLatin1Char('[') || c == QLatin1Char('@'))) ||
            edgeSpace)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString &text)
{
    if (text == QLatin1String("@"))
        return {};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" not followed by two valid hex digits is kept as a literal character.
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            bool ok = false;
            const ushort code = text.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Values are quoted and their backslashes and line breaks escaped, so "a\b" followed by a line
// break is written as "a\\b\n" inside the quotes.
QString escapeValue(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// The surrounding quotes are stripped only when both are present; a backslash before any other
// character yields that character.
QString unescapeValue(const QString &text)
{
    QString t = text;
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) {
            const QChar n = t[++i];
            out += n == QLatin1Char('n') ? QChar(u'\n') : n == QLatin1Char('r') ? QChar(u'\r') : n;
        } else {
            out += t[i];
        }
    }
    return out;
}

// An exclusive lock on <store>.lock for the lifetime of the object.
class FileLock {
public:
    // Creates the store's folder first, so the lock file can be made on first use. The lock wait
    // is retried when a signal interrupts it. When the file cannot be opened, m_fd stays negative
    // and no lock is held.
    explicit FileLock(const QString &storePath)
    {
        QDir().mkpath(QFileInfo(storePath).absolutePath());
        m_fd = ::open(QFile::encodeName(storePath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

// A missing or unreadable file loads as an empty document.
IniDocument loadStore(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? IniDocument::parse(decodeLegacyText(f.readAll())) : IniDocument();
}

// saveFileWhole replaces the whole file, which read relies on.
bool saveStore(const QString &path, const IniDocument &doc)
{
    return saveFileWhole(path, doc.toText().toUtf8());
}

// Holds a reference to the caller's document, so it must not outlive it; changes reach disk only
// when the caller saves the document.
class LockedKey final : public RegistryKey {
public:
    LockedKey(IniDocument &doc, QString section) : m_doc(doc), m_section(std::move(section)) {}
    std::optional<QString> read(const QString &name) const override
    {
        const std::optional<QString> raw = m_doc.value(m_section, escapeName(name));
        return raw ? std::optional<QString>(unescapeValue(*raw)) : std::nullopt;
    }
    void write(const QString &name, const QString &value) override
    {
        m_doc.setValue(m_section, escapeName(name), escapeValue(value));
    }
    // Removing a section's last value also removes the section, so keyExists turns false for the
    // key.
    bool remove(const QString &name) override
    {
        const bool removed = m_doc.removeKey(m_section, escapeName(name));
        if (removed && m_doc.keys(m_section).isEmpty())
            m_doc.removeSection(m_section);
        return removed;
    }
    QStringList valueNames() const override
    {
        QStringList out;
        const QStringList keys = m_doc.keys(m_section);
        for (const QString &k : keys)
            out << unescapeName(k);
        return out;
    }

private:
    IniDocument &m_doc;
    QString m_section;
};

} // namespace

// Slashes and backslashes are treated alike and empty segments dropped, so "/Software//orva3/"
// becomes "Software\orva3".
QString normalizeKeyPath(const QString &key)
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

RegistryStore::RegistryStore(QString path) : m_path(std::move(path))
{}

RegistryStore RegistryStore::currentUser()
{
    // Follows the XDG base directory rule: XDG_CONFIG_HOME, else ~/.config.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return RegistryStore(config + QStringLiteral("/orva3/registry.ini"));
}

RegistryStore RegistryStore::localMachine()
{
    return RegistryStore(QStringLiteral("/etc/xdg/orva3/registry.ini"));
}

// The lock is held from load through save, so concurrent writers cannot lose each other's changes.
// When fn returns false, nothing is saved.
bool RegistryStore::transaction(const std::function<bool(RegistryKey &)> &fn, const QString &key) const
{
    FileLock lock(m_path);
    IniDocument doc = loadStore(m_path);
    LockedKey locked(doc, normalizeKeyPath(key));
    if (!fn(locked))
        return false;
    return saveStore(m_path, doc);
}

std::optional<QString> RegistryStore::read(const QString &key, const QString &name) const
{
    // Readers take no lock: the file is only ever replaced whole, so a read sees either the old
    // or the new store.
    IniDocument doc = loadStore(m_path);
    return LockedKey(doc, normalizeKeyPath(key)).read(name);
}

QStringList RegistryStore::valueNames(const QString &key) const
{
    IniDocument doc = loadStore(m_path);
    return LockedKey(doc, normalizeKeyPath(key)).valueNames();
}

bool RegistryStore::keyExists(const QString &key) const
{
    return loadStore(m_path).hasSection(normalizeKeyPath(key));
}

bool RegistryStore::write(const QString &key, const QString &name, const QString &value) const
{
    return transaction(
        [&](RegistryKey &k) {
            k.write(name, value);
            return true;
        },
        key);
}

bool RegistryStore::remove(const QString &key, const QString &name) const
{
    // Returns false without saving when the name did not exist.
    return transaction([&](RegistryKey &k) { return k.remove(name); }, key);
}

// Returns false without saving when the key has no section.
bool RegistryStore::removeKey(const QString &key) const
{
    FileLock lock(m_path);
    IniDocument doc = loadStore(m_path);
    return doc.removeSection(normalizeKeyPath(key)) && saveStore(m_path, doc);
}

} // namespace orva3::platform
