// The TagLib layer on a FLAC made by the reference tools: facts, fields and pictures as metaflac
// set them, writes that metaflac reads back, and failures that leave the file as it was.
#include "player/tags/richtags.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orva3::tags;

namespace {

// Waits up to 60 s; returns false when the program cannot start, times out, crashes or exits
// non-zero, so a missing tool shows up as false. Standard output is kept only on success.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// The smallest valid PNG: one transparent pixel.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

// Each test gets its own temporary folder, removed with the fixture, holding a 2.5 s, 48 kHz,
// 24-bit stereo FLAC that metaflac has tagged and given a picture.
class RichTagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        flac = dir.filePath(QStringLiteral("album.flac"));
        const QString wav = dir.filePath(QStringLiteral("tone.wav"));
        const QString png = dir.filePath(QStringLiteral("front.png"));
        QFile f(png);
        // The PNG goes to disk because metaflac imports pictures from a file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(kPng) == kPng.size());
        f.close();
        if (!run(QStringLiteral("sox"),
                 {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                  QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("24"), wav,
                  QStringLiteral("synth"), QStringLiteral("2.5"), QStringLiteral("sine"),
                  QStringLiteral("440")}) ||
            !run(QStringLiteral("flac"),
                 {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), flac, wav}))
            GTEST_SKIP() << "sox or flac missing";
        // The picture spec is type|MIME|description|dimensions|file; type 3 is the front cover,
        // and the empty dimensions field leaves metaflac to read them from the PNG.
        ASSERT_TRUE(run(QStringLiteral("metaflac"),
                        {QStringLiteral("--set-tag=TITLE=Флак заголовок"),
                         QStringLiteral("--set-tag=ARTIST=Исполнитель"),
                         QStringLiteral("--set-tag=REPLAYGAIN_TRACK_GAIN=-6.00 dB"),
                         QStringLiteral("--import-picture-from=3|image/png|обложка||") + png, flac}));
        // Both helper files are removed so that the folder holds only album.flac, which the write
        // test checks.
        QFile::remove(wav);
        QFile::remove(png);
    }

    QString metaflacTag(const QString &name)
    {
        QByteArray out;
        EXPECT_TRUE(run(QStringLiteral("metaflac"), {QStringLiteral("--show-tag=") + name, flac}, &out));
        // metaflac prints NAME=value; section(…, 1) keeps the text between the first and second
        // '=', and a missing tag gives an empty string.
        return QString::fromUtf8(out).trimmed().section(QLatin1Char('='), 1);
    }

    QTemporaryDir dir;
    QString flac;
};

TEST_F(RichTagsTest, ReadsFactsFieldsAndPicturesAsTheReferenceToolsWroteThem)
{
    RichTags tags;
    std::string error;
    ASSERT_TRUE(readRichTags(flac.toStdString(), kRichFacts | kRichFields | kRichPictures, tags, error))
        << error;
    ASSERT_TRUE(tags.hasFacts);
    EXPECT_EQ(tags.facts.sampleRate, 48000);
    EXPECT_EQ(tags.facts.channels, 2);
    EXPECT_EQ(tags.facts.bitsPerSample, 24);
    // 2.5 s of audio gives 2500 ms.
    EXPECT_EQ(tags.facts.lengthMs, 2500);
    EXPECT_EQ(tags.facts.codec, "FLAC");
    EXPECT_EQ(tags.fields["TITLE"], "Флак заголовок");
    EXPECT_EQ(tags.fields["ARTIST"], "Исполнитель");
    EXPECT_EQ(tags.fields["REPLAYGAIN_TRACK_GAIN"], "-6.00 dB");
    ASSERT_EQ(tags.pictures.size(), 1u);
    EXPECT_EQ(tags.pictures[0].mimeType, "image/png");
    EXPECT_EQ(tags.pictures[0].type, 3);
    EXPECT_EQ(tags.pictures[0].description, "обложка");
    EXPECT_EQ(QByteArray::fromStdString(tags.pictures[0].data), kPng);

    // What is not asked for is not read.
    ASSERT_TRUE(readRichTags(flac.toStdString(), kRichFields, tags, error));
    EXPECT_FALSE(tags.hasFacts);
    EXPECT_TRUE(tags.pictures.empty());
}

TEST_F(RichTagsTest, WritesTheNamedFieldsKeepsTheRestAndLeavesNoCopyBehind)
{
    std::string error;
    ASSERT_TRUE(writeRichTags(
        flac.toStdString(), {{"TITLE", "Новое название"}, {"ALBUM", "Альбом"}, {"REPLAYGAIN_TRACK_GAIN", ""}},
        error))
        << error;
    EXPECT_EQ(metaflacTag(QStringLiteral("TITLE")), QStringLiteral("Новое название"));
    EXPECT_EQ(metaflacTag(QStringLiteral("ALBUM")), QStringLiteral("Альбом"));
    EXPECT_EQ(metaflacTag(QStringLiteral("ARTIST")), QStringLiteral("Исполнитель"));
    EXPECT_EQ(metaflacTag(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), QString());
    RichTags tags;
    ASSERT_TRUE(readRichTags(flac.toStdString(), kRichPictures, tags, error));
    EXPECT_EQ(tags.pictures.size(), 1u) << "the picture survives a text edit";
    EXPECT_TRUE(run(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), flac}))
        << "still decodes";
    // Exactly one file remains, so the write left no temporary copy next to the FLAC.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("album.flac")});
}

TEST_F(RichTagsTest, FailuresSayWhyAndLeaveTheFileAsItWas)
{
    const QString junk = dir.filePath(QStringLiteral("junk.flac"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 'x' bytes, which match no audio format.
    f.write(QByteArray(4096, 'x'));
    f.close();
    RichTags tags;
    std::string error;
    EXPECT_FALSE(readRichTags(junk.toStdString(), kRichFields, tags, error));
    EXPECT_EQ(error, "unknown file format");
    EXPECT_FALSE(writeRichTags(junk.toStdString(), {{"TITLE", "x"}}, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed write must leave every byte as it was.
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
    EXPECT_FALSE(
        readRichTags(dir.filePath(QStringLiteral("none.flac")).toStdString(), kRichFields, tags, error));
    EXPECT_FALSE(readRichTags(dir.path().toStdString(), kRichFields, tags, error)) << "a folder is no file";
    // Only album.flac and junk.flac remain; the failed reads and the failed write added nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no copy left behind";
}

} // namespace
