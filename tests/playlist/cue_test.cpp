// CUE sheets: the sheet reader's answers for good and bad sheets, a sheet opened as a playlist,
// its entries through every playlist format and back, and the folder scan that lists the tracks
// instead of the album's big file.
#include "modeltest.h"

#include "base/legacytext.h"
#include "player/tags/cuesheet.h"
#include "playlist/cuetracks.h"
#include "playlist/folderscan.h"
#include "playlist/playlistio.h"

#include <QDir>
#include <QFile>

using namespace orva3;
using namespace orva3::test;

namespace {

// A CRLF sheet with Cyrillic texts, times in mm:ss:ff at 75 frames per second: track 2 has a
// pregap at frame 70 and starts at 00:01:00, which is frame 75, and track 3 starts at 00:02:30,
// which is 2 × 75 + 30 = 180.
const char kAlbum[] = "REM GENRE Rock\r\n"
                      "REM DATE 1999\r\n"
                      "PERFORMER \"Группа\"\r\n"
                      "TITLE \"Альбом\"\r\n"
                      "FILE \"album.flac\" WAVE\r\n"
                      "  TRACK 01 AUDIO\r\n"
                      "    TITLE \"Первая\"\r\n"
                      "    INDEX 01 00:00:00\r\n"
                      "  TRACK 02 AUDIO\r\n"
                      "    TITLE \"Вторая\"\r\n"
                      "    PERFORMER \"Гость\"\r\n"
                      "    INDEX 00 00:00:70\r\n"
                      "    INDEX 01 00:01:00\r\n"
                      "  TRACK 03 AUDIO\r\n"
                      "    TITLE \"Третья\"\r\n"
                      "    INDEX 01 00:02:30\r\n";

// Maps each UTF-16 unit to a single CP1251 byte, so the same sheet can be given in a legacy
// encoding.
QByteArray toCp1251(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out += char(legacytext::unicodeToCp1251(c.unicode()));
    return out;
}

// One sheet given to the reader, with the error expected and the line it is reported on (0 where
// the error names no line).
struct SheetCase {
    const char *name;
    QByteArray bytes;
    cue::Error error;
    int line;
};

TEST(CueSheet, GoodAndBadSheets)
{
    QByteArray manyTracks = "FILE a.wav WAVE\n";
    for (int i = 1; i <= 10000; ++i)
        manyTracks += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:00:00\n").arg(i).arg(i).toLatin1();
    // Bytes that vary with their index and include zeros, so the reader is expected to refuse them
    // as not text.
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) & 0xFF);
    // "numbers backwards" fails on the second TRACK line (4), "times backwards" on track 2's INDEX
    // line (5), "bad time" on its 61-second INDEX (3), "no index" on TRACK 02 while track 1 still
    // lacks an INDEX 01 (3), and "too large" is one byte over kMaxSheetBytes.
    const SheetCase cases[] = {
        {"utf8", QByteArray(kAlbum), cue::Error::None, 0},
        {"bom", QByteArray("\xEF\xBB\xBF") + kAlbum, cue::Error::None, 0},
        {"cp1251", toCp1251(QString::fromUtf8(kAlbum)), cue::Error::None, 0},
        {"numbers backwards",
         "FILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:05:00\n",
         cue::Error::OutOfOrder, 4},
        {"times backwards",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:09:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         cue::Error::OutOfOrder, 5},
        {"10000 tracks", manyTracks, cue::Error::TooManyTracks, 200},
        {"junk", junk, cue::Error::NotText, 0},
        {"empty", "\r\n  \n", cue::Error::Empty, 0},
        {"track before file", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", cue::Error::NoFile, 1},
        {"bad time", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n", cue::Error::BadTime, 3},
        {"no index", "FILE a.wav WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         cue::Error::NoIndex, 3},
        {"no tracks", "FILE a.wav WAVE\nTITLE x\n", cue::Error::NoTracks, 0},
        {"too large", QByteArray(int(cue::kMaxSheetBytes) + 1, ' '), cue::Error::TooLarge, 0},
    };
    for (const SheetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const cue::Result r = cue::parse(std::string_view(c.bytes.constData(), size_t(c.bytes.size())));
        EXPECT_EQ(int(r.error), int(c.error));
        EXPECT_EQ(r.line, c.line);
        // The error cases stop here; the three good cases must also agree on every text below.
        if (c.error != cue::Error::None)
            continue;
        // Every encoding reads to the same texts.
        ASSERT_EQ(r.sheet.tracks.size(), 3u);
        EXPECT_EQ(r.sheet.performer, "Группа");
        EXPECT_EQ(r.sheet.title, "Альбом");
        EXPECT_EQ(r.sheet.date, "1999");
        EXPECT_EQ(r.sheet.genre, "Rock");
        EXPECT_EQ(r.sheet.tracks[1].title, "Вторая");
        EXPECT_EQ(r.sheet.tracks[1].performer, "Гость");
        // The pregap is kept in frames: 00:00:70 is frame 70.
        EXPECT_EQ(r.sheet.tracks[1].index0, 70);
        EXPECT_FALSE(r.sheet.image);
        const cue::Range second = cue::trackRange(r.sheet, 1);
        // The track starts at its INDEX 01, 00:01:00 = 75 frames.
        EXPECT_EQ(second.start, 75);
        EXPECT_EQ(second.end, 2 * 75 + 30); // the next track's INDEX 01, not its pregap
        // The last track has no known end, since the sheet alone gives no length.
        EXPECT_EQ(cue::trackRange(r.sheet, 2).end, -1);
    }
}

TEST(CueSheet, DiscImagesAndReferences)
{
    // A BINARY file type, or a data track mode such as MODE1/2352 on a WAVE file, marks the sheet
    // as a disc image.
    EXPECT_TRUE(cue::parse("FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n").sheet.image);
    EXPECT_TRUE(cue::parse("FILE d.wav WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n").sheet.image);

    // The reference is the sheet path, '#' and the track number; the '#' inside "a#b" must not
    // confuse the split, which takes the last one.
    EXPECT_EQ(cue::makeRef("/m/a#b/Album.CUE", 7), "/m/a#b/Album.CUE#7");
    const auto ref = cue::splitRef("/m/a#b/Album.CUE#7");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->sheetPath, "/m/a#b/Album.CUE");
    EXPECT_EQ(ref->number, 7);
    // Refused: a file that is not a .cue, track 0 or 100, an empty or non-digit number, and no '#'
    // at all.
    for (const char *notRef :
         {"/m/a.flac#3", "/m/a.cue#0", "/m/a.cue#100", "/m/a.cue#", "/m/a.cue#x1", "/m/a.cue"})
        EXPECT_FALSE(cue::splitRef(notRef)) << notRef;
}

class CueFilesTest : public ModelTest {
protected:
    // Each test gets an Album folder holding album.flac and the kAlbum sheet that names it.
    void SetUp() override
    {
        ModelTest::SetUp();
        QDir().mkpath(dir + QStringLiteral("/Album"));
        audio = file(QStringLiteral("Album/album.flac"));
        sheet = writeFile(dir + QStringLiteral("/Album/album.cue"), kAlbum);
    }
    QStringList namesOf(const TPlaylistRows &rows)
    {
        QStringList out;
        for (const TPlaylistRow &r : rows)
            out << r.entry->Micro.FileName;
        return out;
    }
    QString audio, sheet;
    // Built-in playlist formats, which also read .cue sheets as playlists.
    std::unique_ptr<PlaylistRegistry> registry = PlaylistRegistry::withBuiltin();
};

TEST_F(CueFilesTest, SheetOpensAsItsTracksAndBadSheetsSayWhy)
{
    // Each track becomes a row named by a reference to the sheet plus "#n".
    const TPlaylistRows rows = registry->ReadPlaylistFile(sheet);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(namesOf(rows), QStringList({sheet + QStringLiteral("#1"), sheet + QStringLiteral("#2"),
                                          sheet + QStringLiteral("#3")}));
    EXPECT_EQ(rows[0].text, QStringLiteral("Группа - Первая"));
    // The track's own performer replaces the album's.
    EXPECT_EQ(rows[1].text, QStringLiteral("Гость - Вторая"));
    // Durations are in ms: track 1 runs frames 0–75, 1000 ms; track 2 runs 75–180, 105 frames =
    // 1400 ms.
    EXPECT_EQ(rows[0].entry->Micro.Duration, 1000);
    EXPECT_EQ(rows[1].entry->Micro.Duration, 1400);
    EXPECT_EQ(rows[2].entry->Micro.Duration, 0); // known once the file's length is read
    EXPECT_TRUE(EntryPresent(rows[0].entry->Micro.FileName));

    // The sheet's file named with another letter case or extension is still found.
    writeFile(dir + QStringLiteral("/Album/renamed.cue"),
              QByteArray(kAlbum).replace("album.flac", "ALBUM.wav"));
    EXPECT_EQ(ReadCueSheetEntries(dir + QStringLiteral("/Album/renamed.cue")).entries.size(), 3);

    // Each bad sheet must yield no entries and an error naming the sheet path and the given text;
    // the disc image's empty text checks only the path.
    const struct {
        const char *text;
        const char *says;
    } bad[] = {
        {"FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "gone.flac"},
        {"FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:09:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n", "5"},
        {"FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", ""},
    };
    for (const auto &b : bad) {
        const QString path = writeFile(dir + QStringLiteral("/Album/bad.cue"), b.text);
        const CueSheetEntries read = ReadCueSheetEntries(path);
        EXPECT_TRUE(read.entries.isEmpty()) << b.text;
        EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(b.says))) << read.error.toStdString();
    }
}

