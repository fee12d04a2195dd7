// Damaged and hostile input: truncated files, absurd sizes, empty files, paths that are not
// files. Nothing may crash, hang or read outside its buffers (the fuzz targets push further).
#include "builders.h"
#include "fixtures.h"

#include "player/tags/cdafile.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace orva3::tags;
using namespace orva3::test::tags;

namespace {

MemorySource mem(const std::string &bytes)
{
    return MemorySource(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Runs every reader over the bytes; returns how many reported success.
int readAll(const std::string &bytes)
{
    const MemorySource source = mem(bytes);
    int ok = 0;
    TID3v1 v1;
    ok += v1.ReadFromSource(source);
    TID3v2 v2;
    ok += v2.ReadFromSource(source);
    TMPEGaudio mpeg;
    ok += mpeg.ReadFromSource(source);
    (void)mpeg.Duration(), (void)mpeg.BitRate(), (void)mpeg.Encoder();
    TOggVorbis ogg;
    ok += ogg.ReadFromSource(source);
    (void)ogg.Duration(), (void)ogg.BitRate();
    TWMAFile wma;
    ok += wma.ReadFromSource(source);
    TWAVfile wav;
    ok += wav.ReadFromSource(source);
    (void)wav.Duration();
    TCDAFile cda;
    ok += cda.ReadFromSource(source);
    return ok;
}

TEST(BadInput, TruncatedRealFiles)
{
    for (const char *name :
         {"id3tool.mp3", "vbr.mp3", "plain.ogg", "tagged.wma", "sine.wav", "list_96k.wav", "sox_192k.wav"}) {
        const QString path = fixture(QString::fromLatin1(name));
        if (path.isEmpty())
            continue;
        const std::string whole = orva3::test::readFile(path).toStdString();
        for (size_t cut : {size_t(1), size_t(9), size_t(10), size_t(27), size_t(44), size_t(100), size_t(128),
                           size_t(1000), size_t(4000), whole.size() / 2, whole.size() - 1}) {
            if (cut < whole.size())
                readAll(whole.substr(0, cut));
        }
    }
    // Cut inside the Ogg comment header: the comments are dropped, nothing is invented.
    const QString ogg = fixture(QStringLiteral("plain.ogg"));
    if (!ogg.isEmpty()) {
        const std::string whole = orva3::test::readFile(ogg).toStdString();
        TOggVorbis reader;
        reader.ReadFromSource(mem(whole.substr(0, 100)));
        EXPECT_EQ(reader.Title, "");
        EXPECT_FALSE(reader.Valid());
    }
}

TEST(BadInput, EmptyAndMissingFiles)
{
    EXPECT_EQ(readAll(""), 2); // ID3v1 (nothing there) and MPEG (reset) succeed; the rest fail
    TMPEGaudio mpeg;
    EXPECT_TRUE(mpeg.ReadFromSource(mem("")));
    EXPECT_FALSE(mpeg.Valid());

    const QString dir = orva3::test::makeTempDir(QStringLiteral("bad"));
    const std::string empty = local(orva3::test::writeFile(dir + QStringLiteral("/empty.mp3"), {}));
    const std::string missing = local(dir + QStringLiteral("/missing.mp3"));
    for (const std::string &path : {missing, local(dir)}) {
        EXPECT_FALSE(TID3v1().ReadFromFile(path));
        EXPECT_FALSE(TID3v2().ReadFromFile(path));
        EXPECT_FALSE(TMPEGaudio().ReadFromFile(path));
        EXPECT_FALSE(TOggVorbis().ReadFromFile(path));
        EXPECT_FALSE(TWMAFile().ReadFromFile(path));
        EXPECT_FALSE(TWAVfile().ReadFromFile(path));
        EXPECT_FALSE(TCDAFile().ReadFromFile(path));
    }
    EXPECT_FALSE(TID3v2().ReadFromFile(empty));
    EXPECT_FALSE(TWMAFile().ReadFromFile(empty));
    // Writers refuse what is not a regular file.
    EXPECT_FALSE(TID3v2().SaveToFile(missing));
    EXPECT_FALSE(TID3v1().SaveToFile(local(dir)));
    EXPECT_FALSE(TOggVorbis().SaveTag(empty));
    EXPECT_FALSE(TWMAFile().SaveTag(empty));
}

TEST(BadInput, AbsurdId3Sizes)
{
    // A frame claiming 2 GB in a small tag, then a tag claiming more than the file holds.
    const std::string huge = frame34("TIT2", std::string("\0Title", 6), be32(0x7FFFFFF0));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(3, huge, 200) + mpegFrames(10))));
    EXPECT_EQ(tag.Title, "Title");
    std::string lying = id3v2Tag(3, frame34("TIT2", std::string("\0T", 2)), 100);
    lying.replace(6, 4, syncsafe(0x0FFFFFFF));
    ASSERT_TRUE(tag.ReadFromSource(mem(lying + mpegFrames(10))));
    EXPECT_EQ(tag.Size, 0);
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromSource(mem(lying + mpegFrames(10))));
    EXPECT_TRUE(mpeg.Frame.Found); // the audio is still found from the start of the file
    // An extended header whose size runs past the tag.
    std::string ext = id3v2Tag(3, be32(0xFFFFFF00) + frame34("TIT2", std::string("\0T", 2)), 100);
    ext[5] = 0x40;
    ASSERT_TRUE(tag.ReadFromSource(mem(ext)));
    EXPECT_EQ(tag.Title, "");
}

