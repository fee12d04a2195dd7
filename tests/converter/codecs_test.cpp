// Every built-in encoder, a few formats each: a tone converted through the whole pipeline, then
// checked by outside tools (ffprobe, mp3val, ogginfo, mutagen, soxi) and decoded again by
// ffmpeg for its frequency and length.
#include "audiofixtures.h"
#include "converterfixtures.h"
#include "testenv.h"

#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>

using namespace orva3::converter;
using namespace orva3::test;

namespace {

// Every case converts one shared 4 s, 1000 Hz tone. Each output is checked against these values.
constexpr double kToneHz = 1000.0;
constexpr double kToneSeconds = 4.0;

enum class Check { Mp3val, Ogginfo, Mutagen, Soxi };

// One encoder and format, with what ffprobe, the format's own checker and a fresh decode must
// report for it.
struct CodecCase {
    const char *label;
    const char *encoder;
    const char *formatText; // the list entry, looked up by its text
    const char *codec;      // ffprobe's codec_name
    int rate;
    int channels;
    int bitRate;      // expected bit/s
    bool nominalOnly; // Vorbis ABR: the header's nominal rate; the stream may stay below it
    Check check;
    double delaySeconds; // what the codec may add or drop at the ends
};

void PrintTo(const CodecCase &c, std::ostream *os)
{
    *os << c.label;
}

// Each WAV case's bitRate is rate × bits × channels: 44100 × 16 × 2 = 1411200, and 8000 × 8 × 1 =
// 64000.
const CodecCase kCases[] = {
    {"mp3_44k_128", "ORVA MP3 Encoder", "44 KHz 128 KBPS", "mp3", 44100, 2, 128000, false, Check::Mp3val,
     0.06},
    {"mp3_48k_320", "ORVA MP3 Encoder", "48 KHz 320 KBPS", "mp3", 48000, 2, 320000, false, Check::Mp3val,
     0.06},
    {"mp3_22k_64", "ORVA MP3 Encoder", "22 KHz 64 KBPS", "mp3", 22050, 2, 64000, false, Check::Mp3val, 0.06},
    {"ogg_44k_128", "ORVA OGG Encoder", "44KHz 128 Kb/s", "vorbis", 44100, 2, 128000, true, Check::Ogginfo,
     0.0},
    {"ogg_48k_64", "ORVA OGG Encoder", "48KHz 64 Kb/s", "vorbis", 48000, 2, 64000, true, Check::Ogginfo, 0.0},
    {"ogg_32k_320", "ORVA OGG Encoder", "32KHz 320 Kb/s", "vorbis", 32000, 2, 320000, true, Check::Ogginfo,
     0.0},
    {"wma_44k_128", "ORVA WMA Encoder", "44kHz, 128 Kb/s", "wmav2", 44100, 2, 128000, false, Check::Mutagen,
     0.1},
    {"wma_48k_192", "ORVA WMA Encoder", "48kHz, 192 Kb/s", "wmav2", 48000, 2, 192000, false, Check::Mutagen,
     0.1},
    {"wma_22k_80", "ORVA WMA Encoder", "22kHz, 80 Kb/s", "wmav2", 22050, 2, 80000, false, Check::Mutagen,
     0.1},
    {"wma_8k_64", "ORVA WMA Encoder", "8kHz, 64 Kb/s", "wmav2", 8000, 2, 64000, false, Check::Mutagen, 0.15},
    {"wav_44k_16_2", "ORVA WAV Encoder", "44100 Hz  16 bit 2 Chan", "pcm_s16le", 44100, 2, 1411200, false,
     Check::Soxi, 0.0},
    {"wav_8k_8_1", "ORVA WAV Encoder", "8000 Hz  8 bit 1 Chan", "pcm_u8", 8000, 1, 64000, false, Check::Soxi,
     0.0},
    {"wav_48k_16_1", "ORVA WAV Encoder", "48000 Hz  16 bit 1 Chan", "pcm_s16le", 48000, 1, 768000, false,
     Check::Soxi, 0.0},
};

// The tone is made once for the whole suite, in SetUpTestSuite, and every case reads the same
// file.
class CodecTable : public ::testing::TestWithParam<CodecCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = makeTempDir(QStringLiteral("codecs"));
        // A Cyrillic name with spaces: paths reach every codec through the routines' buffers.
        s_source =
            makeTone(s_dir + QStringLiteral("/тон для проверки 1.wav"), kToneSeconds, kToneHz, 44100, 2);
    }
    static QString s_dir, s_source;
};
// The definitions that the static members of the class need.
QString CodecTable::s_dir, CodecTable::s_source;

