/*
 * Tests reading skin packages with TO3SPackage: looking entries up by name, the header checks,
 * inflating compressed entries under a size limit, and the o3sp and orva3-tool programs, including
 * agreement with Python's zlib in both directions. Packages are built as bytes with packageBytes
 * and zlibCompress and opened through the open helper below, which wraps them in a QBuffer.
 * SequentialBuffer stands in for a pipe, so the same bytes can also be read from a stream that has
 * no size and cannot seek. randomBytes supplies repeatable data that hardly compresses.
 */
#include "packagebytes.h"
#include "skins/package/o3spackage.h"
#include "testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace orva3::skins;
using namespace orva3::skins::testing;

namespace {

// Returns the package even when opening failed, so a test can check that a failed package has no
// entries; ok and why are both optional. The buffer is gone once this returns, so every later
// entryBytes call relies on the package holding its own bytes.
TO3SPackage open(const QByteArray &bytes, bool *ok = nullptr, QString *why = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TO3SPackage package;
    const bool opened = package.OpenPackage(buffer, why);
    if (ok)
        *ok = opened;
    return package;
}

// A stream that only yields what has arrived, like a pipe or a socket.
class SequentialBuffer : public QIODevice {
public:
    // The device opens itself as soon as it is made, so readers get a device that is already open
    // and read-only.
    explicit SequentialBuffer(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Adds QIODevice's own count of bytes it has read ahead, so a reader that checks
    // bytesAvailable before reading sees everything still unread.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Hands out at most what remains: with 10 bytes, m_pos at 8 and max 4, n is 2; at the end
        // it is 0, which means nothing more has arrived.
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // Writes always fail, since the device is opened read-only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// A fixed seed gives the same bytes on every run, so failures can be reproduced; bounded(256)
// yields values 0 to 255.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(n, '\0');
    for (char &c : out)
        c = char(gen.bounded(256));
    return out;
}

} // namespace

TEST(SkinPackage, LookupByNameWithoutRegardToCase)
{
    // Exactly 32 characters fill the whole name field, leaving no terminating zero byte.
    const QByteArray name32 = QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    ASSERT_EQ(name32.size(), 32);
    const QByteArray bytes = packageBytes("O3SN", {{"ORVA3Init", "init"},
                                                   {name32, "full name"},
                                                   {"Dup", "first"},
                                                   {"dup", "second"},
                                                   {"CloseBtn.bmp", "bmp"}});
    bool ok = false;
    const TO3SPackage p = open(bytes, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p.EntryCount(), 5);
    EXPECT_FALSE(p.isCompressed());
    EXPECT_EQ(p.EntryHeader(1).name(), name32);

    // Each lookup joins name and suffix; an index of -1 means no entry. A trailing space, one
    // character short and one character too many all miss, so the match is on the whole name and
    // not on a prefix.
    struct Case {
        const char *name;
        const char *suffix;
        int index;
    } cases[] = {
        {"orva3init", "", 0},
        {"ORVA3Init", "", 0},
        {"ORVA3INIT", "", 0},
        {"orva3", "INIT", 0},
        {"ORVA3Init ", "", -1},
        {"abcdefghijklmnopqrstuvwxyz012345", "", 1}, // all 32 characters count
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "", -1},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "", -1},
        {"DUP", "", 2}, // the first of two entries of one name, always
        {"closebtn.BMP", "", 4},
        {"missing", "", -1},
        {"", "", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(p.indexOf(c.name, c.suffix), c.index) << c.name << " + " << c.suffix;
        const auto entry = p.FindEntry(c.name, c.suffix);
        // FindEntry gives an entry even for a missing name; that entry is empty and positioned at
        // 0.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->pos(), 0);
        EXPECT_EQ(entry->data(), c.index < 0 ? QByteArray() : p.entryBytes(c.index)) << c.name;
        // FindPreviewEntry, unlike FindEntry, gives null when there is no such entry.
        EXPECT_EQ(p.FindPreviewEntry(QByteArray(c.name) + c.suffix) == nullptr, c.index < 0) << c.name;
    }
    // Of "Dup" and "dup", which match without regard to case, the earlier entry wins.
    EXPECT_EQ(p.FindEntry("dup")->data(), QByteArray("first"));
}

