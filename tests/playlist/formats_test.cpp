// Playlist files: the four built-in formats, path rules, the reader/writer list, the automatic
// save and restore, the HTML report.
#include "modeltest.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "playlist/builtinformats.h"
#include "playlist/playlistpaths.h"
#include "playlist/pluginplaylist.h"

#include <QDir>
#include <QFile>

using namespace orva3;
using namespace orva3::test;

namespace {

class FormatsTest : public ModelTest {
protected:
    // The micro's title becomes the row text, and each row wraps a fresh entry from NewEntry.
    TPlaylistRows rowsOf(const QList<TMicroInfo> &micros)
    {
        TPlaylistRows rows;
        for (const TMicroInfo &m : micros)
            rows.append({m.Title, NewEntry(m)});
        return rows;
    }
    // HasInfo follows the title: a micro without a title counts as having no information.
    TMicroInfo micro(const QString &path, const QString &title = {}, int duration = 0, bool active = true)
    {
        TMicroInfo m;
        m.FileName = path;
        m.Title = title;
        m.Duration = duration;
        m.Active = active;
        m.HasInfo = !title.isEmpty();
        return m;
    }
    // Reads through the registry, which picks the reader, and keeps only the micro part of each
    // row.
    QList<TMicroInfo> read(const QString &path)
    {
        QList<TMicroInfo> out;
        for (const TPlaylistRow &r : registry->ReadPlaylistFile(path))
            out.append(r.entry->Micro);
        return out;
    }
    // A registry with the built-in formats only. The plugin test adds to it with insertPlugin.
    std::unique_ptr<PlaylistRegistry> registry = PlaylistRegistry::withBuiltin();
};

TEST_F(FormatsTest, EveryFormatRoundTrips)
{
    // Both music files lie under dir, so the relative write can shorten them. The radio URL stays
    // as written.
    const QString a = file("music/a.mp3"), b = file("music/Rock/b.ogg");
    const QString radio = QStringLiteral("http://radio.example/stream");
    const QList<TMicroInfo> micros = {micro(a, QStringLiteral("[03:35] A "), 215000, true),
                                      micro(b, QStringLiteral("B"), 40000, false),
                                      micro(radio, QStringLiteral("R"))};
    struct Case {
        const char *ext;
        bool keepsActive, keepsTitle;
    };
    // The flags record what each format keeps. .~s~ and .m3u keep only names, .pla also keeps the
    // active flag, and .pls keeps the flag, the title and the duration.
    for (const Case c : {Case{".~s~", false, false}, Case{".pla", true, false}, Case{".m3u", false, false},
                         Case{".pls", true, true}}) {
        // Every format is written with absolute paths and with paths relative to the playlist's
        // folder. Both must read back the same names.
        for (bool absolute : {true, false}) {
            const QString path = dir + QStringLiteral("/music/list") + QLatin1String(c.ext);
            ASSERT_TRUE(registry->WritePlaylistFile(path, rowsOf(micros), absolute)) << c.ext;
            const QList<TMicroInfo> back = read(path);
            ASSERT_EQ(back.size(), 3) << c.ext << " absolute " << absolute;
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(std::string(c.ext) + " row " + std::to_string(i));
                EXPECT_EQ(back[i].FileName, micros[i].FileName);
                // Formats that drop the flag read every entry back as active.
                EXPECT_EQ(back[i].Active, c.keepsActive ? micros[i].Active : true);
                // Values of settings-style files lose surrounding blanks, as profile reads do.
                EXPECT_EQ(back[i].Title, c.keepsTitle ? micros[i].Title.trimmed() : QString());
                EXPECT_EQ(back[i].HasInfo, c.keepsTitle);
                if (c.keepsTitle) {
                    // Durations survive in whole seconds only: 5400 ms would return as 5000, while
                    // 215000 returns unchanged.
                    EXPECT_EQ(back[i].Duration, micros[i].Duration / 1000 * 1000);
                }
            }
            const QByteArray text = readFile(path);
            // In relative mode the text holds "Rock/b.ogg" without dir's prefix. In absolute mode
            // the full path is present instead.
            EXPECT_EQ(text.contains("Rock/b.ogg") && !text.contains(dir.toUtf8() + "/music/Rock"), !absolute)
                << c.ext;
        }
    }
    const QList<TMicroInfo> pls = read(dir + QStringLiteral("/music/list.pls"));
    // The .pls reader fills FileSize from the file on disk, not from the playlist text.
    EXPECT_EQ(pls[0].FileSize, 4u) << "the .pls reader takes the size from the file";
}

