/*
 * Reads and writes the per-user files of the freedesktop.org desktop conventions: base folders
 * from the XDG variables, desktop entries and their Exec lines, mimeapps.list associations,
 * shared-mime-info packages, hicolor icons and autostart paths. Grouped key=value files go through
 * KeyFile, which keeps the raw lines so an edit rewrites only the lines it touches. Every write
 * goes through writeFileAtomically, which first creates the folder. mimeapps.list edits all go
 * through editUserMimeApps, which reads the user file, lets a callback change it and writes it
 * back whole. A MIME package change is followed by a run of update-mime-database.
 */
#include "xdgdesktop.h"
#include "base/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace orva3::platform::xdg {

namespace {

// An unset, empty or relative value falls back to the home folder plus the given tail; e.g.
// XDG_DATA_HOME=data gives $HOME/.local/share.
QString envFolder(const char *name, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty() && value.startsWith(QLatin1Char('/')))
        return value;
    return QDir::homePath() + fallbackUnderHome;
}

// Splits on ':' and drops empty and relative entries; the fallback is used only when nothing is
// left, e.g. "rel:/opt/share" gives just /opt/share.
QStringList envFolders(const char *name, const QStringList &fallback)
{
    QStringList out;
    for (const QString &dir : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (dir.startsWith(QLatin1Char('/'))) // relative entries are invalid and ignored
            out << dir;
    return out.isEmpty() ? fallback : out;
}

// A missing or unreadable file reads as empty, and callers treat it like an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key=value file in groups, kept as its lines so that an edit changes only what it must.
class KeyFile {
public:
    // Splitting a text that ends in a newline leaves one empty last item. It is removed here and
    // bytes() adds the newline back, so an unchanged file keeps its line layout.
    explicit KeyFile(const QString &path)
    {
        const QString text = QString::fromUtf8(readAll(path));
        m_lines = text.split(QLatin1Char('\n'));
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast(); // the final newline
    }
    QByteArray bytes() const
    {
        QString text = m_lines.join(QLatin1Char('\n'));
        if (!m_lines.isEmpty())
            text += QLatin1Char('\n');
        return text.toUtf8();
    }

    std::optional<QString> value(const QString &group, const QString &key) const
    {
        const QList<int> at = keyLines(group, key);
        if (at.isEmpty())
            return std::nullopt;
        const QString &line = m_lines[at.first()];
        // The first occurrence wins. The value is everything after the first '=', trimmed, so
        // "Name = A=B " gives "A=B".
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    QStringList keys(const QString &group) const
    {
        QStringList out;
        const int header = findGroup(group);
        if (header < 0)
            return out;
        // Lists only the first group of that name, skipping blank lines, comments and lines with
        // no key before '='.
        for (int i = header + 1; i < groupEnd(header); ++i) {
            const QString line = m_lines[i].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                out << line.left(eq).trimmed();
        }
        return out;
    }
    void setValue(const QString &group, const QString &key, const QString &value)
    {
        const QString line = key + QLatin1Char('=') + value;
        int header = findGroup(group);
        // A missing group is appended at the end, after a blank separator line when the file's
        // last line has text.
        if (header < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines << QString();
            m_lines << QLatin1Char('[') + group + QLatin1Char(']') << line;
            return;
        }
        // A key repeated (in its group or a repeat of the group) is set once: another reader may
        // take the last line, and a stale repeat would undo the edit.
        const QList<int> at = keyLines(group, key);
        if (!at.isEmpty()) {
            m_lines[at.first()] = line;
            // Repeats are removed from the last to the first, so the earlier indices in at stay
            // valid.
            for (int i = int(at.size()) - 1; i > 0; --i)
                m_lines.removeAt(at[i]);
            return;
        }
        // After the group's last non-blank line, so a blank line between groups stays.
        int end = groupEnd(header);
        // For lines [A], x=1, blank, [B], groupEnd gives 3. The blank at index 2 is stepped back
        // over, and the key is inserted at 2, before the blank.
        while (end - 1 > header && m_lines[end - 1].trimmed().isEmpty())
            --end;
        m_lines.insert(end, line);
    }
    void removeKey(const QString &group, const QString &key)
    {
        const QList<int> at = keyLines(group, key);
        // Removes from the back so earlier indices stay valid; a key that is not there leaves the
        // lines unchanged.
        for (int i = int(at.size()) - 1; i >= 0; --i)
            m_lines.removeAt(at[i]);
    }

private:
    // The header must match exactly after trimming, with letter case counted; the first match is
    // returned.
    int findGroup(const QString &group) const
    {
        const QString header = QLatin1Char('[') + group + QLatin1Char(']');
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].trimmed() == header)
                return i;
        return -1;
    }
    // Returns the index of the next header line, or the line count when the group is last.
    int groupEnd(int header) const
    {
        for (int i = header + 1; i < m_lines.size(); ++i)
            if (m_lines[i].trimmed().startsWith(QLatin1Char('[')))
                return i;
        return int(m_lines.size());
    }
    // Every line of the key, in each group of that name, in file order.
    QList<int> keyLines(const QString &group, const QString &key) const
    {
        const QString header = QLatin1Char('[') + group + QLatin1Char(']');
        QList<int> out;
        bool inGroup = false;
        for (int i = 0; i < m_lines.size(); ++i) {
            const QString &line = m_lines[i];
            // Every '[' line switches groups, and a repeat of the wanted group switches inGroup
            // back on, so its keys count too.
            if (line.trimmed().startsWith(QLatin1Char('['))) {
                inGroup = line.trimmed() == header;
                continue;
            }
            const int eq = int(line.indexOf(QLatin1Char('=')));
            if (inGroup && eq > 0 && line.left(eq).trimmed() == key)
                out << i;
        }
        return out;
    }

    QStringList m_lines;
};

