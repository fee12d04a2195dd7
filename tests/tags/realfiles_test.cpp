// The readers on files made by real encoders and taggers, checked against ffprobe and mutagen.
#include "fixtures.h"

#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/textconv.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orva3::tags;
using namespace orva3::test::tags;

namespace {

// Reads a number from a probe object whether the tool wrote it as a JSON string or as a number:
// ffprobe's "44100" and mutagen's 44100 both give 44100.0, and a missing key gives 0.
double num(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// The first value of one tag in mutagen's reading, whose "tags" object maps each key to an array
// of values; any later values of the same key are ignored.
std::string tag(const QJsonObject &probe, const char *key)
{
    return probe.value(QStringLiteral("tags"))
        .toObject()
        .value(QLatin1String(key))
        .toArray()
        .first()
        .toString()
        .toStdString();
}

// One row of the MPEG table: the fixture and what the reader must report for it; vbrHeader says
// whether a Xing or Info header frame is expected at the start of the audio.
struct MpegCase {
    const char *fixture;
    const char *version;
    const char *layer;
    int sampleRate;
    int channels;
    bool vbrHeader;
};

class MpegFiles : public ::testing::TestWithParam<MpegCase> {};

TEST_P(MpegFiles, MatchFfprobeAndMutagen)
{
    const MpegCase c = GetParam();
    REQUIRE_FIXTURE(path, QString::fromLatin1(c.fixture));
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(local(path)));
    ASSERT_TRUE(mpeg.Valid());
    // ffprobe's format and first stream come merged in one object, so sample_rate and duration are
    // read from the same probe.
    const QJsonObject probe = ffprobe(path);
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(mpeg.Version(), c.version);
    EXPECT_EQ(mpeg.Layer(), c.layer);
    EXPECT_EQ(mpeg.SampleRate(), c.sampleRate);
    // The rate is checked against both the table row and ffprobe, so a wrong row and a wrong
    // reader cannot hide each other.
    EXPECT_EQ(mpeg.SampleRate(), int(num(probe, "sample_rate")));
    // The reader names a channel mode rather than a count; every mode other than "Mono" counts as
    // two channels here.
    EXPECT_EQ(mpeg.ChannelMode() == "Mono" ? 1 : 2, c.channels);
    EXPECT_EQ(mpeg.VBR.Found, c.vbrHeader);
    // Durations agree within a frame or two of encoder delay and padding.
    EXPECT_NEAR(mpeg.Duration(), num(probe, "duration"), 0.12);
    EXPECT_NEAR(mpeg.Duration(), num(ref, "length"), 0.12);
    // Bit rates agree within 8 % (mutagen averages over the audio, we follow the headers).
    EXPECT_NEAR(mpeg.BitRate(), num(ref, "bitrate") / 1000, num(ref, "bitrate") / 1000 * 0.08 + 1);
    // The audio is taken to run up to the trailing ID3v1 block, so AudioEnd plus that block's
    // total size must equal the file length.
    EXPECT_EQ(mpeg.AudioEnd, mpeg.FileLength - mpeg.ID3v1.TotalSize());
}

// The last argument names each instance after its fixture, e.g. "cbr.mp3" becomes "cbr_mp3",
// because gtest test names take only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Encoders, MpegFiles,
                         ::testing::Values(MpegCase{"cbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"vbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"mono.mp3", "MPEG 1", "Layer III", 44100, 1, true},
                                           MpegCase{"mpeg2.mp3", "MPEG 2", "Layer III", 22050, 2, false},
                                           MpegCase{"mpeg25.mp3", "MPEG 2.5", "Layer III", 8000, 2, false},
                                           MpegCase{"ffmpeg-cbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"layer2.mp2", "MPEG 1", "Layer II", 44100, 2, false}),
                         [](const auto &info) { return fixtureTestName(info); });

TEST(MpegEncoder, LameFilesAreRecognisedWithTheirVersion)
{
    REQUIRE_FIXTURE(vbr, QStringLiteral("vbr.mp3"));
    // One reader object is reused for three files, so each ReadFromFile must replace everything
    // the previous read left behind.
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(local(vbr)));
    EXPECT_EQ(mpeg.VBR.ID, "Xing");
    EXPECT_EQ(mpeg.EncoderID(), 3);
    EXPECT_TRUE(startsWith(mpeg.VBR.VendorID, "LAME3."));
    // More than 70 frames shows the frame count was read from the VBR header and not left at a
    // default.
    EXPECT_GT(mpeg.VBR.Frames, 70u);
    EXPECT_EQ(mpeg.Encoder().substr(0, 4), "LAME");

    REQUIRE_FIXTURE(cbr, QStringLiteral("cbr.mp3"));
    ASSERT_TRUE(mpeg.ReadFromFile(local(cbr)));
    EXPECT_EQ(mpeg.VBR.ID, "Info"); // LAME marks a constant-rate file's header so
    EXPECT_EQ(mpeg.EncoderID(), 3);
    EXPECT_EQ(mpeg.Encoder(), "LAME " + mpeg.VendorID.substr(4, 4));
    // For a constant-rate file the header gives the rate exactly, so this is an equality and not a
    // tolerance.
    EXPECT_EQ(mpeg.BitRate(), 128);

    REQUIRE_FIXTURE(mp2, QStringLiteral("layer2.mp2"));
    ASSERT_TRUE(mpeg.ReadFromFile(local(mp2)));
    EXPECT_EQ(mpeg.Encoder(), "QDesign"); // the Layer II rule of the header heuristics
}

TEST(Id3Tags, WrittenByTheId3v2Program)
{
    REQUIRE_FIXTURE(path, QStringLiteral("id3tool.mp3"));
    const QJsonObject ref = mutagenProbe(path);
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(local(path)));
    EXPECT_TRUE(mpeg.Valid());
    const TID3v2 &v2 = mpeg.ID3v2;
    ASSERT_TRUE(v2.Exists);
    EXPECT_EQ(v2.VersionID, 3);
    EXPECT_EQ(v2.Title, tag(ref, "TIT2"));
    EXPECT_EQ(v2.Artist, tag(ref, "TPE1"));
    EXPECT_EQ(v2.Album, tag(ref, "TALB"));
    // TrackString keeps the raw "5/12" text while Track holds only the number before the slash.
    EXPECT_EQ(v2.TrackString, "5/12");
    EXPECT_EQ(v2.Track, 5);
    EXPECT_EQ(v2.Year, "2001");
    EXPECT_EQ(v2.Comment, "Tool Comment");
    // The audio starts right after the ID3v2 tag, so Size must count everything the tag occupies,
    // its header included.
    EXPECT_EQ(mpeg.AudioStart, v2.Size);
    const TID3v1 &v1 = mpeg.ID3v1;
    // The same file also carries an ID3v1 tag, read on its own; the genre number 17 must map to
    // the name "Rock".
    ASSERT_TRUE(v1.Exists);
    EXPECT_EQ(v1.Title(), "Tool Title");
    EXPECT_EQ(v1.Artist(), "Tool Artist");
    EXPECT_EQ(v1.Year(), "2001");
    EXPECT_EQ(v1.VersionID, 2);
    EXPECT_EQ(v1.Track, 5);
    EXPECT_EQ(v1.GenreID, 17);
    EXPECT_EQ(v1.Genre(), "Rock");
}

