/*
 * Writes and undoes the program's desktop file associations: desktop entries, default
 * applications, a package of invented MIME types, folder verbs, autoplay handlers and autostart
 * entries. `FileTypeRecord` turns a row of the file-types table into a `TTypeInfo`. `Associate`
 * and `AssociateRecord` first back up the previous default, then `writeOne` writes the entry and
 * default. Invented MIME types gather in a package list that is read once and written only when it
 * changed. Backups are INI files whose RESTOREEXT section lists extensions and whose RESTORE
 * section holds "Point<ext><key>" values, which `Restore` walks back.
 */
#include "shellregistration.h"

#include "base/apppaths.h"
#include "formats/formattable.h"
#include "platform/xdgdesktop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace orva3::shell {

namespace xdg = platform::xdg;

namespace {

// The page's entries (two extensions stand twice, so that each keeps its settings key). What
// each one is, its category (icon and verb), the format table says; "AudioCD" is the audio disc
// class.
constexpr const char *kFileTypeEntries[kFileTypeCount] = {
    ".wav", ".mp1", ".mp2",    ".mp3", ".ogg",  ".wma", ".cda",  ".umx", ".mod",  ".mtm",  ".mo3",
    ".it",  ".xm",  ".s3m",    ".avi", ".wmv",  ".mpe", ".mpeg", ".mpg", ".mp3",  ".o3sp", ".pls",
    ".~S~", ".m3u", "AudioCD", ".cda", ".divx", ".vob", ".pla",  ".m2v", ".flac", ".opus", ".m4a",
};
// `entry == kAudioCdClass` compares text, not pointers, because the `const char *` converts to a
// string_view.
constexpr std::string_view kAudioCdClass = "AudioCD";

// Returns `FileCategory::None` when the format table has no row for the entry.
FileCategory entryCategory(int index)
{
    const char *entry = kFileTypeEntries[index];
    if (entry == kAudioCdClass)
        return FileCategory::Audio;
    const FormatRow *row = FindFormat(entry);
    return row ? row->category : FileCategory::None;
}

// The command letter of an entry's verb: 'A' for the audio disc class.
char entryLetter(int index)
{
    // Must come before the category switch, since the disc class has the audio category and would
    // otherwise get 'F'.
    if (kFileTypeEntries[index] == kAudioCdClass)
        return 'A';
    // Audio, video and unknown entries all share the plain play letter 'F'.
    switch (entryCategory(index)) {
    case FileCategory::SkinPackage:
        return 'S';
    case FileCategory::Playlist:
        return 'P';
    case FileCategory::Audio:
    case FileCategory::Video:
    case FileCategory::None:
        break;
    }
    return 'F';
}

// The icon set's files by index, and the names they are installed under.
constexpr const char *kIconNames[] = {"orva3-audio", "orva3-video", "orva3-skin", "orva3-playlist"};
constexpr const char *kAppIcon = "orva3";

// Marks MIME types invented by `MimeTypeFor`. `writeOne` adds a type to the own package only when
// this infix is present.
const QString kOwnTypeInfix = QStringLiteral("/x-orva3-");
const QString kPackage = QStringLiteral("orva3");

// The top-level MIME type our own type of a category gets.
QString mimeTopLevel(FileCategory category)
{
    return category == FileCategory::Audio   ? QStringLiteral("audio")
           : category == FileCategory::Video ? QStringLiteral("video")
                                             : QStringLiteral("application");
}

// "file,index" → file and index (the index after the last comma).
std::pair<QString, int> splitIconRef(const QString &ref)
{
    // The last comma is used, so a path holding commas still splits. For example, "/a,b/icons,2"
    // gives "/a,b/icons" and 2. With no comma, or a non-number after it, the index is 0.
    const int comma = ref.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return {ref, 0};
    bool ok = false;
    const int index = ref.mid(comma + 1).trimmed().toInt(&ok);
    return {ref.left(comma), ok ? index : 0};
}

// The icon name a type gets for its icon reference, installing the icon where the desktop looks.
QString installTypeIcon(const QString &iconRef, const QString &mimeType)
{
    // `IconFileFor` rejects a folder reference whose index is outside the icon names, so the array
    // access below only sees valid indices.
    const auto [file, index] = splitIconRef(iconRef);
    const QString source = IconFileFor(iconRef);
    if (source.isEmpty())
        return {};
    QString name;
    if (QFileInfo(file).isDir()) {
        name = QLatin1String(kIconNames[index]);
    } else {
        // A single icon file is named after the MIME type. For example, "audio/x-orva3-foo"
        // becomes "orva3-audio-x-orva3-foo".
        name = QStringLiteral("orva3-") + QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
    }
    return xdg::installIcon(source, QStringLiteral("mimetypes"), name) ? name : QString();
}

// Indexed by `int(AutoPlay)`, so the row order must follow that enum's values. A null second MIME
// type means the row has only one.
const struct AutoPlayRow {
    const char *id;
    const char *name;
    const char *letter;
    const char *placeholder;
    const char *mimeTypes[2];
} kAutoPlay[] = {
    {"orva3-autoplay-music.desktop", "Добавить к плэйлисту", "U", "%f", {"x-content/audio-player", nullptr}},
    {"orva3-autoplay-cdda.desktop", "Преобразовать Audio-CD", "R", "%u", {"x-content/audio-cdda", nullptr}},
    {"orva3-autoplay-blank.desktop",
     "Запись на диск",
     "B",
     "%u",
     {"x-content/blank-cd", "x-content/blank-dvd"}},
};

const struct FolderVerb {
    const char *id;
    const char *name;
    const char *letter;
} kFolderVerbs[] = {
    {"orva3-folder-current.desktop", "add current dir to O.R.V.A.", "C"},
    {"orva3-folder-add.desktop", "add dir to O.R.V.A.", "U"},
};
const QString kDirectoryType = QStringLiteral("inode/directory");
const QString kAutostartId = QStringLiteral("orva3.desktop");

// A desktop action id may hold letters, digits and '-' only.
QString actionId(const QString &verb)
{
    QString out;
    for (QChar c : verb)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-'))
            out += c;
    return out.isEmpty() ? QStringLiteral("verb") : out;
}

// Writes one association; a MIME type of our own joins package (written by the caller).
bool writeOne(const TTypeInfo &info, QList<xdg::OwnMimeType> &package, bool &packageChanged,
              const QString &iconSet)
{
    // Without a ProgID, at least one command and a MIME type, nothing is written.
    if (info.ProgID.isEmpty() || info.Commands.isEmpty() || info.MimeType.isEmpty())
        return false;
    // The application icon is reinstalled on every call when an icon set is known; its result is
    // not checked.
    if (!iconSet.isEmpty())
        xdg::installIcon(iconSet + QLatin1Char('/') + QLatin1String(kAppIcon) + QStringLiteral(".svg"),
                         QStringLiteral("apps"), QLatin1String(kAppIcon));
    const QString path = xdg::userDesktopEntryPath(info.ProgID);
    xdg::DesktopEntry entry;
    // Keeping the old entry's MIME list lets one desktop entry, such as "orva3-play.desktop",
    // collect every type that shares its command.
    if (const auto old = xdg::readDesktopEntry(path))
        entry.mimeTypes = old->mimeTypes; // one entry serves every type with its command
    if (!entry.mimeTypes.contains(info.MimeType))
        entry.mimeTypes << info.MimeType;
    entry.name = info.Names.value(0);
    // Name falls back to the menu name, then the description, then the product name.
    if (entry.name.trimmed().isEmpty())
        entry.name =
            info.Description.trimmed().isEmpty() ? QStringLiteral("O.R.V.A. 3 PRO") : info.Description;
    entry.exec = info.Commands.first();
    entry.icon = QLatin1String(kAppIcon);
    entry.noDisplay = true; // offered for its types, not listed among the applications
    // Only commands after the first become desktop actions. Their id comes from the verb at the
    // same index, their name from the name at that index.
    for (int i = 1; i < info.Commands.size(); ++i)
        entry.actions.append({actionId(info.Verbs.value(i)), info.Names.value(i), info.Commands[i]});
    if (!xdg::writeDesktopEntry(path, entry))
        return false;

    if (info.Extension.isEmpty()) // a class without an extension is offered, never the default
        return xdg::addAssociation(info.MimeType, info.ProgID);

    // Only invented types need a glob of ours. Types found by `mimeTypeForExtension` already have
    // one.
    if (info.MimeType.contains(kOwnTypeInfix)) {
        xdg::OwnMimeType type{
            info.MimeType, info.Description, {QLatin1Char('*') + info.Extension.toLower()}, {}};
        type.icon = installTypeIcon(info.Icon, info.MimeType);
        // Matched by type name. `packageChanged` is set only for a new type or a changed comment,
        // glob or icon, so an unchanged package is not rewritten.
        auto it = std::find_if(package.begin(), package.end(),
                               [&](const xdg::OwnMimeType &t) { return t.name == type.name; });
        if (it == package.end()) {
            package.append(type);
            packageChanged = true;
        } else if (it->comment != type.comment || it->globs != type.globs || it->icon != type.icon) {
            *it = type;
            packageChanged = true;
        }
    }
    return xdg::setDefaultApplication(info.MimeType, info.ProgID);
}

const QString kRestoreSection = QStringLiteral("RESTORE");
const QString kRestoreExtSection = QStringLiteral("RESTOREEXT");

// The extension a backup already holds for a MIME type ("" when none).
QString extensionBackedUpFor(const IniFile &backup, const QString &mimeType)
{
    // Returns the first listed extension whose stored Mime equals `mimeType`. Empty keys in the
    // list are skipped.
    for (const QString &ext : backup.readSection(kRestoreExtSection))
        if (!ext.isEmpty() && backup.readString(kRestoreSection, QStringLiteral("Point") + ext +
                                                                     QStringLiteral("Mime")) == mimeType)
            return ext;
    return {};
}

// The previous association a backup holds for an extension.
TTypeInfo readBackupRecord(const IniFile &backup, const QString &ext)
{
    // Key names, including "FileNAme", must match exactly those written by `backupAssociation`.
    const QString p = QStringLiteral("Point") + ext;
    const auto read = [&](const QString &key) { return backup.readString(kRestoreSection, p + key); };
    TTypeInfo t;
    t.Extension = ext;
    t.ProgID = read(QStringLiteral("Folder"));
    t.Icon = read(QStringLiteral("Icons"));
    t.Description = read(QStringLiteral("FileNAme"));
    t.MimeType = read(QStringLiteral("Mime"));
    const auto list = [&](const QString &name, const QString &count) {
        QStringList out;
        // List values are numbered from 1 to the stored count; a missing count reads as an empty
        // list.
        const int n = backup.readInteger(kRestoreSection, p + count, 0);
        for (int i = 1; i <= n; ++i)
            out << read(name + QString::number(i));
        return out;
    };
    t.Commands = list(QStringLiteral("ExeCom"), QStringLiteral("ExeComCount"));
    t.Names = list(QStringLiteral("ComName"), QStringLiteral("ComNameCount"));
    t.Verbs = list(QStringLiteral("Commands"), QStringLiteral("CommandsCount"));
    // Found means a previous default application was recorded.
    t.Found = !t.ProgID.isEmpty();
    return t;
}

int rowOfExtension(const QString &ext)
{
    // Case-insensitive. For a listed twice extension such as ".mp3", the earlier row is returned;
    // -1 means the extension is not in the table.
    for (int i = 0; i < kFileTypeCount; ++i)
        if (ext.compare(QLatin1String(kFileTypeEntries[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The program's entry for the log-on start, read back: does it start us, and the agent?
std::optional<bool> autostartAgent(const QString &path, const QString &program)
{
    // Gives no answer for a missing or unparsable entry, or one whose first argument is not this
    // program, compared case-insensitively. The program alone means false; program plus "AGENT"
    // means true. Any other argument list also gives no answer.
    const auto entry = xdg::readDesktopEntry(path);
    if (!entry)
        return std::nullopt;
    const auto args = xdg::splitExecLine(entry->exec);
    if (!args || args->isEmpty() || args->first().toUpper() != program.toUpper())
        return std::nullopt;
    if (args->size() == 1)
        return false;
    if (args->size() == 2 && args->at(1).toUpper() == QLatin1String("AGENT"))
        return true;
    return std::nullopt;
}

} // namespace

QString FileTypeEntry(int index)
{
    // An index outside the table gives an empty string.
    return index >= 0 && index < kFileTypeCount ? QString::fromUtf8(kFileTypeEntries[index]) : QString();
}

int FileTypeFirstCopy(int index)
{
    // Returns the first earlier row with the same text. For example, the second ".mp3" row returns
    // the first one's index; a unique row returns its own index.
    for (int i = 0; i < index && index < kFileTypeCount; ++i)
        if (QLatin1String(kFileTypeEntries[i]) == QLatin1String(kFileTypeEntries[index]))
            return i;
    return index;
}

int FileTypeIconIndex(int index)
{
    if (index < 0 || index >= kFileTypeCount)
        return 0;
    const FileCategory category = entryCategory(index);
    // The category's value serves as the icon-set index, and an unknown category uses the skin
    // icon's slot.
    return category == FileCategory::None ? int(FileCategory::SkinPackage) : int(category);
}

bool IsOwnDesktopId(const QString &id)
{
    // `Restore` uses this to remove only defaults that belong to the program.
    return id.startsWith(QLatin1String("orva3-")) || id == kAutostartId;
}

QString IconSetFolder()
{
    const QString folder = paths::findResource(QStringLiteral("icons"));
    if (folder.isEmpty())
        return {};
    // The folder counts as an icon set only when all four SVG files are present in it.
    for (const char *name : kIconNames)
        if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".svg")))
            return {};
    return QFileInfo(folder).absoluteFilePath();
}

QString IconFileFor(const QString &iconRef)
{
    const auto [file, index] = splitIconRef(iconRef);
    if (file.isEmpty())
        return {};
    // For a folder, the index picks one of the set's SVGs, for example "/x/icons,1" gives
    // "/x/icons/orva3-video.svg" when that file exists. For a plain file the index is ignored.
    // Anything else gives an empty string.
    const QFileInfo info(file);
    if (info.isDir()) {
        if (index < 0 || index >= int(std::size(kIconNames)))
            return {};
        const QString path =
            file + QLatin1Char('/') + QLatin1String(kIconNames[index]) + QStringLiteral(".svg");
        return QFileInfo::exists(path) ? path : QString();
    }
    return info.isFile() ? info.absoluteFilePath() : QString();
}

ShellRegistration::ShellRegistration(QString program, QString configFolder, QString iconSet)
    : m_program(std::move(program)), m_config(std::move(configFolder)), m_iconSet(std::move(iconSet))
{
    // `canonicalFilePath` is empty when the path cannot be resolved, which leads to the fallback
    // below.
    if (m_program.isEmpty())
        m_program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (m_program.isEmpty())
        m_program = QStringLiteral("orva3"); // no real path to be had: the name, found on PATH
    if (m_config.isEmpty())
        m_config = paths::configFolder();
    if (m_iconSet.isEmpty())
        m_iconSet = IconSetFolder();
}

bool ShellRegistration::iconSetAvailable() const
{
    return !m_iconSet.isEmpty() && QFileInfo(m_iconSet).isDir();
}

QString ShellRegistration::command(const QString &letter, const QString &placeholder) const
{
    // An empty letter adds no argument. How the program path and placeholder are quoted is up to
    // `xdg::execLine`.
    return xdg::execLine(m_program, letter.isEmpty() ? QStringList() : QStringList{letter}, placeholder);
}

QString ShellRegistration::MimeTypeFor(const QString &extension, const QString &category)
{
    // A type the system already knows is returned unchanged. Only unknown extensions get an
    // invented name.
    const QString known = xdg::mimeTypeForExtension(extension);
    if (!known.isEmpty())
        return known;
    QString name;
    // Example: ".My Ext" with "audio" lower-cases to ".my ext", maps to "-my-ext" and trims to
    // "my-ext", giving "audio/x-orva3-my-ext". An extension with no letters or digits becomes
    // "type".
    for (QChar c : extension.toLower())
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('-');
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("type");
    return category + kOwnTypeInfix + name;
}

TTypeInfo ShellRegistration::FileTypeRecord(int index) const
{
    TTypeInfo t;
    // An out-of-range index gives an empty record, which `writeOne` refuses because it has no
    // ProgID.
    if (index < 0 || index >= kFileTypeCount)
        return t;
    const QString entry = FileTypeEntry(index);
    const char letter = entryLetter(index);
    // The icon reference is "iconSet,N", with N from `FileTypeIconIndex`.
    t.Icon = m_iconSet + QLatin1Char(',') + QString::number(FileTypeIconIndex(index));
    // The disc class has no extension, so `writeOne` only adds it as an offered application. It
    // gets two commands, play and rip, and the second becomes a desktop action.
    if (letter == 'A') {
        t.ProgID = QStringLiteral("orva3-audiocd.desktop");
        t.Description = QStringLiteral("O.R.V.A. 3 AudioCD");
        t.MimeType = QStringLiteral("x-content/audio-cdda");
        t.Verbs = QStringList{QStringLiteral("PLAY"), QStringLiteral("RIPCD")};
        t.Names = QStringList{QStringLiteral("Play with O.R.V.A."), QStringLiteral("Rip with O.R.V.A.")};
        t.Commands = QStringList{command(QStringLiteral("A"), QStringLiteral("%u")),
                                 command(QStringLiteral("R"), QStringLiteral("%u"))};
        return t;
    }
    t.Extension = entry;
    // `mid(1)` drops the dot, so ".ogg" gives "O.R.V.A. 3 ogg File".
    t.Description = QStringLiteral("O.R.V.A. 3 ") + entry.mid(1) + QStringLiteral(" File");
    t.MimeType = MimeTypeFor(entry, mimeTopLevel(entryCategory(index)));
    t.Verbs = QStringList{QStringLiteral("Open")};
    switch (letter) {
    case 'S':
        t.ProgID = QStringLiteral("orva3-skin.desktop");
        t.Names = QStringList{QStringLiteral("Open with O.R.V.A.")};
        break;
    case 'P':
        t.ProgID = QStringLiteral("orva3-playlist.desktop");
        t.Names = QStringList{QStringLiteral("Play with O.R.V.A.")};
        break;
    default:
        t.ProgID = QStringLiteral("orva3-play.desktop");
        t.Names = QStringList{QStringLiteral("Play with O.R.V.A.")};
        break;
    }
    t.Commands = QStringList{command(QString(QLatin1Char(letter)), QStringLiteral("%f"))};
    return t;
}

TTypeInfo ShellRegistration::ReadAssociation(const QString &extension, const QString &mimeType) const
{
    TTypeInfo t;
    t.Extension = extension;
    t.MimeType = mimeType;
    // Found stays false when no default is set or its desktop entry cannot be read.
    t.ProgID = xdg::defaultApplication(mimeType);
    if (t.ProgID.isEmpty())
        return t;
    const auto entry = xdg::readDesktopEntry(xdg::findDesktopEntry(t.ProgID));
    if (!entry)
        return t;
    t.Found = true;
    t.Icon = entry->icon;
    t.Description = entry->name;
    // Builds the same shape `writeOne` consumes: the entry's Exec as the first command, then one
    // command per action. A backed-up association can therefore be written back.
    t.Verbs << QStringLiteral("open");
    t.Names << entry->name;
    t.Commands << entry->exec;
    for (const xdg::DesktopAction &a : entry->actions) {
        t.Verbs << a.id;
        t.Names << a.name;
        t.Commands << a.exec;
    }
    return t;
}

bool ShellRegistration::WriteAssociation(const TTypeInfo &info) const
{
    QList<xdg::OwnMimeType> package = xdg::readMimePackage(kPackage);
    bool changed = false;
    const bool ok = writeOne(info, package, changed, m_iconSet);
    // A failed package write makes the result false even if the association itself was written.
    if (changed && !xdg::writeMimePackage(kPackage, package))
        return false;
    return ok;
}

QString ShellRegistration::backupPath(const QString &name) const
{
    return m_config + QLatin1Char('/') + name;
}

void ShellRegistration::backupAssociation(const TTypeInfo &info, const QString &backupName,
                                          std::set<QString> *backedUp) const
{
    // No backup without an extension, without a backup name, or when the config folder is missing.
    // The disc class is never backed up here.
    if (!info.Extension.isEmpty() && !backupName.isEmpty() && QFileInfo(m_config).isDir()) {
        const IniFile backup(backupPath(backupName));
        const QString ext = info.Extension;
        // The first backup of an extension wins: a second one would read our own fresh association.
        const bool already = (backedUp && backedUp->count(ext.toLower())) ||
                             backup.valueExists(QStringLiteral("RESTOREEXT"), ext);
        if (!already) {
            // Extensions of one MIME type share its default: after the first of them is ours, the
            // type's old default is only in that first record.
            const QString earlier = extensionBackedUpFor(backup, info.MimeType);
            // If another extension of this MIME type was already saved, its record is copied,
            // because the current default would already be the program's.
            const TTypeInfo old =
                earlier.isEmpty() ? ReadAssociation(ext, info.MimeType) : readBackupRecord(backup, earlier);
            const QString section = QStringLiteral("RESTORE");
            const QString p = QStringLiteral("Point") + ext;
            backup.writeString(QStringLiteral("RESTOREEXT"), ext, ext);
            backup.writeString(section, p + QStringLiteral("Folder"), old.ProgID);
            backup.writeString(section, p + QStringLiteral("Icons"), old.Icon);
            backup.writeString(section, p + QStringLiteral("FileNAme"), old.Description);
            // The MIME type stored is the one being registered, so `Restore` knows which type's
            // default to put back.
            backup.writeString(section, p + QStringLiteral("Mime"), info.MimeType);
            backup.writeInteger(section, p + QStringLiteral("ExeComCount"), int(old.Commands.size()));
            backup.writeInteger(section, p + QStringLiteral("ComNameCount"), int(old.Names.size()));
            backup.writeInteger(section, p + QStringLiteral("CommandsCount"), int(old.Verbs.size()));
            for (int n = 1; n <= old.Commands.size(); ++n)
                backup.writeString(section, p + QStringLiteral("ExeCom") + QString::number(n),
                                   old.Commands[n - 1]);
            for (int n = 1; n <= old.Names.size(); ++n)
                backup.writeString(section, p + QStringLiteral("ComName") + QString::number(n),
                                   old.Names[n - 1]);
            for (int n = 1; n <= old.Verbs.size(); ++n)
                backup.writeString(section, p + QStringLiteral("Commands") + QString::number(n),
                                   old.Verbs[n - 1]);
        }
        // Recorded even when already saved, so later rows in the same run skip the file lookups.
        if (backedUp)
            backedUp->insert(ext.toLower());
    }
}

bool ShellRegistration::AssociateRecord(const TTypeInfo &info, const QString &backupName,
                                        std::set<QString> *backedUp) const
{
    // The backup must run before the write, or it would read back the association it is replacing.
    backupAssociation(info, backupName, backedUp);
    return WriteAssociation(info);
}

QString ShellRegistration::Associate(const QList<bool> &checked, const Progress &progress) const
{
    // One backup file per run, shared by every checked row.
    const QString name = BackupStamp() + QStringLiteral(".cfg");
    const bool backup = QFileInfo(m_config).isDir();
    std::set<QString> backedUp;
    QList<xdg::OwnMimeType> package = xdg::readMimePackage(kPackage);
    bool changed = false;
    // Rows beyond the shorter of the table and the checked list are ignored. A row that fails to
    // write does not stop the loop.
    for (int i = 0; i < kFileTypeCount && i < checked.size(); ++i) {
        if (!checked[i])
            continue;
        const TTypeInfo info = FileTypeRecord(i);
        if (backup)
            backupAssociation(info, name, &backedUp);
        writeOne(info, package, changed, m_iconSet);
        if (progress)
            progress(info.Description, (i + 1) * 100 / kFileTypeCount);
    }
    if (changed)
        xdg::writeMimePackage(kPackage, package);
    // The name is returned only when a backup file was really written, which needs at least one
    // row with an extension that was not yet saved.
    return backup && QFileInfo::exists(backupPath(name)) ? name : QString();
}

bool ShellRegistration::Restore(const QString &backupName) const
{
    const QString path = backupPath(backupName);
    if (backupName.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const IniFile backup(path);
    const QString section = QStringLiteral("RESTORE");
    // The first record of a MIME type holds its old default; a later extension of the same type
    // may hold our own association (backups written before the first record was copied).
    QSet<QString> restored;
    for (const QString &ext : backup.readSection(QStringLiteral("RESTOREEXT"))) {
        if (ext.isEmpty())
            continue;
        const QString p = QStringLiteral("Point") + ext;
        const QString previous = backup.readString(section, p + QStringLiteral("Folder"));
        QString mime = backup.readString(section, p + QStringLiteral("Mime"));
        // Older backups without a Mime key get the type recomputed from the table row's category.
        if (mime.isEmpty()) {
            const int row = rowOfExtension(ext);
            mime = MimeTypeFor(ext, mimeTopLevel(row >= 0 ? entryCategory(row) : FileCategory::None));
        }
        // Only the first record per MIME type is applied; later extensions of the same type may
        // hold the program's own association.
        if (restored.contains(mime))
            continue;
        restored.insert(mime);
        if (!previous.isEmpty()) {
            // Puts the recorded application back as the sole user default for the type.
            xdg::setUserDefaultApplications(mime, {previous});
            continue;
        }
        // Nothing opened the type before: it is no longer ours either.
        for (const QString &id : xdg::userDefaultApplications(mime))
            if (IsOwnDesktopId(id))
                xdg::removeApplication(mime, id);
    }
    // True whenever the backup file exists, whatever the individual desktop calls did.
    return true;
}

QStringList ShellRegistration::Backups() const
{
    // Sorted by file name, which with `BackupStamp`'s layout orders by time of day before date.
    return QDir(m_config).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
}

QString ShellRegistration::BackupStamp()
{
    // Hour, minute, second, then day, month and two-digit year, twelve digits in all.
    return QDateTime::currentDateTime().toString(QStringLiteral("hhmmssddMMyy"));
}

QString ShellRegistration::BackupDate(const QString &backupName)
{
    const int dot = backupName.lastIndexOf(QLatin1Char('.'));
    const QString n = dot < 0 ? backupName : backupName.left(dot);
    // Only a twelve-digit stem is accepted. "hhmmssddMMyy.cfg" is shown as "hh:mm:ss    dd.MM.yy".
    if (n.size() != 12)
        return {};
    return n.mid(0, 2) + QLatin1Char(':') + n.mid(2, 2) + QLatin1Char(':') + n.mid(4, 2) +
           QStringLiteral("    ") + n.mid(6, 2) + QLatin1Char('.') + n.mid(8, 2) + QLatin1Char('.') +
           n.mid(10, 2);
}

bool ShellRegistration::FolderVerbsRegistered() const
{
    // True only when every folder verb's entry can be read from the user's entries.
    for (const FolderVerb &v : kFolderVerbs)
        if (!xdg::readDesktopEntry(xdg::userDesktopEntryPath(QLatin1String(v.id))))
            return false;
    return true;
}

void ShellRegistration::SetFolderVerbs(bool on) const
{
    for (const FolderVerb &v : kFolderVerbs) {
        const QString id = QLatin1String(v.id);
        if (on) {
            xdg::DesktopEntry entry;
            entry.name = QString::fromUtf8(v.name);
            entry.exec = command(QLatin1String(v.letter), QStringLiteral("%f"));
            entry.icon = QLatin1String(kAppIcon);
            entry.mimeTypes = {kDirectoryType};
            // Listed, so that the desktop offers it among a folder's applications (an entry it may not
            // display is left out of those lists).
            xdg::writeDesktopEntry(xdg::userDesktopEntryPath(id), entry);
            // Added as an offered application for folders, not set as their default.
            xdg::addAssociation(kDirectoryType, id);
        } else {
            // Both steps run for each verb even if the file is already gone; results are not
            // checked.
            QFile::remove(xdg::userDesktopEntryPath(id));
            xdg::removeApplication(kDirectoryType, id);
        }
    }
}

bool ShellRegistration::AutoPlayRegistered(AutoPlay which) const
{
    const AutoPlayRow &row = kAutoPlay[int(which)];
    // Only the row's first MIME type is checked, so for blank discs the DVD type is not looked at.
    return xdg::defaultApplication(QLatin1String(row.mimeTypes[0])) == QLatin1String(row.id);
}

void ShellRegistration::SetAutoPlay(AutoPlay which, bool on) const
{
    const AutoPlayRow &row = kAutoPlay[int(which)];
    const QString id = QLatin1String(row.id);
    QStringList types;
    for (const char *t : row.mimeTypes)
        if (t)
            types << QLatin1String(t);
    if (!on) {
        // The handler's entry stays, as a choice the desktop may offer; it is no longer the default.
        for (const QString &t : types)
            if (xdg::userDefaultApplications(t).contains(id))
                xdg::removeApplication(t, id);
        return;
    }
    xdg::DesktopEntry entry;
    entry.name = QString::fromUtf8(row.name);
    entry.comment = QStringLiteral("O.R.V.A. 3 PRO");
    entry.exec = command(QLatin1String(row.letter), QLatin1String(row.placeholder));
    entry.icon = QLatin1String(kAppIcon);
    entry.mimeTypes = types;
    entry.noDisplay = true;
    // The same application icon install as in `writeOne`.
    if (!m_iconSet.isEmpty())
        xdg::installIcon(m_iconSet + QStringLiteral("/orva3.svg"), QStringLiteral("apps"),
                         QLatin1String(kAppIcon));
    // If the entry cannot be written, no default is changed.
    if (!xdg::writeDesktopEntry(xdg::userDesktopEntryPath(id), entry))
        return;
    for (const QString &t : types)
        xdg::setDefaultApplication(t, id);
}

ShellRegistration::Autostart ShellRegistration::ReadAutostart() const
{
    // 1 means the user's autostart entry; 2 means a system one, the first path that answers. A
    // default-constructed Autostart means none was found.
    if (const auto agent = autostartAgent(xdg::userAutostartPath(kAutostartId), m_program))
        return {1, *agent};
    for (const QString &path : xdg::systemAutostartPaths(kAutostartId))
        if (const auto agent = autostartAgent(path, m_program))
            return {2, *agent};
    return {};
}

void ShellRegistration::SetAutostart(int where, bool agent) const
{
    // Every existing entry is removed first, so at most one remains afterwards. Any value other
    // than 1 or 2 just turns autostart off.
    QFile::remove(xdg::userAutostartPath(kAutostartId));
    for (const QString &path : xdg::systemAutostartPaths(kAutostartId))
        QFile::remove(path); // without the rights this fails, silently
    if (where != 1 && where != 2)
        return;
    xdg::DesktopEntry entry;
    entry.name = QStringLiteral("O.R.V.A. 3 PRO");
    entry.exec = xdg::execLine(m_program, agent ? QStringList{QStringLiteral("AGENT")} : QStringList());
    entry.icon = QLatin1String(kAppIcon);
    if (where == 1) {
        xdg::writeDesktopEntry(xdg::userAutostartPath(kAutostartId), entry);
        return;
    }
    // The entry is written to the first system autostart path that accepts it.
    for (const QString &path : xdg::systemAutostartPaths(kAutostartId))
        if (xdg::writeDesktopEntry(path, entry))
            return;
}

} // namespace orva3::shell
