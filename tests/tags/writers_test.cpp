// The writers on real files: what they write is read back by mutagen and ffprobe, the audio
// still decodes, and a write that fails leaves the original file as it was.
#include "fixtures.h"

#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/wmafile.h"

#include "testenv.h"

#include <QDir>
#include <QJsonArray>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace orva3::tags;
using namespace orva3::test::tags;

namespace {

// Same lookup as in the tool tests: the first value mutagen lists under the key.
QString refTag(const QJsonObject &probe, const char *key)
{
    return probe.value(QStringLiteral("tags"))
        .toObject()
        .value(QLatin1String(key))
        .toArray()
        .first()
        .toString();
}

bool hasTag(const QJsonObject &probe, const char *key)
{
    // Presence only, regardless of value; used to prove that a field set to "" is removed and not
    // written as an empty value.
    return probe.value(QStringLiteral("tags")).toObject().contains(QLatin1String(key));
}

QByteArray bytes(const QString &path)
{
    return orva3::test::readFile(path);
}

bool oggInfoPasses(const QString &path)
{
    // Without ogginfo installed the check passes vacuously; with it, the exit status must be 0 and
    // stdout must carry no WARNING or ERROR line.
    if (!orva3::test::haveTool(QStringLiteral("ogginfo")))
        return true;
    QByteArray out, err;
    const int code = orva3::test::runProgram(QStringLiteral("ogginfo"), {path}, &out, &err);
    return code == 0 && !out.contains("WARNING") && !out.contains("ERROR");
}

TEST(ID3v2Writer, NewTagIsReadByMutagenAndAudioStillDecodes)
{
    const QString path = copyOf(QStringLiteral("cbr.mp3"));
    if (path.isEmpty())
        GTEST_SKIP() << "lame missing";
    // The original bytes are kept so the audio after the new tag can be compared byte for byte.
    const QByteArray audio = bytes(path);
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(local(path)));
    // cbr.mp3 starts with no ID3v2 tag, so the save has to insert a new one ahead of the audio.
    ASSERT_FALSE(tag.Exists);
    tag.SetTitle("Заголовок — title");
    tag.SetArtist("Plain Artist");
    tag.SetAlbum("Альбом");
    tag.SetYear("2024");
    tag.SetGenre("Rock");
    tag.SetComment("Комментарий");
    tag.Track = 4;
    tag.Link = "http://example.org/";
    ASSERT_TRUE(tag.SaveToFile(local(path)));

    const QByteArray written = bytes(path);
    // The new tag is expected to take exactly 4096 bytes, with the audio moved unchanged behind
    // it.
    ASSERT_EQ(written.size(), 4096 + audio.size());
    EXPECT_EQ(written.mid(4096), audio);
    const QJsonObject ref = mutagenProbe(path);
    // The second element of mutagen's version array is the minor version, so 3 means the writer
    // emitted ID3v2.3.
    EXPECT_EQ(ref.value(QStringLiteral("id3version")).toArray().at(1).toInt(), 3);
    EXPECT_EQ(refTag(ref, "TIT2"), QStringLiteral("Заголовок — title"));
    EXPECT_EQ(refTag(ref, "TPE1"), QStringLiteral("Plain Artist"));
    EXPECT_EQ(refTag(ref, "TALB"), QStringLiteral("Альбом"));
    EXPECT_EQ(refTag(ref, "TRCK"), QStringLiteral("4"));
    EXPECT_EQ(refTag(ref, "TCON"), QStringLiteral("Rock"));
    // Mutagen keys comments as COMM:description:language and user links as WXXX:description, so
    // the comment is expected with an empty description and language "eng", and the link with an
    // empty description.
    EXPECT_EQ(refTag(ref, "COMM::eng"), QStringLiteral("Комментарий"));
    EXPECT_EQ(refTag(ref, "WXXX:"), QStringLiteral("http://example.org/"));
    EXPECT_EQ(
        ffprobe(path).value(QStringLiteral("tags")).toObject().value(QStringLiteral("title")).toString(),
        QStringLiteral("Заголовок — title"));
    EXPECT_TRUE(decodesCleanly(path));

