// Playlists written here are read by independent parsers, files written in other players'
// usual layouts are read here, and the command-line tool converts and scans.
#include "modeltest.h"

#include "playlist/playlistio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orva3;
using namespace orva3::test;

namespace {

// Tests that need Python look for it only at this fixed path, not on PATH, and skip when it is
// absent instead of failing.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Reads a .pls with Python's configparser and a .m3u line by line (the way simple players
// read extended M3U); prints [{"file", "title", "length"}] as JSON.
const char *const kPeerReader = R"PY(
import configparser, json, sys
path = sys.argv[1]
out = []
if path.endswith('.pls'):
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str.lower
    cp.read(path, encoding='utf-8')
    s = cp['playlist']
    for n in range(1, int(s['numberofentries']) + 1):
        out.append({'file': s['file%d' % n], 'title': s.get('title%d' % n, ''),
                    'length': int(s.get('length%d' % n, '-1'))})
else:
    with open(path, encoding='utf-8', newline='') as f:
        lines = f.read().split('\r\n')
    assert lines[0] == '#EXTM3U', lines[0]
    info = None
    for line in lines[1:]:
        if line.startswith('#EXTINF:'):
            length, title = line[8:].split(',', 1)
            info = (int(length), title)
        elif line and not line.startswith('#'):
            out.append({'file': line, 'title': info[1], 'length': info[0]})
            info = None
print(json.dumps(out))
)PY";

// Adds a playlist registry with the built-in formats and a way to read a playlist back with the
// peer reader, on top of ModelTest's fresh folder and model.
class InteropTest : public ModelTest {
protected:
    // With python -c, the first argument after the script text becomes sys.argv[1], so the reader
    // gets the playlist path. A non-zero exit is a non-fatal failure carrying stderr; the output
    // is then not a JSON array, so the result is empty and the caller's size check stops the test.
    QJsonArray peerRead(const QString &path)
    {
        QByteArray out, err;
        EXPECT_EQ(
            runProgram(kPython, {QStringLiteral("-c"), QString::fromUtf8(kPeerReader), path}, &out, &err), 0)
            << err.toStdString();
        return QJsonDocument::fromJson(out).array();
    }
    // Each test gets its own registry, because gtest builds a new fixture object for every test.
    std::unique_ptr<PlaylistRegistry> registry = PlaylistRegistry::withBuiltin();
};

TEST_F(InteropTest, OurPlsAndM3uAreReadByPeers)
{
    if (!QFile::exists(kPython))
        GTEST_SKIP() << "no /usr/bin/python3";
    // A Cyrillic folder name checks that non-ASCII paths come through the UTF-8 the peer reader
    // expects.
    const QString a = file(QStringLiteral("lists/Рок/a.mp3"));
    TPlaylistRows rows;
    TMicroInfo m;
    m.FileName = a;
    // The title holds brackets, an equals sign, a semicolon and a percent sign, which an INI
    // reader could take as a delimiter, comment or interpolation marker. The reader turns
    // interpolation off, and the title must still come back unchanged in both formats.
    m.Title = QStringLiteral("[03:35] Ария = Song; 100%");
    // Milliseconds here; the peers read seconds, so 215000 must come out as 215.
    m.Duration = 215000;
    m.HasInfo = true;
    rows.append({m.Title, NewEntry(m)});
    // The second row reuses m: HasInfo stays true from the first row, and Duration becomes 0.
    m.FileName = QStringLiteral("http://radio.example/live?x=1");
    m.Title = QStringLiteral("Radio");
    m.Duration = 0;
    rows.append({m.Title, NewEntry(m)});
    // The same two rows are written in each format, and every check names the extension so a
    // failure shows which writer it came from.
    for (const char *ext : {".pls", ".m3u"}) {
        const QString path = dir + QStringLiteral("/lists/out") + QLatin1String(ext);
        ASSERT_TRUE(registry->WritePlaylistFile(path, rows, false));
        const QJsonArray got = peerRead(path);
        ASSERT_EQ(got.size(), 2) << ext;
        // The list is written in dir/lists and the file is in dir/lists/Рок, so the peer must see
        // the path relative to the list.
        EXPECT_EQ(got[0][QStringLiteral("file")].toString(), QStringLiteral("Рок/a.mp3")) << ext;
        EXPECT_EQ(got[0][QStringLiteral("title")].toString(), QStringLiteral("[03:35] Ария = Song; 100%"))
            << ext;
        EXPECT_EQ(got[0][QStringLiteral("length")].toInt(), 215) << ext;
        // The stream address, query string included, must come through whole; its title and length
        // are not checked.
        EXPECT_EQ(got[1][QStringLiteral("file")].toString(), QStringLiteral("http://radio.example/live?x=1"))
            << ext;
    }
}

