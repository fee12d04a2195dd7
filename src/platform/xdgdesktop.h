#pragma once
// The freedesktop files through which a program joins the desktop: desktop entries, the MIME
// default applications (mimeapps.list), MIME types of our own (a shared-mime-info package),
// icons in the hicolor theme and autostart entries. Every path comes from the XDG base-directory
// variables (with their documented defaults); every write goes beside the file and is renamed
// over it, parent folders created. Nothing here knows which files the player associates: that is
// the shell's business (shell/filetypes).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orva3::platform::xdg {

// $XDG_DATA_HOME (~/.local/share), $XDG_CONFIG_HOME (~/.config), $XDG_CONFIG_DIRS (/etc/xdg),
// $XDG_DATA_DIRS (/usr/local/share:/usr/share).
QString dataHome();
QString configHome();
QStringList configDirs();
QStringList dataDirs();

// Writes bytes beside path and renames over it; missing parent folders are made.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// --- Desktop entries -------------------------------------------------------------------------

// One argument of an Exec line: quoted in double quotes (with ", `, $ and \ escaped) when it holds
// a reserved character; '%' doubled. The result still goes through escapeValue when written.
QString quoteExecArgument(const QString &argument);
// program and arguments quoted, then the field code (%f, %u, ...) when one is given.
QString execLine(const QString &program, const QStringList &arguments, const QString &fieldCode = {});
// An Exec value (already unescaped) split into its arguments, quotes and %% undone; field codes
// stay as they are. nullopt for an unterminated quote.
std::optional<QStringList> splitExecLine(const QString &exec);

// The escapes of a string value (\s, \n, \t, \r, \\) and back.
QString escapeValue(const QString &value);
QString unescapeValue(const QString &value);

struct DesktopAction {
    QString id; // [Desktop Action <id>]
    QString name;
    QString exec;
};

struct DesktopEntry {
    QString name;
    QString comment;
    QString exec;
    QString icon;
    QStringList mimeTypes;
    QStringList categories;
    bool noDisplay = false;
    QList<DesktopAction> actions;
};

// $XDG_DATA_HOME/applications and the path of an entry id there.
QString applicationsFolder();
QString userDesktopEntryPath(const QString &id);
// The file of an installed entry id: the user's applications folder, then each $XDG_DATA_DIRS;
// "" when none has it.
QString findDesktopEntry(const QString &id);

bool writeDesktopEntry(const QString &path, const DesktopEntry &entry);
std::optional<DesktopEntry> readDesktopEntry(const QString &path);

// --- mimeapps.list ---------------------------------------------------------------------------

// $XDG_CONFIG_HOME/mimeapps.list: the only one ever written.
QString userMimeAppsPath();
// Every mimeapps.list in the order the desktop consults them (the user's first, desktop-specific
// ones before the plain one of each folder).
QStringList mimeAppsSearchPath();

// The default application of a MIME type: in the first file whose [Default Applications] names
// the type, the first listed entry that is installed. "" when none.
QString defaultApplication(const QString &mimeType);
// The entry ids the user's own file lists for the type in [Default Applications].
QStringList userDefaultApplications(const QString &mimeType);

// Makes id the user's default for the type (and adds it to [Added Associations]). Every other
// line and group of the file stays as it was.
bool setDefaultApplication(const QString &mimeType, const QString &id);
// Sets the user's [Default Applications] value as it was (a list of ids; empty removes the key).
bool setUserDefaultApplications(const QString &mimeType, const QStringList &ids);
// Takes id out of the user's default and added associations of the type; the type's key goes
// when its list becomes empty.
bool removeApplication(const QString &mimeType, const QString &id);
// [Added Associations] only: id joins the list of the type (first), or leaves it.
bool addAssociation(const QString &mimeType, const QString &id);

// --- MIME types ------------------------------------------------------------------------------

// The type the desktop's MIME database gives the extension by a glob of its own ("*.<ext>"); ""
// when the database does not know the extension (ext with or without its dot).
QString mimeTypeForExtension(const QString &ext);

// One type of our own package file: a name, its comment, its glob patterns and icon name. A type
// the system already defines may appear with only an icon.
struct OwnMimeType {
    QString name;
    QString comment;
    QStringList globs;
    QString icon;
};

// $XDG_DATA_HOME/mime/packages/<package>.xml
QString mimePackagePath(const QString &package);
QList<OwnMimeType> readMimePackage(const QString &package);
// Writes the package (an empty list removes it) and runs update-mime-database on
// $XDG_DATA_HOME/mime. False when the file cannot be written or the tool fails.
bool writeMimePackage(const QString &package, const QList<OwnMimeType> &types);
// Runs update-mime-database <folder> as a process (no shell); true on exit code 0.
bool updateMimeDatabase(const QString &mimeFolder);

// --- Icons -----------------------------------------------------------------------------------

// $XDG_DATA_HOME/icons/hicolor/scalable/<context>/<name>.svg (context "apps" or "mimetypes");
// another image format goes to the 48x48 folder with its own suffix.
QString iconPath(const QString &context, const QString &name, const QString &suffix = QStringLiteral("svg"));
// Copies an image there under name (replacing an older copy); the source's suffix picks the folder.
bool installIcon(const QString &source, const QString &context, const QString &name);

// --- Autostart -------------------------------------------------------------------------------

// $XDG_CONFIG_HOME/autostart/<id>
QString userAutostartPath(const QString &id);
// <dir>/autostart/<id> for each $XDG_CONFIG_DIRS folder, in order.
QStringList systemAutostartPaths(const QString &id);

} // namespace orva3::platform::xdg
