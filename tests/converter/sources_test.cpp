// Today's formats through the converter: FLAC, Opus, M4A and WAV sources made and tagged by
// ffmpeg, converted into every output kind with their fields carried over (a Cyrillic title),
// what we wrote read back by ffprobe, mutagen and metaflac and decoded again by ffmpeg to the
// source's length; damaged sources fail with a clear message.
#include "audiofixtures.h"
#include "converterfixtures.h"
#include "testenv.h"

#include "converter/builtins.h"
#include "player/tags/filetags.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace orva3::converter;
using namespace orva3::test;

namespace {

constexpr double kSeconds = 3.0;

// The tag values are non-ASCII, so each read-back of them also checks that UTF-8 survives the
// converter, ffprobe, mutagen and metaflac; the title adds typographic quotes and a trailing
// digit.
const QString kTitle = QStringLiteral("Заголовок «ёлка» 1");
const QString kArtist = QStringLiteral("Исполнитель");
const QString kAlbum = QStringLiteral("Альбом");
const QString kComment = QStringLiteral("Комментарий");

// A tagged tone made by ffmpeg: codec arguments, then the tags ffmpeg writes in the container's
// own way (Vorbis comments, MP4 atoms, RIFF INFO).
QString taggedTone(const QString &path, const QStringList &codec, bool withTags = true)
{
    // The lavfi sine source gives a 1000 Hz tone of kSeconds at 48000 Hz, forced to two channels.
    // The codec arguments are appended after the input, so they apply to the output file and not
    // to the generator.
    QStringList args = {QStringLiteral("-f"),  QStringLiteral("lavfi"),
                        QStringLiteral("-i"),  QStringLiteral("sine=f=1000:d=%1:r=48000").arg(kSeconds),
                        QStringLiteral("-ac"), QStringLiteral("2")};
    args << codec;
    // With withTags false the file carries no metadata. The plugin test relies on that, so any
    // field found on its output can only have come from the converter.
    if (withTags)
        args << QStringLiteral("-metadata") << QStringLiteral("title=") + kTitle
             << QStringLiteral("-metadata") << QStringLiteral("artist=") + kArtist
             << QStringLiteral("-metadata") << QStringLiteral("album=") + kAlbum
             << QStringLiteral("-metadata") << QStringLiteral("date=2019") << QStringLiteral("-metadata")
             << QStringLiteral("genre=Rock") << QStringLiteral("-metadata") << QStringLiteral("track=7")
             << QStringLiteral("-metadata") << QStringLiteral("comment=") + kComment;
    // Callers treat an empty result as a fixture that could not be made and assert on it before
    // converting.
    return ffmpegMake(path, args);
}

// An MP3 source tagged by our own writer (ffmpeg puts a comment in a TXXX frame, which no player
// shows as the comment).
QString taggedMp3(const QString &path)
{
    // An empty path from makeTone gives an empty result here too, so the callers' emptiness check
    // covers both the tone and the tagging step.
    const QString made = makeTone(path, kSeconds, 1000);
    if (made.isEmpty())
        return {};
    // Only the returned bool is used; the error text writeTags fills in is dropped. The writer's
    // keys are "year" and "track", while the read-back later looks for "date" and "track".
    std::string error;
    const bool ok = orva3::tags::writeTags(QFile::encodeName(made).toStdString(),
                                           {{"title", kTitle.toStdString()},
                                            {"artist", kArtist.toStdString()},
                                            {"album", kAlbum.toStdString()},
                                            {"year", "2019"},
                                            {"genre", "Rock"},
                                            {"track", "7"},
                                            {"comment", kComment.toStdString()}},
                                           error);
    // A failed tag write yields an empty path rather than an untagged MP3, so the case stops at
    // "fixture not made" instead of failing later on missing fields.
    return ok ? made : QString();
}

// One row of the table. label names the gtest instance and its output directory. sourceName is the
// file created in a fresh temp directory; the names are Cyrillic and one contains a space. make
// builds that file. encoder and formatText must match a registered encoder name and one of its
// format strings exactly.
struct SourceCase {
    const char *label;
    const char *sourceName;
    QString (*make)(const QString &path);
    const char *encoder;
    // Matched with indexOf, so the spacing and case must be copied literally: the encoders spell
    // their formats differently, e.g. "44KHz 128 Kb/s" against "44 KHz 192 KBPS".
    const char *formatText;
    const char *codec; // ffprobe's codec_name of the output
    bool tagsInStream; // Ogg outputs keep their comments on the stream, not the container
    // When true, the track check is skipped, because a RIFF INFO source has no track number to
    // carry over.
    bool fieldsOfWav;  // a RIFF INFO source: title, artist, album, genre, year, comment (no track)
};

// gtest calls PrintTo to show a parameter value in failure messages. Printing just the label
// avoids a dump of raw pointers and the function pointer.
void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.label;
}

