#pragma once
// The logic of the context menu: where the player is, the texts of the current language, the
// player's extension lists, which entries a selection shows and which files each entry starts
// the player for. Everything is read fresh from the player's files when asked.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace orva3::platform {
class RegistryStore;
}

namespace orva3::menu {

struct EntryInfo {
    int offset;
    const char *verb; // the helper's command name
    char letter;      // the player's command letter
};

// Offset 0 is the top entry; 1-6 the commands.
inline constexpr std::array<EntryInfo, 7> kEntries{{{0, "", 0},
                                                    {1, "play", 'F'},
                                                    {2, "playlist", 'P'},
                                                    {3, "convert", 'E'},
                                                    {4, "tags", 'T'},
                                                    {5, "datacd", 'B'},
                                                    {6, "audiocd", 'W'}}};
inline constexpr int kFirstCommand = 1;
inline constexpr int kLastCommand = 6;
inline const QString kTopText = QStringLiteral("O.R.V.A.3 PRO");
// The key the player writes its paths under at every start.
inline const QString kPlayerKey = QStringLiteral("SoftWare\\Quorvane\\O.R.V.A. 3 PRO\\");

// The folder of the binary this code is linked into (the library, or a program linking its code
// statically).
QString libraryFolder();

// The offset of a helper verb, or -1.
int offsetOfVerb(const QString &verb);

// Where the player is, from the registry store.
struct PlayerLocation {
    QString programPath; // PATH: derived names hang off it; "" when the player never ran
    QString executable;  // EXE, else PATH

    static PlayerLocation read(const platform::RegistryStore &store);
    QString settingsFile() const;  // program path + ".ini": the player's settings, read from outside it
    QString shellInfoPath() const; // program path + "_shell.ini"
    QString folder() const;        // the program path's folder
};

// The 13 texts of section CONTEXT: keys "0"-"5" the captions of the commands, "6" the help of the
// top entry, "7"-"12" the help of the commands.
class MenuTexts {
public:
    MenuTexts(); // the built-in texts
    static MenuTexts load(const PlayerLocation &player);
    // The language file the player uses: MAIN LangFile (default "Russian.lng") in the player's
    // Config folder, else in an installation's share/orva3/Config; "Russian.lng" when the named
    // file is nowhere. "" when there is none (or the player never ran).
    static QString languageFile(const PlayerLocation &player);

    QString caption(int offset) const; // kTopText for 0
    QString help(int offset) const;    // offsets 0-6
    const QString &key(int n) const { return m_texts[size_t(n)]; }

private:
    std::array<QString, 13> m_texts;
};

// The player's extension lists (section PLAYABLE: audio, video, playlist; ENCODER: Readed).
struct ExtensionLists {
    QString playable; // audio and video joined
    QString playlist;
    QString readable;

    static ExtensionLists load(const PlayerLocation &player);
    // The list entry offset 1-3 tests against; nullopt for the entries that take every file.
    std::optional<QString> listFor(int offset) const;
};

// The extension of a path: from the last "." of its file name, "" when the name has none.
QString fileExtension(const QString &path);
// "*" + the upper-cased extension + ";" occurs in the upper-cased list (letters a-z raised); an
// empty list or an empty extension never passes.
bool passesList(const QString &path, const QString &list);

class ContextMenu {
public:
    // The selection as the file system names the files (bytes, passed on untouched); false (and
    // an empty selection) for no files.
    bool Initialize(const QList<QByteArray> &files);
    const QList<QByteArray> &selection() const { return m_selection; }

    // The entries shown for the selection, top entry first; reloads texts and lists.
    QList<int> QueryContextMenu();
    const MenuTexts &texts() const { return m_texts; }

    // The files offset 1-6 starts the player for, in selection order (lists read now).
    QList<QByteArray> filesFor(int offset) const;
    // Starts the player for them; -1 for an offset outside 1-6, else the number of starts.
    int InvokeCommand(int offset);

private:
    QList<QByteArray> m_selection;
    MenuTexts m_texts;
};

} // namespace orva3::menu