TEST_P(CodecTable, ConvertsAndOutsideToolsAgree)
{
    const CodecCase &c = GetParam();
    for (const char *tool : {"ffmpeg", "ffprobe"})
        if (!haveTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " missing";
    ASSERT_FALSE(s_source.isEmpty());
    const EncPluginPtr encoder = EncoderRegistry::instance().findEncoder(QString::fromLatin1(c.encoder));
    ASSERT_TRUE(encoder) << c.encoder << " is not registered";
    // The format is found by its exact display text. A change of wording in an encoder's list
    // makes the index -1, and the assertion fails.
    const int index = int(encoder->formats().indexOf(QString::fromUtf8(c.formatText)));
    ASSERT_GE(index, 0) << c.formatText << " not in " << encoder->formatText().toStdString();

    const QString out = makeTempDir(QString::fromLatin1(c.label));
    const BatchResult r =
        runBatch({{s_source, true}}, optionsFor(QString::fromLatin1(c.encoder), index, out));
    ASSERT_TRUE(r.started) << r.startError.toStdString();
    ASSERT_EQ(r.reports.size(), 1u);
    const FileReport &report = r.reports.front();
    ASSERT_EQ(report.outcome, FileOutcome::Done) << report.message.toStdString();
    // The output keeps the source's base name, Cyrillic and spaces included. Only the extension
    // comes from the encoder.
    EXPECT_EQ(QFileInfo(report.output).completeBaseName(), QStringLiteral("тон для проверки 1"));
    EXPECT_EQ(QFileInfo(report.output).absolutePath(), QFileInfo(out).absoluteFilePath());

    // ffprobe: codec, rate, channels, bit rate.
    const QMap<QString, QString> p = probe(report.output);
    ASSERT_FALSE(p.isEmpty()) << "ffprobe cannot read " << report.output.toStdString();
    EXPECT_EQ(p.value(QStringLiteral("stream.codec_name")), QString::fromLatin1(c.codec));
    EXPECT_EQ(p.value(QStringLiteral("stream.sample_rate")).toInt(), c.rate);
    EXPECT_EQ(p.value(QStringLiteral("stream.channels")).toInt(), c.channels);
    const double nominal = p.value(QStringLiteral("stream.bit_rate")).toDouble();
    // The tolerance is 5%: 128000 accepts from 121600 to 134400.
    EXPECT_NEAR(nominal, c.bitRate, c.bitRate * 0.05) << "stream bit rate in the header";
    // Vorbis ABR may stay below the rate in its header. The whole file's rate is therefore only
    // capped, here at 134400 for 128 kb/s.
    if (c.nominalOnly) {
        const double real = p.value(QStringLiteral("format.bit_rate")).toDouble();
        EXPECT_LT(real, c.bitRate * 1.05) << "the stream exceeds its nominal rate";
    } else if (c.check != Check::Soxi) {
        EXPECT_NEAR(packetBitRate(report.output), c.bitRate, c.bitRate * 0.05) << "rate of the coded packets";
    }

    // The format's own checker.
    QByteArray outText, errText;
    switch (c.check) {
    case Check::Mp3val:
        if (!haveTool(QStringLiteral("mp3val")))
            break;
        ASSERT_EQ(runProgram(QStringLiteral("mp3val"), {report.output}, &outText, &errText), 0);
        for (const QByteArray &line : outText.split('\n'))
            if (line.startsWith("WARNING") || line.startsWith("ERROR")) {
                // A line flagged WARNING or ERROR is accepted only when it is the missing-tags
                // notice.
                EXPECT_TRUE(line.contains("No supported tags")) << line.toStdString();
            }
        // Only the 22050 Hz case is MPEG 2. The 44.1 and 48 kHz cases are MPEG 1 Layer III, and
        // all are constant bit rate.
        EXPECT_TRUE(outText.contains(c.rate == 22050 ? "MPEG 2 Layer III" : "MPEG 1 Layer III"))
            << outText.toStdString();
        EXPECT_TRUE(outText.contains("CBR")) << outText.toStdString();
        break;
    case Check::Ogginfo:
        if (!haveTool(QStringLiteral("ogginfo")))
            break;
        EXPECT_EQ(runProgram(QStringLiteral("ogginfo"), {report.output}, &outText, &errText), 0)
            << outText.toStdString();
        EXPECT_FALSE(outText.contains("WARNING")) << outText.toStdString();
        EXPECT_FALSE(outText.contains("ERROR")) << outText.toStdString();
        // ogginfo prints the nominal rate in kb/s, so 128000 becomes "Nominal bitrate: 128".
        EXPECT_TRUE(outText.contains(QStringLiteral("Nominal bitrate: %1").arg(c.bitRate / 1000).toLatin1()))
            << outText.toStdString();
        break;
    case Check::Mutagen: {
        // Only this fixed interpreter path is tried. Without it the mutagen check is skipped
        // silently.
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
            break;
        // Without mutagen the script prints SKIP and exits 0, so the assertion below passes and
        // the case is not failed.
        const QString script =
            QStringLiteral("import sys\n"
                           "try:\n import mutagen.asf\nexcept ImportError:\n print('SKIP'); sys.exit(0)\n"
                           "i = mutagen.asf.ASF(sys.argv[1]).info\n"
                           "print(i.sample_rate, i.channels, i.bitrate, round(i.length, 3))\n");
        ASSERT_EQ(runProgram(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), script, report.output}, &outText, &errText),
                  0)
            << errText.toStdString();
        if (outText.startsWith("SKIP"))
            break;
        // The script prints four fields separated by spaces: sample rate, channels, bit rate and
        // length rounded to 3 decimals.
        const QList<QByteArray> f = outText.trimmed().split(' ');
        ASSERT_EQ(f.size(), 4) << outText.toStdString();
        EXPECT_EQ(f[0].toInt(), c.rate);
        EXPECT_EQ(f[1].toInt(), c.channels);
        EXPECT_NEAR(f[2].toDouble(), c.bitRate, c.bitRate * 0.05);
        // The tolerance is 0.05 s plus the codec's own slack, up to 0.2 s for the 8 kHz WMA case.
        EXPECT_NEAR(f[3].toDouble(), kToneSeconds, 0.05 + c.delaySeconds);
        break;
    }
    case Check::Soxi: {
        if (!haveTool(QStringLiteral("soxi")))
            break;
        ASSERT_EQ(runProgram(QStringLiteral("soxi"), {report.output}, &outText, &errText), 0)
            << errText.toStdString();
        // soxi pads its labels with spaces, so these strings must match its layout exactly.
        EXPECT_TRUE(outText.contains(QStringLiteral("Sample Rate    : %1").arg(c.rate).toLatin1()))
            << outText.toStdString();
        EXPECT_TRUE(outText.contains(QStringLiteral("Channels       : %1").arg(c.channels).toLatin1()));
        WavHeader h;
        ASSERT_TRUE(readWavHeader(report.output, h));
        // The RIFF size is the file size minus 8, and the data size is the file size minus 44. Any
        // extra chunk after the 44-byte header would break both.
        EXPECT_EQ(h.riffSize, QFileInfo(report.output).size() - 8);
        EXPECT_EQ(h.dataSize, QFileInfo(report.output).size() - 44);
        break;
    }
    }

    // Decoded again: the tone's frequency and the length.
    const Pcm pcm = decodeWithFfmpeg(report.output);
    ASSERT_GT(pcm.frames(), 0u);
    ASSERT_EQ(pcm.rate, c.rate);
    const double seconds = double(pcm.frames()) / pcm.rate;
    EXPECT_NEAR(seconds, kToneSeconds, 0.05 + c.delaySeconds);
    // Measured on a stretch starting a quarter of the way in, away from encoder delay and padding
    // at the ends.
    const std::vector<float> middle = pcm.channel(0, pcm.frames() / 4, pcm.frames() / 2);
    EXPECT_NEAR(measureFrequency(middle, pcm.rate), kToneHz, 1.0);
    EXPECT_GT(rms(middle), 0.2); // a half-scale sine has 0.35
}

INSTANTIATE_TEST_SUITE_P(Encoders, CodecTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