TEST(SkinPackage, CountsAndMagic)
{
    const QList<RawEntry> one = {{"NAME", "x"}};
    // Zero or negative counts, an unknown magic and a lower-case magic all open, with no entries.
    // Input that ends early, a count larger than the entries present, and a stored length past the
    // data all fail. Only O3SP marks the package as compressed.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ok;
        int entries;
        bool compressed;
    } cases[] = {
        {"count 0", packageBytes("O3SN", 0, one), true, 0, false},
        {"count -1", packageBytes("O3SN", -1, one), true, 0, false},
        {"count INT_MIN", packageBytes("O3SP", std::numeric_limits<qint32>::min(), {}), true, 0, true},
        {"unknown magic", packageBytes("O3SX", one), true, 0, false},
        {"lower-case magic", packageBytes("o3sn", one), true, 0, false},
        {"stored", packageBytes("O3SN", one), true, 1, false},
        {"empty stream", QByteArray(), false, 0, false},
        {"short header", QByteArray("O3SN\1\0"), false, 0, false},
        {"ends inside an entry header", packageBytes("O3SN", one).left(8 + 20), false, 0, false},
        {"ends inside entry data", packageBytes("O3SN", {{"A", "0123456789"}}).chopped(3), false, 0, false},
        {"count larger than the entries", packageBytes("O3SN", 0x7fffffff, one), false, 0, false},
        {"absurd stored length", packageBytes("O3SN", {{"A", "tiny", 0xffffffffLL}}), false, 0, false},
    };
    for (const Case &c : cases) {
        bool ok = false;
        QString why;
        const TO3SPackage p = open(c.bytes, &ok, &why);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(p.EntryCount(), c.entries) << c.what;
        // Whether a package counts as compressed is checked only when it opened; after a failure
        // the test expects nothing of it.
        EXPECT_EQ(ok ? p.isCompressed() : false, c.compressed) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(why.isEmpty()) << c.what;
        }
        // An entry that was never read still comes back from FindEntry, with a size of 0.
        EXPECT_EQ(p.FindEntry("NAME")->size(), c.entries ? 1 : 0) << c.what;
        // Sequential streams fail and succeed alike, without allocating what a header claims.
        SequentialBuffer seq(c.bytes);
        TO3SPackage ps;
        // The same bytes read through a stream without a size or seeking must open, or fail,
        // exactly as they do through the buffer.
        EXPECT_EQ(ps.OpenPackage(seq), c.ok) << c.what << " (sequential)";
        EXPECT_EQ(ps.EntryCount(), c.entries) << c.what << " (sequential)";
        // In place (the built-in package): the same answers and reasons, entries inside the bytes.
        TO3SPackage pi;
        QString whyInPlace;
        // Opening in place must fail with exactly the same reason text as opening from a buffer.
        EXPECT_EQ(pi.OpenPackageInPlace(c.bytes, &whyInPlace), c.ok) << c.what << " (in place)";
        EXPECT_EQ(whyInPlace, why) << c.what << " (in place)";
        EXPECT_EQ(pi.EntryCount(), c.entries) << c.what << " (in place)";
        EXPECT_EQ(c.ok ? pi.isCompressed() : false, c.compressed) << c.what << " (in place)";
        if (c.entries) {
            const QByteArray entry = pi.entryBytes(0);
            EXPECT_EQ(entry, QByteArray("x")) << c.what << " (in place)";
            // The entry's data must point strictly inside the caller's bytes, which shows that
            // in-place entries are not copies; a header always comes before the data.
            EXPECT_TRUE(entry.constData() > c.bytes.constData() &&
                        entry.constData() < c.bytes.constData() + c.bytes.size())
                << c.what;
        }
    }
}

