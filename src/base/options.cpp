/*
 * Keeps the process-wide `Options` together with a table that ties each option field to its INI
 * section and key. Each row also gives the written name and states whether a missing key keeps the
 * value in memory or falls back to the built-in start value. `LoadOptions` reads every row from
 * one loaded document, gives TRAY its own two-step rule, applies the effects and repairs the two
 * folder options. `SaveOptions` writes every row into the loaded document and saves once.
 * `readOption` and `writeOption` find a field's row with `rowOf` and handle that single key.
 */
#include "options.h"

#include "base/inifile.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <type_traits>
#include <variant>

namespace orva3 {

Options &options()
{
    static Options opts;
    return opts;
}

namespace {

using Field = std::variant<bool Options::*, int Options::*, QString Options::*>;

// One settings key, tied to the member it fills.
struct OptionKey {
    const char *section;
    const char *key;     // as read
    const char *written; // as written (nullptr: as read)
    // The alternative held here decides how the value is parsed and formatted: as a bool, an int
    // or a string.
    Field field;
    bool current; // default = the value in memory; otherwise the start value below
};

// Every option key, in the order SaveOptions writes them. TRAY, BMP and TMP have rules of their
// own in LoadOptions; STAY is written only.
const OptionKey kKeys[] = {
    {"SYSTEM", "Device", nullptr, &Options::device, false},
    {"SYSTEM", "Buffer_limit", nullptr, &Options::bufferLimit, false},
    {"SYSTEM", "AutoSave", nullptr, &Options::autoSave, true},
    {"SYSTEM", "AutoSaveInt", nullptr, &Options::autoSaveInt, true},
    {"SYSTEM", "NETBUFFER", nullptr, &Options::netBuffer, false},
    {"SYSTEM", "TIMEOUT", nullptr, &Options::timeout, false},
    {"SYSTEM", "PluginFirst", nullptr, &Options::pluginFirst, false},
    {"SYSTEM", "StdName", nullptr, &Options::stdName, false},
    {"SYSTEM", "DefaultNotSave", nullptr, &Options::defaultNotSave, true},
    {"SYSTEM", "PLSFormat", nullptr, &Options::plsFormat, true},
    {"SYSTEM", "AlphaBlend", nullptr, &Options::alphaBlend, true},
    {"SYSTEM", "ShowStatus", nullptr, &Options::showStatus, true},
    {"SYSTEM", "MICROWIN", nullptr, &Options::microWin, false},
    {"SYSTEM", "HotOFf", nullptr, &Options::hotOff, false},
    {"SYSTEM", "ShowIndex", nullptr, &Options::showIndex, false},
    {"SYSTEM", "ALLPLG", nullptr, &Options::allPlg, false},
    {"SYSTEM", "PLAYONSTART", nullptr, &Options::playOnStart, true},
    {"SYSTEM", "ShowSys", nullptr, &Options::showSys, false},
    {"SYSTEM", "TRAY", nullptr, &Options::tray, false},
    {"SYSTEM", "SYSTEM", nullptr, &Options::hideFromTaskbar, true},
    {"SYSTEM", "SavePAthPLS", nullptr, &Options::savePathPls, false},
    {"SYSTEM", "PRIORITY", nullptr, &Options::priority, false},
    {"SYSTEM", "LOGO", nullptr, &Options::logo, false},
    {"SYSTEM", "BMP", nullptr, &Options::bmpFolder, false},
    {"SYSTEM", "BMPFmt", nullptr, &Options::bmpFmt, false},
    {"SYSTEM", "STAY", nullptr, &Options::stayOnTop, false},
    {"MAIN", "SUBDIR", nullptr, &Options::subDir, false},
    {"MAIN", "AddInNew", nullptr, &Options::addInNew, true},
    {"MAIN", "timer", nullptr, &Options::timerForward, true},
    {"MAIN", "ScanAudio", nullptr, &Options::scanAudio, false},
    {"MAIN", "ScanVideo", nullptr, &Options::scanVideo, false},
    {"MAIN", "IGNORYEXTS", nullptr, &Options::ignoreExts, false},
    {"MAIN", "IgnoryName", nullptr, &Options::ignoreNames, false},
    {"MAIN", "aUTOsCAN", "AutoScan", &Options::autoScan, false},
    {"MAIN", "AutoList", nullptr, &Options::autoList, false},
    {"MAIN", "AutoAdd", nullptr, &Options::autoAdd, false},
    {"MAIN", "AutoPlay", nullptr, &Options::autoPlay, false},
    {"MAIN", "AutoTrack", nullptr, &Options::autoTrack, false},
    {"MAIN", "LoadCall", nullptr, &Options::loadCall, false},
    {"MAIN", "InfoTags", nullptr, &Options::infoTags, false},
    {"MAIN", "RunStr", nullptr, &Options::runStr, false},
    {"MAIN", "LANGFILE", nullptr, &Options::langFile, false},
    {"ENCODER", "EncMessages", nullptr, &Options::encMessages, false},
    {"ENCODER", "DelInEnd", nullptr, &Options::delInEnd, true},
    {"ENCODER", "DelAlways", nullptr, &Options::delAlways, true},
    {"ENCODER", "ShowMessagesEnc", nullptr, &Options::showMessagesEnc, false},
    {"ENCODER", "ShowFromTray", nullptr, &Options::showFromTray, false},
    {"ENCODER", "Savepath", nullptr, &Options::savePath, false},
    {"RECORDER", "OverWrite", nullptr, &Options::overWrite, false},
    {"RECORDER", "MULTICOLOR", nullptr, &Options::multiColor, false},
    {"RECORDER", "Error", nullptr, &Options::recError, false},
    {"RECORDER", "Messages", nullptr, &Options::recMessages, false},
    {"RECORDER", "Interval", "INTERVAL", &Options::recInterval, false},
    {"CDBURNER", "EjectBurn", nullptr, &Options::ejectBurn, false},
    {"CDBURNER", "EjectErase", nullptr, &Options::ejectErase, false},
    {"CDBURNER", "ShowMsg", nullptr, &Options::showMsg, false},
    {"CDBURNER", "finalCD", nullptr, &Options::finalCD, false},
    {"CDBURNER", "PROTECT", nullptr, &Options::protect, false},
    {"CDBURNER", "JFS", nullptr, &Options::jfs, false},
    {"CDBURNER", "OPC", nullptr, &Options::opc, false},
    {"CDBURNER", "ScanSub", nullptr, &Options::scanSub, false},
    {"CDBURNER", "TITLE", nullptr, &Options::discTitle, true},
    {"CDBURNER", "TMP", nullptr, &Options::tmpFolder, false},
    {"CDBURNER", "X", nullptr, &Options::speedIndex, true},
    {"CDBURNER", "Buffer", nullptr, &Options::burnBuffer, true},
    {"BURNER", "ViewStyle", nullptr, &Options::viewStyle, true},
};

// Compares the text of the names, not the pointers, so the caller's literals need not be the same
// objects as the table's.
bool isKey(const OptionKey &k, const char *section, const char *key)
{
    return qstrcmp(k.section, section) == 0 && qstrcmp(k.key, key) == 0;
}

// The table's row for a field; every field has one.
const OptionKey &rowOf(Field field)
{
    // Variant equality needs the same alternative and the same member pointer. Lookup is linear,
    // in table order.
    for (const OptionKey &k : kKeys)
        if (k.field == field)
            return k;
    // Reached only for a member that has no row in `kKeys`. A field used with `readOption` or
    // `writeOption` therefore needs a row.
    Q_UNREACHABLE();
}

template <class T>
T readKey(const IniDocument &doc, const OptionKey &k, T Options::*member, const Options &current)
{
    // A default-constructed `Options`, built once and shared by every call for this type.
    static const Options start; // the built-in start values, defaults of the keys not marked current
    const std::optional<QString> raw = doc.value(QString::fromLatin1(k.section), QString::fromLatin1(k.key));
    // For a row marked current, such as AutoSaveInt, a missing key keeps the value in memory. For
    // Device, a missing key returns the start value.
    const T def = k.current ? current.*member : start.*member;
    if constexpr (std::is_same_v<T, QString>) {
        // Strings are cut to the same limit that `IniFile::readString` applies.
        return raw ? ini::unquote(*raw).left(IniFile::kMaxValueLength) : def;
    } else {
        // Bools and ints are both parsed as integers, so for a bool "2" reads as true, while "abc"
        // keeps the default.
        const std::optional<int> n = raw ? ini::parseInteger(ini::unquote(*raw)) : std::nullopt;
        if constexpr (std::is_same_v<T, bool>)
            return n ? *n != 0 : def;
        else
            return n.value_or(def);
    }
}

// Bools are written as "1" or "0" so that `parseInteger` reads them back.
template <class T> QString keyText(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("1") : QStringLiteral("0");
    else
        return QString::number(value);
}

QString writtenName(const OptionKey &k)
{
    return QString::fromLatin1(k.written ? k.written : k.key);
}

} // namespace

// Loads the whole settings file on each call.
template <class T> T readOption(const Settings &settings, T Options::*field, const Options &current)
{
    return readKey(settings.load(), rowOf(field), field, current);
}

template <class T> bool writeOption(Settings &settings, T Options::*field, const T &value, Options &opts)
{
    // The value in memory is updated first, so `opts` holds the new value even when the write
    // fails.
    opts.*field = value;
    const OptionKey &k = rowOf(field);
    // Uses the written name. For example, the row read as "aUTOsCAN" is written as "AutoScan".
    return settings.writeString(QString::fromLatin1(k.section), writtenName(k), keyText(value));
}

// Explicit instantiations: the templates are defined only in this file, so other files can use
// them only for these three types.
template bool readOption(const Settings &, bool Options::*, const Options &);
template int readOption(const Settings &, int Options::*, const Options &);
template QString readOption(const Settings &, QString Options::*, const Options &);
template bool writeOption(Settings &, bool Options::*, const bool &, Options &);
template bool writeOption(Settings &, int Options::*, const int &, Options &);
template bool writeOption(Settings &, QString Options::*, const QString &, Options &);

QString defaultTempFolder()
{
    return QDir::tempPath();
}

QString defaultScreenshotFolder()
{
    // Ends with a slash so callers can append a file name directly. Falls back to the home folder
    // when no Documents folder exists.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs + QLatin1Char('/');
    // Never the file-system root: pictures would land where nobody looks (or fail to be written).
    return QDir::homePath() + QLatin1Char('/');
}

void LoadOptions(const Settings &settings, OptionEffects &effects, Options &opts)
{
    const IniDocument doc = settings.load();
    // A snapshot taken before any row is read, so defaults of rows marked current come from the
    // values before this load, whatever the order of rows.
    const Options current = opts;
    auto read = [&](const OptionKey &k) {
        // `std::visit` chooses the `readKey` instantiation that matches the member's type.
        std::visit([&](auto member) { opts.*member = readKey(doc, k, member, current); }, k.field);
    };

    for (const OptionKey &k : kKeys) {
        // STAY is never read, and TRAY is read below with its own defaults.
        if (isKey(k, "SYSTEM", "STAY") || isKey(k, "SYSTEM", "TRAY"))
            continue;
        read(k);
    }

    // The effects, in the order the settings were always applied.
    effects.setAutoSaveInterval(opts.autoSaveInt * 60000);
    effects.setScanSubfolders(opts.subDir);
    effects.setHotkeysSuspended(opts.hotOff);
    // Plugins are registered only when the option is set; nothing is done when it is off.
    if (opts.allPlg)
        effects.registerAllPlugins();
    // TRAY is read twice: first with default true, later with default false. With the key
    // present both agree; with it missing the icon ends hidden.
    opts.tray = settings.readBool(QStringLiteral("SYSTEM"), QStringLiteral("TRAY"), true);
    effects.setTrayIconVisible(opts.tray);
    effects.setProcessPriority(opts.priority);
    opts.tray = settings.readBool(QStringLiteral("SYSTEM"), QStringLiteral("TRAY"), false);
    effects.setTrayIconVisible(opts.tray);

    // An empty or missing folder falls back to a default, so later code always gets an existing
    // path.
    if (opts.tmpFolder.isEmpty() || !QFileInfo(opts.tmpFolder).isDir())
        opts.tmpFolder = defaultTempFolder();
    if (opts.bmpFolder.isEmpty() || !QFileInfo(opts.bmpFolder).isDir())
        opts.bmpFolder = defaultScreenshotFolder();
}

bool SaveOptions(Settings &settings, const QString &languageFile, const Options &opts)
{
    // Starts from the file's current document, so keys that have no row in the table are kept.
    IniDocument doc = settings.load();
    for (const OptionKey &k : kKeys) {
        const QString section = QString::fromLatin1(k.section);
        std::visit(
            [&](auto member) {
                // LANGFILE is written from the `languageFile` argument, not from `opts.langFile`.
                const bool language = isKey(k, "MAIN", "LANGFILE");
                doc.setValue(section, writtenName(k), language ? languageFile : keyText(opts.*member));
            },
            k.field);
    }
    // All keys reach the disk in one save.
    return settings.save(doc);
}

void ResetOptions(Settings &settings, OptionEffects &effects, Options &opts)
{
    // `LoadOptions` then reads what remains. Keys now missing give start values for ordinary rows
    // and keep the values in memory for rows marked current.
    settings.remove();
    LoadOptions(settings, effects, opts);
    // Runs last, after `LoadOptions` has applied its effects.
    effects.reloadHotkeys();
}

} // namespace orva3
