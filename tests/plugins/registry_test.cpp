// Classification by exports, the load rules of the registries and their settings sections.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "converter/encoderregistry.h"
#include "platform/sharedlibrary.h"
#include "player/effects/effectlist.h"
#include "playlist/playlistio.h"
#include "plugins/pluginfolders.h"
#include "plugins/pluginkinds.h"
#include "plugins/pluginregistries.h"
#include "shell/mainwindow/pluginseams.h"
#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace orva3;
using namespace orva3::plugins;

namespace {

QString fixture(const QString &name)
{
    // The macro and "/" are joined at compile time, so only the name is appended at run time.
    return QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/") + name;
}

// A fresh base folder whose Plugins/ holds copies of the fixtures (new files each time, so a
// library loaded by an earlier test is a different library here).
class PluginsHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new temporary folder, so libraries copied here are distinct files from those of
        // earlier tests.
        m_home = test::makeTempDir(QStringLiteral("home"));
        qputenv("ORVA3_HOME", m_home.toUtf8());
        // paths::reset() follows the qputenv call so the cached paths are rebuilt for the new
        // home.
        paths::reset();
        paths::setReadOnly(false);
        QDir().mkpath(plugins());
        // Every fixture file is copied, so a test can refer to any of them by name in Plugins/.
        for (const QString &name : QDir(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR)).entryList(QDir::Files))
            QFile::copy(fixture(name), plugins() + QLatin1Char('/') + name);
        // text.so is plain text with a .so name, not a library.
        test::writeFile(plugins() + QStringLiteral("/text.so"), "[MAIN]\nnot a library\n");
        // truncated.so holds the first 100 bytes of a real library, cut off partway through its
        // data.
        test::writeFile(plugins() + QStringLiteral("/truncated.so"),
                        test::readFile(fixture(QStringLiteral("radio.so"))).left(100));
        // foreign.so is a complete copy of radio.so with only the target changed, so nothing but
        // the machine check can tell it apart.
        QByteArray foreign = test::readFile(fixture(QStringLiteral("radio.so")));
        foreign[18] = char(183); // e_machine: AArch64
        foreign[19] = 0;
        test::writeFile(plugins() + QStringLiteral("/foreign.so"), foreign);
    }
    // Some tests switch read-only mode on, so it is switched off after every test, including
    // failed ones.
    void TearDown() override { paths::setReadOnly(false); }

    QString plugins() const { return m_home + QStringLiteral("/Plugins"); }
    QString path(const char *name) const { return plugins() + QLatin1Char('/') + QString::fromLatin1(name); }
    IniFile settings(const QByteArray &text) const
    {
        // Each call replaces the settings file with the given text and returns an IniFile over
        // that path.
        return IniFile(test::writeFile(paths::settingsPath(), text));
    }

    QString m_home;
};

} // namespace