TEST(SkinPackage, CompressedEntriesInflate)
{
    // Fifty repeats of one line compress well, while 70000 random bytes from seed 7 hardly
    // compress, so both the short and the long inflate paths are tried.
    const QByteArray text = QByteArray("CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",\"28\");").repeated(50);
    const QByteArray noise = randomBytes(70000, 7);
    // A complete stream followed by junk must still give "abc" undamaged: bytes after the end of
    // the stream are ignored.
    QByteArray trailing = zlibCompress("abc");
    trailing += "garbage after the stream";
    // The first 1000 bytes of a longer stream are an unfinished stream, which must come back empty
    // and damaged.
    const QByteArray truncated = zlibCompress(noise).left(1000);
    // "Empty" is a valid compressed empty stream and is not damaged, whereas "Nothing" stores no
    // bytes at all and is damaged.
    const QByteArray bytes = packageBytes("O3SP", {{"Text", zlibCompress(text)},
                                                   {"Noise", zlibCompress(noise, 1)},
                                                   {"Empty", zlibCompress({})},
                                                   {"Trailing", trailing},
                                                   {"Truncated", truncated},
                                                   {"Garbage", "not zlib at all"},
                                                   {"Nothing", ""}});
    bool ok = false;
    const TO3SPackage p = open(bytes, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(p.isCompressed());
    struct Case {
        const char *name;
        QByteArray content;
        bool damaged;
    } cases[] = {
        {"Text", text, false},   {"Noise", noise, false}, {"Empty", {}, false},  {"Trailing", "abc", false},
        {"Truncated", {}, true}, {"Garbage", {}, true},   {"Nothing", {}, true},
    };
    for (const Case &c : cases) {
        bool damaged = false;
        // entryBytes reports damage through its flag, and EntryContent must give the same bytes.
        EXPECT_EQ(p.entryBytes(p.indexOf(c.name), &damaged), c.content) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
        EXPECT_EQ(p.EntryContent(p.indexOf(c.name))->data(), c.content) << c.name;
    }
    // In a compressed package the stored length is the size of the compressed bytes, not of the
    // content.
    EXPECT_EQ(p.EntryHeader(0).storedLength, quint32(zlibCompress(text).size()));
}

TEST(SkinPackage, ZlibBombsStopAtTheLimit)
{
    // 1 MiB of zeros against a 64 KiB limit, and a real entry past the package's own limit.
    QByteArray out;
    // Output beyond the limit fails and leaves out empty, with nothing partly filled.
    EXPECT_FALSE(inflateZlibEntry(zlibCompress(QByteArray(1 << 20, '\0')), out, 64 << 10));
    EXPECT_TRUE(out.isEmpty());
    // Content of exactly the limit succeeds, so the limit is inclusive.
    EXPECT_TRUE(inflateZlibEntry(zlibCompress(QByteArray(64 << 10, '\0')), out, 64 << 10));
    EXPECT_EQ(out.size(), 64 << 10);

    // The writer's content length only sizes the first buffer: any value gives the same bytes.
    const QByteArray content = randomBytes(3000, 3) + QByteArray(50000, 'a');
    const QByteArray packed = zlibCompress(content);
    // The hints tried are 0, one below and one above the real size, and 1 TiB; every one must give
    // the same bytes, and the 1 TiB hint must not be allocated up front.
    for (qsizetype hint :
         {qsizetype(0), content.size(), content.size() - 1, content.size() + 1, qsizetype(1) << 40}) {
        EXPECT_TRUE(inflateZlibEntry(packed, out, TO3SPackage::kMaxInflatedSize, hint)) << hint;
        EXPECT_EQ(out, content) << hint;
    }
    // A hint as large as the content does not raise the limit.
    EXPECT_FALSE(inflateZlibEntry(zlibCompress(QByteArray(1 << 20, '\0')), out, 64 << 10, 1 << 20));

    // A package whose entry inflates past kMaxInflatedSize still opens; the limit applies only
    // when that entry is read, which gives empty bytes marked as damaged.
    const QByteArray bomb = zlibCompress(QByteArray(TO3SPackage::kMaxInflatedSize + 1, '\0'), 1);
    bool ok = false;
    const TO3SPackage p = open(packageBytes("O3SP", {{"Bomb", bomb}}), &ok);
    ASSERT_TRUE(ok);
    bool damaged = false;
    EXPECT_TRUE(p.entryBytes(0, &damaged).isEmpty());
    EXPECT_TRUE(damaged);
}

TEST(SkinPackage, O3spToolBuildsBothFormsWithTheSameContents)
{
    // The o3sp tool must have been built under the build tree.
    const QString o3sp = orva3::test::binaryDir() + QStringLiteral("/tools/o3sp/o3sp");
    ASSERT_TRUE(QFile::exists(o3sp)) << o3sp.toStdString();
    const QString dir = orva3::test::makeTempDir(QStringLiteral("skin"));
    const QString src = dir + QStringLiteral("/src");
    const QByteArray bmp = randomBytes(5000, 1);
    // Five files are written, but .order names only four of them, so "Unlisted" must be left out;
    // the blank line in .order is skipped.
    orva3::test::writeFile(src + QStringLiteral("/ORVA3Init"), "ADDSCRIPT(\"ORVA3ROLLUP\",\"ORVA3ROLLUP\");");
    orva3::test::writeFile(src + QStringLiteral("/Display.bmp"), bmp);
    orva3::test::writeFile(src + QStringLiteral("/NAME"), "Test skin");
    orva3::test::writeFile(src + QStringLiteral("/Empty"), "");
    orva3::test::writeFile(src + QStringLiteral("/Unlisted"), "left out");
    orva3::test::writeFile(src + QStringLiteral("/.order"), "NAME\nORVA3Init\n\nDisplay.bmp\nEmpty\n");

    const QStringList forms = {QStringLiteral("--stored"), QStringLiteral("--compressed")};
    QList<TO3SPackage> packages;
    for (const QString &form : forms) {
        const QString out = dir + QStringLiteral("/skin") + form + QStringLiteral(".o3sp");
        QByteArray err;
        ASSERT_EQ(orva3::test::runProgram(o3sp, {QStringLiteral("pack"), form, out, src}, nullptr, &err), 0)
            << err.toStdString();
        bool ok = false;
        packages.append(open(orva3::test::readFile(out), &ok));
        ASSERT_TRUE(ok);
    }
    EXPECT_FALSE(packages[0].isCompressed());
    EXPECT_TRUE(packages[1].isCompressed());
    // Entries must appear in .order's order, not sorted.
    const QList<QByteArray> names = {"NAME", "ORVA3Init", "Display.bmp", "Empty"};
    for (const TO3SPackage &p : packages) {
        ASSERT_EQ(p.EntryCount(), names.size());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(p.EntryHeader(i).name(), names[i]);
        // findEntryBytes matches without regard to case and joins a name and a suffix, just as
        // FindEntry does.
        EXPECT_EQ(p.findEntryBytes("display.bmp"), bmp);
        EXPECT_EQ(p.findEntryBytes("orva3", "init"),
                  QByteArray("ADDSCRIPT(\"ORVA3ROLLUP\",\"ORVA3ROLLUP\");"));
    }
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(packages[0].entryBytes(i), packages[1].entryBytes(i)) << names[i].constData();
    // The stored form keeps both lengths equal; the compressed one keeps the content length second.
    EXPECT_EQ(packages[0].EntryHeader(2).secondLength, 5000u);
    EXPECT_EQ(packages[1].EntryHeader(2).secondLength, 5000u);

    // Extracting and packing again gives the same package; without .order the names sort.
    const QString back = dir + QStringLiteral("/back");
    ASSERT_EQ(orva3::test::runProgram(
                  o3sp, {QStringLiteral("extract"), dir + QStringLiteral("/skin--compressed.o3sp"), back}),
              0);
    const QString again = dir + QStringLiteral("/again.o3sp");
    ASSERT_EQ(
        orva3::test::runProgram(o3sp, {QStringLiteral("pack"), QStringLiteral("--compressed"), again, back}),
        0);
    // Extracting and packing again must give identical bytes, so extraction keeps entry order in
    // the .order file it writes.
    EXPECT_EQ(orva3::test::readFile(again),
              orva3::test::readFile(dir + QStringLiteral("/skin--compressed.o3sp")));
    // Without .order the names sort, so Display.bmp comes first and ORVA3Init last of the four.
    QFile::remove(back + QStringLiteral("/.order"));
    ASSERT_EQ(
        orva3::test::runProgram(o3sp, {QStringLiteral("pack"), QStringLiteral("--stored"), again, back}), 0);
    bool ok = false;
    const TO3SPackage sorted = open(orva3::test::readFile(again), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(sorted.EntryCount(), 4);
    EXPECT_EQ(sorted.EntryHeader(0).name(), QByteArray("Display.bmp"));
    EXPECT_EQ(sorted.EntryHeader(3).name(), QByteArray("ORVA3Init"));

    QByteArray out;
    ASSERT_EQ(orva3::test::runProgram(o3sp, {QStringLiteral("list"), again}, &out), 0);
    // The stored form lists itself with the O3SN magic and its entry count.
    EXPECT_TRUE(out.startsWith("O3SN 4 entries")) << out.toStdString();
    // A name that does not fit in 32 bytes is refused.
    orva3::test::writeFile(dir + QStringLiteral("/long/") + QString(33, u'x'), "x");
    EXPECT_EQ(orva3::test::runProgram(o3sp, {QStringLiteral("pack"), QStringLiteral("--stored"), again,
                                             dir + QStringLiteral("/long")}),
              1);
}

TEST(SkinPackage, ExtractKeepsEntryNamesInsideTheFolder)
{
    const QString o3sp = orva3::test::binaryDir() + QStringLiteral("/tools/o3sp/o3sp");
    const QString dir = orva3::test::makeTempDir(QStringLiteral("evil"));
    const QString pkg = orva3::test::writeFile(
        dir + QStringLiteral("/evil.o3sp"),
        packageBytes("O3SN", {{"../escaped", "x"}, {"..", "x"}, {"ok", "fine"}, {"ok", "second"}}));
    ASSERT_EQ(orva3::test::runProgram(o3sp, {QStringLiteral("extract"), pkg, dir + QStringLiteral("/out")}),
              0);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/escaped")));
    EXPECT_EQ(orva3::test::readFile(dir + QStringLiteral("/out/ok")), QByteArray("fine"));
    EXPECT_EQ(QDir(dir + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden).size(),
              2); // ok, .order
}

TEST(SkinPackage, ToolListsAndPrintsEntries)
{
    const QString tool = orva3::test::binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    // The test is skipped, not failed, when orva3-tool is not in the build tree.
    if (!QFile::exists(tool))
        GTEST_SKIP() << "orva3-tool is not built in this tree";
    const QString dir = orva3::test::makeTempDir(QStringLiteral("tool"));
    // A zero byte and 0xff check that cat passes content through as raw bytes.
    const QByteArray binary("\0\1\2\xff", 4);
    const QString pkg = orva3::test::writeFile(
        dir + QStringLiteral("/t.o3sp"),
        packageBytes("O3SP", {{"ORVA3Init", zlibCompress("a;b;")}, {"Bin", zlibCompress(binary)}}));
    QByteArray out;
    ASSERT_EQ(orva3::test::runProgram(tool, {QStringLiteral("skin"), QStringLiteral("list"), pkg}, &out), 0);
    EXPECT_TRUE(out.startsWith("magic O3SP, 2 entries\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("ORVA3Init")) << out.toStdString();
    // Both entries have 4 bytes of content, so " 4 bytes" shows that list reports content sizes.
    EXPECT_TRUE(out.contains(" 4 bytes")) << out.toStdString();
    ASSERT_EQ(
        orva3::test::runProgram(
            tool, {QStringLiteral("skin"), QStringLiteral("cat"), pkg, QStringLiteral("orva3init")}, &out),
        0);
    EXPECT_EQ(out, QByteArray("a;b;"));
    ASSERT_EQ(orva3::test::runProgram(
                  tool, {QStringLiteral("skin"), QStringLiteral("cat"), pkg, QStringLiteral("bin")}, &out),
              0);
    EXPECT_EQ(out, binary);
    // A name that matches no entry, and a file that is not a skin package, both exit with 1.
    EXPECT_EQ(orva3::test::runProgram(
                  tool, {QStringLiteral("skin"), QStringLiteral("cat"), pkg, QStringLiteral("none")}),
              1);
    const QString junk = orva3::test::writeFile(dir + QStringLiteral("/junk.o3sp"), "PK\3\4 not a skin");
    EXPECT_EQ(orva3::test::runProgram(tool, {QStringLiteral("skin"), QStringLiteral("list"), junk}), 1);
}

TEST(SkinPackage, PythonZlibAgreesBothWays)
{
    // The test is skipped when Python is not at this fixed path.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        GTEST_SKIP() << "no /usr/bin/python3";
    const QString dir = orva3::test::makeTempDir(QStringLiteral("py"));
    // Python writes a compressed package of its own; we read it.
    const QString script = QStringLiteral(
        "import struct, sys, zlib\n"
        "entries = [(b'ORVA3Init', b'ADDSCRIPT(\"a\",\"b\");' * 40), (b'Bits', bytes(range(256)) * 30)]\n"
        "out = b'O3SP' + struct.pack('<i', len(entries))\n"
        "for name, data in entries:\n"
        "    packed = zlib.compress(data, 9)\n"
        "    out += name.ljust(32, b'\\0') + struct.pack('<II', len(packed), len(data)) + packed\n"
        "open(sys.argv[1], 'wb').write(out)\n");
    const QString pyPkg = dir + QStringLiteral("/py.o3sp");
    ASSERT_EQ(orva3::test::runProgram(python, {QStringLiteral("-c"), script, pyPkg}), 0);
    bool ok = false;
    const TO3SPackage p = open(orva3::test::readFile(pyPkg), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(p.findEntryBytes("orva3init"), QByteArray("ADDSCRIPT(\"a\",\"b\");").repeated(40));
    QByteArray bits;
    for (int i = 0; i < 256; ++i)
        bits.append(char(i));
    EXPECT_EQ(p.findEntryBytes("BITS"), bits.repeated(30));

    // o3sp writes one; Python's zlib inflates every entry to the file it came from.
    const QString src = dir + QStringLiteral("/src");
    orva3::test::writeFile(src + QStringLiteral("/a.bmp"), randomBytes(40000, 9));
    orva3::test::writeFile(src + QStringLiteral("/NAME"), "Skin");
    const QString ours = dir + QStringLiteral("/ours.o3sp");
    ASSERT_EQ(orva3::test::runProgram(orva3::test::binaryDir() + QStringLiteral("/tools/o3sp/o3sp"),
                                      {QStringLiteral("pack"), QStringLiteral("--compressed"), ours, src}),
              0);
    // Walks each 40-byte entry header and its data, checks that the content length matches and
    // that each file comes back unchanged, and ends exactly at the end of the file, so there is no
    // padding or trailing data.
    const QString check =
        QStringLiteral("import os, struct, sys, zlib\n"
                       "data = open(sys.argv[1], 'rb').read()\n"
                       "assert data[:4] == b'O3SP'\n"
                       "count, = struct.unpack_from('<i', data, 4)\n"
                       "pos = 8\n"
                       "for _ in range(count):\n"
                       "    name = data[pos:pos + 32].rstrip(b'\\0').decode()\n"
                       "    stored, size = struct.unpack_from('<II', data, pos + 32)\n"
                       "    content = zlib.decompress(data[pos + 40:pos + 40 + stored])\n"
                       "    assert len(content) == size, name\n"
                       "    assert content == open(os.path.join(sys.argv[2], name), 'rb').read(), name\n"
                       "    pos += 40 + stored\n"
                       "assert pos == len(data)\n"
                       "print(count)\n");
    QByteArray out, err;
    ASSERT_EQ(orva3::test::runProgram(python, {QStringLiteral("-c"), check, ours, src}, &out, &err), 0)
        << err.toStdString();
    // The script prints the number of entries it checked, which must be the two files in src.
    EXPECT_EQ(out.trimmed(), QByteArray("2"));
}