// Each row pairs a different source container or codec with one output encoder. The formats mix
// 44.1 kHz and 48 kHz, so resampling is exercised as well as plain re-encoding.
const SourceCase kCases[] = {
    {"flac_to_mp3", "исходник.flac",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("flac")});
     },
     "ORVA MP3 Encoder", "44 KHz 192 KBPS", "mp3", false, false},
    {"opus_to_ogg", "исходник.opus",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                               QStringLiteral("96k")});
     },
     "ORVA OGG Encoder", "44KHz 128 Kb/s", "vorbis", true, false},
    {"m4a_to_wma", "исходник.m4a",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                               QStringLiteral("128k")});
     },
     "ORVA WMA Encoder", "44kHz, 128 Kb/s", "wmav2", false, false},
    {"alac_to_flac", "исходник alac.m4a",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("alac")});
     },
     "ORVA FLAC Encoder", "44100 Hz, level 5 (default)", "flac", false, false},
    {"wav_to_flac", "исходник.wav",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
     },
     "ORVA FLAC Encoder", "48000 Hz, level 8", "flac", false, true},
    {"oggflac_to_opus", "исходник.oga",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-f"),
                               QStringLiteral("ogg")});
     },
     "ORVA OPUS Encoder", "48 KHz 96 Kb/s", "opus", true, false},
    {"wavpack_to_mp3", "исходник.wv",
     [](const QString &p) {
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("wavpack")});
     },
     "ORVA MP3 Encoder", "48 KHz 128 KBPS", "mp3", false, false},
    {"aiff_to_ogg", "исходник.aiff",
     [](const QString &p) {
         // -write_id3v2 1 makes ffmpeg's AIFF muxer store the tags in an ID3 chunk; without it the
         // AIFF source would have no fields to carry.
         return taggedTone(p, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16be"),
                               QStringLiteral("-write_id3v2"), QStringLiteral("1")});
     },
     "ORVA OGG Encoder", "48KHz 96 Kb/s", "vorbis", true, false},
    {"mp3_to_opus", "исходник.mp3", taggedMp3, "ORVA OPUS Encoder", "48 KHz 128 Kb/s", "opus", true, false},
};

class SourceTable : public ::testing::TestWithParam<SourceCase> {};

// ffprobe prints tag keys in the case the container stores them, for instance TITLE in Vorbis
// comments and title in MP4. Lowercasing lets one lookup serve every format. Because insert
// replaces an existing key, when two keys differ only in case, the one iterated last wins.
QMap<QString, QString> lowerKeys(const QMap<QString, QString> &in)
{
    QMap<QString, QString> out;
    for (auto it = in.begin(); it != in.end(); ++it)
        out.insert(it.key().toLower(), it.value());
    return out;
}

// The tags ffprobe sees: the container's, or the first stream's for Ogg.
QMap<QString, QString> probeTags(const QString &path, bool stream)
{
    QByteArray out, err;
    // The exit code is ignored. A failed run leaves out empty, which yields an empty map, and the
    // later title comparisons then fail against an empty value.
    runProgram(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                stream ? QStringLiteral("stream_tags") : QStringLiteral("format_tags"), QStringLiteral("-of"),
                QStringLiteral("default=noprint_wrappers=1"), path},
               &out, &err);
    QMap<QString, QString> tags;
    // With default=noprint_wrappers=1, each tag arrives as its own "TAG:key=value" line. Only the
    // first '=' splits the line, so values may themselves contain '='. eq > 4 demands a non-empty
    // key: "TAG:title=X" has eq 9, giving key "title" and value "X".
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 4 && line.startsWith(QLatin1String("TAG:")))
            tags.insert(line.mid(4, eq - 4), line.mid(eq + 1));
    }
    return lowerKeys(tags);
}