TEST_F(FormatsTest, WrittenLayouts)
{
    const QString a = file("w/a.mp3");
    const QString base = dir + QStringLiteral("/w/x");
    // One inactive entry of 5400 ms. The .m3u and .pls lengths below read 5, so seconds are
    // truncated, and the .pla line starts with its flag "0".
    const auto rows = rowsOf({micro(a, QStringLiteral("[00:05] A "), 5400, false)});
    ASSERT_TRUE(registry->WritePlaylistFile(base + QStringLiteral(".~s~"), rows, false));
    // Each layout ends its lines with CR LF.
    EXPECT_EQ(readFile(base + QStringLiteral(".~s~")), QByteArray("a.mp3\r\n"));
    ASSERT_TRUE(registry->WritePlaylistFile(base + QStringLiteral(".pla"), rows, false));
    EXPECT_EQ(readFile(base + QStringLiteral(".pla")), QByteArray("0a.mp3\r\n"));
    ASSERT_TRUE(registry->WritePlaylistFile(base + QStringLiteral(".m3u"), rows, false));
    EXPECT_EQ(readFile(base + QStringLiteral(".m3u")),
              QByteArray("#EXTM3U\r\n#EXTINF:5,[00:05] A \r\na.mp3\r\n"));
    ASSERT_TRUE(registry->WritePlaylistFile(base + QStringLiteral(".pls"), rows, false));
    EXPECT_EQ(
        readFile(base + QStringLiteral(".pls")),
        QByteArray("[playlist]\r\nNumberOfEntries=1\r\nFile1=a.mp3\r\ntitle1=[00:05] A \r\nlength1=5\r\n"
                   "active1=0\r\n"));
    // Empty playlists.
    const struct {
        const char *ext;
        QByteArray text;
    } empty[] = {
        {".~s~", ""}, {".pla", ""}, {".m3u", "#EXTM3U\r\n"}, {".pls", "[playlist]\r\nNumberOfEntries=0\r\n"}};
    for (const auto &e : empty) {
        ASSERT_TRUE(registry->WritePlaylistFile(base + QLatin1String(e.ext), {}, true));
        EXPECT_EQ(readFile(base + QLatin1String(e.ext)), e.text) << e.ext;
    }
    // No built-in writer takes .txt. The write fails without creating the file, and reading it
    // gives no rows.
    EXPECT_FALSE(registry->WritePlaylistFile(base + QStringLiteral(".txt"), rows, true))
        << "nobody writes .txt";
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".txt")));
    EXPECT_TRUE(registry->ReadPlaylistFile(base + QStringLiteral(".txt")).isEmpty());
}

