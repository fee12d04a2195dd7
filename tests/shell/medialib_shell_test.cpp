// The media library over the real player: the information page against ffprobe for each kind of
// file, a sparse 5 GiB file's size, damaged counters, and a "Radio List" station playing from a
// stream server on 127.0.0.1.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/apppaths.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "platform/registrystore.h"
#include "player/player.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/radio/radiodirectory.h"
#include "shell/mainwindow/playlistplayeradapter.h"
#include "shell/mainwindow/usagecounters.h"
#include "skins/engine/controls/skinlabel.h"

#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace orva3;

namespace {

class MediaLibPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options are global, so they are reset first and the two flags cleared before any object
        // below is built and reads them.
        options() = Options{};
        options().autoPlay = false;
        options().autoScan = false;
        // Freeing before init gives init the same starting state whatever an earlier test left;
        // because ASSERT_TRUE returns from SetUp, a failed init leaves the test body unrun.
        audio::Engine::instance().free();
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        spec.realTime = false;
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        // Each object refers to the one built before it: the port to the player, the model to the
        // port, and the form is attached to the model. That is why TearDown frees them in reverse
        // order.
        player = std::make_unique<TPlayer>();
        port = std::make_unique<shell::TPlayerPort>(*player);
        model = std::make_unique<TPlaylistModel>(*port);
        form = std::make_unique<forms::TMediaLibForm>();
        form->attach(model.get());
        dir = test::makeTempDir(QStringLiteral("ml"));
    }
    void TearDown() override
    {
        // Form first and player last, so nothing is freed while a later object still refers to it;
        // the engine goes only after the player.
        form.reset();
        model.reset();
        port.reset();
        player.reset();
        audio::Engine::instance().free();
    }

    // Runs ffprobe for JSON with the format and all streams. If the run fails or prints nothing
    // parseable, fromJson gives a null document whose object() is empty, so every value read later
    // is empty or zero and the comparisons fail instead of crashing.
    QJsonObject probe(const QString &path)
    {
        QByteArray out;
        test::runProgram(QStringLiteral("ffprobe"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                          QStringLiteral("json"), QStringLiteral("-show_format"),
                          QStringLiteral("-show_streams"), path},
                         &out);
        return QJsonDocument::fromJson(out).object();
    }

    // Declared first, so it is destroyed after all the objects below; the radio test prints its
    // collected messages when playback fails.
    ScriptedDialogs dialogs;
    std::unique_ptr<TPlayer> player;
    std::unique_ptr<shell::TPlayerPort> port;
    std::unique_ptr<TPlaylistModel> model;
    std::unique_ptr<forms::TMediaLibForm> form;
    QString dir;
};

