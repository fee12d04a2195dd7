// Today's containers (FLAC, Ogg FLAC, Opus, MP4, WavPack, AIFF) and the texts of WAV files, made
// by outside tools at test time: what the player's file information and the tag entry points
// read equals what ffprobe and mutagen read, and what we write is read back by mutagen and
// metaflac and still decodes with ffmpeg.
#include "fixtures.h"

#include "player/fileinfo.h"
#include "player/tags/filetags.h"
#include "player/tags/wavfile.h"

#include "testenv.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <map>

using namespace orva3;
using namespace orva3::test::tags;

namespace {

// Non-Latin title and artist written into every fixture, so each container's text encoding is
// exercised; both the read test and the write test compare against these.
const QString kTitle = QStringLiteral("Флак заголовок");
const QString kArtist = QStringLiteral("Исполнитель Ё");

// Created on first use and kept for the whole test process, so a file made for one test is reused
// by the next.
QString folder()
{
    static const QString dir = test::makeTempDir(QStringLiteral("richformats"));
    return dir;
}

// A 48 kHz stereo tone of 7 s as a plain WAV, the source of the encoders below.
QString sourceWav()
{
    // The lambda runs only on the first call; if ffmpeg fails, the empty path is cached as well,
    // and every later make() returns empty without trying again.
    static const QString path = [] {
        const QString out = folder() + QStringLiteral("/source.wav");
        const int rc = test::runProgram(QStringLiteral("ffmpeg"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=frequency=440:duration=7:sample_rate=48000"),
                                         QStringLiteral("-ac"), QStringLiteral("2"), out});
        return rc == 0 ? out : QString();
    }();
    return path;
}

QStringList ffmpegTagged(std::initializer_list<QString> codec, const QString &out)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-i"), sourceWav()};
    for (const QString &a : codec)
        args << a;
    args << QStringLiteral("-metadata") << QStringLiteral("title=") + kTitle << QStringLiteral("-metadata")
         << QStringLiteral("artist=") + kArtist << out;
    return args;
}

// Makes one file with the tool a listener's other programs would have used; empty when that
// tool is missing.
QString make(const QString &name)
{
    // Without the source tone there is nothing to encode, so every fixture comes back empty and
    // its tests skip.
    if (sourceWav().isEmpty())
        return {};
    const QString out = folder() + QLatin1Char('/') + name;
    // A file already made in this process is returned as it is; only the name decides.
    if (QFile::exists(out))
        return out;
    QString tool;
    QStringList args;
    // The NAME=value form that flac's -T option takes.
    const QString t = QStringLiteral("TITLE=") + kTitle, a = QStringLiteral("ARTIST=") + kArtist;
    if (name == QLatin1String("flac.flac")) {
        tool = QStringLiteral("flac");
        args = {QStringLiteral("-s"), QStringLiteral("-f"),
                QStringLiteral("-T"), t,
                QStringLiteral("-T"), a,
                QStringLiteral("-o"), out,
                sourceWav()};
    } else if (name == QLatin1String("opusenc.opus")) {
        tool = QStringLiteral("opusenc");
        args = {QStringLiteral("--quiet"),
                QStringLiteral("--title"),
                kTitle,
                QStringLiteral("--artist"),
                kArtist,
                sourceWav(),
                out};
    } else if (name == QLatin1String("wavpack.wv")) {
        tool = QStringLiteral("wavpack");
        args = {QStringLiteral("-q"),
                QStringLiteral("-y"),
                QStringLiteral("-w"),
                QStringLiteral("Title=") + kTitle,
                QStringLiteral("-w"),
                QStringLiteral("Artist=") + kArtist,
                sourceWav(),
                QStringLiteral("-o"),
                out};
    } else {
        tool = QStringLiteral("ffmpeg");
        const QString c = QStringLiteral("-c:a");
        if (name == QLatin1String("ogg-flac.oga"))
            args =
                ffmpegTagged({c, QStringLiteral("flac"), QStringLiteral("-f"), QStringLiteral("ogg")}, out);
        else if (name == QLatin1String("opus-in.ogg"))
            args = ffmpegTagged({c, QStringLiteral("libopus"), QStringLiteral("-f"), QStringLiteral("ogg")},
                                out);
        else if (name == QLatin1String("aac.m4a"))
            args =
                ffmpegTagged({c, QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")}, out);
        else if (name == QLatin1String("alac.m4a"))
            args = ffmpegTagged({c, QStringLiteral("alac")}, out);
        else if (name == QLatin1String("id3.aiff"))
            args = ffmpegTagged({QStringLiteral("-write_id3v2"), QStringLiteral("1")}, out);
        else if (name == QLatin1String("info.wav"))
            args = ffmpegTagged({}, out); // ffmpeg writes a LIST/INFO chunk
        else
            return {};
    }
    // Unknown names have already returned empty; a missing tool also gives empty, so the caller
    // skips instead of failing.
    if (!test::haveTool(tool))
        return {};
    QByteArray err;
    // A tool that is present but fails, or exits with 0 without writing the file, counts as a test
    // failure and its error output is reported, rather than a skip.
    if (test::runProgram(tool, args, nullptr, &err, 120000) != 0 || !QFile::exists(out)) {
        ADD_FAILURE() << tool.toStdString() << ": " << err.toStdString();
        return {};
    }
    return out;
}

// Copies a fixture into a fresh folder under its own file name, so a writing test never changes
// the cached original; empty if the copy fails.
QString copy(const QString &path)
{
    const QString out = test::makeTempDir(QStringLiteral("richcopy")) + QLatin1Char('/') +
                        path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QFile::copy(path, out) ? out : QString();
}

// Reads a number given either as a JSON string or as a number; a missing key gives 0.
double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// Title and artist as mutagen reads them, whatever the container names them.
QMap<QString, QString> mutagenTitleArtist(const QString &file)
{
    // Maps three kinds of tags to "title" and "artist": ID3 frames, MP4 atoms, and any other tag
    // map with plain title and artist keys; it prints one key=value line per field found.
    static const char *script = R"(
import sys, mutagen
from mutagen.mp4 import MP4
from mutagen.id3 import ID3
f = mutagen.File(sys.argv[1])
out = {}
if isinstance(f.tags, ID3):
    for key, frame in (('title','TIT2'),('artist','TPE1')):
        if frame in f.tags: out[key] = str(f.tags[frame].text[0])
elif isinstance(f, MP4):
    for key, atom in (('title','\xa9nam'),('artist','\xa9ART')):
        if atom in f.tags: out[key] = f.tags[atom][0]
elif f is not None and f.tags is not None:
    for key in ('title','artist'):
        if key in f.tags: out[key] = str(f.tags[key][0])
for k, v in out.items(): print(k + '=' + v)
)";
    QByteArray out;
    // The exit code is not checked: a script that fails prints nothing, the map comes back empty,
    // and the caller's comparisons fail.
    test::runProgram(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(script), file}, &out);
    QMap<QString, QString> tags;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first '=', so a value that itself contains '=' stays whole.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        tags.insert(line.left(eq), line.mid(eq + 1));
    }
    return tags;
}