TEST_F(FormatsTest, RelativePathRules)
{
    // Writing: only entries below the playlist's folder become relative.
    struct W {
        // A path turns relative only when it starts with the playlist's folder, compared with
        // letter case. So "/d/lists" and "/x/d/Lists" stay absolute, and URLs are left as written.
        const char *entry, *playlist, *want;
    } writes[] = {{"/d/Lists/Rock/a.mp3", "/d/Lists/x.m3u", "Rock/a.mp3"},
                  {"/e/b.mp3", "/d/Lists/x.m3u", "/e/b.mp3"},
                  {"/x/d/Lists/c.mp3", "/d/Lists/x.m3u", "/x/d/Lists/c.mp3"},
                  {"/d/lists/c.mp3", "/d/Lists/x.m3u", "/d/lists/c.mp3"},
                  {"http://h/d/Lists/s", "/d/Lists/x.m3u", "http://h/d/Lists/s"}};
    for (const W &w : writes)
        EXPECT_EQ(RelativeEntryPath(QString::fromLatin1(w.entry), QString::fromLatin1(w.playlist)),
                  QString::fromLatin1(w.want))
            << w.entry;

    // Reading: the root first, then the playlist's folder; absolute and foreign forms stand.
    const QString root = makeTempDir(QStringLiteral("root"));
    const QString lists = root + QStringLiteral("/Lists");
    writeFile(lists + QStringLiteral("/Rock/a.mp3"), "x");
    const QString pl = lists + QStringLiteral("/x.m3u");
    // Backslashes count as separators. While only Lists/Rock/a.mp3 exists, the entry resolves
    // against the playlist's folder.
    EXPECT_EQ(ResolveEntryPath(QStringLiteral("Rock\\a.mp3"), pl, root),
              lists + QStringLiteral("/Rock/a.mp3"));
    // Once root/Rock/a.mp3 exists too, the root is tried first and wins.
    writeFile(root + QStringLiteral("/Rock/a.mp3"), "x");
    EXPECT_EQ(ResolveEntryPath(QStringLiteral("Rock\\a.mp3"), pl, root),
              root + QStringLiteral("/Rock/a.mp3"));
    // A drive-letter path and an absolute path come back unchanged. A bare name found nowhere
    // resolves to an empty path.
    EXPECT_EQ(ResolveEntryPath(QStringLiteral("D:\\Music\\a.mp3"), pl, root),
              QStringLiteral("D:\\Music\\a.mp3"));
    EXPECT_EQ(ResolveEntryPath(QStringLiteral("/abs/a.mp3"), pl, root), QStringLiteral("/abs/a.mp3"));
    EXPECT_EQ(ResolveEntryPath(QStringLiteral("a"), pl, root), QString());

    // Through the reader, with the root injected.
    BuiltinPlaylistFormats rw([&](const QString &) { return root; });
    // The comment line, the blank line and missing.mp3, which resolves nowhere, are dropped. The
    // relative entry and the URL remain, in file order.
    writeFile(pl, "Rock\\a.mp3\r\n#comment\r\n\r\nmissing.mp3\r\nhttp://radio.example/x\r\n");
    QStringList got;
    ASSERT_TRUE(rw.Read(pl, [&](const TMicroInfo &m) { got << m.FileName; }));
    EXPECT_EQ(got,
              (QStringList{root + QStringLiteral("/Rock/a.mp3"), QStringLiteral("http://radio.example/x")}));
}

TEST_F(FormatsTest, PlaFlagsAndPlsDetails)
{
    const QString a = file("p/a.mp3");
    // The .pla flag is each line's first character. The blank line is skipped, and both CR LF and
    // LF endings are read.
    writeFile(dir + QStringLiteral("/p/l.pla"), ("0" + a + "\r\n\r\n1" + a + "\nx" + a + "\n").toUtf8());
    const auto pla = read(dir + QStringLiteral("/p/l.pla"));
    ASSERT_EQ(pla.size(), 3);
    EXPECT_FALSE(pla[0].Active);
    EXPECT_TRUE(pla[1].Active);
    EXPECT_FALSE(pla[2].Active) << "only \"1\" enables";

    // Entry 3 carries length 215 and a title; keys compare without letter case; a duplicate key
    // does not win over the first; entries beyond NumberOfEntries are not read.
    writeFile(dir + QStringLiteral("/p/l.pls"),
              ("[Playlist]\nnumberofentries=3\nFILE3=" + a +
               "\nTitle3=Third\nLENGTH3=215\ntitle3=Other\nFile1=" + a + "\nActive1=0\nFile4=" + a + "\n")
                  .toUtf8());
    // Of the three declared entries only 1 and 3 exist, and File4 lies beyond the count, so two
    // rows come back in number order.
    const auto pls = read(dir + QStringLiteral("/p/l.pls"));
    ASSERT_EQ(pls.size(), 2);
    EXPECT_FALSE(pls[0].Active);
    EXPECT_EQ(pls[1].Title, QStringLiteral("Third"));
    // LENGTH3 is in seconds: 215 is stored as 215000 ms.
    EXPECT_EQ(pls[1].Duration, 215000);
    EXPECT_TRUE(pls[1].HasInfo);

    // Its title shows before a scan and is replaced by the template after one.
    options().autoPlay = false;
    // Right after opening, the row shows the title read from the file.
    model.OpenPlaylistFile(dir + QStringLiteral("/p/l.pls"), true);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows()[1].text, QStringLiteral("Third"));
    // After a scan, the fake player's template wins. Base name "a" has one character, so 1 s,
    // hence "[00:01] T-a ".
    model.StartScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
    EXPECT_EQ(model.rows()[1].text, QStringLiteral("[00:01] T-a "));
}

