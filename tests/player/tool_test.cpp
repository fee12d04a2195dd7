// orva3-tool info and play, run as a user would.
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace orva3::test;

namespace {

QString tool()
{
    return binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(tool()) || !haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "orva3-tool or ffmpeg missing";
        dir = makeTempDir(QStringLiteral("tool"));
    }
    QString dir;
};

TEST_F(ToolTest, InfoPrintsTheRecord)
{
    const QString wav = makeTone(dir + QStringLiteral("/t.wav"), 1.5, 440, 22050, 1);
    QByteArray out;
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("info"), wav}, &out), 0);
    const QString text = QString::fromUtf8(out);
    for (const char *line : {"Result=true", "Channels=1", "SampleRate=22050", "BitRate=353", "Duration=1500",
                             "AudioCodec=MicroSoft Wave", "VideoCodec=None"})
        EXPECT_TRUE(text.contains(QLatin1String(line) + QLatin1Char('\n'))) << line << "\n"
                                                                            << out.toStdString();
    EXPECT_EQ(runProgram(tool(), {QStringLiteral("info"), dir + QStringLiteral("/none.mp3")}, &out), 1);
}

TEST_F(ToolTest, PlayWritesWhatWasHeard)
{
    const QString mod = writeFile(dir + QStringLiteral("/m.mod"), makeModModule(2));
    const QString wav = dir + QStringLiteral("/out.wav");
    QByteArray out;
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("play"), mod, QStringLiteral("--out"), wav}, &out), 0);
    EXPECT_TRUE(out.contains("OnStart")) << out.toStdString();
    EXPECT_TRUE(out.contains("OnPlayEnd"));
    Pcm pcm = readWav(wav);
    EXPECT_NEAR(double(pcm.frames()) / 44100, 9.0, 0.12); // libopenmpt renders the last row out
    EXPECT_GT(rms(pcm.channel(0, 0, 44100)), 0.01);

    const QString tone = makeTone(dir + QStringLiteral("/t.ogg"), 5, 500);
    ASSERT_EQ(runProgram(tool(),
                         {QStringLiteral("play"), tone, QStringLiteral("--seconds"), QStringLiteral("1"),
                          QStringLiteral("--speed"), QStringLiteral("150"), QStringLiteral("--balance"),
                          QStringLiteral("100"), QStringLiteral("--out"), wav},
                         &out),
              0);
    pcm = readWav(wav);
    EXPECT_EQ(pcm.frames(), 44100u);
    EXPECT_NEAR(measureFrequency(pcm.channel(1, 1000, 20000), 44100), 750, 2);
    EXPECT_LT(peak(pcm.channel(0)), 0.001);
    EXPECT_EQ(
        runProgram(tool(),
                   {QStringLiteral("play"), dir + QStringLiteral("/none.mp3"), QStringLiteral("--out"), wav},
                   &out),
        1);
}

} // namespace