TEST(Id3Tags, Version24EncodingsMatchMutagen)
{
    // UTF-16 with a byte-order mark, UTF-16BE without one, and UTF-8.
    for (const char *name : {"v24_utf16.mp3", "v24_utf16be.mp3", "v24_utf8.mp3"}) {
        // Labels any failure with the fixture name; note that a missing fixture skips the whole
        // test at that point, not just this iteration.
        SCOPED_TRACE(name);
        REQUIRE_FIXTURE(path, QString::fromLatin1(name));
        const QJsonObject ref = mutagenProbe(path);
        // Checks the fixture itself holds the expected non-Latin title, so the comparisons below
        // really exercise the UTF-16 and UTF-8 decoding.
        ASSERT_EQ(tag(ref, "TIT2"), "Заголовок ♫");
        TID3v2 v2;
        ASSERT_TRUE(v2.ReadFromFile(local(path)));
        EXPECT_EQ(v2.VersionID, 4);
        EXPECT_EQ(v2.Title, tag(ref, "TIT2"));
        EXPECT_EQ(v2.Artist, "Artist Name");
        EXPECT_EQ(v2.Album, tag(ref, "TALB"));
        EXPECT_EQ(v2.Comment, "Коммент");
        EXPECT_EQ(v2.Year, "2004"); // the first four characters of the recording time
        EXPECT_EQ(v2.Genre, "Rock");
        EXPECT_EQ(v2.Track, 3);
    }
}

TEST(Id3Tags, Version24SyncsafeFrameSizes)
{
    REQUIRE_FIXTURE(path, QStringLiteral("v24_long.mp3"));
    const QJsonObject ref = mutagenProbe(path);
    TID3v2 v2;
    ASSERT_TRUE(v2.ReadFromFile(local(path)));
    // More than 127 bytes needs a frame size that does not fit in seven bits, so a syncsafe size
    // and a plain one differ: 128 is 00 00 01 00 syncsafe but 00 00 00 80 plain.
    EXPECT_GT(v2.Artist.size(), 127u);
    // mutagen's value is trimmed before comparing, so surrounding whitespace does not count.
    EXPECT_EQ(v2.Artist, trim(tag(ref, "TPE1")));
    EXPECT_EQ(v2.Album, "After The Long One");
}