TEST_P(SourceTable, ConvertsAndCarriesTheTags)
{
    const SourceCase &c = GetParam();
    // GTEST_SKIP returns from the test body, so the first missing tool ends the case as skipped,
    // not failed.
    for (const char *tool : {"ffmpeg", "ffprobe"})
        if (!haveTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " missing";
    const QString source =
        c.make(makeTempDir(QStringLiteral("src")) + QLatin1Char('/') + QString::fromUtf8(c.sourceName));
    ASSERT_FALSE(source.isEmpty()) << "fixture not made";
    // A null pointer means no encoder of that name is registered. The FLAC and Opus encoders are
    // absent when their libraries cannot be loaded, as the library test below shows.
    const EncPluginPtr encoder = EncoderRegistry::instance().findEncoder(QString::fromLatin1(c.encoder));
    ASSERT_TRUE(encoder) << c.encoder << " is not registered";
    // indexOf returns -1 when the text is not in the list, which the next assertion reports
    // together with the encoder's full format text. The cast narrows its qsizetype result.
    const int index = int(encoder->formats().indexOf(QString::fromUtf8(c.formatText)));
    ASSERT_GE(index, 0) << c.formatText << " not in " << encoder->formatText().toStdString();

    const QString out = makeTempDir(QString::fromLatin1(c.label));
    // A single checked job. optionsFor builds the batch options from the encoder name, the format
    // index and the output folder.
    const BatchResult r = runBatch({{source, true}}, optionsFor(QString::fromLatin1(c.encoder), index, out));
    ASSERT_TRUE(r.started) << r.startError.toStdString();
    ASSERT_EQ(r.reports.size(), 1u);
    const FileReport &report = r.reports.front();
    ASSERT_EQ(report.outcome, FileOutcome::Done) << report.message.toStdString();
    // The file converting is not enough: any warning raised during the batch fails the case, and
    // the joined warning text is printed.
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();

    const QMap<QString, QString> p = probe(report.output);
    ASSERT_FALSE(p.isEmpty()) << "ffprobe cannot read " << report.output.toStdString();
    // probe returns ffprobe's fields under flattened keys such as "stream.codec_name"; an empty
    // map means ffprobe could not read the output at all.
    EXPECT_EQ(p.value(QStringLiteral("stream.codec_name")), QString::fromLatin1(c.codec));

    // Ogg outputs keep their comments on the stream, so tagsInStream selects stream_tags instead
    // of format_tags.
    const QMap<QString, QString> tags = probeTags(report.output, c.tagsInStream);
    EXPECT_EQ(tags.value(QStringLiteral("title")), kTitle);
    EXPECT_EQ(tags.value(QStringLiteral("artist")), kArtist);
    EXPECT_EQ(tags.value(QStringLiteral("album")), kAlbum);
    EXPECT_EQ(tags.value(QStringLiteral("genre")), QStringLiteral("Rock"));
    // The year passes either as a date beginning with 2019, so a longer date also passes, or as
    // the WMA "WM/Year" key, which lowerKeys has turned into "wm/year".
    EXPECT_TRUE(tags.value(QStringLiteral("date")).startsWith(QLatin1String("2019")) ||
                tags.value(QStringLiteral("wm/year")) == QLatin1String("2019"))
        << tags.value(QStringLiteral("date")).toStdString();
    if (!c.fieldsOfWav) {
        EXPECT_EQ(tags.value(QStringLiteral("track")), QStringLiteral("7"));
    }

    // mutagen reads the title whatever the container.
    QByteArray text, err;
    // The script prints SKIP and exits 0 when mutagen cannot be imported, so a machine without the
    // module does not fail. easy=True asks mutagen for its simplified key names, and 'Title' is
    // tried when 'title' is absent.
    const QString script =
        QStringLiteral("import sys\n"
                       "try:\n import mutagen\nexcept ImportError:\n print('SKIP'); sys.exit(0)\n"
                       "f = mutagen.File(sys.argv[1], easy=True)\n"
                       "t = f.tags.get('title') or f.tags.get('Title')\n"
                       "print(str(t[0]))\n");
    // The python check runs only when the interpreter exists at this fixed path; otherwise it is
    // passed over without a message.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) {
        ASSERT_EQ(runProgram(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), script, report.output}, &text, &err),
                  0)
            << err.toStdString();
        if (!text.startsWith("SKIP")) {
            EXPECT_EQ(QString::fromUtf8(text).trimmed(), kTitle);
        }
    }
    // These checks run only for FLAC outputs and only when metaflac is installed. metaflac --list
    // prints the Vorbis comments as KEY=value lines, and flac -t -s decodes silently: a non-zero
    // exit means the stream is damaged. text and err are reused from the python step.
    if (QString::fromLatin1(c.codec) == QLatin1String("flac") && haveTool(QStringLiteral("metaflac"))) {
        ASSERT_EQ(
            runProgram(QStringLiteral("metaflac"), {QStringLiteral("--list"), report.output}, &text, &err), 0)
            << err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("TITLE=") + kTitle))
            << text.toStdString();
        EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("COMMENT=") + kComment))
            << text.toStdString();
        EXPECT_EQ(
            runProgram(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), report.output}),
            0)
            << "flac -t finds the stream damaged";
    }

    // The length must match kSeconds within 0.08 s. At a 44100 Hz output, that is 132300 frames
    // plus or minus 3528.
    const Pcm pcm = decodeWithFfmpeg(report.output);
    ASSERT_GT(pcm.frames(), 0u);
    EXPECT_NEAR(double(pcm.frames()) / pcm.rate, kSeconds, 0.08);
    // The pitch is measured on channel 0 from a quarter of the way in, away from the first
    // samples, and must be within 1 Hz of the 1000 Hz source.
    const std::vector<float> middle = pcm.channel(0, pcm.frames() / 4, pcm.frames() / 2);
    EXPECT_NEAR(measureFrequency(middle, pcm.rate), 1000.0, 1.0);
}

