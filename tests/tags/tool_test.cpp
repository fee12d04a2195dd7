// orva3-tool tags: the printed fields and the --set writer, run as the real program.
#include "fixtures.h"

#include "testenv.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orva3::test;
using namespace orva3::test::tags;

namespace {

QString toolPath()
{
    return binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

int runTool(const QStringList &args, QByteArray *out, QByteArray *err)
{
    return runProgram(toolPath(), QStringList{QStringLiteral("tags")} + args, out, err);
}

QString refTag(const QJsonObject &probe, const char *key)
{
    return probe.value(QStringLiteral("tags"))
        .toObject()
        .value(QLatin1String(key))
        .toArray()
        .first()
        .toString();
}

class ToolTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(toolPath()))
            GTEST_SKIP() << "orva3-tool not built";
    }
};

TEST_F(ToolTags, PrintsEveryReaderGroupedByHeader)
{
    REQUIRE_FIXTURE(mp3, QStringLiteral("id3tool.mp3"));
    REQUIRE_FIXTURE(ogg, QStringLiteral("plain.ogg"));
    QByteArray out, err;
    ASSERT_EQ(runTool({mp3}, &out, &err), 0) << err.toStdString();
    const QList<QByteArray> lines = out.split('\n');
    EXPECT_TRUE(lines.contains("[TID3v2]"));
    EXPECT_TRUE(lines.contains("[TID3v1]"));
    EXPECT_TRUE(lines.contains("[TMPEGaudio]"));
    EXPECT_TRUE(lines.contains("Title=Tool Title"));
    EXPECT_TRUE(lines.contains("Genre=Rock"));
    EXPECT_TRUE(lines.contains("Layer=Layer III"));
    EXPECT_TRUE(lines.contains("Valid=true"));
    EXPECT_LT(lines.indexOf("[TID3v2]"), lines.indexOf("Title=Tool Title"));

    ASSERT_EQ(runTool({ogg}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith("[TOggVorbis]\n"));
    EXPECT_TRUE(out.contains("\nComment=Комментарий\n"));
}

TEST_F(ToolTags, UnreadableFilesFailWithAMessage)
{
    REQUIRE_FIXTURE(mp3, QStringLiteral("cbr.mp3"));
    QByteArray out, err;
    EXPECT_NE(runTool({mp3, makeTempDir() + QStringLiteral("/nope.mp3")}, &out, &err), 0);
    EXPECT_TRUE(err.contains("nope.mp3"));
    EXPECT_TRUE(out.contains("[TMPEGaudio]")); // the readable file is still shown
    const QString junk = writeFile(makeTempDir() + QStringLiteral("/junk.bin"), QByteArray(100, 'x'));
    EXPECT_NE(runTool({junk}, &out, &err), 0);
    EXPECT_TRUE(err.contains("unknown file format"));
}

TEST_F(ToolTags, SetWritesThroughTheFormatsWriter)
{
    const QString mp3 = copyOf(QStringLiteral("id3tool.mp3"));
    const QString ogg = copyOf(QStringLiteral("plain.ogg"));
    const QString wma = copyOf(QStringLiteral("tagged.wma"));
    if (mp3.isEmpty() || ogg.isEmpty() || wma.isEmpty())
        GTEST_SKIP() << "fixture missing";
    QByteArray out, err;
    for (const QString &path : {mp3, ogg, wma}) {
        ASSERT_EQ(runTool({QStringLiteral("--set"), QStringLiteral("title=Новый"), QStringLiteral("--set"),
                           QStringLiteral("artist=Someone"), path},
                          &out, &err),
                  0)
            << err.toStdString();
        EXPECT_TRUE(decodesCleanly(path)) << path.toStdString();
    }
    const QJsonObject mp3Ref = mutagenProbe(mp3);
    EXPECT_EQ(refTag(mp3Ref, "TIT2"), QStringLiteral("Новый"));
    EXPECT_EQ(refTag(mp3Ref, "TPE1"), QStringLiteral("Someone"));
    EXPECT_EQ(refTag(mp3Ref, "TALB"), QStringLiteral("Tool Album"));
    ASSERT_EQ(runTool({mp3}, &out, &err), 0);
    // Both tags were written; the ID3v1 title holds the legacy form of the same text.
    EXPECT_EQ(out.count("Title=Новый\n"), 2);
    EXPECT_EQ(refTag(mutagenProbe(ogg), "title"), QStringLiteral("Новый"));
    EXPECT_EQ(refTag(mutagenProbe(wma), "Author"), QStringLiteral("Someone"));

    EXPECT_NE(runTool({QStringLiteral("--set"), QStringLiteral("bogus=1"), mp3}, &out, &err), 0);
    EXPECT_TRUE(err.contains("unknown field"));
}

} // namespace