TEST_F(PluginsHome, ClassifiesByExportsWithoutRunningCode)
{
    const struct {
        const char *file;
        int kind;
    } cases[] = {
        {"encoder.so", kKindEncoder},
        {"enc_addon.so", kKindEncoder}, // both entry points: the first kind wins
        {"input_fixture.so", kKindInput},
        {"vis_query.svp", kKindVisual},
        {"vis_header.so", kKindVisual},
        {"playlist.so", kKindPlaylist},
        {"playlist_zero.so", kKindPlaylist}, // the entry is not called
        {"info_old.so", kKindInfo},
        {"info_new.so", kKindInfo},
        {"effect.so", kKindEffect},
        {"aborting.so", kKindEffect}, // its constructor aborts: it must not run
        {"radio.so", kKindRadio},
        {"cd_decoder.so", kKindCdDecoder},
        {"addon.so", kKindAddon},
        {"nothing.so", kNotPlugin},
        {"text.so", kNotPlugin},
        {"truncated.so", kNotPlugin},
        {"foreign.so", kNotPlugin}, // another machine's library
        {"missing.so", kNotPlugin},
    };
    // Classify works from the exports alone; the two isLoaded checks that follow confirm that
    // aborting.so and playlist_zero.so were never loaded into the process.
    for (const auto &c : cases)
        EXPECT_EQ(Classify(path(c.file)), c.kind) << c.file;
    EXPECT_FALSE(platform::SharedLibrary::isLoaded(path("aborting.so")));
    EXPECT_FALSE(platform::SharedLibrary::isLoaded(path("playlist_zero.so")));

    // The tool says the same, file by file.
    QByteArray out;
    // The tool classifies the whole folder; each of its lines is expected to start with the kind
    // number and a tab and to end with a tab, the file name and a newline.
    ASSERT_EQ(test::runProgram(test::binaryDir() + QStringLiteral("/src/tool/orva3-tool"),
                               {QStringLiteral("plugins"), QStringLiteral("classify"), plugins()}, &out),
              0);
    for (const auto &c : cases) {
        // missing.so is not in the folder, so the tool has no line for it.
        if (QByteArray(c.file) == "missing.so")
            continue;
        const QByteArray line = QByteArray::number(c.kind) + '\t';
        // Searching for a tab, the name and a newline matches the whole file name, so encoder.so
        // cannot match inside enc_addon.so.
        const qsizetype at = out.indexOf(QByteArray("\t") + c.file + '\n');
        ASSERT_GE(at, 0) << c.file << "\n" << out.toStdString();
        // For the first line, lastIndexOf returns -1, and adding 1 gives a start of 0.
        const qsizetype start = out.lastIndexOf('\n', at) + 1;
        EXPECT_TRUE(out.mid(start).startsWith(line))
            << c.file << ": " << out.mid(start, at - start).toStdString();
    }
}

TEST_F(PluginsHome, EncoderLoadCodes)
{
    // The callback fills the record's header from the plugin's entry point; returning true accepts
    // the plugin.
    Registry<TEncPlugin> encoders(kKindEncoder, [](void *entry, int, TEncPlugin &r) {
        CallHeaderEntry(entry, &r.Header, sizeof r.Header, false);
        return true;
    });
    EXPECT_EQ(encoders.Load(QStringLiteral("encoder.so")), kLoadOk);
    // A second load of an already registered file, even in a different case, returns kLoadOk
    // without adding another entry.
    EXPECT_EQ(encoders.Load(QStringLiteral("ENCODER.SO")), kLoadOk) << "already registered, any case";
    ASSERT_EQ(encoders.count(), 1);
    // Every slot as the plugin filled it: a writer, it leaves the decoder's (7) empty.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(encoders.item(0)->Header.Slots[i] == nullptr, i == 7) << i;
    EXPECT_NE(encoders.item(0)->Module, nullptr);

    // The program's own file is refused in any case; paths with folders, "..", an empty name and
    // files that are not libraries fail; libraries without the encoder entry give kLoadNoEntry.
    const struct {
        const char *name;
        int code;
    } cases[] = {
        {"orva3", kLoadOwnFile},
        {"ORVA3", kLoadOwnFile},
        {"missing.so", kLoadFailed},
        {"../Plugins/radio.so", kLoadFailed},
        {"/etc/passwd", kLoadFailed},
        {"..", kLoadFailed},
        {"", kLoadFailed},
        {"text.so", kLoadFailed},
        {"truncated.so", kLoadFailed},
        {"foreign.so", kLoadFailed},
        {"radio.so", kLoadNoEntry},
        {"aborting.so", kLoadNoEntry},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encoders.Load(QString::fromLatin1(c.name)), c.code) << c.name;
    EXPECT_EQ(encoders.count(), 1);
    // A missing entry point is found before the library is opened, so radio.so never enters the
    // process.
    EXPECT_FALSE(platform::SharedLibrary::isLoaded(path("radio.so"))) << "no entry point: never loaded";

    // Unloaded, the library stays in the process: loading it again is refused.
    ASSERT_TRUE(encoders.Unload(0));
    // A second Unload at the same index returns false because the registry is now empty.
    EXPECT_FALSE(encoders.Unload(0));
    EXPECT_EQ(encoders.count(), 0);
    EXPECT_TRUE(platform::SharedLibrary::isLoaded(path("encoder.so")));
    // After unloading, the library is still in the process, so a new load returns kLoadInProcess
    // instead of opening it again.
    EXPECT_EQ(encoders.Load(QStringLiteral("encoder.so")), kLoadInProcess);
}

