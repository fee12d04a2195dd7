// The program's own writers for the saves orva3-tool has no command for, one per verb, run by
// durability_tests in a child process it kills or limits: each verb calls the function the
// player calls, on the files the player uses (the environment's private homes).
//   durability_writer settings-save          the periodic and exit save of the settings file
//   durability_writer autosave NAME COUNT FILE   the playlists' automatic save (one list of COUNT
//                                                rows, FILE where it is expected)
//   durability_writer preset PATH            the equalizer's "save preset" (.eq3; the user preset
//                                            saved at exit goes through the same writer)
//   durability_writer library PATH COUNT     the preset library window's "apply"
//   durability_writer registry COUNT         COUNT values written to the per-user registry store
//   durability_writer mimeapps COUNT         the file associations: COUNT default applications
//   durability_writer desktop-entry PATH     the player's desktop entry
// Exit code 0 when the writer said it saved, 1 when it said it did not.
#include "base/apppaths.h"
#include "base/inidocument.h"
#include "base/settings.h"
#include "platform/registrystore.h"
#include "platform/xdgdesktop.h"
#include "player/presets/presets.h"
#include "playlist/entry.h"
#include "playlist/playlistmodel.h"
#include "playlist/playlistplayer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace orva3;

namespace {

// The playlist's player, for a model that only saves.
class SilentPlayer final : public PlaylistPlayer {
public:
    bool Open(const QString &) override { return false; }
    void Play() override {}
    void Close() override {}
    QString FormatTitle(const QString &, const TEntryInfo &info) override { return info.Title; }
    QString GetAudioExts() override { return QStringLiteral("*.mp3;"); }
    QString GetVideoExts() override { return QString(); }
    bool GetFileInfo(const QString &, TEntryInfo &) override { return false; }
};

presets::Gains someGains(int seed)
{
    presets::Gains gains{};
    for (int i = 0; i < presets::kBandCount; ++i)
        gains[i] = float((seed + i * 3) % 31 - 15);
    return gains;
}

bool run(const QStringList &args)
{
    const QString verb = args.value(0);
    const int count = args.value(2).toInt();
    if (verb == QLatin1String("settings-save")) {
        // What MainWindow::PeriodicSave and SaveOnClose do to the settings file.
        Settings &settings = Settings::instance();
        IniDocument doc = settings.load();
        doc.setValue(QStringLiteral("MAIN"), QStringLiteral("PLSREstore"),
                     QStringLiteral("Saved by the timer"));
        doc.setValue(QStringLiteral("MAIN"), QStringLiteral("POS"), QStringLiteral("123456"));
        return settings.save(doc);
    }
    if (verb == QLatin1String("autosave")) {
        SilentPlayer player;
        TPlaylistModel model(player);
        TPlaylistRows rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/home/user/Music/Artist %1/Album/%2 - Title %3.mp3")
                                     .arg(i % 97)
                                     .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i);
            rows.append({QStringLiteral("Artist %1 - Title %2").arg(i % 97).arg(i), NewEntry(path)});
        }
        model.AddPlaylistFromList(args.value(1), rows);
        // The automatic save skips a list it cannot write and goes on; the file tells (the
        // reader would drop the entries whose files are missing, so the lines are counted).
        model.SaveAllPlaylists();
        QFile written(args.value(3));
        return written.open(QIODevice::ReadOnly) && written.readAll().count('\n') == count;
    }
    if (verb == QLatin1String("preset"))
        return presets::writePresetFile(args.value(1), presets::PresetFormat::Eq3, someGains(7));
    if (verb == QLatin1String("library")) {
        QList<presets::LibraryEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.append({QStringLiteral("Preset %1").arg(i), someGains(i)});
        return presets::writeLibrary(args.value(1), entries);
    }
    if (verb == QLatin1String("registry")) {
        const platform::RegistryStore store = platform::RegistryStore::currentUser();
        for (int i = 0; i < args.value(1).toInt(); ++i)
            if (!store.write(QStringLiteral("Software\\ORVA3\\Durability"), QStringLiteral("Value %1").arg(i),
                             QStringLiteral("new %1").arg(i)))
                return false;
        return true;
    }
    if (verb == QLatin1String("mimeapps")) {
        for (int i = 0; i < args.value(1).toInt(); ++i)
            if (!platform::xdg::setDefaultApplication(QStringLiteral("audio/x-test-%1").arg(i),
                                                      QStringLiteral("orva3.desktop")))
                return false;
        return true;
    }
    if (verb == QLatin1String("desktop-entry")) {
        platform::xdg::DesktopEntry entry;
        entry.name = QStringLiteral("O.R.V.A. 3");
        entry.comment = QStringLiteral("Plays music and video");
        entry.exec = platform::xdg::execLine(QStringLiteral("/usr/bin/orva3"), {}, QStringLiteral("%F"));
        entry.icon = QStringLiteral("orva3");
        for (int i = 0; i < 400; ++i)
            entry.mimeTypes << QStringLiteral("audio/x-format-%1").arg(i);
        entry.categories << QStringLiteral("AudioVideo") << QStringLiteral("Player");
        return platform::xdg::writeDesktopEntry(args.value(1), entry);
    }
    std::fprintf(stderr, "durability_writer: unknown verb\n");
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return run(args) ? 0 : 1;
}