QString clock(double seconds)
{
    const int s = int(seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TEST_F(MediaLibPlayerTest, InformationPageAgreesWithFfprobe)
{
    // One tool makes the files and the other reads what the player should show, so both are
    // needed.
    if (!test::haveTool(QStringLiteral("ffmpeg")) || !test::haveTool(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "ffmpeg missing";
    // One audio file to make: its name, the codec arguments placed after the inputs, and the
    // sample rate of the generated sine.
    struct Kind {
        const char *name;
        QStringList codec;
        int rate;
    };
    const QList<Kind> kinds{
        {"tone.mp3",
         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
          QStringLiteral("128k")},
         44100},
        {"tone.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, 48000},
        {"tone.wav", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}, 22050},
        {"tone.wma",
         {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("64k")},
         44100},
    };
    QStringList paths;
    // Each file is a 3.5 second 440 Hz sine at its kind's rate with four tags. The title carries
    // the file name so every title differs, and the Cyrillic artist compares tag text outside
    // ASCII. "-y" lets a rerun overwrite a file already in the folder.
    for (const Kind &k : kinds) {
        const QString path = dir + u'/' + QLatin1String(k.name);
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=3.5:sample_rate=%1").arg(k.rate),
                         QStringLiteral("-metadata"),
                         QStringLiteral("title=Title %1").arg(QLatin1String(k.name)),
                         QStringLiteral("-metadata"),
                         QStringLiteral("artist=Артист"),
                         QStringLiteral("-metadata"),
                         QStringLiteral("album=Album"),
                         QStringLiteral("-metadata"),
                         QStringLiteral("genre=Rock")};
        // Codec arguments go after the inputs and tags and just before the output path, because
        // ffmpeg applies output options to the file named after them.
        args << k.codec << path;
        ASSERT_EQ(test::runProgram(QStringLiteral("ffmpeg"), args), 0) << k.name;
        paths << path;
    }
    // A video: the video codec label is filled.
    const QString video = dir + QStringLiteral("/clip.avi");
    // Two 2 second inputs, a 160x120 test picture at 10 frames per second and a 32 kHz sine;
    // "-shortest" ends the file with the shorter stream.
    ASSERT_EQ(test::runProgram(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=160x120:rate=10:duration=2"),
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=duration=2:sample_rate=32000"), QStringLiteral("-c:v"),
                                QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3"),
                                QStringLiteral("-shortest"), video}),
              0);
    paths << video;

    // All five files go into one playlist in the order of paths, so row n of the form is paths[n].
    model->CreatePlaylist(QStringLiteral("Default"), false);
    model->AddFiles(paths);
    options().showIndex = 0;
    for (int row = 0; row < paths.size(); ++row) {
        SCOPED_TRACE(paths[row].toStdString());
        form->ShowFileInfo(row, false);
        const QJsonObject p = probe(paths[row]);
        const QJsonObject format = p.value(QLatin1String("format")).toObject();
        QJsonObject audio;
        bool hasVideo = false;
        // Keeps the last audio stream listed, which is the AVI's MP3 track, and notes whether any
        // stream is video.
        for (const QJsonValue &s : p.value(QLatin1String("streams")).toArray()) {
            if (s[QLatin1String("codec_type")] == QLatin1String("audio"))
                audio = s.toObject();
            hasVideo |= s[QLatin1String("codec_type")] == QLatin1String("video");
        }
        EXPECT_EQ(form->FileNAmeL->text(), QFileInfo(paths[row]).fileName());
        const double seconds = format.value(QLatin1String("duration")).toString().toDouble();
        const QString length = form->DuractionL->text();
        // A tenth of a second either way allows for the two programs rounding across a second
        // boundary. ffprobe at 4.02 and the player at 3.96 still match, since clock(4.02 - 0.1) is
        // "00:00:03".
        EXPECT_TRUE(length == clock(seconds) || length == clock(seconds - 0.1) ||
                    length == clock(seconds + 0.1))
            << length.toStdString() << " vs " << seconds;
        // The expected text comes from the form's own formatter, so this checks which size reaches
        // the label, not how it is printed.
        EXPECT_EQ(form->SizeL->text(), medialib::FormatFileSize64(QFileInfo(paths[row]).size()));
        // The rate shows as whole kHz, at least two digits, then ".0 KHz". 44100 gives "44.0 KHz".
        // 22050 gives "22.0 KHz" because integer division drops the 50.
        const int rate = audio.value(QLatin1String("sample_rate")).toString().toInt();
        EXPECT_EQ(form->SampleRateL->text(),
                  QStringLiteral("%1.0 KHz").arg(rate / 1000, 2, 10, QLatin1Char('0')));
        // The player reads no tags from WAV files.
        if (!hasVideo && !paths[row].endsWith(QLatin1String(".wav"))) {
            // Looks the key up ignoring case. It searches the format's tags first, where the first
            // match wins, then the audio stream's tags, where the last match wins. It returns an
            // empty string when neither has it. The stream fallback covers containers whose tags
            // ffprobe lists under the stream.
            const QJsonObject tags = format.value(QLatin1String("tags")).toObject();
            const auto tag = [&](const char *key) {
                for (auto it = tags.begin(); it != tags.end(); ++it)
                    if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                        return it.value().toString();
                QString fromStream;
                const QJsonObject st = audio.value(QLatin1String("tags")).toObject();
                for (auto it = st.begin(); it != st.end(); ++it)
                    if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                        fromStream = it.value().toString();
                return fromStream;
            };
            EXPECT_EQ(form->TitleL->text(), tag("title"));
            EXPECT_EQ(form->AuthorL->text(), tag("artist"));
            EXPECT_EQ(form->AlbumL->text(), tag("album"));
            EXPECT_EQ(form->GenreL->text(), tag("genre"));
            EXPECT_FALSE(form->AudDrvL->text().isEmpty());
        } else if (hasVideo) {
            EXPECT_NE(form->VidDrvL->text(), QStringLiteral("None"));
            EXPECT_FALSE(form->VidDrvL->text().isEmpty());
        }
        // Only the MP3 is checked: ffprobe's stream bit rate divided by 1000, so 128000 shows as
        // "128 kbps".
        if (paths[row].endsWith(QLatin1String(".mp3"))) {
            EXPECT_EQ(form->BitRateL->text(),
                      QString::number(audio.value(QLatin1String("bit_rate")).toString().toInt() / 1000) +
                          QStringLiteral(" kbps"));
        }
    }
}

TEST_F(MediaLibPlayerTest, SparseFileOfFiveGibibytes)
{
    // A WAV header in front of 5 GiB that take no disk space.
    const QString path = dir + QStringLiteral("/big.wav");
    // The length is passed so exactly these 16 bytes are copied; the rest of the header is
    // appended by the two helpers below.
    QByteArray header("RIFF\xff\xff\xff\xffWAVEfmt ", 16);
    // Appends v low byte first: 16 becomes the bytes 10 00 00 00 in hex.
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header += char((v >> (8 * i)) & 0xff);
    };
    const auto le16 = [&](quint32 v) {
        header += char(v & 0xff);
        header += char((v >> 8) & 0xff);
    };
    // The format chunk: size 16, PCM (1), 2 channels, 44100 Hz, 44100 * 4 = 176400 bytes per
    // second, 4 bytes per frame, 16 bits per sample.
    le32(16), le16(1), le16(2), le32(44100), le32(44100 * 4), le16(4), le16(16);
    header += "data";
    // The data size is set to the largest 32-bit value, since a size of 5 GiB does not fit in the
    // field.
    le32(0xffffffffu);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header);
    // resize lengthens the file past the header without writing data; the ll suffix keeps 5 *
    // 1024^3 = 5368709120 from overflowing int.
    ASSERT_TRUE(f.resize(5ll * 1024 * 1024 * 1024));
    f.close();
    // 5ll << 30 is the same 5368709120, so the file system reports the full 64-bit size before the
    // player is involved.
    ASSERT_EQ(QFileInfo(path).size(), 5ll << 30);

    model->CreatePlaylist(QStringLiteral("Default"), false);
    model->AddFiles(QStringList{path});
    form->ShowFileInfo(0, false);
    // "5.0 Gb" shows that the whole 64-bit size reached the label; cut to 32 bits it would be
    // 5368709120 - 4294967296 = 1073741824, one GiB.
    EXPECT_EQ(form->SizeL->text(), QStringLiteral("5.0 Gb"));
    EXPECT_EQ(form->FileNAmeL->text(), QStringLiteral("big.wav"));
}