std::string asfFile(uint32_t objectCount, uint64_t objectSize, uint64_t headerSize)
{
    const std::string headerGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    const std::string contentGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    std::string content = contentGuid + le32(uint32_t(objectSize)) + le32(uint32_t(objectSize >> 32)) +
                          le16(4) + le16(0) + le16(0) + le16(0) + le16(0) + std::string("H\0i\0", 4);
    return headerGuid + le32(uint32_t(headerSize)) + le32(uint32_t(headerSize >> 32)) + le32(objectCount) +
           le16(0x0201) + content + std::string(200, '\0');
}

TEST(BadInput, AbsurdAsfSizes)
{
    struct Case {
        const char *name;
        std::string bytes;
        const char *title;
    } cases[] = {
        {"sane", asfFile(1, 38, 68), "Hi"},
        {"object count of 4 billion", asfFile(0xFFFFFFFF, 38, 68), "Hi"},
        {"object larger than the header", asfFile(1, 1ull << 40, 68), ""},
        {"object smaller than its own header", asfFile(5, 3, 68), ""},
        {"header larger than the file", asfFile(3, 38, 1ull << 50), "Hi"},
    };
    for (const Case &c : cases) {
        TWMAFile wma;
        ASSERT_TRUE(wma.ReadFromSource(mem(c.bytes))) << c.name;
        EXPECT_TRUE(wma.Valid) << c.name;
        EXPECT_EQ(wma.Title(), c.title) << c.name;
    }
    // A file that is no ASF file reads, but is not valid.
    TWMAFile wma;
    ASSERT_TRUE(wma.ReadFromSource(mem(std::string(100, 'x'))));
    EXPECT_FALSE(wma.Valid);
}

TEST(BadInput, AbsurdOggSizes)
{
    const QString path = fixture(QStringLiteral("plain.ogg"));
    if (path.isEmpty())
        GTEST_SKIP() << "oggenc missing";
    const std::string whole = orva3::test::readFile(path).toStdString();
    TOggVorbis good;
    ASSERT_TRUE(good.ReadFromSource(mem(whole)));
    const size_t second = size_t(good.FileInfo.SPagePos);
    const size_t packet = second + 27 + good.FileInfo.SPage.Lacing.size();
    // Vendor length and comment count of 4 billion, each inside the real comment packet.
    std::string vendor = whole, count = whole;
    vendor.replace(packet + 7, 4, le32(0xFFFFFFFF));
    const size_t countAt = packet + 11 + good.FileInfo.Vendor.size();
    count.replace(countAt, 4, le32(0xFFFFFFFF));
    for (const std::string &bytes : {vendor, count}) {
        TOggVorbis ogg;
        ogg.ReadFromSource(mem(bytes));
        EXPECT_EQ(ogg.SampleRate, 44100u); // the identification header is still read
    }
    TOggVorbis ogg;
    ogg.ReadFromSource(mem(count));
    EXPECT_EQ(ogg.Vendor, good.Vendor);
}

} // namespace