    // Reading back through TMPEGaudio checks that the player's own reader finds the tag and puts
    // the audio start right after its 4096 bytes.
    TMPEGaudio back;
    ASSERT_TRUE(back.ReadFromFile(local(path)));
    EXPECT_EQ(back.ID3v2.Title, "Заголовок — title");
    EXPECT_EQ(back.ID3v2.Comment, "Комментарий");
    EXPECT_EQ(back.ID3v2.Year, "2024");
    EXPECT_EQ(back.AudioStart, 4096);
    EXPECT_TRUE(back.Valid());

    ASSERT_TRUE(back.ID3v2.RemoveFromFile(local(path)));
    // Removing the tag must restore the original file exactly, byte for byte.
    EXPECT_EQ(bytes(path), audio);
}

TEST(ID3v2Writer, KeepsFramesItDoesNotWrite)
{
    const QString path = copyOf(QStringLiteral("v23_latin1.mp3"));
    if (path.isEmpty())
        GTEST_SKIP() << "fixture missing";
    // The expectations below name frames the writer has no setters for (TXXX, APIC, USLT); they
    // must survive the rebuild.
    ASSERT_TRUE(runTagProbe({QStringLiteral("extras"), path}));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(local(path)));
    ASSERT_GT(tag.Size, 4096); // the picture makes the old tag large: rebuilt
    tag.SetTitle("Changed");
    tag.SetAlbum(""); // cleared on purpose: must disappear
    ASSERT_TRUE(tag.SaveToFile(local(path)));
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(refTag(ref, "TIT2"), QStringLiteral("Changed"));
    EXPECT_EQ(refTag(ref, "TPE1"), QStringLiteral("Artist Name"));
    EXPECT_FALSE(hasTag(ref, "TALB"));
    EXPECT_EQ(refTag(ref, "TXXX:REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-3.20 dB"));
    EXPECT_EQ(refTag(ref, "APIC:"), QStringLiteral("3083 bytes"));
    EXPECT_EQ(refTag(ref, "USLT::eng"), QStringLiteral("la la la"));
    EXPECT_TRUE(decodesCleanly(path));
}

// A v2.4 tag with UTF-8 text is read, then saved as v2.3; untouched fields, the Cyrillic comment
// included, must come through the change of version and encoding.
TEST(ID3v2Writer, Utf8Version24TagIsRewrittenAs23)
{
    const QString path = copyOf(QStringLiteral("v24_utf8.mp3"));
    if (path.isEmpty())
        GTEST_SKIP() << "fixture missing";
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(local(path)));
    ASSERT_EQ(tag.Artist, "Artist Name");
    tag.SetTitle("New");
    ASSERT_TRUE(tag.SaveToFile(local(path)));
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(ref.value(QStringLiteral("id3version")).toArray().at(1).toInt(), 3);
    EXPECT_EQ(refTag(ref, "TIT2"), QStringLiteral("New"));
    EXPECT_EQ(refTag(ref, "TPE1"), QStringLiteral("Artist Name"));
    EXPECT_EQ(refTag(ref, "TALB"), QStringLiteral("Album Name"));
    EXPECT_EQ(refTag(ref, "COMM::eng"), QStringLiteral("Коммент"));
    TID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(local(path)));
    EXPECT_EQ(back.Artist, "Artist Name");
    EXPECT_EQ(back.Comment, "Коммент");
}