TEST(Id3Tags, Version23Latin1)
{
    REQUIRE_FIXTURE(path, QStringLiteral("v23_latin1.mp3"));
    TID3v2 v2;
    ASSERT_TRUE(v2.ReadFromFile(local(path)));
    EXPECT_EQ(v2.VersionID, 3);
    EXPECT_EQ(v2.Title, "Latin Title");
    EXPECT_EQ(v2.Album, "Album Name");
    EXPECT_EQ(v2.Year, "2003");
    EXPECT_EQ(v2.Comment, "Plain comment");
}

TEST(OggFiles, HeadersAndCommentsMatchReferences)
{
    REQUIRE_FIXTURE(path, QStringLiteral("plain.ogg"));
    const QJsonObject probe = ffprobe(path);
    const QJsonObject ref = mutagenProbe(path);
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(local(path)));
    EXPECT_TRUE(ogg.Valid());
    // For Ogg Vorbis the channel mode ID is the channel count itself, so it compares directly with
    // mutagen's "channels".
    EXPECT_EQ(ogg.ChannelModeID, num(ref, "channels"));
    EXPECT_EQ(ogg.SampleRate, num(probe, "sample_rate"));
    EXPECT_NEAR(ogg.Duration(), num(probe, "duration"), 0.001);
    // The nominal rate is in kb/s; mutagen's figure in b/s is rounded, e.g. 112000 gives 112.
    EXPECT_EQ(ogg.BitRateNominal, std::lround(num(ref, "bitrate") / 1000));
    EXPECT_EQ(ogg.Title, tag(ref, "title"));
    EXPECT_EQ(ogg.Artist, "Ogg Artist");
    EXPECT_EQ(ogg.Album, "Ogg Album");
    EXPECT_EQ(ogg.Track, 7);
    EXPECT_EQ(ogg.Date, "1999");
    EXPECT_EQ(ogg.Genre, "Jazz");
    // A Cyrillic comment checks that Vorbis comment values are decoded as UTF-8.
    EXPECT_EQ(ogg.Comment, "Комментарий");
    EXPECT_TRUE(startsWith(ogg.Vendor, "Xiph.Org libVorbis"));
}

