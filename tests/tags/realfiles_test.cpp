// The readers on files made by real encoders and taggers, checked against ffprobe and mutagen.
#include "fixtures.h"

#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/textconv.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orva3::tags;
using namespace orva3::test::tags;

namespace {

double num(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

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
    const QJsonObject probe = ffprobe(path);
    const QJsonObject ref = mutagenProbe(path);
    EXPECT_EQ(mpeg.Version(), c.version);
    EXPECT_EQ(mpeg.Layer(), c.layer);
    EXPECT_EQ(mpeg.SampleRate(), c.sampleRate);
    EXPECT_EQ(mpeg.SampleRate(), int(num(probe, "sample_rate")));
    EXPECT_EQ(mpeg.ChannelMode() == "Mono" ? 1 : 2, c.channels);
    EXPECT_EQ(mpeg.VBR.Found, c.vbrHeader);
    // Durations agree within a frame or two of encoder delay and padding.
    EXPECT_NEAR(mpeg.Duration(), num(probe, "duration"), 0.12);
    EXPECT_NEAR(mpeg.Duration(), num(ref, "length"), 0.12);
    // Bit rates agree within 8 % (mutagen averages over the audio, we follow the headers).
    EXPECT_NEAR(mpeg.BitRate(), num(ref, "bitrate") / 1000, num(ref, "bitrate") / 1000 * 0.08 + 1);
    EXPECT_EQ(mpeg.AudioEnd, mpeg.FileLength - mpeg.ID3v1.TotalSize());
}

INSTANTIATE_TEST_SUITE_P(Encoders, MpegFiles,
                         ::testing::Values(MpegCase{"cbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"vbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"mono.mp3", "MPEG 1", "Layer III", 44100, 1, true},
                                           MpegCase{"mpeg2.mp3", "MPEG 2", "Layer III", 22050, 2, false},
                                           MpegCase{"mpeg25.mp3", "MPEG 2.5", "Layer III", 8000, 2, false},
                                           MpegCase{"ffmpeg-cbr.mp3", "MPEG 1", "Layer III", 44100, 2, true},
                                           MpegCase{"layer2.mp2", "MPEG 1", "Layer II", 44100, 2, false}),
                         [](const auto &info) {
                             std::string name = info.param.fixture;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(MpegEncoder, LameFilesAreRecognisedWithTheirVersion)
{
    REQUIRE_FIXTURE(vbr, QStringLiteral("vbr.mp3"));
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(local(vbr)));
    EXPECT_EQ(mpeg.VBR.ID, "Xing");
    EXPECT_EQ(mpeg.EncoderID(), 3);
    EXPECT_TRUE(startsWith(mpeg.VBR.VendorID, "LAME3."));
    EXPECT_GT(mpeg.VBR.Frames, 70u);
    EXPECT_EQ(mpeg.Encoder().substr(0, 4), "LAME");

    REQUIRE_FIXTURE(cbr, QStringLiteral("cbr.mp3"));
    ASSERT_TRUE(mpeg.ReadFromFile(local(cbr)));
    EXPECT_EQ(mpeg.VBR.ID, "Info"); // LAME marks a constant-rate file's header so
    EXPECT_EQ(mpeg.EncoderID(), 3);
    EXPECT_EQ(mpeg.Encoder(), "LAME " + mpeg.VendorID.substr(4, 4));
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
    EXPECT_EQ(v2.TrackString, "5/12");
    EXPECT_EQ(v2.Track, 5);
    EXPECT_EQ(v2.Year, "2001");
    EXPECT_EQ(v2.Comment, "Tool Comment");
    EXPECT_EQ(mpeg.AudioStart, v2.Size);
    const TID3v1 &v1 = mpeg.ID3v1;
    ASSERT_TRUE(v1.Exists);
    EXPECT_EQ(v1.Title(), "Tool Title");
    EXPECT_EQ(v1.Artist(), "Tool Artist");
    EXPECT_EQ(v1.Year(), "2001");
    EXPECT_EQ(v1.VersionID, 2);
    EXPECT_EQ(v1.Track, 5);
    EXPECT_EQ(v1.GenreID, 17);
    EXPECT_EQ(v1.Genre(), "Rock");
}

TEST(Id3Tags, Version24Utf16MatchesMutagen)
{
    REQUIRE_FIXTURE(path, QStringLiteral("v24_utf16.mp3"));
    const QJsonObject ref = mutagenProbe(path);
    TID3v2 v2;
    ASSERT_TRUE(v2.ReadFromFile(local(path)));
    EXPECT_EQ(v2.VersionID, 4);
    EXPECT_EQ(v2.Title, "Заголовок ♫");
    EXPECT_EQ(v2.Title, tag(ref, "TIT2"));
    EXPECT_EQ(v2.Artist, "Artist Name");
    EXPECT_EQ(v2.Comment, "Коммент");
    EXPECT_EQ(v2.Year, "2004"); // the first four characters of the recording time
    EXPECT_EQ(v2.Genre, "Rock");
    EXPECT_EQ(v2.Track, 3);
}

TEST(Id3Tags, Utf8FramesAreIgnored)
{
    REQUIRE_FIXTURE(path, QStringLiteral("v24_utf8.mp3"));
    ASSERT_EQ(tag(mutagenProbe(path), "TIT2"), "Заголовок ♫");
    TID3v2 v2;
    ASSERT_TRUE(v2.ReadFromFile(local(path)));
    EXPECT_TRUE(v2.Exists);
    EXPECT_EQ(v2.Title, "");
    EXPECT_EQ(v2.Artist, "");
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
    EXPECT_EQ(ogg.ChannelModeID, num(ref, "channels"));
    EXPECT_EQ(ogg.SampleRate, num(probe, "sample_rate"));
    EXPECT_NEAR(ogg.Duration(), num(probe, "duration"), 0.001);
    EXPECT_EQ(ogg.BitRateNominal, std::lround(num(ref, "bitrate") / 1000));
    EXPECT_EQ(ogg.Title, tag(ref, "title"));
    EXPECT_EQ(ogg.Artist, "Ogg Artist");
    EXPECT_EQ(ogg.Album, "Ogg Album");
    EXPECT_EQ(ogg.Track, 7);
    EXPECT_EQ(ogg.Date, "1999");
    EXPECT_EQ(ogg.Genre, "Jazz");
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
    EXPECT_EQ(wma.BitRate, 64);
    EXPECT_EQ(wma.MaxBitRate, 64000u);
    EXPECT_EQ(wma.FileSize, QFileInfo(path).size());
    EXPECT_EQ(wma.Title(), tag(ref, "Title"));
    EXPECT_EQ(wma.Artist(), tag(ref, "Author"));
    EXPECT_EQ(wma.Album(), tag(ref, "WM/AlbumTitle"));
    EXPECT_EQ(wma.Genre(), "Rock");
    // ffmpeg stores the comment as a plain "Description" entry, which is not one of our names.
    EXPECT_EQ(wma.Comment(), "");
    EXPECT_FALSE(wma.Text(TWMAFile::fEncoder).empty());
    // Without an SDK version the duration is estimated from the payload and the maximum rate.
    EXPECT_NEAR(wma.Duration, double(wma.FileSize - wma.HeaderSize) * 8 / wma.MaxBitRate, 1e-9);
    EXPECT_NEAR(wma.Duration, num(probe, "duration"), 0.5);
}

struct WavCase {
    const char *fixture;
    int channels;
    int sampleRate; // as reported: the low 16 bits
    int bits;
};

class WavFiles : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFiles, HeaderMatchesFfprobe)
{
    const WavCase c = GetParam();
    REQUIRE_FIXTURE(path, QString::fromLatin1(c.fixture));
    const QJsonObject probe = ffprobe(path);
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadFromFile(local(path)));
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.ChannelModeID, num(probe, "channels"));
    EXPECT_EQ(wav.ChannelModeID, c.channels);
    EXPECT_EQ(wav.SampleRate, c.sampleRate);
    EXPECT_EQ(wav.SampleRate, int(num(probe, "sample_rate")) & 0xFFFF);
    EXPECT_EQ(wav.BitsPerSample, c.bits);
    EXPECT_EQ(wav.FileSize, QFileInfo(path).size());
    if (c.sampleRate == int(num(probe, "sample_rate"))) {
        EXPECT_NEAR(wav.Duration(), num(probe, "duration"), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WavFiles,
                         ::testing::Values(WavCase{"sine.wav", 2, 44100, 16},
                                           WavCase{"u8_mono_8k.wav", 1, 8000, 8},
                                           WavCase{"s16_stereo_22k.wav", 2, 22050, 16},
                                           WavCase{"s32_mono_48k.wav", 1, 48000, 32},
                                           WavCase{"s16_stereo_96k.wav", 2, 30464, 16}),
                         [](const auto &info) {
                             std::string name = info.param.fixture;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