// PLS keys in any order and spelling: entries come in number order, the first spelling of a key
// wins, quotes around a value go, and numbers beyond the file's lines still count.
TEST_F(FormatsTest, PlsKeysInAnyOrder)
{
    const QString a = file("order/a.mp3"), b = file("order/b.mp3"), c = file("order/c.mp3");
    BuiltinPlaylistFormats rw;
    QList<TMicroInfo> read;
    writeFile(dir + QStringLiteral("/order/x.pls"),
              ("[playlist]\r\nfile3=" + c + "\r\nTitle3=\"Third\"\r\nlength3=7\r\nFILE1='" + a +
               "'\r\ntitle1=First\r\ntitle1=Not this\r\nactive1=0\r\nFile250=" + b +
               "\r\nNumberOfEntries=250\r\n[other]\r\nFile2=" + b + "\r\n")
                  .toUtf8());
    // Entries come back in number order 1, 3, 250, although the keys appear as 3, 1, 250 and
    // NumberOfEntries comes last. Quotes around a's path and around "Third" are removed. File2
    // sits under [other] and is not read.
    ASSERT_TRUE(rw.Read(dir + QStringLiteral("/order/x.pls"), [&](const TMicroInfo &m) { read << m; }));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].FileName, a);
    EXPECT_EQ(read[0].Title, QStringLiteral("First"));
    EXPECT_FALSE(read[0].Active);
    EXPECT_EQ(read[1].FileName, c);
    EXPECT_EQ(read[1].Title, QStringLiteral("Third"));
    EXPECT_EQ(read[1].Duration, 7000);
    EXPECT_TRUE(read[1].Active);
    EXPECT_EQ(read[2].FileName, b) << "number 250, above the file's 10 lines";
}

TEST_F(FormatsTest, BadInputIsReadSafely)
{
    const QString a = file("bad/a.mp3");
    BuiltinPlaylistFormats rw;
    int count = 0;
    // Counts the entries the reader hands back.
    auto add = [&](const TMicroInfo &) { ++count; };
    // A huge NumberOfEntries with few keys reads only what is there.
    writeFile(dir + QStringLiteral("/bad/huge.pls"),
              ("[playlist]\nNumberOfEntries=2000000000\nFile1=" + a + "\nFile1999999999=" + a +
               "\nFile99999999999=" + a + "\nFile01=" + a + "\n")
                  .toUtf8());
    // Of the four File keys, two yield entries. The declared count of two billion produces nothing
    // beyond the keys actually present.
    ASSERT_TRUE(rw.Read(dir + QStringLiteral("/bad/huge.pls"), add));
    EXPECT_EQ(count, 2);
    // Binary junk and a 100,000-character line.
    QByteArray junk;
    // 70,000 bytes cycle through every byte value, followed by a 100,000-character line and then
    // one real path. Every reader succeeds and gives at most that one entry.
    for (int i = 0; i < 70000; ++i)
        junk.append(char((i * 131) % 256));
    junk += "\n" + QByteArray(100000, 'x') + "\n" + a.toUtf8() + "\n";
    for (const char *ext : {".~s~", ".pla", ".m3u", ".pls"}) {
        const QString p = dir + QStringLiteral("/bad/junk") + QLatin1String(ext);
        writeFile(p, junk);
        count = 0;
        EXPECT_TRUE(rw.Read(p, add));
        EXPECT_LE(count, 1) << ext;
    }
    count = 0;
    EXPECT_TRUE(rw.Read(dir + QStringLiteral("/bad/none.m3u"), add)) << "a missing file reads as empty";
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(rw.Read(dir + QStringLiteral("/bad/none.m3u"), {})) << "no callback";
}

TEST_F(FormatsTest, LineBreaksInTitlesCannotAddEntries)
{
    const QString a = file("t/a.mp3");
    // The title carries line breaks and text shaped like more keys. Each written file must still
    // read back as a single entry.
    const auto rows = rowsOf({micro(a, QStringLiteral("x\r\nFile2=/etc/passwd\nNumberOfEntries=9"), 1000)});
    for (const char *ext : {".m3u", ".pls"}) {
        const QString p = dir + QStringLiteral("/t/l") + QLatin1String(ext);
        ASSERT_TRUE(registry->WritePlaylistFile(p, rows, true));
        EXPECT_EQ(read(p).size(), 1) << ext;
    }
}