TEST_F(MediaLibPlayerTest, RadioListStationPlaysFromALocalStreamServer)
{
    if (!test::haveTool(QStringLiteral("lame")))
        GTEST_SKIP() << "lame missing";
    // The server streams the bytes of this generated MP3, which lame encodes.
    const QByteArray mp3 = test::readFile(test::makeTone(dir + QStringLiteral("/radio.mp3"), 20, 1000));
    test::IcyServer server(test::IcyServer::Icy, mp3, "icy-name:Loopback FM\r\nicy-br:128\r\n",
                           "StreamTitle='Now';StreamUrl='';", 4096);
    // The station points at the local server's URL, under the same name the server sends as
    // icy-name.
    const radio::RadioStation station{
        QStringLiteral("Rock"), QStringLiteral("Loopback FM"), server.url(), {}};
    // The one station must become exactly one entry, at row 0.
    model->CreatePlaylist(QStringLiteral("Radio List"), false);
    model->AddFiles(radio::StationEntries({station}));
    ASSERT_EQ(model->rowCount(), 1);
    // On failure the scripted dialogs' messages, joined with '|', go into the failure text, so the
    // player's complaint is visible.
    ASSERT_TRUE(model->PlayEntry(0)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(player->GetStreamKind(), skInternet);
    EXPECT_EQ(player->Mode(), plmPlaying);
    // At least one connection shows the player really reached the server rather than failing
    // earlier.
    EXPECT_GE(server.connections(), 1);
    // The station's page shows what Add stored until the player says more.
    options().showIndex = 0;
    form->ShowFileInfo(0, false);
    EXPECT_EQ(form->AudDrvL->text(), QStringLiteral("Inet Stream"));
    EXPECT_EQ(form->TitleL->text(), QStringLiteral("Loopback FM"));
    // The handle is read while playing. The wait succeeds once the position passes 44100 * 4 =
    // 176400, and fails after the 10000 timeout. Passing means data from the stream was decoded.
    const auto h = player->ChannelHandle();
    EXPECT_TRUE(
        test::waitFor([&] { return audio::Engine::instance().channelGetPosition(h) > 44100 * 4; }, 10000))
        << "nothing was decoded from the stream";
    // The server is a local of this body and is destroyed at its end, before TearDown runs, so the
    // player is closed here while the server still exists.
    player->Close();
}

// Each case writes a raw string under the "audio" key and loads a fresh UsageCounters. Only plain
// digits up to 4294967295, the largest unsigned 32-bit value, read back as numbers. One more
// (4294967296), a sign, trailing letters, an empty string, exponent notation or 23 digits all read
// 0.
TEST(MediaLibCounters, DamagedCountersReadZero)
{
    platform::RegistryStore store(test::makeTempDir(QStringLiteral("reg")) + QStringLiteral("/registry.ini"));
    struct Case {
        const char *stored;
        qint64 read;
    };
    for (const Case &c :
         {Case{"123", 123}, Case{"4294967295", 4294967295ll}, Case{"4294967296", 0}, Case{"-1", 0},
          Case{"12x", 0}, Case{"", 0}, Case{"1e3", 0}, Case{"99999999999999999999999", 0}}) {
        store.write(shell::UsageCounters::kKey, QStringLiteral("audio"), QString::fromLatin1(c.stored));
        // A new object per case, so nothing from the previous case carries over.
        shell::UsageCounters counters(store);
        counters.load(QStringLiteral("/opt/orva3/orva3"));
        EXPECT_EQ(counters.audio, c.read) << c.stored;
    }
}