// With a file whose length can be read, the last track runs to its end and a track starting
// past it refuses the sheet with a reason (instead of rows that fail when they are reached).
TEST_F(CueFilesTest, TheAudioFilesLengthEndsTheLastTrackAndRefusesTracksPastIt)
{
    // Two seconds of 16-bit stereo silence at 44.1 kHz.
    const int bytes = 2 * 44100 * 4;
    QByteArray wav("RIFF");
    const auto le32 = [](quint32 v) {
        return QByteArray::fromRawData(reinterpret_cast<const char *>(&v), 4);
    };
    wav += le32(36 + bytes) + "WAVEfmt " + le32(16);
    // The header carries the rate and the byte rate from which the reader can work out the
    // two-second length.
    wav += QByteArray::fromHex("01000200") + le32(44100) + le32(44100 * 4) + QByteArray::fromHex("04001000");
    wav += "data" + le32(bytes) + QByteArray(bytes, '\0');
    writeFile(dir + QStringLiteral("/Album/two.wav"), wav);

    const QString good = writeFile(dir + QStringLiteral("/Album/two.cue"),
                                   "FILE \"two.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 00:01:30\n");
    const CueSheetEntries read = ReadCueSheetEntries(good);
    ASSERT_EQ(read.entries.size(), 2) << read.error.toStdString();
    // Track 1 runs from 0 to 00:01:30, 1 s and 30 frames = 1400 ms; track 2 runs from there to the
    // file's end at 2000 ms, so 600 ms.
    EXPECT_EQ(read.entries[0].Duration, 1400);
    EXPECT_EQ(read.entries[1].Duration, 600);

    const QString past = writeFile(dir + QStringLiteral("/Album/past.cue"),
                                   "FILE \"two.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 05:00:00\n");
    // Track 2 starts at five minutes in a two-second file, so the whole sheet is refused with a
    // reason naming track 2.
    const CueSheetEntries refused = ReadCueSheetEntries(past);
    EXPECT_TRUE(refused.entries.isEmpty());
    EXPECT_TRUE(refused.error.contains(QStringLiteral("дорожка 2 начинается после конца файла")))
        << refused.error.toStdString();
}