TEST(WmaFiles, AsfHeaderMatchesReferences)
{
    REQUIRE_FIXTURE(path, QStringLiteral("tagged.wma"));
    const QJsonObject probe = ffprobe(path);
    const QJsonObject ref = mutagenProbe(path);
    TWMAFile wma;
    ASSERT_TRUE(wma.ReadFromFile(local(path)));
    EXPECT_TRUE(wma.Valid);
    EXPECT_EQ(wma.ChannelModeID, num(probe, "channels"));
    EXPECT_EQ(wma.SampleRate, num(probe, "sample_rate"));
    // BitRate is in kb/s while MaxBitRate is in b/s, hence 64 against 64000.
    EXPECT_EQ(wma.BitRate, 64);
    EXPECT_EQ(wma.MaxBitRate, 64000u);
    EXPECT_EQ(wma.FileSize, QFileInfo(path).size());
    EXPECT_EQ(wma.Title(), tag(ref, "Title"));
    // mutagen reports ASF attributes under their stored names ("Author", "WM/AlbumTitle"), which
    // the reader's accessors map from.
    EXPECT_EQ(wma.Artist(), tag(ref, "Author"));
    EXPECT_EQ(wma.Album(), tag(ref, "WM/AlbumTitle"));
    EXPECT_EQ(wma.Genre(), "Rock");
    // ffmpeg stores the comment as a plain "Description" entry, which is not one of our names.
    EXPECT_EQ(wma.Comment(), "");
    EXPECT_FALSE(wma.Text(TWMAFile::fEncoder).empty());
    // The header's play duration less the preroll, not an estimate from the payload.
    EXPECT_NEAR(wma.Duration, wma.FileData.PlayDuration, 1e-9);
    // Both references must agree within 1 % of their own figure, e.g. 0.07 s for a 7 s file.
    EXPECT_NEAR(wma.Duration, num(probe, "duration"), num(probe, "duration") * 0.01);
    EXPECT_NEAR(wma.Duration, num(ref, "length"), num(ref, "length") * 0.01);

    // Without a play duration (unset, or a broadcast file) the estimate from the payload and
    // the maximum rate stands in.
    const std::string whole = orva3::test::readFile(path).toStdString();
    // Finds where the 16-byte sequence starts; the two edits below are made at fixed offsets from
    // that position.
    const size_t props =
        whole.find(std::string("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16));
    ASSERT_NE(props, std::string::npos);
    std::string unset = whole, broadcast = whole;
    // The "unset" copy has the eight bytes at offset 64 zeroed.
    unset.replace(props + 64, 8, std::string(8, '\0'));
    // The "broadcast" copy has only the lowest bit of the byte at offset 88 set, with its other
    // bits kept.
    broadcast[props + 88] = char(broadcast[props + 88] | 1);
    for (const std::string &bytes : {unset, broadcast}) {
        TWMAFile estimated;
        // The edited bytes are read from memory through MemorySource, so no edited file is written
        // to disk.
        ASSERT_TRUE(estimated.ReadFromSource(
            MemorySource(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())));
        EXPECT_NEAR(estimated.Duration,
                    double(estimated.FileSize - estimated.HeaderSize) * 8 / estimated.MaxBitRate, 1e-9);
        // Half a second is allowed because the payload estimate counts packet overhead that
        // ffprobe's duration does not.
        EXPECT_NEAR(estimated.Duration, num(probe, "duration"), 0.5);
    }
}

struct WavCase {
    const char *fixture;
    int channels;
    int sampleRate;
    int bits;
    // On disk the extensible format tag is FFFE, stored little-endian as FE FF.
    bool extensible; // WAVE_FORMAT_EXTENSIBLE with a PCM sub-format
    bool list;       // a LIST chunk stands before the data
};

class WavFiles : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFiles, HeaderMatchesFfprobe)
{
    const WavCase c = GetParam();
    REQUIRE_FIXTURE(path, QString::fromLatin1(c.fixture));
    // The fixture is what the row says it is, so each row tests what it claims to.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first 256 bytes are examined, so the LIST check only sees a chunk near the start of
    // the file.
    const QByteArray head = file.read(256);
    // Bytes 20 and 21 hold the format tag when the fmt chunk directly follows the RIFF header.
    EXPECT_EQ(head.mid(20, 2) == QByteArray("\xFE\xFF", 2), c.extensible);
    EXPECT_EQ(head.contains("LIST"), c.list);

    const QJsonObject probe = ffprobe(path);
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadFromFile(local(path)));
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.ChannelModeID, num(probe, "channels"));
    // For WAV, ChannelModeID is the channel count, checked against both ffprobe and the row.
    EXPECT_EQ(wav.ChannelModeID, c.channels);
    EXPECT_EQ(wav.SampleRate, uint32_t(c.sampleRate));
    EXPECT_EQ(wav.SampleRate, uint32_t(num(probe, "sample_rate")));
    EXPECT_EQ(wav.BitsPerSample, c.bits);
    EXPECT_EQ(wav.Extensible, c.extensible);
    EXPECT_EQ(wav.FormatTag, TWAVfile::kFormatPcm); // an extensible file's sub-format
    EXPECT_EQ(wav.FileSize, QFileInfo(path).size());
    // The bit rate is compared with the stream's bit_rate, the audio's own rate; e.g. 44100 Hz ×
    // 16 bits × 2 channels = 1411200 b/s, which rounds to 1411.
    EXPECT_EQ(wav.BitRate(),
              std::lround(num(probe.value(QStringLiteral("stream")).toObject(), "bit_rate") / 1000));
    // The data chunk, not the RIFF size, gives the length: exact to the sample frame.
    EXPECT_NEAR(wav.Duration(), num(probe, "duration"), 1e-6);
    // The data chunk must end exactly at the end of the file, so these fixtures carry no chunks
    // after the audio.
    EXPECT_EQ(wav.DataOffset + wav.DataSize, QFileInfo(path).size());
}

// The rows cover plain and extensible headers, with and without a LIST chunk, from 8 to 32 bits
// and 8 kHz to 192 kHz.
INSTANTIATE_TEST_SUITE_P(Formats, WavFiles,
                         ::testing::Values(WavCase{"sine.wav", 2, 44100, 16, false, false},
                                           WavCase{"list_44k.wav", 2, 44100, 16, false, true},
                                           WavCase{"u8_mono_8k.wav", 1, 8000, 8, false, false},
                                           WavCase{"list_8k.wav", 1, 8000, 16, false, true},
                                           WavCase{"s16_stereo_22k.wav", 2, 22050, 16, false, false},
                                           WavCase{"sox_22k_pcm.wav", 1, 22050, 16, false, false},
                                           WavCase{"s32_mono_48k.wav", 1, 48000, 32, true, false},
                                           WavCase{"s24_stereo_44k.wav", 2, 44100, 24, true, false},
                                           WavCase{"list_6ch_48k.wav", 6, 48000, 16, true, true},
                                           WavCase{"s16_stereo_96k.wav", 2, 96000, 16, true, false},
                                           WavCase{"list_96k.wav", 2, 96000, 16, true, true},
                                           WavCase{"sox_192k.wav", 2, 192000, 24, true, false},
                                           WavCase{"list_192k.wav", 2, 192000, 24, true, true}),
                         [](const auto &info) { return fixtureTestName(info); });

} // namespace