// The first report, in order, holding the key wins; a missing key gives an empty string, the same
// as an empty value.
std::string fieldOf(const std::vector<tags::ReaderReport> &reports, const char *name)
{
    for (const auto &report : reports)
        for (const auto &[key, value] : report.fields)
            if (key == name)
                return value;
    return {};
}

struct Case {
    const char *fixture;
    const char *codec; // what the information record names
    bool writable;     // our writer rewrites it
};

class RichFormats : public ::testing::TestWithParam<Case> {
protected:
    // Each fixture is made (or found in the cache) before both parameterised tests; a missing tool
    // skips them.
    void SetUp() override
    {
        path = make(QString::fromLatin1(GetParam().fixture));
        if (path.isEmpty())
            GTEST_SKIP() << "the tool that makes " << GetParam().fixture << " is missing";
    }
    QString path;
};

TEST_P(RichFormats, FactsAndTextsEqualTheOutsideTools)
{
    TStreamInfo info;
    ASSERT_TRUE(GetFileInfo(path, info, false, FileInfoContext()));
    const QJsonObject probe = ffprobe(path);
    EXPECT_EQ(info.SampleRate, int(number(probe, "sample_rate")));
    EXPECT_EQ(info.SampleRate, 48000);
    EXPECT_EQ(info.Channels, int(number(probe, "channels")));
    EXPECT_EQ(info.Channels, 2);
    // info.Duration is in milliseconds; e.g. 7000 ms against ffprobe's 7.0 s must agree within
    // 0.07 s.
    EXPECT_NEAR(info.Duration / 1000.0, number(probe, "duration"), number(probe, "duration") * 0.01);
    // The average over the file, as ffprobe's container figure (not a lossless codec's PCM rate).
    const double kbps = number(probe, "bit_rate") / 1000;
    // A 10 % bound around ffprobe's whole-file rate, e.g. 12.8 kb/s either side of 128.
    EXPECT_NEAR(info.BitRate, kbps, kbps * 0.1);
    EXPECT_EQ(info.AudioCodec, QLatin1String(GetParam().codec));
    EXPECT_EQ(info.Title, kTitle);
    EXPECT_EQ(info.Artist, kArtist);

    // `orva3-tool tags` shows the same title.
    std::vector<tags::ReaderReport> reports;
    std::string error;
    ASSERT_TRUE(tags::describeFile(local(path), reports, error)) << error;
    // Readers name the field either "TITLE" or "Title"; the upper-case one is used when it is not
    // empty.
    const std::string title =
        fieldOf(reports, "TITLE").empty() ? fieldOf(reports, "Title") : fieldOf(reports, "TITLE");
    EXPECT_EQ(QString::fromStdString(title), kTitle);
}