TEST_F(CueFilesTest, TracksSurviveEveryPlaylistFormat)
{
    const TPlaylistRows tracks = registry->ReadPlaylistFile(sheet);
    TPlaylistRows rows = tracks;
    const QString other = file(QStringLiteral("other.mp3"));
    // A plain entry at index 1 puts the tracks at rows 0, 2 and 3, so back[2] is track 2.
    rows.insert(1, {QStringLiteral("other"), NewEntry(other)});
    // Each format is written with absolute and with relative paths and read back; the "#n"
    // references must return unchanged.
    for (const char *ext : {".m3u", ".pls", ".pla", ".~s~"}) {
        for (const bool absolute : {true, false}) {
            SCOPED_TRACE(std::string(ext) + (absolute ? " absolute" : " relative"));
            const QString list = dir + QStringLiteral("/list") + QLatin1String(ext);
            ASSERT_TRUE(registry->WritePlaylistFile(list, rows, absolute));
            const TPlaylistRows back = registry->ReadPlaylistFile(list);
            EXPECT_EQ(namesOf(back), namesOf(rows));
            ASSERT_EQ(back.size(), 4);
            EXPECT_EQ(back[2].text, QStringLiteral("Гость - Вторая"));
        }
    }
    // Other players read the audio file in M3U and PLS; our note beside it names the track.
    QFile m3u(dir + QStringLiteral("/list.m3u"));
    ASSERT_TRUE(m3u.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(m3u.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.mid(0, 3),
              QStringList({QStringLiteral("#EXTM3U"), QStringLiteral("#EXTINF:1,Группа - Первая"),
                           QStringLiteral("#ORVA3-CUE:Album/album.cue#1")}));
    EXPECT_EQ(lines[3], QStringLiteral("Album/album.flac"));
    // Without the sheet, the M3U and PLS still give the audio file.
    QFile::remove(sheet);
    for (const char *ext : {".m3u", ".pls"}) {
        const TPlaylistRows back =
            registry->ReadPlaylistFile(dir + QStringLiteral("/list") + QLatin1String(ext));
        EXPECT_EQ(namesOf(back), QStringList({audio, other, audio, audio})) << ext;
    }
}

TEST_F(CueFilesTest, ListedSheetAndForeignM3uExpandToTracks)
{
    // Other players list the sheet itself; it opens as its tracks.
    const QString list = writeFile(dir + QStringLiteral("/foreign.m3u"), "#EXTM3U\nAlbum/album.cue\n");
    // A sheet listed by path in a foreign M3U opens as its three tracks.
    EXPECT_EQ(registry->ReadPlaylistFile(list).size(), 3);
    // A track the sheet lacks is dropped.
    writeFile(dir + QStringLiteral("/stale.~s~"), "Album/album.cue#9\r\nAlbum/album.cue#2\r\n");
    EXPECT_EQ(namesOf(registry->ReadPlaylistFile(dir + QStringLiteral("/stale.~s~"))),
              QStringList({sheet + QStringLiteral("#2")}));
}

TEST_F(CueFilesTest, FolderScanListsTracksInsteadOfTheAlbumFile)
{
    const QString loose = file(QStringLiteral("Album/bonus.flac"));
    const QString mp3 = file(QStringLiteral("Album/x.mp3"));
    FolderScanOptions options;
    // The extensions are given in upper case yet match the lower-case files.
    options.extensions = {QStringLiteral(".MP3"), QStringLiteral(".FLAC")};
    EXPECT_EQ(ScanFolder(dir, options), QStringList({mp3, audio, loose})); // off: files only
    options.cueSheets = true;
    // With cueSheets on, album.flac is replaced by its sheet's tracks, while bonus.flac, which no
    // sheet names, is still listed.
    EXPECT_EQ(ScanFolder(dir, options),
              QStringList({mp3, sheet + QStringLiteral("#1"), sheet + QStringLiteral("#2"),
                           sheet + QStringLiteral("#3"), loose}));
}

TEST_F(CueFilesTest, ModelOpensSheetFromAddDropAndFolder)
{
    model.CreatePlaylist(QStringLiteral("one"), false);
    // A dropped sheet becomes a playlist of its own, just as a dropped .m3u does.
    model.DropFiles({sheet}); // a playlist of its own, as a dropped .m3u
    ASSERT_EQ(model.playlistCount(), 2);
    model.SelectPlaylist(1);
    EXPECT_EQ(model.rows().size(), 3);
    model.SelectPlaylist(0);
    // A bad sheet says why and leaves no empty playlist, dropped or opened.
    const QString bad = writeFile(dir + QStringLiteral("/bad.cue"), "FILE gone.wav WAVE\n");
    model.DropFiles({bad});
    model.OpenPlaylistFile(bad, true);
    EXPECT_EQ(model.playlistCount(), 2);
    EXPECT_EQ(dialogs.messages().size(), 2);
    // Added files go into playlist 0: three track rows then x.mp3, so row 2 is track 3.
    model.AddFiles(QStringList{sheet, file(QStringLiteral("x.mp3"))});
    ASSERT_EQ(model.rows().size(), 4);
    EXPECT_EQ(model.rows()[2].text, QStringLiteral("Группа - Третья"));

    QDir().mkpath(dir + QStringLiteral("/Wav"));
    file(QStringLiteral("Wav/album.wav"));
    const QString wavSheet = writeFile(dir + QStringLiteral("/Wav/album.cue"),
                                       QByteArray(kAlbum).replace("album.flac", "album.wav"));
    // The folder is added asynchronously; its three tracks take rows 4 to 6 and album.wav itself
    // is not listed, so the count reaches 7 and row 5 is track 2.
    model.AddFolder(false, dir + QStringLiteral("/Wav"));
    ASSERT_TRUE(waitFor([&] { return model.rows().size() == 7; }));
    EXPECT_EQ(model.rows()[5].entry->Micro.FileName, wavSheet + QStringLiteral("#2"));
    EXPECT_EQ(model.rows()[5].text, QStringLiteral("Гость - Вторая"));
}

} // namespace