TEST(ID3v1Writer, TagAndLyrics3AreReadByOthers)
{
    const QString path = copyOf(QStringLiteral("cbr.mp3"));
    if (path.isEmpty())
        GTEST_SKIP() << "lame missing";
    const QByteArray audio = bytes(path);
    TID3v1 tag;
    // ID3v1 holds 30 characters for the title, so mutagen sees only "A title longer than thirty
    // cha".
    tag.SetTitle("A title longer than thirty characters here");
    tag.SetArtist("Артист");
    // The year field takes four characters, so "19991" is read back as 1999.
    tag.SetYear("19991");
    tag.SetTrack(9);
    // Genre number 17 is expected to read back as "Rock".
    tag.GenreID = 17;
    ASSERT_TRUE(tag.SaveToFile(local(path)));
    EXPECT_TRUE(tag.Exists);
    // An ID3v1 tag is a fixed 128-byte block appended after the audio.
    EXPECT_EQ(bytes(path).size(), audio.size() + 128);
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(refTag(ref, "TIT2"), QStringLiteral("A title longer than thirty cha"));
    EXPECT_EQ(refTag(ref, "TRCK"), QStringLiteral("9"));
    EXPECT_EQ(refTag(ref, "TCON"), QStringLiteral("Rock"));
    EXPECT_EQ(refTag(ref, "TDRC"), QStringLiteral("1999"));
    EXPECT_TRUE(decodesCleanly(path));

    // With lyrics the long title goes into a Lyrics3 block before the tag.
    tag.Lyrics = "la";
    ASSERT_TRUE(tag.SaveToFile(local(path)));
    EXPECT_EQ(refTag(mutagenProbe(path), "TIT2"), QStringLiteral("A title longer than thirty cha"));
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(local(path)));
    // The player's reader joins the full title and the non-Latin artist back together from the
    // Lyrics3 block, while mutagen still sees only the 30-character ID3v1 title.
    EXPECT_EQ(mpeg.ID3v1.Title(), "A title longer than thirty characters here");
    EXPECT_EQ(mpeg.ID3v1.Artist(), "Артист");
    EXPECT_EQ(mpeg.ID3v1.VersionID, 2);
    // The audio ends where the original file ended: the Lyrics3 block and the tag both sit after
    // it.
    EXPECT_EQ(mpeg.AudioEnd, audio.size());
    ASSERT_TRUE(mpeg.ID3v1.RemoveFromFile(local(path), false));
    // Removal takes the Lyrics3 block away with the tag, since the file must equal the original
    // audio.
    EXPECT_EQ(bytes(path), audio);
}

TEST(OggWriter, CommentRewritePassesOgginfoAndDecodes)
{
    const QString path = copyOf(QStringLiteral("plain.ogg"));
    if (path.isEmpty())
        GTEST_SKIP() << "oggenc missing";
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(local(path)));
    // The duration is taken before writing; rewriting the comment header must not change it.
    const double duration = ogg.Duration();
    ogg.Title = "Новое название";
    // An empty field is removed rather than stored empty, as the hasTag check below expects.
    ogg.Artist = "";
    ogg.Track = 12;
    ogg.Comment = "short";
    ASSERT_TRUE(ogg.SaveTag(local(path)));
    EXPECT_TRUE(oggInfoPasses(path));
    EXPECT_TRUE(decodesCleanly(path));
    QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(refTag(ref, "title"), QStringLiteral("Новое название"));
    EXPECT_FALSE(hasTag(ref, "artist"));
    EXPECT_EQ(refTag(ref, "tracknumber"), QStringLiteral("12"));
    // Fields the class does not set, such as the album and the replay gain, must survive the
    // rewrite.
    EXPECT_EQ(refTag(ref, "album"), QStringLiteral("Ogg Album"));
    EXPECT_EQ(refTag(ref, "replaygain_track_gain"), QStringLiteral("-1.5 dB"));
    TOggVorbis back;
    ASSERT_TRUE(back.ReadFromFile(local(path)));
    EXPECT_EQ(back.Title, "Новое название");
    EXPECT_DOUBLE_EQ(back.Duration(), duration);

    // A comment packet too large for one page moves every later page's sequence number.
    back.Comment = std::string(100000, 'x');
    ASSERT_TRUE(back.SaveTag(local(path)));
    EXPECT_TRUE(oggInfoPasses(path));
    EXPECT_TRUE(decodesCleanly(path));
    ref = mutagenProbe(path);
    EXPECT_EQ(refTag(ref, "comment").size(), 100000);
    // The length must match within a millisecond after the page renumbering.
    EXPECT_NEAR(ref.value(QStringLiteral("length")).toDouble(), duration, 0.001);

    // And back to one page.
    ASSERT_TRUE(back.ClearTag(local(path)));
    EXPECT_TRUE(oggInfoPasses(path));
    EXPECT_TRUE(decodesCleanly(path));
    ref = mutagenProbe(path);
    EXPECT_FALSE(hasTag(ref, "title"));
    EXPECT_FALSE(hasTag(ref, "comment"));
    // Clearing the tag removes the fields the class writes but keeps the replay gain it never
    // touched.
    EXPECT_EQ(refTag(ref, "replaygain_track_gain"), QStringLiteral("-1.5 dB"));
}

