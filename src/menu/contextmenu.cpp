/*
 * Backs the file manager's context menu for the player. It finds the player through the registry
 * store, loads the menu texts from the player's language file and the extension lists from its
 * _shell.ini file. It then decides which entries a selection shows and starts the player once per
 * file with a command letter. Only the selection and the last query's texts are kept; filesFor and
 * InvokeCommand read the registry and lists again, so changes made between query and invoke take
 * effect. Offsets tie it together: 0 is the top entry, 1-6 the commands of kEntries.
 */
#include "contextmenu.h"

#include "base/inifile.h"
#include "menu/playerstarter.h"
#include "platform/registrystore.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace orva3::menu {

int offsetOfVerb(const QString &verb)
{
    // Only command entries are searched, so the top entry's empty verb never matches and an empty
    // verb gives -1.
    for (const EntryInfo &e : kEntries)
        if (e.offset >= kFirstCommand && verb == QLatin1String(e.verb))
            return e.offset;
    return -1;
}

QString libraryFolder()
{
    Dl_info info{};
    // dladdr on this function's own address names the binary it was loaded from; a failed lookup
    // yields an empty folder, which findLanguage skips.
    if (::dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

PlayerLocation PlayerLocation::read(const platform::RegistryStore &store)
{
    PlayerLocation p;
    p.programPath = store.read(kPlayerKey, QStringLiteral("PATH")).value_or(QString());
    p.executable = store.read(kPlayerKey, QStringLiteral("EXE")).value_or(QString());
    if (p.executable.isEmpty())
        p.executable = p.programPath;
    return p;
}

// Without PATH nothing is read: names relative to an empty path would be looked up in whatever
// folder the file manager runs in.
QString PlayerLocation::settingsFile() const
{
    return programPath.isEmpty() ? QString() : programPath + QStringLiteral(".ini");
}

QString PlayerLocation::shellInfoPath() const
{
    return programPath.isEmpty() ? QString() : programPath + QStringLiteral("_shell.ini");
}

QString PlayerLocation::folder() const
{
    return programPath.isEmpty() ? QString() : QFileInfo(programPath).absolutePath();
}

namespace {
// Used when no language file is found or a key is missing from it; the order matches the CONTEXT
// keys.
const char *const kDefaultTexts[13] = {
    "Воспроизвести",
    "Открыть плэйлист",
    "Открыть в Мультикодере",
    "Открыть в Редакторе тэгов",
    "Добавить к Data CD",
    "Добавить к Audio CD",
    "Контекстное меню O.R.V.A. 3 PRO",
    "Воспроизвести файл с помощью O.R.V.A.",
    "Открыть плэйлист с помощью O.R.V.A.",
    "Конвертировать файл с помощью O.R.V.A.",
    "Редактировать тэг в O.R.V.A.",
    "Добавить файл к Data-CD",
    "Добавить файл к Audio-CD",
};

// A language file by name: the player's Config folder, then the share/orva3/Config of the
// installation the player's executable belongs to, then that of the installation (or the source
// tree of the build) this library belongs to.
QString findLanguage(const PlayerLocation &player, const QString &name)
{
    if (name.isEmpty())
        return {};
    QStringList folders;
    if (!player.folder().isEmpty())
        folders << player.folder() + QStringLiteral("/Config");
    if (!player.executable.isEmpty())
        folders << QFileInfo(player.executable).absolutePath() + QStringLiteral("/../share/orva3/Config");
    if (const QString own = libraryFolder(); !own.isEmpty())
        folders << own + QStringLiteral("/../../share/orva3/Config");
#ifdef ORVA3_SOURCE_RESOURCES
    folders << QStringLiteral(ORVA3_SOURCE_RESOURCES "/Config");
#endif
    // The first existing file wins, so the player's own Config folder overrides an installed copy.
    for (const QString &folder : folders)
        if (const QFileInfo file(folder + QLatin1Char('/') + name); file.isFile())
            return file.absoluteFilePath();
    return {};
}
} // namespace

MenuTexts::MenuTexts()
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = QString::fromUtf8(kDefaultTexts[i]);
}

QString MenuTexts::languageFile(const PlayerLocation &player)
{
    if (player.programPath.isEmpty())
        return {};
    const QString name =
        IniFile(player.settingsFile())
            .readString(QStringLiteral("MAIN"), QStringLiteral("LangFile"), QStringLiteral("Russian.lng"));
    const QString path = findLanguage(player, name);
    // LangFile may name a file found nowhere; then the default name is searched instead, and only
    // if that fails too is the result empty.
    return path.isEmpty() ? findLanguage(player, QStringLiteral("Russian.lng")) : path;
}

MenuTexts MenuTexts::load(const PlayerLocation &player)
{
    MenuTexts t;
    const QString file = languageFile(player);
    if (file.isEmpty())
        return t;
    const IniDocument doc = IniFile(file).load();
    // Each key is looked up on its own, so a file with only some keys keeps the built-in text for
    // the rest.
    for (size_t i = 0; i < t.m_texts.size(); ++i)
        if (const std::optional<QString> v = doc.value(u"CONTEXT", QString::number(i)))
            t.m_texts[i] = ini::unquote(*v);
    return t;
}

QString MenuTexts::caption(int offset) const
{
    if (offset == 0)
        return kTopText;
    // The caption of command offset n is text n-1: offset 1 reads index 0, offset 6 index 5; other
    // offsets give an empty string.
    return offset >= kFirstCommand && offset <= kLastCommand ? m_texts[size_t(offset - 1)] : QString();
}

QString MenuTexts::help(int offset) const
{
    // The help of offset n is text n+6: the top entry (0) reads index 6, command 6 reads index 12,
    // the last one.
    return offset >= 0 && offset <= kLastCommand ? m_texts[size_t(offset + 6)] : QString();
}

ExtensionLists ExtensionLists::load(const PlayerLocation &player)
{
    ExtensionLists lists;
    if (player.programPath.isEmpty())
        return lists;
    // The whole values: the lists grow with the plugins and are not cut at a profile reader's
    // length.
    const IniDocument doc = IniFile(player.shellInfoPath()).load();
    auto value = [&doc](const char16_t *section, const char16_t *key) {
        return ini::unquote(doc.value(section, key).value_or(QString()));
    };
    // The play entry tests against audio and video concatenated into one string, which passesList
    // searches as a whole.
    lists.playable = value(u"PLAYABLE", u"audio") + value(u"PLAYABLE", u"video");
    lists.playlist = value(u"PLAYABLE", u"playlist");
    lists.readable = value(u"ENCODER", u"Readed");
    return lists;
}

std::optional<QString> ExtensionLists::listFor(int offset) const
{
    switch (offset) {
    // Only play, playlist and convert filter the selection; tags and the two CD entries get
    // nullopt and take every file.
    case 1:
        return playable;
    case 2:
        return playlist;
    case 3:
        return readable;
    default:
        return std::nullopt;
    }
}

QString fileExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last '/', so "/a.b/c" gives "" while "/a/c.tar.gz" gives ".gz";
    // the dot is kept.
    return dot > slash ? path.mid(dot) : QString();
}