// Splits on ';', trims each part and drops empty ones, e.g. "a; ;b;" gives a and b.
QStringList splitList(const QString &value)
{
    QStringList out;
    for (const QString &part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

QString joinList(const QStringList &items)
{
    // Adds a trailing ';', e.g. {a, b} gives "a;b;"; an empty list becomes an empty string.
    return items.isEmpty() ? QString() : items.join(QLatin1Char(';')) + QLatin1Char(';');
}

const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");

// The edit itself cannot fail; the result is that of writing the whole file back.
bool editUserMimeApps(const std::function<void(KeyFile &)> &edit)
{
    KeyFile file(userMimeAppsPath());
    edit(file);
    return writeFileAtomically(userMimeAppsPath(), file.bytes());
}

// An empty list removes the key instead of writing an empty value.
void setListKey(KeyFile &file, const QString &group, const QString &key, const QStringList &items)
{
    if (items.isEmpty())
        file.removeKey(group, key);
    else
        file.setValue(group, key, joinList(items));
}

} // namespace

QString dataHome()
{
    return envFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString configHome()
{
    return envFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QStringList configDirs()
{
    return envFolders("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList dataDirs()
{
    return envFolders("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

// False when the parent folder cannot be created; otherwise the result of saveFileWhole.
bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return saveFileWhole(path, bytes);
}

// --- Desktop entries -------------------------------------------------------------------------

QString quoteExecArgument(const QString &argument)
{
    // Doubles each '%' so it cannot be read as a field code. It quotes when the text is empty or
    // holds a reserved character, and inside the quotes '"', '`', '$' and '\' get a backslash. So
    // "a b$" becomes "a b\$" in quotes, and "50%" becomes 50%% without quotes.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = text.isEmpty();
    for (QChar c : text)
        if (kReserved.contains(c))
            quote = true;
    if (!quote)
        return text;
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// The field code is appended unquoted so that it stays a code for the launcher to expand.
QString execLine(const QString &program, const QStringList &arguments, const QString &fieldCode)
{
    QStringList parts{quoteExecArgument(program)};
    for (const QString &a : arguments)
        parts << quoteExecArgument(a);
    if (!fieldCode.isEmpty())
        parts << fieldCode;
    return parts.join(QLatin1Char(' '));
}

// Whitespace outside quotes separates arguments; inside quotes a backslash takes the next
// character literally. An unterminated quote gives nullopt, and "" still yields an empty argument
// because the quote sets inArgument.
std::optional<QStringList> splitExecLine(const QString &exec)
{
    QStringList out;
    QString current;
    bool inArgument = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                out << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        out << current;
    // In each argument "%%" becomes "%", except an argument that is exactly a field code such as
    // "%f", which is kept whole; e.g. "50%%" gives "50%".
    for (QString &a : out)
        if (!(a.size() == 2 && a[0] == QLatin1Char('%') && a[1] != QLatin1Char('%')))
            a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return out;
}

// Escapes backslash, newline, tab and carriage return for the value layer of the file; a space is
// escaped only at index 0.
QString escapeValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s"); // a leading space would be trimmed away
        else
            out += c;
    }
    return out;
}

// A lone trailing backslash is kept as it is, and "a\nb" gives a, a line break, then b.
QString unescapeValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + QString(n); // not an escape of this layer: Exec's own
    }
    return out;
}

QString applicationsFolder()
{
    return dataHome() + QStringLiteral("/applications");
}

QString userDesktopEntryPath(const QString &id)
{
    return applicationsFolder() + QLatin1Char('/') + id;
}

// An empty id, or one containing '/', finds nothing. The user's applications folder is searched
// first, then each data folder's, and the first file found wins. Each '-' is also tried as a
// subfolder split, e.g. "a-b-c.desktop" also tries a/b-c.desktop, then a-b/c.desktop.
QString findDesktopEntry(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return {};
    QStringList folders{applicationsFolder()};
    for (const QString &dir : dataDirs())
        folders << dir + QStringLiteral("/applications");
    for (const QString &folder : folders) {
        const QString path = folder + QLatin1Char('/') + id;
        if (QFileInfo(path).isFile())
            return path;
        // An id "vendor-app.desktop" may also live as vendor/app.desktop.
        for (int dash = id.indexOf(QLatin1Char('-')); dash > 0;
             dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
            const QString nested =
                folder + QLatin1Char('/') + id.left(dash) + QLatin1Char('/') + id.mid(dash + 1);
            if (QFileInfo(nested).isFile())
                return nested;
        }
    }
    return {};
}

// A list of a desktop entry, each item escaped: an item read from another file (an unescaped
// line break) must not become a line of its own.
static QString escapedList(const QStringList &items)
{
    QStringList escaped;
    for (const QString &item : items)
        escaped << escapeValue(item);
    return joinList(escaped);
}

bool writeDesktopEntry(const QString &path, const DesktopEntry &entry)
{
    // Type, Version and Terminal are fixed. Name and Exec are always written, even when empty; the
    // other keys appear only when set.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=") + escapeValue(entry.name) + QLatin1Char('\n');
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapeValue(entry.comment) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeValue(entry.icon) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + escapeValue(entry.exec) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!entry.mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + escapedList(entry.mimeTypes) + QLatin1Char('\n');
    if (!entry.categories.isEmpty())
        text += QStringLiteral("Categories=") + escapedList(entry.categories) + QLatin1Char('\n');
    if (entry.noDisplay)
        text += QStringLiteral("NoDisplay=true\n");
    if (!entry.actions.isEmpty()) {
        QStringList ids;
        for (const DesktopAction &a : entry.actions)
            ids << a.id;
        text += QStringLiteral("Actions=") + joinList(ids) + QLatin1Char('\n');
        for (const DesktopAction &a : entry.actions) {
            // Each action gets its own group after the main one, separated by a blank line; action
            // ids are written without escaping.
            text += QStringLiteral("\n[Desktop Action ") + a.id + QStringLiteral("]\n");
            text += QStringLiteral("Name=") + escapeValue(a.name) + QLatin1Char('\n');
            text += QStringLiteral("Exec=") + escapeValue(a.exec) + QLatin1Char('\n');
        }
    }
    return writeFileAtomically(path, text.toUtf8());
}

// Requires a Type key in [Desktop Entry], whatever its value. Missing keys read as empty strings,
// lists are unescaped before they are split on ';', and NoDisplay counts only when it is exactly
// "true".
std::optional<DesktopEntry> readDesktopEntry(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const KeyFile file(path);
    const QString main = QStringLiteral("Desktop Entry");
    const auto get = [&](const QString &group, const char *key) {
        return unescapeValue(file.value(group, QLatin1String(key)).value_or(QString()));
    };
    if (!file.value(main, QStringLiteral("Type")))
        return std::nullopt;
    DesktopEntry entry;
    entry.name = get(main, "Name");
    entry.comment = get(main, "Comment");
    entry.exec = get(main, "Exec");
    entry.icon = get(main, "Icon");
    entry.mimeTypes = splitList(get(main, "MimeType"));
    entry.categories = splitList(get(main, "Categories"));
    entry.noDisplay = get(main, "NoDisplay") == QLatin1String("true");
    for (const QString &id : splitList(get(main, "Actions"))) {
        const QString group = QStringLiteral("Desktop Action ") + id;
        // Each id listed in Actions reads its own group; an id with no group gives an action with
        // an empty name and exec.
        entry.actions.append({id, get(group, "Name"), get(group, "Exec")});
    }
    return entry;
}

// --- mimeapps.list ---------------------------------------------------------------------------

QString userMimeAppsPath()
{
    return configHome() + QStringLiteral("/mimeapps.list");
}

// Precedence order is the config home, then the config dirs, then the applications folder of the
// data home, then those of the data dirs. In each folder the desktop-specific files come before
// the plain mimeapps.list; e.g. XDG_CURRENT_DESKTOP=A:B gives a-mimeapps.list, then
// b-mimeapps.list, then mimeapps.list.
QStringList mimeAppsSearchPath()
{
    QStringList desktops;
    for (const QString &d :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower();
    QStringList folders{configHome()};
    folders << configDirs();
    folders << dataHome() + QStringLiteral("/applications");
    for (const QString &dir : dataDirs())
        folders << dir + QStringLiteral("/applications");
    QStringList out;
    for (const QString &folder : folders) {
        for (const QString &d : desktops)
            out << folder + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
        out << folder + QStringLiteral("/mimeapps.list");
    }
    return out;
}

// The first file in search order whose Default Applications list names an id with an existing
// desktop entry decides. An id without an entry is skipped for the next id or the next file, and
// Added Associations are not read.
QString defaultApplication(const QString &mimeType)
{
    for (const QString &path : mimeAppsSearchPath()) {
        if (!QFileInfo(path).isFile())
            continue;
        const KeyFile file(path);
        for (const QString &id : splitList(file.value(kDefaults, mimeType).value_or(QString())))
            if (!findDesktopEntry(id).isEmpty())
                return id;
    }
    return {};
}

// Reads only the user's file and does not check that the ids have desktop entries.
QStringList userDefaultApplications(const QString &mimeType)
{
    return splitList(KeyFile(userMimeAppsPath()).value(kDefaults, mimeType).value_or(QString()));
}

// Makes id the only default and moves it to the front of Added Associations, keeping the other ids
// in order; added "b;a;" with id a becomes "a;b;".
bool setDefaultApplication(const QString &mimeType, const QString &id)
{
    return editUserMimeApps([&](KeyFile &file) {
        file.setValue(kDefaults, mimeType, joinList({id}));
        QStringList added = splitList(file.value(kAdded, mimeType).value_or(QString()));
        added.removeAll(id);
        added.prepend(id);
        setListKey(file, kAdded, mimeType, added);
    });
}

// An empty list removes the key.
bool setUserDefaultApplications(const QString &mimeType, const QStringList &ids)
{
    return editUserMimeApps([&](KeyFile &file) { setListKey(file, kDefaults, mimeType, ids); });
}

// Removes id from both groups, and a list left empty loses its key. When id is not listed, the
// lines stay unchanged but the file is still written.
bool removeApplication(const QString &mimeType, const QString &id)
{
    return editUserMimeApps([&](KeyFile &file) {
        for (const QString &group : {kDefaults, kAdded}) {
            const std::optional<QString> value = file.value(group, mimeType);
            if (!value)
                continue;
            QStringList items = splitList(*value);
            if (items.removeAll(id) > 0)
                setListKey(file, group, mimeType, items);
        }
    });
}

// Moves id to the front of Added Associations without touching the defaults.
bool addAssociation(const QString &mimeType, const QString &id)
{
    return editUserMimeApps([&](KeyFile &file) {
        QStringList added = splitList(file.value(kAdded, mimeType).value_or(QString()));
        added.removeAll(id);
        added.prepend(id);
        setListKey(file, kAdded, mimeType, added);
    });
}

// --- MIME types ------------------------------------------------------------------------------

QString mimeTypeForExtension(const QString &ext)
{
    // Takes "txt" or ".txt"; an empty extension gives an empty result.
    const QString bare = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    if (bare.isEmpty())
        return {};
    // Only a type whose own pattern is "*.<ext>": "x.~S~" also matches the backup-file pattern "*~",
    // which is no type of that extension.
    const QString pattern = QStringLiteral("*.") + bare;
    const QMimeDatabase db;
    // A placeholder name "x.<ext>" is looked up, and the first type, in the database's order, with
    // a glob equal to "*.<ext>" regardless of case is returned.
    for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("x.") + bare))
        for (const QString &glob : type.globPatterns())
            if (glob.compare(pattern, Qt::CaseInsensitive) == 0)
                return type.name();
    return {};
}

QString mimePackagePath(const QString &package)
{
    return dataHome() + QStringLiteral("/mime/packages/") + package + QStringLiteral(".xml");
}

// A missing file parses as empty input and gives an empty list. Elements before the first
// mime-type are ignored; only a comment without xml:lang is taken, and the last such comment wins.
QList<OwnMimeType> readMimePackage(const QString &package)
{
    QList<OwnMimeType> out;
    QXmlStreamReader xml(readAll(mimePackagePath(package)));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("mime-type")) {
            out.append({xml.attributes().value(QLatin1String("type")).toString(), {}, {}, {}});
        } else if (!out.isEmpty() && name == QLatin1String("comment") &&
                   xml.attributes().value(QLatin1String("xml:lang")).isEmpty()) {
            out.last().comment = xml.readElementText();
        } else if (!out.isEmpty() && name == QLatin1String("glob")) {
            out.last().globs << xml.attributes().value(QLatin1String("pattern")).toString();
        } else if (!out.isEmpty() && name == QLatin1String("icon")) {
            out.last().icon = xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    return out;
}

bool writeMimePackage(const QString &package, const QList<OwnMimeType> &types)
{
    const QString path = mimePackagePath(package);
    const QString mimeFolder = dataHome() + QStringLiteral("/mime");
    // An empty list removes the package file, where an absent file counts as success, and still
    // rebuilds the database so the removed types disappear.
    if (types.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return false;
        return updateMimeDatabase(mimeFolder);
    }
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    // The shared-mime-info namespace is declared as the default, so the unprefixed elements below
    // belong to it.
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (const OwnMimeType &t : types) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), t.name);
        if (!t.comment.isEmpty())
            xml.writeTextElement(QStringLiteral("comment"), t.comment);
        if (!t.icon.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("icon"));
            xml.writeAttribute(QStringLiteral("name"), t.icon);
        }
        for (const QString &glob : t.globs) {
            xml.writeEmptyElement(QStringLiteral("glob"));
            xml.writeAttribute(QStringLiteral("pattern"), glob);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The database is rebuilt only after the write succeeds, because && stops at the first false.
    return writeFileAtomically(path, bytes) && updateMimeDatabase(mimeFolder);
}