TEST_F(FormatsTest, PluginsComeFirstAndCrossTheCBoundary)
{
    // These are static because the callbacks are captureless lambdas turned into C function
    // pointers, which cannot capture.
    static QList<QByteArray> written;
    static const char *fileName = nullptr;
    written.clear();
    ORVA3_PlsHeader h{};
    h.GetFilter = [] { return "*.xpl;"; };
    h.GetAuthor = [] { return "test"; };
    // The plugin claims both .xpl and .m3u, for reading and writing alike.
    h.CanRead = [](const char *f) {
        return int(QByteArray(f).endsWith(".xpl") || QByteArray(f).endsWith(".m3u"));
    };
    h.CanWrite = h.CanRead;
    // Read ignores the file name and adds one fixed entry through the host's callback and context.
    h.Read = [](const char *, ORVA3_PlsAddEntry add, void *ctx) {
        ORVA3_MicroInfo m{};
        m.FileName = fileName;
        m.Title = "From plugin";
        m.Duration = 7000;
        m.Active = 0;
        m.HasInfo = 1;
        add(ctx, &m);
        return 1;
    };
    // Write drains the host's entries until next returns 0, recording each file name and title.
    h.Write = [](const char *, ORVA3_PlsNextEntry next, void *ctx, int32_t, int) {
        ORVA3_MicroInfo m{};
        while (next(ctx, &m))
            written.append(QByteArray(m.FileName) + '|' + QByteArray(m.Title ? m.Title : ""));
        return 1;
    };
    // The non-ASCII path shows names crossing the C boundary as UTF-8 in both directions.
    const QByteArray name = QStringLiteral("/музыка/a.mp3").toUtf8();
    fileName = name.constData();
    registry->insertPlugin(std::make_unique<PluginPlaylistReaderWriter>(QStringLiteral("libx.so"), h));
    // The plugin's masks come first, followed by the built-in ones.
    EXPECT_EQ(registry->PlaylistMasks(), QStringLiteral("*.xpl;*.~S~;*.pls;*.m3u;*.pla;*.cue;"));
    // Because the plugin is asked first, it reads this .m3u instead of the built-in reader. Its
    // title becomes the row text, yet the entry is not marked as read.
    const TPlaylistRows rows = registry->ReadPlaylistFile(QStringLiteral("/any/list.m3u"));
    ASSERT_EQ(rows.size(), 1) << "the plugin takes .m3u over from the built-in reader";
    EXPECT_EQ(rows[0].entry->Micro.FileName, QStringLiteral("/музыка/a.mp3"));
    EXPECT_EQ(rows[0].text, QStringLiteral("From plugin"));
    EXPECT_FALSE(rows[0].entry->Micro.Active);
    EXPECT_FALSE(rows[0].entry->InfoRead);
    ASSERT_TRUE(registry->WritePlaylistFile(QStringLiteral("/any/out.xpl"), rows, true));
    EXPECT_EQ(written, QList<QByteArray>{name + "|From plugin"});
}

TEST_F(FormatsTest, SaveAllAndLoadAllWithDefaultNotSave)
{
    // With defaultNotSave, the list named Default is not saved. Count is 2, files are numbered
    // from 1, and no Default.pla exists.
    options().defaultNotSave = true;
    options().autoPlay = false;
    const QString a = file("a.mp3"), b = file("b.mp3");
    addList(QStringLiteral("Default"), {a});
    addList(QStringLiteral("Rock"), {a, b});
    addList(QStringLiteral("Jazz"), {b});
    model.SelectPlaylist(1);
    model.SaveAllPlaylists();
    const IniFile ini(paths::settingsPath());
    const QString config = paths::configFolder();
    EXPECT_EQ(ini.readInteger(QStringLiteral("PLAYLISTS"), QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYLISTS"), QStringLiteral("File1")),
              config + QStringLiteral("/Rock.pla"));
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYLISTS"), QStringLiteral("File2")),
              config + QStringLiteral("/Jazz.pla"));
    // LI_STR names the selected list, index 1 (Rock), by its saved file name.
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYLISTS"), QStringLiteral("LI_STR")),
              QStringLiteral("Rock.pla"));
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("/Default.pla")));

    FakePlayer p2;
    TPlaylistModel next(p2);
    // A second model over another player restores from the same settings. Lists carry their saved
    // file names, and none is selected.
    next.LoadAllPlaylists();
    EXPECT_EQ(next.playlistNames(), (QStringList{QStringLiteral("Rock.pla"), QStringLiteral("Jazz.pla")}));
    EXPECT_EQ(next.playlist(0)->rows.size(), 2);
    EXPECT_EQ(next.CurrentList(), -1) << "restoring selects nothing";
}

