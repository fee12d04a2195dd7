/*
 * Builds audio test fixtures on demand by running external tools (ffmpeg, lame, sox, oggenc, id3v2
 * and the tagprobe.py helper) and caches them in one temporary directory for the whole process.
 * fixture() is the entry point: it remembers each name's outcome and calls make(), which picks a
 * recipe by file name. Many recipes first call fixture() for sine.wav or cbr.mp3, so those base
 * files are built once and reused. copyOf() gives a test its own writable copy, and the probe
 * helpers run external readers whose output tests compare against.
 */
#include "fixtures.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace orva3::test::tags {

namespace {

struct Recipe {
    const char *tool; // the program that makes it
    QStringList (*args)(const QString &dir, const QString &out);
};

// The static is initialised on the first call only, so every fixture of the process lands in the
// same directory.
QString cacheDir()
{
    static const QString dir = makeTempDir(QStringLiteral("tagfixtures"));
    return dir;
}

// Used only for sine.wav: -map_metadata -1 drops inherited metadata and +bitexact keeps
// encoder-specific data out, so the base file has no tags or LIST chunk of its own.
QStringList ff(std::initializer_list<QString> middle, const QString &out)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    for (const QString &a : middle)
        args << a;
    args << QStringLiteral("-fflags") << QStringLiteral("+bitexact") << QStringLiteral("-map_metadata")
         << QStringLiteral("-1") << out;
    return args;
}