TEST_F(InteropTest, PeerLayoutsAreReadHere)
{
    if (!QFile::exists(kPython))
        GTEST_SKIP() << "no /usr/bin/python3";
    const QString a = file(QStringLiteral("peer/Музыка/a.mp3"));
    // A space in the file name checks that the entry is not split at the space.
    const QString b = file(QStringLiteral("peer/b c.ogg"));
    // The usual layouts: .pls with capitalised keys, Version=2, -1 for streams, LF endings; an
    // extended M3U in UTF-8; a legacy M3U in Windows-1251 with backslashes and CR LF.
    const char *writer = R"PY(
import sys, os
d = sys.argv[1]
with open(os.path.join(d, 'peer.pls'), 'w', encoding='utf-8', newline='\n') as f:
    f.write('[playlist]\nFile1=Музыка/a.mp3\nTitle1=Song A\nLength1=215\n'
            'File2=http://radio.example/s\nTitle2=Radio\nLength2=-1\n'
            'File3=%s\nTitle3=B\nLength3=40\nFile4=gone.mp3\nNumberOfEntries=4\nVersion=2\n' % os.path.join(d, 'b c.ogg'))
with open(os.path.join(d, 'peer.m3u'), 'w', encoding='utf-8', newline='\n') as f:
    f.write('#EXTM3U\n#EXTINF:215,Artist - Song A\nМузыка/a.mp3\n#EXTINF:-1,Radio\nhttp://radio.example/s\n\n'
            '#EXTINF:40,B\n%s\n' % os.path.join(d, 'b c.ogg'))
with open(os.path.join(d, 'legacy.m3u'), 'wb') as f:
    f.write('Музыка\\a.mp3\r\nb c.ogg\r\n'.encode('cp1251'))
)PY";
    // The writer script puts its three playlists in the folder that holds a and b. Entries 3 in
    // the .pls and the last entry in the .m3u are absolute paths built by os.path.join.
    const QString peer = dir + QStringLiteral("/peer");
    QByteArray err;
    ASSERT_EQ(runProgram(kPython, {QStringLiteral("-c"), QString::fromUtf8(writer), peer}, nullptr, &err), 0)
        << err.toStdString();

    // Collects only the resolved file names, in the order the registry returns the rows.
    auto files = [&](const QString &name) {
        QStringList out;
        for (const TPlaylistRow &r : registry->ReadPlaylistFile(peer + u'/' + name))
            out << r.entry->Micro.FileName;
        return out;
    };
    // The .pls also lists gone.mp3, a file that was never created, and the expected list has no
    // row for it. Relative paths are expected back as the absolute paths that file() returned.
    const QStringList want{a, QStringLiteral("http://radio.example/s"), b};
    EXPECT_EQ(files(QStringLiteral("peer.pls")), want);
    EXPECT_EQ(files(QStringLiteral("peer.m3u")), want);
    // The legacy list's backslash path in Windows-1251 must resolve to the same absolute file a,
    // and the CR LF endings must leave no stray characters in the names.
    EXPECT_EQ(files(QStringLiteral("legacy.m3u")), (QStringList{a, b}));
    const TPlaylistRows pls = registry->ReadPlaylistFile(peer + QStringLiteral("/peer.pls"));
    EXPECT_EQ(pls[0].text, QStringLiteral("Song A"));
    // Length1=215 is read as seconds and stored as 215000 ms.
    EXPECT_EQ(pls[0].entry->Micro.Duration, 215000);
    EXPECT_EQ(pls[1].entry->Micro.Duration, 0) << "a stream's -1 is an unknown length";
}

TEST_F(InteropTest, ToolConvertsAndScans)
{
    // The tool is looked up in the build tree, and the test is skipped when it has not been built.
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "orva3-tool not built";
    const QString a = file(QStringLiteral("tool/a.mp3"));
    // b.ogg and sub/c.mp3 are not in the playlist; they exist only for the scan below.
    file(QStringLiteral("tool/b.ogg"));
    file(QStringLiteral("tool/sub/c.mp3"));
    // The input has no #EXTINF lines. It holds one existing absolute path, one path to a missing
    // file and one stream.
    writeFile(dir + QStringLiteral("/tool/in.m3u"),
              ("#EXTM3U\n" + a + "\n" + dir + "/tool/gone.mp3\nhttp://radio.example/s\n").toUtf8());
    QByteArray out, err;
    ASSERT_EQ(runProgram(tool,
                         {QStringLiteral("playlist"), QStringLiteral("convert"),
                          dir + QStringLiteral("/tool/in.m3u"), dir + QStringLiteral("/tool/out.pla"),
                          QStringLiteral("--relative")},
                         &out, &err),
              0)
        << err.toStdString();
    // The missing gone.mp3 is dropped, a.mp3 is written relative to the output folder because of
    // --relative, the stream is kept as it is, and every line ends in CR LF.
    EXPECT_EQ(readFile(dir + QStringLiteral("/tool/out.pla")),
              QByteArray("1a.mp3\r\n1http://radio.example/s\r\n"));
    // The same conversion to a .txt target must fail with a non-zero exit.
    EXPECT_NE(runProgram(tool, {QStringLiteral("playlist"), QStringLiteral("convert"),
                                dir + QStringLiteral("/tool/in.m3u"), dir + QStringLiteral("/tool/out.txt")}),
              0);

    ASSERT_EQ(runProgram(tool, {QStringLiteral("scan"), dir + QStringLiteral("/tool")}, &out, &err), 0);
    const QString d = dir + QStringLiteral("/tool/");
    // Only the audio files are expected, not in.m3u or out.pla, and both .mp3 files come before
    // b.ogg even though c.mp3 sits in a subfolder.
    EXPECT_EQ(QString::fromUtf8(out), d + QStringLiteral("a.mp3\n") + d + QStringLiteral("sub/c.mp3\n") + d +
                                          QStringLiteral("b.ogg\n"));
}

} // namespace