// Instances are named after label, e.g. Sources/SourceTable.flac_to_mp3, so labels must be unique
// and consist of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Sources, SourceTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

// FLAC is lossless: a CD-format WAV comes back sample for sample.
TEST(FlacEncoder, IsLossless)
{
    if (!haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString source = makeTone(makeTempDir() + QStringLiteral("/cd.wav"), 2.0, 440);
    const EncPluginPtr flac = EncoderRegistry::instance().findEncoder(QStringLiteral("ORVA FLAC Encoder"));
    ASSERT_TRUE(flac);
    // Level 0 is the lightest compression in the list, and it must still give back every sample.
    const int index = int(flac->formats().indexOf(QStringLiteral("44100 Hz, level 0")));
    ASSERT_GE(index, 0);
    // value() on the preferred index gives an empty string when that index is out of range, so a
    // bad preferred index fails here as a text mismatch.
    EXPECT_EQ(flac->formats().value(flac->preferredFormat()), QStringLiteral("44100 Hz, level 5 (default)"));
    const BatchResult r = runBatch({{source, true}}, optionsFor(flac->name(), index, makeTempDir()));
    ASSERT_EQ(r.reports.size(), 1u);
    ASSERT_EQ(r.reports.front().outcome, FileOutcome::Done) << r.reports.front().message.toStdString();
    // The comparison is exact, so any resampling, dithering or channel change between the WAV and
    // the decoded FLAC fails it; the rate must also stay 44100.
    const Pcm in = readWav(source), out = decodeWithFfmpeg(r.reports.front().output);
    EXPECT_EQ(out.rate, 44100);
    EXPECT_TRUE(in.samples == out.samples) << in.frames() << " frames in, " << out.frames() << " out";
}

// The two encoders load their libraries on the first look at the registry; without them they are
// simply not offered. The tool lists and uses them like the others.
TEST(FlacAndOpusEncoders, AreOfferedOnlyWithTheirLibraries)
{
    // The library names point at files that do not exist. A registry built from these options must
    // drop the encoders that need them, while the WAV encoder, which needs no library, stays
    // listed.
    builtins::Options missing;
    missing.flacLibrary = QStringLiteral("libFLAC-not-here.so.12");
    missing.opusEncLibrary = QStringLiteral("libopusenc-not-here.so.0");
    QStringList names;
    for (const EncPluginPtr &e : EncoderRegistry(missing).encoders())
        names << e->name();
    EXPECT_FALSE(names.contains(QStringLiteral("ORVA FLAC Encoder")));
    EXPECT_FALSE(names.contains(QStringLiteral("ORVA OPUS Encoder")));
    EXPECT_TRUE(names.contains(QStringLiteral("ORVA WAV Encoder")));

    // A default registry loads the usual libraries. The ASSERT means this test needs both the FLAC
    // and the opusenc libraries installed on the test machine.
    const EncoderRegistry with;
    const EncPluginPtr flac = with.findEncoder(QStringLiteral("ORVA FLAC Encoder"));
    const EncPluginPtr opus = with.findEncoder(QStringLiteral("ORVA OPUS Encoder"));
    ASSERT_TRUE(flac && opus);
    // The counts pin the size of each format table, so adding or removing a FLAC or Opus format
    // means updating 36 or 11 here.
    EXPECT_EQ(flac->formats().size(), 36);
    EXPECT_EQ(flac->outputExtensions(), QStringList{QStringLiteral(".flac")});
    EXPECT_EQ(opus->formats().size(), 11);
    EXPECT_EQ(opus->outputExtensions(), QStringList{QStringLiteral(".opus")});

    if (!haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    const QString source = taggedTone(makeTempDir() + QStringLiteral("/песня.flac"),
                                      {QStringLiteral("-c:a"), QStringLiteral("flac")});
    const QString out = makeTempDir(QStringLiteral("tool"));
    QByteArray text, err;
    ASSERT_EQ(runProgram(tool, {QStringLiteral("convert"), QStringLiteral("--list")}, &text, &err), 0);
    // The tool lists each encoder's name followed by its formats, indented and numbered. Here the
    // first FLAC format is "48000 Hz, level 0" and the first Opus format is "48 KHz 320 Kb/s".
    EXPECT_TRUE(text.contains("ORVA FLAC Encoder\n  0  48000 Hz, level 0\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ORVA OPUS Encoder\n  0  48 KHz 320 Kb/s\n")) << text.toStdString();
    // The format number comes from the in-process registry and is passed to the tool as text, so
    // both must list the formats in the same order; a missing format would be sent as "-1".
    ASSERT_EQ(runProgram(tool,
                         {QStringLiteral("convert"), QStringLiteral("--encoder"),
                          QStringLiteral("ORVA OPUS Encoder"), QStringLiteral("--format"),
                          QString::number(opus->formats().indexOf(QStringLiteral("48 KHz 64 Kb/s"))),
                          QStringLiteral("--out"), out, source},
                         &text, &err),
              0)
        << err.toStdString();
    // The tool names its output after the source's base name plus the encoder's extension, keeping
    // the Cyrillic name.
    const QString output = out + QStringLiteral("/песня.opus");
    EXPECT_EQ(probeTags(output, true).value(QStringLiteral("title")), kTitle);
    // Opus decodes at 48000 Hz, hence the fixed divisor.
    EXPECT_NEAR(double(decodeWithFfmpeg(output).frames()) / 48000.0, kSeconds, 0.08);
}

// An encoder plugin that makes a FLAC of its own (here: a copy of an untagged one) gets the
// source's fields written through the TagLib layer.
QString g_untaggedFlac;

// Only the ORVA3_ENC_OPEN call does anything. It appends ".flac" to the name buffer in place, then
// copies the bare FLAC there, returning QFile::copy's result as 1 or 0. Every other mode reports
// zero bytes produced and returns 1.
uint8_t copyingEncode(uint8_t mode, char *fileName, ORVA3_EncFormat *, const void *, uint32_t, void *,
                      uint32_t *produced, uint8_t *, int32_t *)
{
    *produced = 0;
    if (mode != ORVA3_ENC_OPEN)
        return 1;
    std::strcat(fileName, ".flac");
    return QFile::copy(g_untaggedFlac, QFile::decodeName(QByteArray(fileName)));
}

TEST(PluginOutputs, GetTheTagsThroughTheTagLibLayer)
{
    if (!haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QStringLiteral("plugin"));
    // The bare FLAC is made with withTags false, so the fields checked at the end can only come
    // from the converter's own tag writing.
    g_untaggedFlac = taggedTone(dir + QStringLiteral("/bare.flac"),
                                {QStringLiteral("-c:a"), QStringLiteral("flac")}, false);
    const QString source = taggedMp3(dir + QStringLiteral("/source.mp3"));
    ASSERT_FALSE(g_untaggedFlac.isEmpty());
    ASSERT_FALSE(source.isEmpty());
    EncoderRegistry registry;
    // The plugin record is built by hand: its header callbacks give a name, a file filter and a
    // single '|'-terminated format, so formatIndex 0 picks that format.
    auto record = std::make_shared<TEncPlugin>();
    record->Header.GetName = [] { return "Copy Test Encoder"; };
    record->Header.GetFilter = [] { return "FLAC (*.flac)|"; };
    record->Header.GetFormats = [] { return "44100 Hz 16 bit 2 Chan|"; };
    record->Header.Encode = copyingEncode;
    record->FileName = QStringLiteral("copytest.so");
    ASSERT_TRUE(registry.append(record));
    BatchOptions options;
    options.encoder = record;
    options.formatIndex = 0;
    options.outputFolder = makeTempDir(QStringLiteral("out"));
    // The registry that holds the hand-made plugin is passed in explicitly; the third argument is
    // left at its default.
    const BatchResult r = runBatch({{source, true}}, options, {}, registry);
    ASSERT_EQ(r.reports.size(), 1u);
    ASSERT_EQ(r.reports[0].outcome, FileOutcome::Done) << r.reports[0].message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();
    // Container tags are read, since FLAC keeps its Vorbis comments at the format level. Comment
    // and track come from the MP3 source's own fields.
    const QMap<QString, QString> tags = probeTags(r.reports[0].output, false);
    EXPECT_EQ(tags.value(QStringLiteral("title")), kTitle);
    EXPECT_EQ(tags.value(QStringLiteral("comment")), kComment);
    EXPECT_EQ(tags.value(QStringLiteral("track")), QStringLiteral("7"));
}

// A file whose name promises a format the decoder reads but whose content is not: a clear
// failure, the source kept.
TEST(DamagedSources, FailWithAClearMessage)
{
    const QString dir = makeTempDir(QStringLiteral("damaged"));
    // The fixed seed makes the noise the same on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    QByteArray noise(60000, '\0');
    for (char &b : noise)
        b = char(rng() & 0xff);
    // Three kinds of bad input: a FLAC magic number followed by noise, pure noise named .m4a, and
    // a zero-byte .opus.
    const QStringList sources = {writeFile(dir + QStringLiteral("/шум.flac"), QByteArray("fLaC") + noise),
                                 writeFile(dir + QStringLiteral("/noise.m4a"), noise),
                                 writeFile(dir + QStringLiteral("/empty.opus"), QByteArray())};
    QList<ConversionJob> jobs;
    for (const QString &s : sources)
        jobs << ConversionJob{s, true};
    BatchOptions options = optionsFor(QStringLiteral("ORVA FLAC Encoder"), 0, makeTempDir());
    // Deletion is requested unconditionally, so the exists check below proves that a file that
    // fails to read keeps its source even then.
    options.deleteSources = true;
    options.deleteAlways = true;
    const BatchResult r = runBatch(jobs, options);
    ASSERT_TRUE(r.started) << r.startError.toStdString();
    ASSERT_EQ(r.reports.size(), 3u);
    for (const FileReport &report : r.reports) {
        EXPECT_EQ(report.outcome, FileOutcome::ReadFailed) << report.source.toStdString();
        // The message names the file by its bare file name, not by its full path.
        EXPECT_EQ(report.message, QStringLiteral("Файл %1 не удаётся декодировать: он повреждён или не того "
                                                 "формата, что говорит его имя")
                                      .arg(QFileInfo(report.source).fileName()));
        EXPECT_TRUE(QFile::exists(report.source));
    }
    // All three files are counted as failures, none as skipped.
    EXPECT_EQ(r.failed, 3);
}

} // namespace