TEST_F(PluginsHome, EveryKindFillsItsSeam)
{
    PluginRegistries registries;
    // The seams connect the registries to the process-wide playlist and effect lists. Their sizes
    // are recorded first because those lists may already hold entries from elsewhere.
    shell::connectPluginSeams(registries);
    const size_t playlistsBefore = playlistRegistry().items().size();
    const int effectsBefore = effects::effectItems().count();

    EXPECT_EQ(registries.LoadFile(QStringLiteral("playlist.so")), kLoadOk);
    // playlist_zero.so classifies as a playlist but is refused on load, so the count stays at 1.
    EXPECT_EQ(registries.LoadFile(QStringLiteral("playlist_zero.so")), kLoadRefused);
    EXPECT_EQ(registries.Playlists.count(), 1);
    ASSERT_EQ(playlistRegistry().items().size(), playlistsBefore + 1);
    // The new playlist record is put at the front of the global list.
    EXPECT_EQ(playlistRegistry().items().front()->moduleFileName(), QStringLiteral("playlist.so"));
    EXPECT_TRUE(playlistRegistry().canRead(QStringLiteral("/x/list.fxp")));

    EXPECT_EQ(registries.LoadFile(QStringLiteral("info_old.so")), kLoadOk);
    EXPECT_EQ(registries.LoadFile(QStringLiteral("info_new.so")), kLoadOk);
    EXPECT_EQ(registries.LoadFile(QStringLiteral("info_both.so")), kLoadOk);
    ASSERT_EQ(registries.Infos.count(), 3);
    EXPECT_EQ(registries.Infos.item(0)->Header.Slots[9], nullptr) << "the older header has nine slots";
    EXPECT_NE(registries.Infos.item(0)->Header.Slots[8], nullptr);
    EXPECT_NE(registries.Infos.item(1)->Header.Slots[9], nullptr);
    // info_both.so has both entry points; the older one is probed first, so its header has nine
    // slots, like info_old.so.
    EXPECT_EQ(registries.Infos.item(2)->Header.Slots[9], nullptr) << "the older entry point is probed first";

    EXPECT_EQ(registries.LoadFile(QStringLiteral("effect.so")), kLoadOk);
    ASSERT_EQ(effects::effectItems().count(), effectsBefore + 1);
    void *module = registries.Effects.item(0)->Module;
    // The fixture exports its own init counter, which is looked up in the module handle the
    // registry keeps.
    auto initCalls = reinterpret_cast<int (*)()>(dlsym(module, "fixtureInitCalls"));
    ASSERT_NE(initCalls, nullptr);
    EXPECT_EQ(initCalls(), 1);

    for (const char *name : {"radio.so", "cd_decoder.so", "addon.so", "encoder.so"})
        EXPECT_EQ(registries.LoadFile(QString::fromLatin1(name)), kLoadOk) << name;
    EXPECT_EQ(registries.Radios.count(), 1);
    EXPECT_EQ(registries.CdDecoders.count(), 1);
    EXPECT_EQ(registries.Addons.count(), 1);
    // Through LoadFile, a library with no known entry gives kLoadNoEntry, while Classify gives
    // kNotPlugin for it.
    EXPECT_EQ(registries.LoadFile(QStringLiteral("nothing.so")), kLoadNoEntry);
    // With loadVisual unset, the registries have no way to load a visualisation, so the load
    // fails.
    EXPECT_EQ(registries.LoadByKind(kKindVisual, QStringLiteral("vis_query.svp")), kLoadFailed)
        << "no visualisation host wired";
    QStringList visuals;
    // The stub only records the name and reports success, so the forwarding can be checked without
    // a host.
    registries.loadVisual = [&](const QString &name) {
        visuals << name;
        return true;
    };
    EXPECT_EQ(registries.LoadFile(QStringLiteral("vis_query.svp")), kLoadOk);
    EXPECT_EQ(visuals, QStringList{QStringLiteral("vis_query.svp")});

    // The window's list, kind by kind; the effect names itself.
    const QList<TPluginInfo> loaded = registries.LoadedPlugins(false);
    QStringList kinds;
    for (const TPluginInfo &p : loaded)
        kinds << p.Kind;
    EXPECT_EQ(kinds.indexOf(QStringLiteral("O.R.V.A. Coder")), 0);
    EXPECT_LT(kinds.indexOf(QStringLiteral("O.R.V.A. PLS Plugin")),
              kinds.indexOf(QStringLiteral("O.R.V.A. Addon")));
    const auto effect = std::find_if(loaded.begin(), loaded.end(),
                                     [](const TPluginInfo &p) { return p.KindCode == kKindEffect; });
    ASSERT_NE(effect, loaded.end());
    EXPECT_EQ(effect->Name, QStringLiteral("Fixture effect"));

    // Unloading takes the records out of the seams; the libraries stay.
    EXPECT_TRUE(registries.Playlists.Unload(0));
    EXPECT_EQ(playlistRegistry().items().size(), playlistsBefore);
    EXPECT_TRUE(registries.Effects.Unload(0));
    EXPECT_EQ(effects::effectItems().count(), effectsBefore);
    // Unlike an encoder, an effect can be registered again after unloading; the counter reaching 2
    // shows its init runs again, and the initCalls pointer is still valid because the library
    // stays loaded.
    EXPECT_EQ(registries.LoadFile(QStringLiteral("effect.so")), kLoadOk) << "other kinds register again";
    EXPECT_EQ(initCalls(), 2);
    // It is unloaded again so the global effect list goes back to its earlier size.
    registries.Effects.Unload(0);
}