// Creates the packages folder, ignoring failure, then runs the tool with stdout discarded and
// stderr forwarded. It waits up to 60 s and is true only on a normal exit with code 0; a tool that
// cannot start makes waitForFinished false.
bool updateMimeDatabase(const QString &mimeFolder)
{
    QDir().mkpath(mimeFolder + QStringLiteral("/packages"));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral("update-mime-database"), {mimeFolder});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// --- Icons -----------------------------------------------------------------------------------

QString iconPath(const QString &context, const QString &name, const QString &suffix)
{
    // SVG files go to scalable, every other suffix to 48x48; e.g. apps, foo, png gives
    // .../icons/hicolor/48x48/apps/foo.png.
    const QString size =
        suffix == QLatin1String("svg") ? QStringLiteral("scalable") : QStringLiteral("48x48");
    return dataHome() + QStringLiteral("/icons/hicolor/") + size + QLatin1Char('/') + context +
           QLatin1Char('/') + name + QLatin1Char('.') + suffix;
}

bool installIcon(const QString &source, const QString &context, const QString &name)
{
    // An empty or unreadable source is a failure. An identical target counts as done and is not
    // rewritten; the suffix is lowercased.
    const QByteArray bytes = readAll(source);
    if (bytes.isEmpty())
        return false;
    const QString target = iconPath(context, name, QFileInfo(source).suffix().toLower());
    if (readAll(target) == bytes)
        return true;
    return writeFileAtomically(target, bytes);
}

// --- Autostart -------------------------------------------------------------------------------

QString userAutostartPath(const QString &id)
{
    // The path under the config home; nothing checks that it exists.
    return configHome() + QStringLiteral("/autostart/") + id;
}

// One path per config dir, in the order of configDirs; none is checked for existence.
QStringList systemAutostartPaths(const QString &id)
{
    QStringList out;
    for (const QString &dir : configDirs())
        out << dir + QStringLiteral("/autostart/") + id;
    return out;
}

} // namespace orva3::platform::xdg
