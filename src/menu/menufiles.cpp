/*
 * Builds and manages the per-user context-menu files for three Linux file managers: a KDE service
 * menu, one Nemo action for each command from kFirstCommand to kLastCommand, and a nautilus-python
 * extension. All paths hang off dataHome(). The content builders take the helper's path and a
 * MenuTexts and return UTF-8 bytes, escaping every text for its target format (Desktop Entry
 * values or Python string literals). registerMenus writes each file through writeAtomically, and
 * on the first failure it calls unregisterMenus, which removes every file of the set.
 * menusRegistered is true only when all paths from menuFilePaths are regular files.
 */
#include "menufiles.h"

#include "base/logging.h"
#include "platform/xdgdesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::menu {
namespace xdg = platform::xdg;
namespace {

// The icon name written into the service menu and every Nemo action; the Python template spells
// the same name literally in its top item.
const QString kIcon = QStringLiteral("orva3");

QString verbOf(int offset)
{
    // Indexes kEntries with no range check. Every call in this file passes either a loop offset
    // from kFirstCommand to kLastCommand or the offset its own caller handed in. The verb becomes
    // part of file names, action group names and Python tuples.
    return QLatin1String(kEntries[size_t(offset)].verb);
}

// Writes bytes beside path and renames the copy over it, so a reader never sees half a file.
bool writeAtomically(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // The folder is created first because mkostemp makes the temporary beside the target. Keeping
    // it in the same folder keeps the later rename within one file system.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // mkostemp replaces the six trailing X characters in place, so temp afterwards holds the real
    // temporary name that is later renamed or unlinked.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The final mode is set before any data is written, so the renamed file has it from the moment
    // it appears; mkostemp alone creates the file as 0600.
    bool ok = ::fchmod(fd, mode) == 0;
    // write may store fewer bytes than asked, so this loops from the last position. An EINTR retry
    // leaves done unchanged; a zero or any other negative result stops the loop with ok false.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // fsync still runs after a failed write, and close is evaluated before the && so the
    // descriptor is always closed. The && ok keeps any earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // rename replaces an existing target in one step. If it or any earlier step fails, the
    // temporary is unlinked and the old file stays as it was.
    if (ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(temp.constData());
    return false;
}

// A Python string literal of any text: the quote, the backslash and every control or
// unprintable character as escapes, so no text can end the literal or the line. Printable
// letters stay as they are (the file is UTF-8, Python's default).
QString pythonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    // This works on whole code points, so a character outside the BMP is handled as one unit and
    // never escaped as two surrogate halves.
    const QList<uint> codes = text.toUcs4();
    for (uint c : codes) {
        const bool printable = c >= 0x20 && c != 0x7f && QChar::isPrint(char32_t(c));
        if (c == '"' || c == '\\')
            out += QLatin1Char('\\') + QChar(c);
        else if (printable)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        else if (c <= 0xffff)
            out += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

// The Exec value of an entry: the helper (quoted by the Desktop Entry rules), the entry's verb and
// the selected files.
QString helperExec(const QString &helperPath, int offset)
{
    // %F stands for the selected files, each as its own argument, placed after the verb. The
    // helper therefore sees the command as its first argument.
    return xdg::execLine(helperPath, {verbOf(offset)}, QStringLiteral("%F"));
}

} // namespace

QString dataHome()
{
    // A relative or empty XDG_DATA_HOME is ignored, as the XDG base directory rules ask. For
    // example, XDG_DATA_HOME=data falls back to ~/.local/share under the home folder.
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (env.startsWith(QLatin1Char('/')))
        return env;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString serviceMenuPath()
{
    return dataHome() + QStringLiteral("/kio/servicemenus/orva3.desktop");
}

QString nemoActionPath(int offset)
{
    return dataHome() + QStringLiteral("/nemo/actions/orva3-") + verbOf(offset) +
           QStringLiteral(".nemo_action");
}

QString nautilusExtensionPath()
{
    return dataHome() + QStringLiteral("/nautilus-python/extensions/orva3_menu.py");
}

QStringList menuFilePaths()
{
    // The order is the service menu, each Nemo action from kFirstCommand to kLastCommand, then the
    // Python extension. unregisterMenus and menusRegistered walk this same list, so a file that
    // registerMenus writes must also appear here.
    QStringList paths{serviceMenuPath()};
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset)
        paths << nemoActionPath(offset);
    return paths << nautilusExtensionPath();
}

QString findHelper()
{
    // When libraryFolder() yields an empty string, no candidate is tried and the result is empty.
    const QString own = libraryFolder();
    if (own.isEmpty())
        return {};
    // The sibling is tried first, then ../../bin relative to it. The first candidate that is a
    // regular, executable file is returned as an absolute path.
    for (const QString &candidate :
         {own + QStringLiteral("/orva3-menu"), own + QStringLiteral("/../../bin/orva3-menu")}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QByteArray serviceMenu(const QString &helperPath, const MenuTexts &texts)
{
    QStringList actions;
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset)
        actions << verbOf(offset);
    // Every entry is listed: the helper skips the files an entry does not fit.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Service\n"
                                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                  "MimeType=all/allfiles;\n");
    text += QStringLiteral("Name=") + xdg::escapeValue(texts.caption(0)) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + xdg::escapeValue(texts.help(0)) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + kIcon + QLatin1Char('\n');
    // Groups all the actions in one submenu titled with the top entry's caption.
    text += QStringLiteral("X-KDE-Submenu=") + xdg::escapeValue(texts.caption(0)) + QLatin1Char('\n');
    // The verbs are joined with semicolons plus a trailing one; for verbs play and convert this
    // reads Actions=play;convert;. Each name must match a [Desktop Action verb] group written
    // below.
    text += QStringLiteral("Actions=") + actions.join(QLatin1Char(';')) + QStringLiteral(";\n");
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset) {
        text += QStringLiteral("\n[Desktop Action ") + verbOf(offset) + QStringLiteral("]\n");
        text += QStringLiteral("Name=") + xdg::escapeValue(texts.caption(offset)) + QLatin1Char('\n');
        text += QStringLiteral("Icon=") + kIcon + QLatin1Char('\n');
        // The whole Exec line is built first and then escaped once as a Desktop Entry value.
        text +=
            QStringLiteral("Exec=") + xdg::escapeValue(helperExec(helperPath, offset)) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray nemoAction(const QString &helperPath, const MenuTexts &texts, int offset)
{
    // Nemo's actions form one flat list: the top entry's text names whose they are.
    QString text = QStringLiteral("[Nemo Action]\n");
    // Example: a top caption O.R.V.A.3 PRO and a command caption Play give Name=O.R.V.A.3 PRO:
    // Play.
    text += QStringLiteral("Name=") +
            xdg::escapeValue(texts.caption(0) + QStringLiteral(": ") + texts.caption(offset)) +
            QLatin1Char('\n');
    text += QStringLiteral("Comment=") + xdg::escapeValue(texts.help(offset)) + QLatin1Char('\n');
    text += QStringLiteral("Icon-Name=") + kIcon + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + xdg::escapeValue(helperExec(helperPath, offset)) + QLatin1Char('\n');
    // Nemo puts the paths in place of %F as they are and splits the line as a shell would (no
    // shell runs): each path in double quotes keeps its spaces.
    text += QStringLiteral("Quote=double\n"
                           "Selection=notnone\n"
                           "Extensions=any;\n");
    return text.toUtf8();
}

QByteArray nautilusExtension(const QString &helperPath, const MenuTexts &texts)
{
    // Each command becomes one Python tuple line (verb, caption, help) in the ENTRIES list. All
    // three values are escaped literals, so no caption can end the string or the line.
    QString entries;
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset)
        entries += QStringLiteral("    (%1, %2, %3),\n")
                       .arg(pythonString(verbOf(offset)), pythonString(texts.caption(offset)),
                            pythonString(texts.help(offset)));
    QString text = QStringLiteral(
        R"PY(# The O.R.V.A.3 PRO context menu for Nautilus (written by the player; rewritten when its
# language changes, removed when the menu is switched off).
import subprocess

from gi.repository import GObject, Nautilus

HELPER = @HELPER@
TOP = (@TOP@, @TOPHELP@)
ENTRIES = [
@ENTRIES@]
QUERY_TIMEOUT = 2


def _local_paths(files):
    paths = []
    for f in files:
        location = f.get_location()
        path = location.get_path() if location is not None else None
        if path:
            paths.append(path)
    return paths


def _shown_verbs(paths):
    """The entries that fit the selection, as the helper's test finds them."""
    try:
        done = subprocess.run([HELPER, "--query"] + paths, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=QUERY_TIMEOUT, check=True)
    except (OSError, subprocess.SubprocessError):
        return [verb for verb, _, _ in ENTRIES]
    return done.stdout.decode("utf-8", "replace").split()


class Orva3MenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def __init__(self):
        super().__init__()
        self._children = []

    def get_file_items(self, *args):
        # Nautilus 4 passes (files), Nautilus 3 (window, files).
        paths = _local_paths(args[-1])
        if not paths:
            return []
        shown = _shown_verbs(paths)
        top = Nautilus.MenuItem(name="Orva3Menu::top", label=TOP[0], tip=TOP[1], icon="orva3")
        submenu = Nautilus.Menu()
        top.set_submenu(submenu)
        for verb, label, tip in ENTRIES:
            if verb in shown:
                item = Nautilus.MenuItem(name="Orva3Menu::" + verb, label=label, tip=tip)
                item.connect("activate", self._activate, verb, paths)
                submenu.append_item(item)
        return [top]

    def _activate(self, _item, verb, paths):
        # Earlier helpers that have ended are reaped; the helper itself waits for nothing long.
        self._children = [c for c in self._children if c.poll() is None]
        try:
            self._children.append(subprocess.Popen([HELPER, verb] + paths, stdin=subprocess.DEVNULL,
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL))
        except OSError:
            pass
)PY");
    // The placeholders are replaced one at a time with already-escaped literals. @ENTRIES@
    // receives the tuple lines built above, which carry their own indentation and trailing commas.
    text.replace(QStringLiteral("@HELPER@"), pythonString(helperPath));
    text.replace(QStringLiteral("@TOPHELP@"), pythonString(texts.help(0)));
    text.replace(QStringLiteral("@TOP@"), pythonString(texts.caption(0)));
    text.replace(QStringLiteral("@ENTRIES@"), entries);
    return text.toUtf8();
}

bool registerMenus(const QString &helperPath, const MenuTexts &texts)
{
    // Without a helper the entries would have nothing to run, so nothing is written and false is
    // returned.
    if (helperPath.isEmpty())
        return false;
    struct File {
        QString path;
        QByteArray bytes;
        mode_t mode;
    };
    // Plasma runs a service menu in the user's folder only when it is executable.
    QList<File> files{{serviceMenuPath(), serviceMenu(helperPath, texts), 0755}};
    for (int offset = kFirstCommand; offset <= kLastCommand; ++offset)
        files.append({nemoActionPath(offset), nemoAction(helperPath, texts, offset), 0644});
    // The Nemo actions and the Python extension get 0644; only the service menu is made
    // executable.
    files.append({nautilusExtensionPath(), nautilusExtension(helperPath, texts), 0644});
    for (const File &f : files) {
        // The first write that fails stops the loop. unregisterMenus then removes every path of
        // the set, including files left from an earlier registration, so no partial menu remains.
        if (!writeAtomically(f.path, f.bytes, f.mode)) {
            qCWarning(lcMenu).noquote() << "cannot write the menu file" << f.path;
            unregisterMenus();
            return false;
        }
    }
    return true;
}

bool unregisterMenus()
{
    bool ok = true;
    for (const QString &path : menuFilePaths())
        ok = (!QFileInfo::exists(path) || QFile::remove(path)) && ok;
    // The copies Python compiled of the extension are ours too.
    QDir cache(QFileInfo(nautilusExtensionPath()).absolutePath() + QStringLiteral("/__pycache__"));
    // Only files matching orva3_menu.*.pyc are removed; other files in the cache folder and the
    // folder itself stay.
    const QStringList compiled = cache.entryList({QStringLiteral("orva3_menu.*.pyc")}, QDir::Files);
    for (const QString &name : compiled)
        ok = cache.remove(name) && ok;
    return ok;
}

bool menusRegistered()
{
    const QStringList paths = menuFilePaths();
    // Every path must be a regular file, so one missing Nemo action makes the answer false. The
    // list is never empty, because the service menu and the extension are always in it.
    return std::all_of(paths.begin(), paths.end(), [](const QString &p) { return QFileInfo(p).isFile(); });
}

} // namespace orva3::menu
