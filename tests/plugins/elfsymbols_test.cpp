// The exported-symbol reader against binutils' view of real libraries, the fall-back through the
// dynamic segment, hostile files, and the shared-library loader.
#include "platform/elfsymbols.h"
#include "platform/sharedlibrary.h"
#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

using namespace orva3;
using namespace orva3::platform;

namespace {

QString fixture(const char *name)
{
    // Fixture modules are read from the build's fixture folder by file name.
    return QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

// Names `nm -D --defined-only` lists, without their version suffix, sorted.
std::vector<std::string> nmNames(const QString &path)
{
    QByteArray out;
    // Returns an empty list when nm fails or is missing, and callers treat that as a failure by
    // asserting a non-empty list.
    if (test::runProgram(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), path},
                         &out) != 0)
        return {};
    std::vector<std::string> names;
    for (const QByteArray &line : out.split('\n')) {
        // A defined-symbol line has three fields (value, type letter and name); other lines, such
        // as blank ones, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        QByteArray name = fields[2];
        // Cuts the name at the first '@', so "name@@tag" and "name@tag" both become "name"; a name
        // that starts with '@' is kept whole because at must be above 0.
        if (const qsizetype at = name.indexOf('@'); at > 0)
            name.truncate(at);
        names.emplace_back(name.constData(), size_t(name.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

ElfExports readBytes(const QByteArray &bytes)
{
    // Hands the array's bytes and size straight to the reader, so tests can check files they
    // changed in memory.
    return readElfExports(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

// Little-endian field writers for mutating a 64-bit fixture.
void put16(QByteArray &b, int at, uint16_t v)
{
    // Copies the value's bytes in the host's byte order, which matches the file only on a
    // little-endian host.
    std::memcpy(b.data() + at, &v, 2);
}
void put32(QByteArray &b, int at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void put64(QByteArray &b, int at, uint64_t v)
{
    std::memcpy(b.data() + at, &v, 8);
}
uint64_t get64(const QByteArray &b, int at)
{
    uint64_t v;
    std::memcpy(&v, b.constData() + at, 8);
    return v;
}
uint32_t get32(const QByteArray &b, int at)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// Offset of the section header of the first section of a type (64-bit file), -1 when none.
int sectionHeader(const QByteArray &b, uint32_t type)
{
    // In a 64-bit ELF header, e_shoff (the section header table's offset) is at byte 40 and
    // e_shnum is at byte 60.
    const uint64_t shoff = get64(b, 40);
    const int shnum = *reinterpret_cast<const uint16_t *>(b.constData() + 60);
    for (int i = 0; i < shnum; ++i) {
        // Section headers are 64 bytes each in a 64-bit file, with sh_type at offset 4; the table
        // is read from e_shoff as it stands, so the input is expected to be a well-formed file.
        const int at = int(shoff) + 64 * i;
        if (get32(b, at + 4) == type)
            return at;
    }
    return -1;
}

} // namespace

// Only candidates present on the machine are checked, and at least three must be present, so one
// list serves both x86_64 and aarch64 machines.
TEST(ElfSymbols, MatchesNmOnSystemLibraries)
{
    const QStringList candidates{
        QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6"),
        QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
        QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6"),
        QStringLiteral("/lib/x86_64-linux-gnu/libstdc++.so.6"),
        QStringLiteral("/lib/x86_64-linux-gnu/libQt6Core.so.6"),
        QStringLiteral("/lib/aarch64-linux-gnu/libc.so.6"),
        QStringLiteral("/lib/aarch64-linux-gnu/libz.so.1"),
    };
    int checked = 0;
    for (const QString &path : candidates) {
        if (!QFile::exists(path))
            continue;
        const std::vector<std::string> expected = nmNames(path);
        ASSERT_FALSE(expected.empty()) << path.toStdString();
        const ElfExports r = readElfExportsFromFile(path);
        ASSERT_TRUE(r.ok) << path.toStdString() << ": " << r.error.toStdString();
        // loadableHere is expected to hold for every library found, since these are the running
        // system's own libraries.
        EXPECT_TRUE(r.loadableHere()) << path.toStdString();
        const std::vector<std::string> got = sorted(r.names);
        // The sizes are compared first, so a mismatch shows the two counts before the full
        // comparison fails.
        EXPECT_EQ(got.size(), expected.size()) << path.toStdString();
        EXPECT_TRUE(got == expected) << path.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(ElfSymbols, FixtureExportsOnlyWhatItDeclares)
{
    const ElfExports r = readElfExportsFromFile(fixture("enc_addon.so"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.exports("ORVA3_Encoder_GetHeader"));
    EXPECT_TRUE(r.exports("ORVA3_Addon_Header"));
    EXPECT_TRUE(r.exports("fixtureMarker"));
    // slot is defined but not exported, and abort is only imported; the names read from the
    // dynamic symbol table must leave out both.
    EXPECT_FALSE(r.exports("slot")) << "hidden symbols are not exports";
    EXPECT_FALSE(r.exports("abort")) << "undefined symbols are not exports";
    EXPECT_EQ(sorted(r.names), nmNames(fixture("enc_addon.so")));
}

// Without section headers (as after sstrip) the table is found the loader's way.
TEST(ElfSymbols, DynamicSegmentGivesTheSameNames)
{
    // The fixture and two system libraries are tried; a file that is missing, short or 32-bit is
    // skipped by the check below.
    for (const QString &path : {fixture("enc_addon.so"), QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
                                QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6")}) {
        QByteArray bytes = test::readFile(path);
        // Byte 4 is EI_CLASS, and the value 2 marks a 64-bit file, the only layout whose header
        // offsets the put helpers below write.
        if (bytes.size() < 64 || bytes[4] != 2)
            continue;
        const ElfExports full = readBytes(bytes);
        ASSERT_TRUE(full.ok) << path.toStdString();
        // Zeroing the section table's offset and count leaves the program headers as the only way
        // to reach the dynamic symbols.
        put64(bytes, 40, 0); // e_shoff
        put16(bytes, 60, 0); // e_shnum
        const ElfExports viaDynamic = readBytes(bytes);
        ASSERT_TRUE(viaDynamic.ok) << path.toStdString() << ": " << viaDynamic.error.toStdString();
        EXPECT_EQ(sorted(viaDynamic.names), sorted(full.names)) << path.toStdString();
    }
}

TEST(ElfSymbols, HostileFilesNeverCrash)
{
    const QByteArray good = test::readFile(fixture("enc_addon.so"));
    ASSERT_GT(good.size(), 1000);
    // Type 11 is SHT_DYNSYM; the offset of its section header lets the cases below corrupt single
    // fields of the dynamic symbol table.
    const int dynsym = sectionHeader(good, 11);
    ASSERT_GT(dynsym, 0);

    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok; // expected verdict
    };
    // Each case gives bytes and the verdict the reader must return; every failing verdict must
    // also carry an error text.
    std::vector<Case> cases{
        {"empty", QByteArray(), false},
        {"text", QByteArray("[MAIN]\nVisIndex=1\n"), false},
        {"magic only",
         QByteArray("\x7f"
                    "ELF"),
         false},
        {"bad class",
         QByteArray("\x7f"
                    "ELF\x07\x01\x01",
                    7) +
             QByteArray(57, '\0'),
         false},
        {"header cut", good.left(40), false},
    };
    // Each mutated case starts from a copy of the good fixture, so only one field is corrupted at
    // a time.
    auto mutated = [&](const char *name, auto change, bool ok) {
        QByteArray b = good;
        change(b);
        cases.push_back({name, b, ok});
    };
    // Offsets used below: in the file header, 40 is e_shoff, 60 e_shnum, 58 e_shentsize, 56
    // e_phnum and 32 e_phoff; in the symbol table's section header, 24 is sh_offset, 32 sh_size,
    // 40 sh_link and 56 sh_entsize.
    mutated(
        "section table past the end", [](QByteArray &b) { put64(b, 40, uint64_t(1) << 62); }, false);
    mutated(
        "section count huge", [](QByteArray &b) { put16(b, 60, 0xffff); }, false);
    mutated(
        "section entries too small", [](QByteArray &b) { put16(b, 58, 8); }, false);
    mutated(
        "symbol table size huge", [&](QByteArray &b) { put64(b, dynsym + 32, uint64_t(1) << 40); }, false);
    mutated(
        "symbol table past the end", [&](QByteArray &b) { put64(b, dynsym + 24, uint64_t(b.size()) - 8); },
        false);
    mutated(
        "string table link out of range", [&](QByteArray &b) { put32(b, dynsym + 40, 5000); }, false);
    mutated(
        "symbol entries too small", [&](QByteArray &b) { put64(b, dynsym + 56, 4); }, false);
    mutated(
        "no sections, no segments",
        [](QByteArray &b) {
            // With no sections and no program headers, there is no route to the symbols at all.
            put64(b, 40, 0);
            put16(b, 60, 0);
            put16(b, 56, 0);
        },
        false);
    mutated(
        "no sections, segments past the end",
        [](QByteArray &b) {
            put64(b, 40, 0);
            put16(b, 60, 0);
            // The program header table is moved to four bytes before the end, so not even one
            // entry fits.
            put64(b, 32, uint64_t(b.size()) - 4);
        },
        false);
    // A string table that ends early: names beyond it are dropped, the rest still read.
    mutated(
        "string table cut short",
        [&](QByteArray &b) {
            // The symbol table's sh_link gives the index of its string table, whose header is
            // found with the same 64-byte stride that sectionHeader uses.
            const int strtab = int(get64(b, 40)) + 64 * int(get32(b, dynsym + 40));
            // A size of 1 leaves only the string table's first byte, and the read must still
            // succeed.
            put64(b, strtab + 32, 1);
        },
        true);

    for (const Case &c : cases) {
        const ElfExports r = readBytes(c.bytes);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error.toStdString();
        if (!r.ok) {
            EXPECT_FALSE(r.error.isEmpty()) << c.name;
        }
    }

    // Every prefix of a real library: a result or an error, never a crash.
    for (int n = 0; n < good.size(); n += 7) {
        const ElfExports r = readBytes(good.left(n));
        if (r.ok) {
            // A prefix that reads successfully can never yield more names than the whole file.
            EXPECT_LE(r.names.size(), readBytes(good).names.size());
        }
    }
}

TEST(ElfSymbols, OnlyRegularFiles)
{
    const QString dir = test::makeTempDir();
    const QString fifo = dir + QStringLiteral("/pipe.so");
    // A named pipe would block an ordinary open for reading until a writer appeared; it is
    // expected to be refused, as are the directory, the device and the missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path :
         {dir, fifo, QStringLiteral("/dev/zero"), dir + QStringLiteral("/missing.so")}) {
        const ElfExports r = readElfExportsFromFile(path);
        EXPECT_FALSE(r.ok) << path.toStdString();
    }
}

TEST(SharedLibrary, OpensFindsAndKnowsWhatIsLoaded)
{
    const QString path = fixture("radio.so");
    // The fixture must not be in the process yet, so that the first check means something;
    // isLoaded is expected to change once open succeeds.
    EXPECT_FALSE(SharedLibrary::isLoaded(path));
    QString error;
    void *h = SharedLibrary::open(path, &error);
    ASSERT_NE(h, nullptr) << error.toStdString();
    EXPECT_TRUE(SharedLibrary::isLoaded(path));
    EXPECT_NE(SharedLibrary::symbol(h, "ORVA3_Radio_GetHeader"), nullptr);
    // ORVA3_Addon_Header is not in radio.so, so symbol returns null for it.
    EXPECT_EQ(SharedLibrary::symbol(h, "ORVA3_Addon_Header"), nullptr);

    // open refuses a bare name, even the name of a module already loaded from its full path.
    EXPECT_EQ(SharedLibrary::open(QStringLiteral("radio.so"), &error), nullptr) << "bare names are refused";
    const QString text = test::writeFile(test::makeTempDir() + QStringLiteral("/text.so"), "not a library");
    // A file that is not a library fails to open and leaves a non-empty error.
    EXPECT_EQ(SharedLibrary::open(text, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