TEST(WmaWriter, AsfDescriptionsAreReadByMutagenAndFfprobe)
{
    const QString path = copyOf(QStringLiteral("tagged.wma"));
    if (path.isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    TWMAFile wma;
    ASSERT_TRUE(wma.ReadFromFile(local(path)));
    // Everything after the ASF header is the payload; rewriting the tag must only change the
    // header, so this count must stay the same.
    const int64_t payload = wma.FileSize - wma.HeaderSize;
    wma.Text(TWMAFile::fTitle) = "Титул";
    wma.Text(TWMAFile::fAlbum) = "New Album";
    wma.Text(TWMAFile::fYear) = "2011";
    wma.Text(TWMAFile::fTrack) = "5";
    wma.Text(TWMAFile::fComment) = "Described";
    // An empty genre removes the attribute, as the hasTag check below expects.
    wma.Text(TWMAFile::fGenre) = "";
    ASSERT_TRUE(wma.SaveTag(local(path)));
    EXPECT_TRUE(decodesCleanly(path));
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(refTag(ref, "Title"), QStringLiteral("Титул"));
    // The artist was not assigned, so the existing Author must survive.
    EXPECT_EQ(refTag(ref, "Author"), QStringLiteral("WMA Artist"));
    EXPECT_EQ(refTag(ref, "Description"), QStringLiteral("Described"));
    EXPECT_EQ(refTag(ref, "WM/AlbumTitle"), QStringLiteral("New Album"));
    EXPECT_EQ(refTag(ref, "WM/Year"), QStringLiteral("2011"));
    EXPECT_EQ(refTag(ref, "WM/TrackNumber"), QStringLiteral("5"));
    EXPECT_FALSE(hasTag(ref, "WM/Genre"));
    EXPECT_FALSE(hasTag(ref, "title")); // the stale copy of the old title is gone
    const QJsonObject probe = ffprobe(path);
    EXPECT_EQ(probe.value(QStringLiteral("tags")).toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Титул"));
    // The fixture is about 2.04 s long; the rewrite must not change the duration ffprobe reports.
    EXPECT_NEAR(probe.value(QStringLiteral("duration")).toString().toDouble(), 2.04, 0.05);

    TWMAFile back;
    ASSERT_TRUE(back.ReadFromFile(local(path)));
    EXPECT_EQ(back.Title(), "Титул");
    EXPECT_EQ(back.Year(), "2011");
    EXPECT_EQ(back.FileSize, QFileInfo(path).size()); // the file-size field follows the new header
    EXPECT_EQ(back.FileSize - back.HeaderSize, payload);

    // Removing the tag must still leave the audio decodable and the title empty.
    ASSERT_TRUE(back.RemoveTag(local(path)));
    EXPECT_TRUE(decodesCleanly(path));
    const QJsonObject cleared = mutagenProbe(path);
    EXPECT_FALSE(hasTag(cleared, "WM/AlbumTitle"));
    EXPECT_EQ(refTag(cleared, "Title"), QString());
}

// A disk that fills up half-way through a write: simulated with the file-size limit.
class DiskFull {
public:
    // Lowers only the soft file-size limit; a write that would grow a file past it fails with
    // EFBIG. SIGXFSZ is ignored, because by default it would end the test process.
    explicit DiskFull(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit and signal handler, so the limit applies only to the block that holds
    // a DiskFull.
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(Writers, AFailedWriteLeavesTheOriginalUntouched)
{
    const QString mp3 = copyOf(QStringLiteral("id3tool.mp3"));
    const QString ogg = copyOf(QStringLiteral("plain.ogg"));
    const QString wma = copyOf(QStringLiteral("tagged.wma"));
    if (mp3.isEmpty() || ogg.isEmpty() || wma.isEmpty())
        GTEST_SKIP() << "fixture missing";
    const QByteArray mp3Before = bytes(mp3), oggBefore = bytes(ogg), wmaBefore = bytes(wma);
    {
        // With writes limited to 4000 bytes every save and removal below must fail, and must
        // report the failure.
        DiskFull full(4000);
        // These writers are not read from the file first, so each save starts from an object with
        // only the title set.
        TID3v2 v2;
        v2.SetTitle("x");
        EXPECT_FALSE(v2.SaveToFile(local(mp3)));
        TID3v1 v1;
        v1.SetTitle("x");
        EXPECT_FALSE(v1.SaveToFile(local(mp3)));
        // Removing an ID3v1 tag must also report failure when the file cannot be written.
        EXPECT_FALSE(v1.RemoveFromFile(local(mp3), false));
        TOggVorbis o;
        ASSERT_TRUE(o.ReadFromFile(local(ogg)));
        o.Title = "x";
        EXPECT_FALSE(o.SaveTag(local(ogg)));
        TWMAFile w;
        w.Text(TWMAFile::fTitle) = "x";
        EXPECT_FALSE(w.SaveTag(local(wma)));
    }
    // Every failed write must leave the file byte for byte as it was.
    EXPECT_EQ(bytes(mp3), mp3Before);
    EXPECT_EQ(bytes(ogg), oggBefore);
    EXPECT_EQ(bytes(wma), wmaBefore);
    // No temporary files are left beside them.
    for (const QString &path : {mp3, ogg, wma})
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files).size(), 1) << path.toStdString();

    // Missing files and files of another format are refused.
    TID3v2 v2;
    // A missing file is refused, not created.
    EXPECT_FALSE(v2.SaveToFile(local(mp3 + QStringLiteral(".missing"))));
    TOggVorbis o;
    // The Ogg and WMA writers must refuse a file that is not their format and leave it unchanged.
    EXPECT_FALSE(o.SaveTag(local(mp3)));
    TWMAFile w;
    EXPECT_FALSE(w.SaveTag(local(ogg)));
    EXPECT_EQ(bytes(mp3), mp3Before);
    EXPECT_EQ(bytes(ogg), oggBefore);
}

} // namespace

namespace {

TEST(Writers, SymlinksStayLinksAndTrackTotalsSurvive)
{
    const QString target = copyOf(QStringLiteral("id3tool.mp3"));
    if (target.isEmpty())
        GTEST_SKIP() << "fixture missing";
    const QString link = orva3::test::makeTempDir(QStringLiteral("links")) + QStringLiteral("/link.mp3");
    // The tag is then saved through a symlink to the copy.
    ASSERT_TRUE(QFile::link(target, link));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(local(link)));
    tag.SetTitle("Through a link");
    ASSERT_TRUE(tag.SaveToFile(local(link)));
    // The save must keep the link a link, and the change must reach the target, which mutagen
    // reads directly.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QJsonObject ref = mutagenProbe(target);
    EXPECT_EQ(refTag(ref, "TIT2"), QStringLiteral("Through a link"));
    // The track total of 12 survives a save that leaves the track number alone.
    EXPECT_EQ(refTag(ref, "TRCK"), QStringLiteral("5/12"));

    tag.Track = 6; // a changed number drops the stale total
    ASSERT_TRUE(tag.SaveToFile(local(target)));
    EXPECT_EQ(refTag(mutagenProbe(target), "TRCK"), QStringLiteral("6"));
}

} // namespace