TEST_F(PluginsHome, RestoreSkipsWhatIsMissingAndStoreRewritesTheSection)
{
    // Count=3 means File1 to File3 are read: gone.so is skipped and File9 lies beyond Count,
    // leaving info_new.so and info_old.so at indexes 0 and 1.
    const IniFile ini =
        settings("[Other]\r\nA=1\r\n[INF PLG]\r\nCount=3\r\nFile1=info_new.so\r\nFile2=gone.so\r\n"
                 "File3=info_old.so\r\nFile9=stale.so\r\n[After]\r\nB=2\r\n");
    PluginRegistries registries;
    registries.Infos.Restore(ini);
    ASSERT_EQ(registries.Infos.count(), 2);
    EXPECT_EQ(registries.Infos.fileNameAt(1), QStringLiteral("info_old.so"));
    Settings writer(ini.path());
    // Store numbers the entries from 1 with no gaps, sets Count to 2 and removes File3 and File9.
    ASSERT_TRUE(registries.Infos.Store(writer));
    EXPECT_EQ(ini.readInteger(QStringLiteral("INF PLG"), QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(ini.readString(QStringLiteral("INF PLG"), QStringLiteral("File1")),
              QStringLiteral("info_new.so"));
    EXPECT_EQ(ini.readString(QStringLiteral("INF PLG"), QStringLiteral("File2")),
              QStringLiteral("info_old.so"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("INF PLG"), QStringLiteral("File3")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("INF PLG"), QStringLiteral("File9")));
    EXPECT_EQ(ini.readSections(),
              (QStringList{QStringLiteral("Other"), QStringLiteral("INF PLG"), QStringLiteral("After")}))
        << "the section keeps its place";

    // A section shared with other settings keeps them: the burner's live beside its decoder list.
    const IniFile shared = settings("[CDBURNER]\r\nTITLE=Мой диск\r\nX=2\r\nTMP=/tmp/burn\r\nPlug=keep\r\n"
                                    "Count=2\r\nPlug1=gone.so\r\nplug2=gone2.so\r\n");
    Settings sharedWriter(shared.path());
    ASSERT_TRUE(registries.CdDecoders.Store(sharedWriter));
    EXPECT_EQ(shared.readInteger(QStringLiteral("CDBURNER"), QStringLiteral("Count"), -1), 0);
    EXPECT_FALSE(shared.valueExists(QStringLiteral("CDBURNER"), QStringLiteral("Plug1")));
    EXPECT_FALSE(shared.valueExists(QStringLiteral("CDBURNER"), QStringLiteral("Plug2")));
    EXPECT_EQ(shared.readString(QStringLiteral("CDBURNER"), QStringLiteral("TITLE")),
              QStringLiteral("Мой диск"));
    EXPECT_EQ(shared.readString(QStringLiteral("CDBURNER"), QStringLiteral("X")), QStringLiteral("2"));
    EXPECT_EQ(shared.readString(QStringLiteral("CDBURNER"), QStringLiteral("TMP")),
              QStringLiteral("/tmp/burn"));
    EXPECT_EQ(shared.readString(QStringLiteral("CDBURNER"), QStringLiteral("Plug")), QStringLiteral("keep"));
}

TEST_F(PluginsHome, HostileListsAreBounded)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {
        {"[RADIO]\r\nCount=abc\r\nFile1=radio.so\r\n", 0},
        {"[RADIO]\r\nCount=-5\r\nFile1=radio.so\r\n", 0},
        {"[RADIO]\r\nCount=2147483647\r\nFile1=../../x.so\r\nFile2=radio.so\r\nFile3=/tmp/radio.so\r\n", 1},
        {"[RADIO]\r\nCount=2\r\nFile1=..\r\nFile2=Plugins/radio.so\r\n", 0},
    };
    // Non-numeric or negative counts load nothing. With a huge count, only radio.so passes; the
    // relative path, the absolute path, ".." and a name with a folder are all refused. Each case
    // gets new registries.
    for (const auto &c : cases) {
        PluginRegistries registries;
        registries.Radios.Restore(settings(c.text));
        EXPECT_EQ(registries.Radios.count(), c.expected) << c.text;
    }
}

TEST_F(PluginsHome, NothingIsWrittenWhenReadOnlyOrAllPlugins)
{
    // In both runs the radio plugin is unloaded before StoreAll, so any write would change Count;
    // the file's bytes staying the same shows nothing was written.
    for (const bool readOnly : {true, false}) {
        const QByteArray text =
            readOnly ? QByteArray("[RADIO]\r\nCount=1\r\nFile1=radio.so\r\n")
                     : QByteArray("[SYSTEM]\r\nALLPLG=1\r\n[RADIO]\r\nCount=1\r\nFile1=radio.so\r\n");
        const IniFile ini = settings(text);
        PluginRegistries registries;
        registries.Radios.Restore(ini);
        registries.Radios.Unload(0);
        // Read-only mode is on only around StoreAll, so the settings write in the next run is not
        // blocked.
        paths::setReadOnly(readOnly);
        Settings writer(ini.path());
        registries.StoreAll(writer);
        paths::setReadOnly(false);
        EXPECT_EQ(test::readFile(ini.path()), text) << (readOnly ? "read-only" : "ALLPLG");
    }
}

TEST_F(PluginsHome, LoadAllTakesEveryPluginOfTheFolders)
{
    // Without aborting.so, the folder can be loaded completely.
    QFile::remove(path("aborting.so")); // it would abort once loaded: that is the point of it
    PluginRegistries registries;
    registries.LoadAll();
    // Two encoders (encoder.so and enc_addon.so) and three info plugins (old, new and both);
    // playlist_zero.so is refused, leaving one playlist.
    EXPECT_EQ(registries.Encoders.count(), 2);
    EXPECT_EQ(registries.Infos.count(), 3);
    EXPECT_EQ(registries.Radios.count(), 1);
    EXPECT_EQ(registries.Addons.count(), 1);
    EXPECT_EQ(registries.Playlists.count(), 1);
    // The playlist and effect plugins are unloaded before the registries go out of scope.
    registries.Playlists.Unload(0);
    registries.Effects.Unload(0);
}

namespace {
// A canonical PCM WAVE file: 44.1 kHz, 16 bit, stereo, frames of a rising ramp.
QByteArray cdQualityWave(int frames)
{
    QByteArray data;
    // Two interleaved 16-bit little-endian samples per frame; sample i is (i*37)%20000-10000, so
    // i=0 gives -10000 and i=1 gives -9963.
    for (int i = 0; i < frames * 2; ++i) {
        const qint16 sample = qint16((i * 37) % 20000 - 10000);
        data.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        // Least significant byte first; for example, 44100 (0xAC44) is written as 44 AC 00 00.
        const char b[] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        return QByteArray(b, 4);
    };
    auto le16 = [](quint16 v) {
        const char b[] = {char(v & 0xff), char(v >> 8)};
        return QByteArray(b, 2);
    };
    // A 44-byte header: the RIFF size is 36 plus the data size, then a 16-byte PCM fmt chunk
    // (format 1, 2 channels, 44100 Hz, 176400 bytes per second, block align 4, 16 bits), then the
    // data. For 30000 frames the data is 120000 bytes and the RIFF size is 120036.
    return QByteArray("RIFF") + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
           le32(44100) + le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(quint32(data.size())) + data;
}
} // namespace

// An encoder plugin is a codec of the converter: loaded through the process's registries (the
// plugins window, a restore) it joins the encoder list after the built-ins and leaves it when
// unloaded; listed under [Encoder Plugins] the tool lists it and converts with it.
TEST_F(PluginsHome, EncoderPluginsReachTheConverter)
{
    converter::EncoderRegistry &codecs = converter::EncoderRegistry::instance();
    // The built-in count is taken before loading, since the plugin is expected at exactly that
    // index.
    const int builtIns = int(codecs.encoders().size());
    // Unlike the local registries of the other tests, pluginRegistries() is process-wide, and
    // loading an encoder there adds it to the converter's codecs.
    ASSERT_EQ(pluginRegistries().LoadFile(QStringLiteral("encoder.so")), kLoadOk);
    const converter::EncPluginPtr plugin = codecs.findEncoder(QStringLiteral("Fixture encoder"));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(codecs.encoders().indexOf(plugin), builtIns) << "after the built-in codecs";
    EXPECT_EQ(plugin->formats(), QStringList{QStringLiteral("Raw PCM")});
    EXPECT_EQ(plugin->FileName, QStringLiteral("encoder.so"));

    // The plugins window's line: its own name, author and description, not its file name.
    const QList<TPluginInfo> loaded = pluginRegistries().LoadedPlugins(false);
    const auto line = std::find_if(loaded.begin(), loaded.end(), [](const TPluginInfo &p) {
        return p.Module == QStringLiteral("encoder.so");
    });
    ASSERT_NE(line, loaded.end());
    EXPECT_EQ(line->Name, QStringLiteral("Fixture encoder"));
    EXPECT_EQ(line->Author, QStringLiteral("fixture"));
    EXPECT_EQ(line->Info, QStringLiteral("Raw PCM for the tests"));

    // It is unloaded by the index found from its module name; after that the converter no longer
    // finds it.
    ASSERT_TRUE(pluginRegistries().Encoders.Unload(
        pluginRegistries().Encoders.indexOf(QStringLiteral("encoder.so"))));
    EXPECT_EQ(codecs.findEncoder(QStringLiteral("Fixture encoder")), nullptr);

    // The tool, from the settings' list.
    settings("[Encoder Plugins]\r\nCount=2\r\nFile1=missing.so\r\nFile2=encoder.so\r\n");
    const QString tool = test::binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    QByteArray out, err;
    ASSERT_EQ(test::runProgram(tool, {QStringLiteral("convert"), QStringLiteral("--list")}, &out, &err), 0)
        << err.toStdString();
    // The plugin is listed with its single format, Raw PCM, at index 0, which is the value
    // --format uses below.
    EXPECT_TRUE(out.contains("\nFixture encoder\n  0  Raw PCM\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("ORVA WAV Encoder\n")) << "the built-ins stay";

    const QByteArray wave = cdQualityWave(30000);
    const QString source = test::writeFile(m_home + QStringLiteral("/in/tone.wav"), wave);
    QDir().mkpath(m_home + QStringLiteral("/out"));
    ASSERT_EQ(
        test::runProgram(tool,
                         {QStringLiteral("convert"), QStringLiteral("--encoder"),
                          QStringLiteral("Fixture encoder"), QStringLiteral("--format"), QStringLiteral("0"),
                          QStringLiteral("--out"), m_home + QStringLiteral("/out"), source},
                         &out, &err),
        0)
        << err.toStdString();
    // Output is expected to equal the input with its 44-byte header removed, that is, only the
    // sample data.
    EXPECT_EQ(test::readFile(m_home + QStringLiteral("/out/tone.fxr")), wave.mid(44))
        << "CD-quality PCM passes to the plugin unchanged";
}