// Returns true only when the chosen tool ran and exited with 0; an unknown name, a missing tool or
// a missing base fixture gives false. Whether the file exists is checked by fixture().
bool make(const QString &name, const QString &out)
{
    const QString dir = cacheDir();
    // Built by hand rather than taken from fixture(), but it is the same path because fixture()
    // also writes to cacheDir()/name.
    const QString sine = dir + QStringLiteral("/sine.wav");
    // A tool that is not installed counts as a failure, so the fixture becomes unavailable instead
    // of aborting the test run. Stderr is collected and thrown away.
    auto run = [](const QString &tool, const QStringList &args) {
        if (!haveTool(tool))
            return false;
        QByteArray err;
        return runProgram(tool, args, nullptr, &err, 120000) == 0;
    };
    auto lame = [&](QStringList args) {
        // Calling fixture() here builds sine.wav if needed; its return value is only checked for
        // emptiness because the path is already known as sine.
        if (fixture(QStringLiteral("sine.wav")).isEmpty())
            return false;
        // Encoder options come first, then input and output, matching lame's "options infile
        // outfile" order.
        args.prepend(QStringLiteral("--silent"));
        args << sine << out;
        return run(QStringLiteral("lame"), args);
    };
    // Unlike ff(), no -map_metadata -1 is added, so metadata passed in codec arguments (as for
    // tagged.wma) is written.
    auto ffmpegFromSine = [&](QStringList codec) {
        if (fixture(QStringLiteral("sine.wav")).isEmpty())
            return false;
        QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                         QStringLiteral("-i"), sine};
        args << codec << QStringLiteral("-fflags") << QStringLiteral("+bitexact") << out;
        return run(QStringLiteral("ffmpeg"), args);
    };
    const QString lavfi = QStringLiteral("sine=frequency=440:duration=2");
    // Straight from the tone generator, without -fflags +bitexact: ffmpeg then writes a LIST
    // chunk (its encoder name) between the format and the data chunks.
    auto ffmpegTone = [&](double seconds, QStringList codec) {
        // arg(seconds) prints 2 as "2" and 60 as "60", so the filter string stays the same shape
        // as lavfi.
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
        args << codec << out;
        return run(QStringLiteral("ffmpeg"), args);
    };
    auto soxTone = [&](QStringList format) {
        // -n is sox's null input; the format options after it then apply to the output file, which
        // synth fills with a 2-second 440 Hz sine.
        format.prepend(QStringLiteral("-n"));
        format << out << QStringLiteral("synth") << QStringLiteral("2") << QStringLiteral("sine")
               << QStringLiteral("440");
        return run(QStringLiteral("sox"), format);
    };
    // The base input of most other recipes: a 2-second 440 Hz tone, stereo at 44100 Hz.
    if (name == QLatin1String("sine.wav"))
        return run(
            QStringLiteral("ffmpeg"),
            ff({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), lavfi,
                QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100")},
               out));
    if (name == QLatin1String("cbr.mp3"))
        return lame({QStringLiteral("-b"), QStringLiteral("128")});
    if (name == QLatin1String("vbr.mp3"))
        return lame({QStringLiteral("-V"), QStringLiteral("4")});
    if (name == QLatin1String("mono.mp3"))
        return lame({QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"), QStringLiteral("64")});
    // 22.05 kHz is an MPEG-2 sample rate and 8 kHz an MPEG-2.5 one, so these two files exercise
    // the lower MPEG versions.
    if (name == QLatin1String("mpeg2.mp3"))
        return lame({QStringLiteral("--resample"), QStringLiteral("22.05"), QStringLiteral("-b"),
                     QStringLiteral("32")});
    if (name == QLatin1String("mpeg25.mp3"))
        return lame(
            {QStringLiteral("--resample"), QStringLiteral("8"), QStringLiteral("-b"), QStringLiteral("16")});
    // FFmpeg's MP3 muxer writes an "Info" header frame at the smallest bit rate that holds it,
    // below the stream's own 128 kbit/s.
    if (name == QLatin1String("ffmpeg-cbr.mp3"))
        return ffmpegFromSine({QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                               QStringLiteral("128k")});
    if (name == QLatin1String("layer2.mp2"))
        return ffmpegFromSine(
            {QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"), QStringLiteral("192k")});
    // Sets every common Vorbis comment, including a Cyrillic COMMENT and a REPLAYGAIN field, so a
    // reader's field mapping and UTF-8 handling can be checked.
    if (name == QLatin1String("plain.ogg")) {
        if (fixture(QStringLiteral("sine.wav")).isEmpty())
            return false;
        return run(QStringLiteral("oggenc"), {QStringLiteral("-Q"),
                                              QStringLiteral("-q"),
                                              QStringLiteral("3"),
                                              QStringLiteral("-t"),
                                              QStringLiteral("Ogg Title"),
                                              QStringLiteral("-a"),
                                              QStringLiteral("Ogg Artist"),
                                              QStringLiteral("-l"),
                                              QStringLiteral("Ogg Album"),
                                              QStringLiteral("-N"),
                                              QStringLiteral("7"),
                                              QStringLiteral("-d"),
                                              QStringLiteral("1999"),
                                              QStringLiteral("-G"),
                                              QStringLiteral("Jazz"),
                                              QStringLiteral("-c"),
                                              QStringLiteral("COMMENT=Комментарий"),
                                              QStringLiteral("-c"),
                                              QStringLiteral("REPLAYGAIN_TRACK_GAIN=-1.5 dB"),
                                              sine,
                                              QStringLiteral("-o"),
                                              out});
    }
    if (name == QLatin1String("tagged.wma"))
        return ffmpegFromSine(
            {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("64k"),
             QStringLiteral("-metadata"), QStringLiteral("title=WMA Title"), QStringLiteral("-metadata"),
             QStringLiteral("artist=WMA Artist"), QStringLiteral("-metadata"),
             QStringLiteral("album=WMA Album"), QStringLiteral("-metadata"), QStringLiteral("genre=Rock"),
             QStringLiteral("-metadata"), QStringLiteral("comment=WMA Comment")});
    if (name == QLatin1String("u8_mono_8k.wav"))
        return ffmpegFromSine({QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                               QStringLiteral("8000"), QStringLiteral("-c:a"), QStringLiteral("pcm_u8")});
    // No -ac, so the two channels of sine.wav are kept; only the rate and sample format change.
    if (name == QLatin1String("s16_stereo_22k.wav"))
        return ffmpegFromSine({QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                               QStringLiteral("pcm_s16le")});
    if (name == QLatin1String("s16_stereo_96k.wav"))
        return ffmpegFromSine({QStringLiteral("-ar"), QStringLiteral("96000"), QStringLiteral("-c:a"),
                               QStringLiteral("pcm_s16le")});
    if (name == QLatin1String("s32_mono_48k.wav"))
        return ffmpegFromSine({QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                               QStringLiteral("48000"), QStringLiteral("-c:a"), QStringLiteral("pcm_s32le")});
    // These go through ffmpegTone, so each carries the LIST chunk that the sine-based WAV files
    // lack.
    if (name == QLatin1String("list_8k.wav"))
        return ffmpegTone(2, {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                              QStringLiteral("8000"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    if (name == QLatin1String("list_44k.wav"))
        return ffmpegTone(
            2, {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100")});
    // Above 48 kHz, above 16 bits or above two channels ffmpeg writes WAVE_FORMAT_EXTENSIBLE.
    if (name == QLatin1String("list_96k.wav"))
        return ffmpegTone(
            2, {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("96000")});
    if (name == QLatin1String("list_192k.wav"))
        return ffmpegTone(2, {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                              QStringLiteral("192000"), QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")});
    if (name == QLatin1String("list_6ch_48k.wav"))
        return ffmpegTone(
            2, {QStringLiteral("-ac"), QStringLiteral("6"), QStringLiteral("-ar"), QStringLiteral("48000")});
    if (name == QLatin1String("s24_stereo_44k.wav"))
        return ffmpegFromSine({QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")});
    // sox: extensible with a "fact" chunk for 24 bits; plain PCM when asked for "wavpcm".
    if (name == QLatin1String("sox_192k.wav"))
        return soxTone({QStringLiteral("-r"), QStringLiteral("192000"), QStringLiteral("-b"),
                        QStringLiteral("24"), QStringLiteral("-c"), QStringLiteral("2")});
    // Without -t wavpcm, a 16-bit mono file could still be written in the extensible layout.
    if (name == QLatin1String("sox_22k_pcm.wav"))
        return soxTone({QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-b"),
                        QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-t"),
                        QStringLiteral("wavpcm")});
    // The contains() test picks the length: "wmav2_60s.wma" gives 60 seconds and "wmav2_3s.wma"
    // gives 3.
    if (name == QLatin1String("wmav2_3s.wma") || name == QLatin1String("wmav2_60s.wma"))
        return ffmpegTone(name.contains(QLatin1String("60s")) ? 60 : 3,
                          {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                           QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                           QStringLiteral("-metadata"), QStringLiteral("title=Длинная пьеса"),
                           QStringLiteral("-metadata"), QStringLiteral("artist=WMA Artist")});
    if (name == QLatin1String("v24_long.mp3")) {
        // A UTF-8 artist of over 127 bytes: its frame size needs every byte of the syncsafe
        // number, and the album frame after it is found only when that number is read right.
        if (!QFile::copy(fixture(QStringLiteral("cbr.mp3")), out))
            return false;
        // The artist is 12 copies of an 11-letter Cyrillic word, each 22 bytes in UTF-8, joined by
        // 11 spaces: 12×22+11 = 275 bytes. That is well past the 127 a single 7-bit syncsafe byte
        // can hold. Version 4 with encoding 3 writes it as ID3v2.4 UTF-8.
        return runTagProbe(
            {QStringLiteral("id3"), out, QStringLiteral("4"), QStringLiteral("3"),
             QStringLiteral("TIT2=Long"),
             QStringLiteral("TPE1=") + QStringList(12, QStringLiteral("Исполнитель")).join(u' '),
             QStringLiteral("TALB=After The Long One")});
    }
    if (name == QLatin1String("id3tool.mp3")) {
        // The id3v2 program writes an ID3v2.3 tag and an ID3v1 tag.
        if (!QFile::copy(fixture(QStringLiteral("cbr.mp3")), out))
            return false;
        return run(QStringLiteral("id3v2"),
                   {QStringLiteral("-a"), QStringLiteral("Tool Artist"), QStringLiteral("-t"),
                    QStringLiteral("Tool Title"), QStringLiteral("-A"), QStringLiteral("Tool Album"),
                    QStringLiteral("-y"), QStringLiteral("2001"), QStringLiteral("-T"),
                    QStringLiteral("5/12"), QStringLiteral("-g"), QStringLiteral("17"), QStringLiteral("-c"),
                    QStringLiteral("Tool Comment"), out});
    }
    if (name == QLatin1String("v24_utf16.mp3") || name == QLatin1String("v24_utf16be.mp3") ||
        name == QLatin1String("v24_utf8.mp3") || name == QLatin1String("v24_latin1.mp3") ||
        name == QLatin1String("v23_latin1.mp3")) {
        if (!QFile::copy(fixture(QStringLiteral("cbr.mp3")), out))
            return false;
        const QString version =
            name.startsWith(QLatin1String("v24")) ? QStringLiteral("4") : QStringLiteral("3");
        // ID3v2 text encodings: 0 ISO-8859-1, 1 UTF-16 with BOM, 2 UTF-16BE, 3 UTF-8.
        const QString encoding = name.contains(QLatin1String("utf16be")) ? QStringLiteral("2")
                                 : name.contains(QLatin1String("utf16")) ? QStringLiteral("1")
                                 : name.contains(QLatin1String("utf8"))  ? QStringLiteral("3")
                                                                         : QStringLiteral("0");
        // ISO-8859-1 cannot hold Cyrillic or ♫, so the Latin-1 variants get ASCII titles and
        // comments.
        const bool ascii = encoding == QLatin1String("0");
        // TDRC is the ID3v2.4 recording-time frame and TYER the ID3v2.3 year frame, so the date
        // frame follows the version.
        return runTagProbe({QStringLiteral("id3"), out, version, encoding,
                            ascii ? QStringLiteral("TIT2=Latin Title") : QStringLiteral("TIT2=Заголовок ♫"),
                            QStringLiteral("TPE1=Artist Name"), QStringLiteral("TALB=Album Name"),
                            QStringLiteral("TRCK=3/9"), QStringLiteral("TCON=(17)Rock"),
                            ascii ? QStringLiteral("COMM=Plain comment") : QStringLiteral("COMM=Коммент"),
                            version == QLatin1String("4") ? QStringLiteral("TDRC=2004-05-06")
                                                          : QStringLiteral("TYER=2003")});
    }
    // Unknown names land here, and fixture() then caches them as unavailable.
    return false;
}

} // namespace

std::string local(const QString &path)
{
    // Converts to the local 8-bit file name encoding, so std or C file APIs get the bytes Qt
    // itself would use.
    return QFile::encodeName(path).toStdString();
}

QString fixture(const QString &name)
{
    // Failures are stored too, as an empty string, so a missing tool is not retried for every
    // test. Recursive calls from make() are fine because the iterator is not used after make()
    // runs.
    static QHash<QString, QString> made;
    auto it = made.find(name);
    if (it != made.end())
        return it.value();
    const QString out = cacheDir() + QLatin1Char('/') + name;
    QString result;
    // Both conditions are needed: a tool can exit with 0 and still write nothing.
    if (make(name, out) && QFile::exists(out))
        result = out;
    made.insert(name, result);
    return result;
}

// Each call makes a new temporary directory, so tests may change their copy without touching the
// cached fixture. The copy cannot collide with an existing file, which QFile::copy would refuse.
// Returns empty when the fixture is unavailable or the copy fails.
QString copyOf(const QString &name)
{
    const QString source = fixture(name);
    if (source.isEmpty())
        return {};
    const QString target = makeTempDir(QStringLiteral("tagcopy")) + QLatin1Char('/') + name;
    return QFile::copy(source, target) ? target : QString();
}

bool runTagProbe(const QStringList &args)
{
    QByteArray err;
    // Success is judged only by exit status 0; stderr is captured and discarded.
    return runProgram(QStringLiteral("/usr/bin/python3"),
                      QStringList{sourceDir() + QStringLiteral("/tests/tags/tagprobe.py")} + args, nullptr,
                      &err) == 0;
}

QJsonObject mutagenProbe(const QString &path)
{
    QByteArray out, err;
    // The exit status is ignored: if the script fails or prints no valid JSON, fromJson yields a
    // null document and the caller gets an empty object.
    runProgram(QStringLiteral("/usr/bin/python3"),
               {sourceDir() + QStringLiteral("/tests/tags/tagprobe.py"), QStringLiteral("probe"), path}, &out,
               &err);
    return QJsonDocument::fromJson(out).object();
}

// Flattens ffprobe's JSON into one object: the format fields, plus those fields of the first
// stream that format lacks. Other streams are dropped.
QJsonObject ffprobe(const QString &path)
{
    QByteArray out, err;
    runProgram(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path},
               &out, &err);
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    QJsonObject result = doc.value(QStringLiteral("format")).toObject();
    const QJsonArray streams = doc.value(QStringLiteral("streams")).toArray();
    if (!streams.isEmpty()) {
        const QJsonObject stream = streams.first().toObject();
        for (auto it = stream.begin(); it != stream.end(); ++it)
            if (!result.contains(it.key()))
                result.insert(it.key(), it.value());
        result.insert(QStringLiteral("stream"), stream); // for keys both have, like bit_rate
    }
    return result;
}

bool decodesCleanly(const QString &path)
{
    QByteArray out, err;
    // -map 0:a decodes every audio stream, and the null muxer discards the output, so only
    // decoding is tested.
    const int code = runProgram(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                 QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                                 QStringLiteral("null"), QStringLiteral("-")},
                                &out, &err);
    // With -v error only errors reach stderr, so any non-blank stderr means the decoder complained
    // even when the exit status is 0.
    return code == 0 && err.trimmed().isEmpty();
}

} // namespace orva3::test::tags
