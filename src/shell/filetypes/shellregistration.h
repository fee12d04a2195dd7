#pragma once
// How the player joins the desktop: file types that open in it (with a backup of what they opened
// in before, and a way back), verbs on folders, handlers for music media, audio discs and blank
// discs, and start at log-on of the player or of the tray agent. Every registration ends in a
// command line of the program's letter grammar: the program's real path, a letter and the
// launcher's place-holder ("/usr/bin/orva3 F %f").
//
// The desktop's own files are the state (platform/xdgdesktop): each "registered" test reads them
// back, nothing is remembered in memory. A file type's class (ProgID) is one of our desktop
// entries ("orva3-play.desktop"); its previous association is the MIME type's default
// application in mimeapps.list.

#include "base/inifile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>

namespace orva3::shell {

// The association of one extension.
struct TTypeInfo {
    QString Extension;    // ".mp3"; empty for a class without an extension ("AudioCD")
    QString ProgID;       // our desktop entry id, or the previous default application's
    QString Icon;         // icon file + "," + index
    QString Description;  // the type's name
    QStringList Commands; // command line (Exec) per verb
    QStringList Names;    // display name per verb
    QStringList Verbs;    // verb key per verb
    bool Found = false;   // an existing association with an installed application was read
    QString MimeType;     // the MIME type the extension stands for (not in the backup's old layout)
};

// The entries of "Форматы файлов" in this order; entry i keeps its check mark in FILES
// FILE<i+1>. The first 30 are the list as it has always been, the last ones today's formats.
constexpr int kFileTypeCount = 33;
// ".wav" … "AudioCD" … ".m2v", ".flac", ".opus", ".m4a"
QString FileTypeEntry(int index);
// The earlier entry an entry repeats (".mp3" and ".cda" stand twice), else the entry itself. The
// page shows a repeat once: the repeat takes the check mark of its first copy.
int FileTypeFirstCopy(int index);
// The icon index of an entry in the icon set: 0 audio, 1 video, 2 skin package, 3 playlist.
int FileTypeIconIndex(int index);

// Where the program's icon set lives (resources "icons"): "" when it is missing. Its four file
// icons stand at the indices 0 audio, 1 video, 2 skin package, 3 playlist.
QString IconSetFolder();
// The icon file an icon reference "file,index" means: the set's icon of that index when file is
// the set's folder, else the file itself. "" when there is none.
QString IconFileFor(const QString &iconRef);

class ShellRegistration {
public:
    // program: the executable starters name; "" = this process's real path. configFolder: where
    // backups go ("" = the program's Config). iconSet: "" = IconSetFolder().
    explicit ShellRegistration(QString program = {}, QString configFolder = {}, QString iconSet = {});

    const QString &program() const { return m_program; }
    const QString &configFolder() const { return m_config; }
    const QString &iconSet() const { return m_iconSet; }
    bool iconSetAvailable() const;

    // A command line: the program, the letter and, when given, the place-holder ("%f", "%u").
    QString command(const QString &letter, const QString &placeholder) const;

    // --- File types ------------------------------------------------------------------------

    // The record an entry of the list writes.
    TTypeInfo FileTypeRecord(int index) const;
    // The MIME type of an extension: the desktop's type when its database knows the extension,
    // else one of ours ("audio/x-orva3-umx"); category is "audio", "video" or "application".
    static QString MimeTypeFor(const QString &extension, const QString &category);
    // The association an extension has now (its MIME type's default application).
    TTypeInfo ReadAssociation(const QString &extension, const QString &mimeType) const;
    // Writes one association (no backup).
    bool WriteAssociation(const TTypeInfo &info) const;

    // Called after each entry with its description and the progress (0-100).
    using Progress = std::function<void(const QString &description, int percent)>;
    // Associates the checked entries (checked[i] for entry i), in list order, backing up what each
    // extension had into a new backup file when the config folder exists. Returns the backup's
    // file name ("" when none was written).
    QString Associate(const QList<bool> &checked, const Progress &progress = {}) const;
    // One record, backed up first into the backup file named (when the config folder exists).
    // backedUp holds the extensions already in that file: the first backup of an extension wins.
    bool AssociateRecord(const TTypeInfo &info, const QString &backupName, std::set<QString> *backedUp) const;
    // Writes back every association the backup holds. An extension that had a default application
    // gets it back; one that had none is no longer ours either.
    bool Restore(const QString &backupName) const;
    // The backups in the config folder ("hhmmssddMMyy.cfg"), sorted.
    QStringList Backups() const;
    // "hhmmssddMMyy" of now: the next backup's name without ".cfg".
    static QString BackupStamp();
    // "hh:mm:ss    dd.MM.yy" for a backup name of 12 characters (without extension), else "".
    static QString BackupDate(const QString &backupName);

    // --- Folders, media, log-on --------------------------------------------------------------

    bool FolderVerbsRegistered() const;
    void SetFolderVerbs(bool on) const;

    enum class AutoPlay { Music, AudioCD, BlankDisc };
    bool AutoPlayRegistered(AutoPlay which) const;
    void SetAutoPlay(AutoPlay which, bool on) const;

    // 0 none, 1 the user's autostart, 2 the system's; agent when the tray agent is started.
    struct Autostart {
        int where = 0;
        bool agent = false;
    };
    Autostart ReadAutostart() const;
    // Removes the entry from both places, then writes it where asked (0: nowhere). The system place
    // fails silently without the rights.
    void SetAutostart(int where, bool agent) const;

private:
    void backupAssociation(const TTypeInfo &info, const QString &backupName,
                           std::set<QString> *backedUp) const;
    QString backupPath(const QString &name) const;

    QString m_program, m_config, m_iconSet;
};

// The desktop entry ids this program writes (all start with "orva3-"; the autostart entry is
// "orva3.desktop").
bool IsOwnDesktopId(const QString &id);

} // namespace orva3::shell