TEST_P(RichFormats, WhatWeWriteTheOutsideToolsReadBack)
{
    if (!GetParam().writable)
        GTEST_SKIP() << "read only";
    const QString file = copy(path);
    ASSERT_FALSE(file.isEmpty());
    const QString title = QStringLiteral("Новый заголовок");
    std::string error;
    // Only title, album and track are named, so the artist set by the encoder must come through
    // untouched.
    ASSERT_TRUE(tags::writeTags(local(file),
                                {{"title", title.toStdString()}, {"album", "Альбом"}, {"track", "3"}}, error))
        << error;
    const auto m = mutagenTitleArtist(file);
    EXPECT_EQ(m.value(QStringLiteral("title")), title);
    EXPECT_EQ(m.value(QStringLiteral("artist")), kArtist); // the fields not named stay
    // The metaflac check runs only for native FLAC files and only when metaflac is installed.
    if (file.endsWith(QLatin1String(".flac")) && test::haveTool(QStringLiteral("metaflac"))) {
        QByteArray out;
        test::runProgram(QStringLiteral("metaflac"), {QStringLiteral("--show-tag=TITLE"), file}, &out);
        EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("TITLE=") + title);
    }
    EXPECT_TRUE(decodesCleanly(file));
    TStreamInfo info;
    // Our own reader must see the new title and album, with the audio facts unchanged.
    ASSERT_TRUE(GetFileInfo(file, info, false, FileInfoContext()));
    EXPECT_EQ(info.Title, title);
    EXPECT_EQ(info.Album, QStringLiteral("Альбом"));
    EXPECT_EQ(info.SampleRate, 48000);
}

// The codec column is what info.AudioCodec must equal for each container.
INSTANTIATE_TEST_SUITE_P(Tools, RichFormats,
                         ::testing::Values(Case{"flac.flac", "FLAC", true},
                                           Case{"opusenc.opus", "Opus", true},
                                           Case{"ogg-flac.oga", "FLAC", true},
                                           Case{"opus-in.ogg", "Opus", true}, Case{"aac.m4a", "AAC", true},
                                           Case{"alac.m4a", "ALAC", true},
                                           Case{"wavpack.wv", "WavPack", true}, Case{"id3.aiff", "PCM", true},
                                           Case{"info.wav", "MicroSoft Wave", true}),
                         [](const auto &info) { return fixtureTestName(info); });

// A WAV's ID3 chunk (written by mutagen) wins over its INFO texts; a damaged INFO list costs
// nothing but its texts.
TEST(WavTexts, Id3ChunkAndDamagedInfo)
{
    // ffmpeg makes the WAV and python3 runs the tag-probe script; either missing skips the test.
    const QString info = make(QStringLiteral("info.wav"));
    if (info.isEmpty() || !test::haveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "ffmpeg or python3 missing";
    // The copy takes the ID3 chunk, so the cached info.wav stays without one for the damaged read
    // below.
    const QString both = copy(info);
    ASSERT_TRUE(runTagProbe(
        {QStringLiteral("wavid3"), both, QStringLiteral("TIT2=Из ID3"), QStringLiteral("TALB=Альбом ID3")}));
    tags::TWAVfile wav;
    ASSERT_TRUE(wav.ReadFromFile(local(both)));
    EXPECT_TRUE(wav.Valid);
    EXPECT_TRUE(wav.HasID3);
    EXPECT_TRUE(wav.HasInfo);
    EXPECT_EQ(QString::fromStdString(wav.Title), QStringLiteral("Из ID3"));
    EXPECT_EQ(QString::fromStdString(wav.Album), QStringLiteral("Альбом ID3"));
    EXPECT_EQ(QString::fromStdString(wav.Artist), kArtist); // only INFO has it
    EXPECT_NEAR(wav.Duration(), 7.0, 0.01);

    // An INFO entry whose length runs past its list: the facts stay, no text is made up from
    // the bytes after it.
    QByteArray bytes = test::readFile(info);
    const qsizetype inam = bytes.indexOf("INAM");
    ASSERT_GT(inam, 0);
    // The four bytes after the "INAM" id are that entry's size; they are overwritten with a value
    // far beyond both the list and the file.
    bytes[inam + 4] = char(0xF0);
    bytes[inam + 5] = char(0xFF);
    bytes[inam + 6] = char(0xFF);
    bytes[inam + 7] = char(0x7F);
    const tags::MemorySource damaged(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                     size_t(bytes.size()));
    // The same object is reused, so the empty Title also shows that the earlier "Из ID3" is
    // cleared and nothing is read from the bytes past the list.
    ASSERT_TRUE(wav.ReadFromSource(damaged));
    EXPECT_TRUE(wav.Valid);
    EXPECT_NEAR(wav.Duration(), 7.0, 0.01);
    EXPECT_EQ(wav.Title, "");
}

} // namespace