namespace {
// Only a-z are raised, as the list files are compared.
QString upperAscii(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}
} // namespace

bool passesList(const QString &path, const QString &list)
{
    const QString ext = fileExtension(path);
    if (list.isEmpty() || ext.isEmpty())
        return false;
    // The ';' after the pattern stops prefix matches: ".mp" finds no "*.MP;" in "*.MP3;". Since
    // only a-z are raised, other letters still compare case-sensitively.
    return upperAscii(list).contains(QLatin1Char('*') + upperAscii(ext) + QLatin1Char(';'));
}

bool ContextMenu::Initialize(const QList<QByteArray> &files)
{
    m_selection = files;
    return !m_selection.isEmpty();
}

QList<int> ContextMenu::QueryContextMenu()
{
    const PlayerLocation player = PlayerLocation::read(platform::RegistryStore::currentUser());
    m_texts = MenuTexts::load(player);
    const ExtensionLists lists = ExtensionLists::load(player);
    QList<int> shown{0};
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset) {
        const std::optional<QString> list = lists.listFor(offset);
        // An entry with a list shows when at least one selected file passes it; entries without a
        // list always show. Names are decoded from the file system's bytes only for this test.
        if (!list || std::any_of(m_selection.begin(), m_selection.end(), [&](const QByteArray &f) {
                return passesList(QFile::decodeName(f), *list);
            }))
            shown << offset;
    }
    return shown;
}

QList<QByteArray> ContextMenu::filesFor(int offset) const
{
    if (offset < kFirstCommand || offset > kLastCommand)
        return {};
    const std::optional<QString> list =
        ExtensionLists::load(PlayerLocation::read(platform::RegistryStore::currentUser())).listFor(offset);
    if (!list)
        return m_selection;
    QList<QByteArray> files;
    for (const QByteArray &f : m_selection)
        if (passesList(QFile::decodeName(f), *list))
            files << f;
    return files;
}

int ContextMenu::InvokeCommand(int offset)
{
    if (offset < kFirstCommand || offset > kLastCommand)
        return -1;
    const PlayerLocation player = PlayerLocation::read(platform::RegistryStore::currentUser());
    const QList<QByteArray> files = filesFor(offset);
    // Zero starts when no player is known or no file passes the entry's list.
    if (player.executable.isEmpty() || files.isEmpty())
        return 0;
    const QByteArray letter(1, kEntries[size_t(offset)].letter);
    QList<QList<QByteArray>> lines;
    for (const QByteArray &f : files)
        lines << QList<QByteArray>{letter, f};
    return PlayerStarter(player.executable).startAll(lines);
}

} // namespace orva3::menu