TEST_F(FormatsTest, OpenedM3uIsSavedAsPlaAndComesBackUnderThatName)
{
    options().autoPlay = false;
    const QString a = file("a.mp3");
    writeFile(dir + QStringLiteral("/mix.m3u"), ("#EXTM3U\n" + a + "\n").toUtf8());
    // An opened .m3u keeps its own name in the model. It is saved as .pla in the config folder and
    // comes back under that name.
    model.OpenPlaylistFile(dir + QStringLiteral("/mix.m3u"), true);
    ASSERT_EQ(model.playlistNames(), QStringList{QStringLiteral("mix.m3u")});
    EXPECT_EQ(model.CurrentList(), 0);
    model.SaveAllPlaylists();
    EXPECT_TRUE(QFile::exists(paths::configFolder() + QStringLiteral("/mix.pla")));
    EXPECT_EQ(
        IniFile(paths::settingsPath()).readString(QStringLiteral("PLAYLISTS"), QStringLiteral("LI_STR")),
        QStringLiteral("mix.pla"));
    TPlaylistModel next(player);
    next.LoadAllPlaylists();
    EXPECT_EQ(next.playlistNames(), QStringList{QStringLiteral("mix.pla")});
    ASSERT_EQ(next.playlist(0)->rows.size(), 1);
    EXPECT_EQ(next.playlist(0)->rows[0].entry->Micro.FileName, a);
}

TEST_F(FormatsTest, ReadOnlySavesNothingAndMissingFilesAreSkipped)
{
    addList(QStringLiteral("A"), {file("a.mp3")});
    // In read-only mode nothing is written, not even the settings file.
    paths::setReadOnly(true);
    model.SaveAllPlaylists();
    paths::setReadOnly(false);
    EXPECT_FALSE(QFile::exists(paths::settingsPath()));

    const IniFile ini(paths::settingsPath());
    // Count is huge and File1 points at a missing file. Loading skips what it cannot read, and the
    // model keeps its one existing list.
    ini.writeString(QStringLiteral("PLAYLISTS"), QStringLiteral("Count"), QStringLiteral("2000000000"));
    ini.writeString(QStringLiteral("PLAYLISTS"), QStringLiteral("File1"), dir + QStringLiteral("/gone.pla"));
    model.LoadAllPlaylists();
    EXPECT_EQ(model.playlistCount(), 1);
}

TEST_F(FormatsTest, SaveUsesTheAutoSaveFormatAndKeepsNamesInsideConfig)
{
    // plsFormat 2 picks .pls for the automatic save, as A.pls shows.
    options().plsFormat = 2;
    addList(QStringLiteral("A"), {file("a.mp3")});
    model.AddPlaylistFromList(QStringLiteral("x"), {});
    // The new name holds "../". The saved path must still sit directly in the config folder with
    // no "/../" in it.
    model.RenamePlaylist(1, false, QStringLiteral("../../evil"));
    model.SaveAllPlaylists();
    EXPECT_TRUE(QFile::exists(paths::configFolder() + QStringLiteral("/A.pls")));
    const QString second =
        IniFile(paths::settingsPath()).readString(QStringLiteral("PLAYLISTS"), QStringLiteral("File2"));
    EXPECT_TRUE(second.startsWith(paths::configFolder() + u'/')) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("/../"))) << second.toStdString();
}

TEST_F(FormatsTest, HtmlReportEscapesTitles)
{
    options().autoPlay = false;
    addList(QStringLiteral("A"), {file("a.mp3")});
    model.SelectPlaylist(0);
    // The row text is forced, through const_cast, to contain markup, so the report has to escape
    // it.
    const_cast<TPlaylistRow &>(model.rows()[0]).text = QStringLiteral("<script>alert(1)</script> & Co");
    const QString out = dir + QStringLiteral("/report.htm");
    ASSERT_TRUE(model.WriteHtmlReport(out));
    const QString html = QString::fromUtf8(readFile(out));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    // <, > and & become entities. Each entry is numbered in bold and ends with <BR> and CR LF.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<B>1.</B>&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co</font><BR>\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("Кол-во файлов: </Font><Font Color=\"0099FF\">1</Font><BR>")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!doctype html public")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</td></tr></table></body></html>\r\n")));
    // Lets any scan still running finish before the fixture is torn down.
    ASSERT_TRUE(waitFor([&] { return !model.scanRunning(); }));
}

} // namespace
