// Covers: embedded pictures written by outside tools (mutagen, metaflac) and folder images, the
// finder's choice among them, its refusals (damaged, too large), the cache folder, the lookup on
// a worker and orva3-tool info's Cover line.
#include "audiofixtures.h"
#include "player/covers/covercache.h"
#include "player/covers/coverfinder.h"
#include "player/covers/coverlookup.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::covers;
using namespace orva3::test;

namespace {

// An image of w×h in one colour, as the bytes of a file of format ("JPG", "PNG").
QByteArray imageBytes(int w, int h, const char *format, QRgb colour = qRgb(200, 40, 40))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Embeds pictures with mutagen: argv = audio file, then "type:mime:image path" triples.
const char *kEmbedScript = R"(
import sys, base64
from mutagen.id3 import ID3, APIC
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.flac import Picture
path = sys.argv[1]
pics = []
for arg in sys.argv[2:]:
    t, mime, image = arg.split(':', 2)
    pics.append((int(t), mime, open(image, 'rb').read()))
if path.endswith('.mp3'):
    tags = ID3()
    for i, (t, mime, data) in enumerate(pics):
        tags.add(APIC(encoding=3, mime=mime, type=t, desc='p%d' % i, data=data))
    tags.save(path)
elif path.endswith('.m4a'):
    f = MP4(path)
    f['covr'] = [MP4Cover(data, imageformat=MP4Cover.FORMAT_PNG if mime == 'image/png' else MP4Cover.FORMAT_JPEG)
                 for (t, mime, data) in pics]
    f.save()
elif path.endswith('.wma'):
    import struct
    from mutagen.asf import ASF, ASFByteArrayAttribute
    def wm_picture(t, mime, data):
        return (struct.pack('<bI', t, len(data)) + mime.encode('utf-16-le') + b'\0\0' + b'\0\0' + data)
    f = ASF(path)
    f['WM/Picture'] = [ASFByteArrayAttribute(wm_picture(t, mime, data)) for (t, mime, data) in pics]
    f.save()
elif path.endswith('.wv'):
    from mutagen.apev2 import APEv2, APEValue, BINARY
    tags = APEv2()
    for (t, mime, data) in pics:
        key = {3: 'Cover Art (Front)', 4: 'Cover Art (Back)'}[t]
        tags[key] = APEValue(b'cover.jpg\0' + data, BINARY)
    tags.save(path)
elif path.endswith('.opus'):
    f = OggOpus(path)
    blocks = []
    for (t, mime, data) in pics:
        p = Picture()
        p.type, p.mime, p.data = t, mime, data
        blocks.append(base64.b64encode(p.write()).decode('ascii'))
    f['metadata_block_picture'] = blocks
    f.save()
)";

class CoversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")) || !haveTool(QStringLiteral("metaflac")) ||
            runProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral("import mutagen")}) != 0)
            GTEST_SKIP() << "ffmpeg, metaflac or mutagen missing";
        root = makeTempDir(QStringLiteral("covers"));
    }

    // A short file of the extension's format in a folder of its own.
    QString makeAudio(const QString &folder, const QString &name)
    {
        const QString path = root + u'/' + folder + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        const QString ext = QFileInfo(name).suffix();
        const QString codec = ext == u"mp3"    ? QStringLiteral("libmp3lame")
                              : ext == u"flac" ? QStringLiteral("flac")
                              : ext == u"opus" ? QStringLiteral("libopus")
                              : ext == u"wma"  ? QStringLiteral("wmav2")
                              : ext == u"wv"   ? QStringLiteral("wavpack")
                                               : QStringLiteral("aac");
        return ffmpegMake(path,
                          {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=0.3"), QStringLiteral("-c:a"), codec});
    }

    // Pictures are (ID3v2 type, mime, bytes).
    struct Pic {
        int type;
        const char *mime;
        QByteArray data;
    };
    void embed(const QString &audio, const QList<Pic> &pics)
    {
        QStringList args;
        int n = 0;
        for (const Pic &p : pics) {
            const QString image = writeFile(audio + QStringLiteral(".pic%1").arg(n++), p.data);
            args << QStringLiteral("%1:%2:%3").arg(p.type).arg(QLatin1String(p.mime), image);
        }
        if (audio.endsWith(QLatin1String(".flac"))) {
            for (const QString &a : std::as_const(args)) {
                const QStringList parts = a.split(u':');
                ASSERT_EQ(runProgram(QStringLiteral("metaflac"),
                                     {QStringLiteral("--import-picture-from=%1|%2|||%3")
                                          .arg(parts[0], parts[1], parts.mid(2).join(u':')),
                                      audio}),
                          0);
            }
        } else {
            QByteArray err;
            ASSERT_EQ(
                runProgram(QStringLiteral("/usr/bin/python3"),
                           QStringList{QStringLiteral("-c"), QString::fromLatin1(kEmbedScript), audio} + args,
                           nullptr, &err),
                0)
                << err.toStdString();
        }
    }
    QString root;
};

TEST_F(CoversTest, FindsTheRightPictureOfEachKind)
{
    const QByteArray front = imageBytes(64, 48, "JPG");
    const QByteArray back = imageBytes(20, 10, "PNG", qRgb(0, 0, 255));
    const QByteArray folder = imageBytes(30, 30, "JPG", qRgb(0, 255, 0));
    const QByteArray damaged = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, '\x5A');
    const QByteArray tooWide = imageBytes(7000, 8, "PNG");

    struct Case {
        const char *name;        // folder/file
        QList<Pic> pics;         // embedded
        const char *folderImage; // written beside the file under this name, when set
        QString expected;        // describeCover of the answer, with "@" for the folder's path
    };
    const QList<Case> cases{
        // The front cover wins over a picture before it; each container names its element.
        {"mp3/a.mp3",
         {{4, "image/png", back}, {3, "image/jpeg", front}},
         "cover.jpg",
         QStringLiteral("embedded APIC type 3 image/jpeg 64x48 %1 bytes").arg(front.size())},
        {"flac/a.flac",
         {{3, "image/jpeg", front}},
         nullptr,
         QStringLiteral("embedded PICTURE type 3 image/jpeg 64x48 %1 bytes").arg(front.size())},
        {"opus/a.opus",
         {{3, "image/jpeg", front}},
         nullptr,
         QStringLiteral("embedded METADATA_BLOCK_PICTURE type 3 image/jpeg 64x48 %1 bytes")
             .arg(front.size())},
        {"m4a/a.m4a",
         {{3, "image/png", back}},
         nullptr,
         QStringLiteral("embedded covr type 3 image/png 20x10 %1 bytes").arg(back.size())},
        // No front cover: the first picture.
        {"back/a.flac",
         {{4, "image/png", back}, {5, "image/jpeg", front}},
         nullptr,
         QStringLiteral("embedded PICTURE type 4 image/png 20x10 %1 bytes").arg(back.size())},
        // Nothing embedded: the folder image, whatever the case of its name.
        {"folder/a.mp3",
         {},
         "FOLDER.JPG",
         QStringLiteral("folder @ image/jpeg 30x30 %1 bytes").arg(folder.size())},
        {"front/a.opus",
         {},
         "Front.Jpeg",
         QStringLiteral("folder @ image/jpeg 30x30 %1 bytes").arg(folder.size())},
        // A damaged picture and one with too many pixels are passed over.
        {"damaged/a.mp3",
         {{3, "image/jpeg", damaged}},
         "cover.jpg",
         QStringLiteral("folder @ image/jpeg 30x30 %1 bytes").arg(folder.size())},
        {"truncated/a.mp3",
         {{3, "image/jpeg", front.left(front.size() - 40)}},
         "cover.jpg",
         QStringLiteral("folder @ image/jpeg 30x30 %1 bytes").arg(folder.size())},
        {"wide/a.flac",
         {{3, "image/png", tooWide}, {0, "image/png", back}},
         nullptr,
         QStringLiteral("embedded PICTURE type 0 image/png 20x10 %1 bytes").arg(back.size())},
        {"none/a.m4a", {}, nullptr, QStringLiteral("none")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString audio = makeAudio(name.section(u'/', 0, 0), name.section(u'/', 1));
        ASSERT_FALSE(audio.isEmpty());
        if (!c.pics.isEmpty())
            embed(audio, c.pics);
        QString folderPath;
        if (c.folderImage)
            folderPath = writeFile(QFileInfo(audio).path() + u'/' + QLatin1String(c.folderImage), folder);
        const Cover cover = findCover(audio);
        EXPECT_EQ(describeCover(cover), QString(c.expected).replace(u'@', folderPath));
        if (cover.found()) {
            const QByteArray &want = cover.source == Cover::Source::Folder ? folder
                                     : cover.size == QSize(64, 48)         ? front
                                                                           : back;
            EXPECT_EQ(cover.data, want);
        }
    }
    // A folder image that is not an image is no cover; a name that merely starts so is none.
    const QString audio = makeAudio(QStringLiteral("junk"), QStringLiteral("a.mp3"));
    writeFile(root + QStringLiteral("/junk/cover.png"), "not a picture");
    writeFile(root + QStringLiteral("/junk/covers.jpg"), folder);
    EXPECT_FALSE(findCover(audio).found());
    writeFile(root + QStringLiteral("/junk/front.png"), back);
    EXPECT_EQ(findCover(audio).origin, root + QStringLiteral("/junk/front.png"));
    EXPECT_FALSE(findCover(root + QStringLiteral("/junk/missing.mp3")).found());
    EXPECT_FALSE(findCover(QStringLiteral("http://example.org/a.mp3")).found());
}

// The byte cap: a picture over it is skipped (the next one counts), embedded or beside.
TEST_F(CoversTest, PicturesOverTheByteCapAreSkipped)
{
    const QByteArray big = imageBytes(300, 300, "PNG", qRgb(1, 2, 3)) + QByteArray(20000, '\0');
    const QByteArray small = imageBytes(20, 10, "PNG");
    const QString audio = makeAudio(QStringLiteral("cap"), QStringLiteral("a.flac"));
    embed(audio, {{3, "image/png", big}, {4, "image/png", small}});
    writeFile(root + QStringLiteral("/cap/cover.png"), big);
    CoverLimits limits;
    limits.maxBytes = 10000;
    ASSERT_GT(big.size(), limits.maxBytes);
    EXPECT_EQ(findCover(audio, limits).pictureType, 4);
    EXPECT_FALSE(findFolderCover(audio, limits).found());
    EXPECT_EQ(findCover(audio).pictureType, 3); // (a PNG with trailing bytes still decodes)

    // Past the default cap (more than FLAC can hold: an ID3v2 frame), read through the tag layer.
    const QByteArray huge = big + QByteArray(int(CoverLimits{}.maxBytes), '\0');
    const QString mp3 = makeAudio(QStringLiteral("huge"), QStringLiteral("a.mp3"));
    embed(mp3, {{3, "image/png", huge}, {4, "image/png", small}});
    EXPECT_EQ(describeCover(findCover(mp3)),
              QStringLiteral("embedded APIC type 4 image/png 20x10 %1 bytes").arg(small.size()));
}

TEST(CoverCacheTest, StoresByContentAndPrunesTheOldestBeyondTheCap)
{
    const QString dir = makeTempDir(QStringLiteral("cache")) + QStringLiteral("/covers");
    const auto coverOf = [](const QByteArray &bytes) {
        Cover c;
        EXPECT_TRUE(inspectImage(bytes, {}, c));
        c.source = Cover::Source::Embedded;
        return c;
    };
    QList<Cover> covers;
    for (int i = 0; i < 4; ++i)
        covers << coverOf(imageBytes(40, 40, "PNG", qRgb(i * 60, 0, 0)) + QByteArray(3000, char(i)));
    const qint64 each = covers[0].data.size();
    CoverCache cache(dir, 3 * each + each / 2); // room for three

    const QString first = cache.store(covers[0]);
    EXPECT_EQ(
        QFileInfo(first).fileName(),
        QString::fromLatin1(QCryptographicHash::hash(covers[0].data, QCryptographicHash::Sha256).toHex()) +
            QStringLiteral(".png"));
    EXPECT_EQ(readFile(first), covers[0].data);
    EXPECT_EQ(cache.store(covers[0]), first); // the same picture is the same file
    QStringList paths{first};
    for (int i = 1; i < 3; ++i)
        paths << cache.store(covers[i]);
    // Ages, oldest first: 0, 1, 2; then 0 is used again and becomes the newest.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 3; ++i) {
        QFile f(paths[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.setFileTime(now.addSecs(-100 + i * 10), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(cache.store(covers[0]), first);
    // A fourth file overfills the folder: the least recently used one (1) goes.
    const QString fourth = cache.store(covers[3]);
    EXPECT_TRUE(QFile::exists(fourth));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_TRUE(QFile::exists(paths[2]));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3) << "no temporary files left";

    // A picture larger than the whole cap is still stored (the remote needs it now); the rest go.
    CoverCache tiny(dir, 10);
    EXPECT_EQ(tiny.store(covers[1]), paths[1]);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QFileInfo(paths[1]).fileName()});
    // Nothing to store, or a folder that cannot be made: no path.
    EXPECT_TRUE(cache.store(Cover{}).isEmpty());
    writeFile(dir + QStringLiteral("/file"), "x");
    EXPECT_TRUE(CoverCache(dir + QStringLiteral("/file/sub")).store(covers[0]).isEmpty());
}

TEST(CoverCacheTest, FolderFollowsXdgCacheHome)
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/tmp/xdgcache");
    EXPECT_EQ(CoverCache::defaultFolder(), QStringLiteral("/tmp/xdgcache/orva3/covers"));
    qputenv("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(CoverCache::defaultFolder(), QDir::homePath() + QStringLiteral("/.cache/orva3/covers"));
    qputenv("XDG_CACHE_HOME", saved);
}

// The lookup answers on the asking thread, decoded to fit and cached; a newer request
// supersedes the one under way.
TEST_F(CoversTest, LookupAnswersTheLatestRequest)
{
    const QString a = makeAudio(QStringLiteral("la"), QStringLiteral("a.mp3"));
    const QString b = makeAudio(QStringLiteral("lb"), QStringLiteral("b.mp3"));
    const QByteArray image = imageBytes(200, 100, "JPG");
    writeFile(root + QStringLiteral("/lb/folder.jpg"), image);
    CoverLookup lookup;
    lookup.setImageBound(QSize(50, 50));
    lookup.setCache(CoverCache(root + QStringLiteral("/cache")));
    QList<CoverAnswer> answers;
    QObject::connect(&lookup, &CoverLookup::answered, [&](const CoverAnswer &x) { answers << x; });
    lookup.request(a);
    lookup.request(b);
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty() && !lookup.busy(); }, 10000));
    waitFor([] { return false; }, 200);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].fileName, b);
    EXPECT_EQ(answers[0].image.size(), QSize(50, 25));
    EXPECT_EQ(readFile(answers[0].cachePath), image);
    // A file with no cover answers too (so a view can clear its picture).
    lookup.request(a);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_FALSE(answers[1].cover.found());
    EXPECT_TRUE(answers[1].cachePath.isEmpty());
}

TEST_F(CoversTest, ToolInfoPrintsTheCoverLine)
{
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "orva3-tool missing";
    const QString flac = makeAudio(QStringLiteral("tool"), QStringLiteral("a.flac"));
    const QByteArray front = imageBytes(64, 48, "JPG");
    embed(flac, {{3, "image/jpeg", front}});
    const QString bare = makeAudio(QStringLiteral("tool2"), QStringLiteral("b.m4a"));
    QByteArray out;
    runProgram(tool, {QStringLiteral("info"), flac, bare}, &out);
    const QString text = QString::fromUtf8(out);
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nCover=embedded PICTURE type 3 image/jpeg 64x48 %1 bytes\n").arg(front.size())))
        << out.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nCover=none\n"))) << out.toStdString();
}

} // namespace
