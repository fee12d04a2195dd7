/*
 * Lists the names a shared object exports by parsing its ELF headers directly, for either class
 * and byte order. The bytes come from an ElfBytes source: SpanBytes over memory, or FileBytes
 * reading a descriptor with pread. Reader::run reads the file header, then the section headers,
 * and uses the first SHT_DYNSYM section with its linked string table. Only when there is none does
 * it walk the program headers, find the dynamic segment, and map the symbol and string tables'
 * virtual addresses onto PT_LOAD segments, taking the symbol count from DT_HASH or DT_GNU_HASH.
 * Every failure goes through fail, which clears the names and records a reason.
 */
#include "elfsymbols.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::platform {
namespace {

// ELF section type, segment type and dynamic tag values that the parser compares against.
constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kPtDynamic = 2;
constexpr int64_t kDtNull = 0;
constexpr int64_t kDtHash = 4;
constexpr int64_t kDtStrtab = 5;
constexpr int64_t kDtSymtab = 6;
constexpr int64_t kDtStrsz = 10;
constexpr int64_t kDtSyment = 11;
constexpr int64_t kDtGnuHash = 0x6ffffef5;
// Caps a string table at 64 << 20 bytes (64 MiB), so a bogus size cannot force a huge allocation.
constexpr uint64_t kMaxStringTable = 64u << 20;
// At most 16384 dynamic entries are scanned, whatever size the segment claims.
constexpr uint64_t kMaxDynamicEntries = 1u << 14;

class SpanBytes final : public ElfBytes {
public:
    SpanBytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint64_t size() const override { return m_size; }
    bool read(uint64_t offset, void *out, size_t count) const override
    {
        // The test uses m_size - offset, so offset + count is never computed and cannot wrap.
        // Example: size 100, offset 90 and count 20 fail, because 20 > 10.
        if (offset > m_size || count > m_size - offset)
            return false;
        // A zero-byte read at the very end succeeds without touching memory.
        if (count)
            std::memcpy(out, m_data + offset, count);
        return true;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
};

// pread on an open descriptor: no mapping, so a file that shrinks while we read gives a short
// read (an error) instead of a SIGBUS.
class FileBytes final : public ElfBytes {
public:
    // Borrows fd without owning it; readElfExportsFromFile closes it.
    FileBytes(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    uint64_t size() const override { return m_size; }
    bool read(uint64_t offset, void *out, size_t count) const override
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        auto *dst = static_cast<char *>(out);
        // pread may return fewer bytes than asked, so the loop continues where it stopped. A
        // result of 0, such as a file that shrank after fstat, or an error fails the whole read.
        while (count > 0) {
            const ssize_t got = ::pread(m_fd, dst, count, off_t(offset));
            if (got <= 0)
                return false;
            dst += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

// Reads fields of either width and byte order out of a byte block.
struct Decoder {
    bool little = true;
    bool wide = true; // ELFCLASS64

    uint64_t get(const uint8_t *p, int bytes) const
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            // Example: the bytes 01 02 read as two bytes give 0x0201 in little-endian and 0x0102
            // in big-endian.
            const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
            v |= uint64_t(p[i]) << shift;
        }
        return v;
    }
    uint16_t u16(const uint8_t *p) const { return uint16_t(get(p, 2)); }
    uint32_t u32(const uint8_t *p) const { return uint32_t(get(p, 4)); }
    uint64_t word(const uint8_t *p) const { return get(p, wide ? 8 : 4); } // address or offset
};

// Holds only the section-header fields the symbol search needs.
struct Section {
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint64_t entsize = 0;
};

// Holds only the program-header fields needed to find the dynamic segment and to map addresses to
// file offsets.
struct Segment {
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t vaddr = 0;
    uint64_t filesz = 0;
};

struct Header {
    uint64_t phoff = 0, shoff = 0;
    uint16_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
};

// True when a*b fits in 64 bits; the product is stored in out.
bool mulFits(uint64_t a, uint64_t b, uint64_t *out)
{
    return !__builtin_mul_overflow(a, b, out);
}

class Reader {
public:
    // m_r is filled in as parsing goes. m_only, when not null, limits the collected names to that
    // list.
    Reader(const ElfBytes &bytes, ElfExports &result, const std::vector<std::string_view> *only)
        : m_bytes(bytes), m_r(result), m_only(only)
    {}

    void run()
    {
        if (!readHeader())
            return;
        // An shoff of 0 means there are no section headers, and the parser goes straight to the
        // dynamic segment.
        if (m_h.shoff != 0 && !readSections())
            return;
        for (const Section &s : m_sections)
            if (s.type == kShtDynsym) {
                // link is the index of the string table's section header. It is checked against
                // the number read, so m_sections[s.link] stays in range.
                if (s.link >= m_sections.size())
                    return fail(QStringLiteral("the symbol table names no string table"));
                const Section &str = m_sections[s.link];
                // An entsize of 0 falls back to the standard symbol size (24 bytes for 64-bit, 16
                // for 32-bit). A smaller nonzero size is rejected, because fields are read at
                // fixed offsets inside each entry.
                const uint64_t entsize = s.entsize ? s.entsize : symSize();
                if (entsize < symSize())
                    return fail(QStringLiteral("symbol entries are too small"));
                // The count rounds down, so a 100-byte section with 24-byte entries gives 4
                // symbols. Only the first SHT_DYNSYM section is read.
                readSymbols(s.offset, s.size / entsize, entsize, str.offset, str.size);
                return;
            }
        // Reached when the file has no section headers or none of them is SHT_DYNSYM.
        readThroughDynamicSegment();
    }

private:
    // Clearing names means a failure never leaves a partial list behind.
    void fail(const QString &why)
    {
        m_r.ok = false;
        m_r.error = why;
        m_r.names.clear();
    }
    uint64_t symSize() const { return m_d.wide ? 24 : 16; }

    bool readHeader()
    {
        // Sized for the larger 64-byte header. The 16 identification bytes are read first to learn
        // the class and byte order.
        uint8_t e[64] = {};
        if (!m_bytes.read(0, e, 16))
            return fail(QStringLiteral("shorter than an ELF identification")), false;
        if (std::memcmp(e,
                        "\x7f"
                        "ELF",
                        4) != 0)
            return fail(QStringLiteral("not an ELF file")), false;
        // e[4] is the class (1 for 32-bit, 2 for 64-bit) and e[5] the byte order (1 for
        // little-endian, 2 for big-endian), as the lines below apply them.
        if (e[4] != 1 && e[4] != 2)
            return fail(QStringLiteral("unknown ELF class")), false;
        if (e[5] != 1 && e[5] != 2)
            return fail(QStringLiteral("unknown byte order")), false;
        m_d.wide = e[4] == 2;
        m_d.little = e[5] == 1;
        m_r.is64 = m_d.wide;
        m_r.littleEndian = m_d.little;
        const size_t ehsize = m_d.wide ? 64 : 52;
        if (!m_bytes.read(0, e, ehsize))
            return fail(QStringLiteral("truncated ELF header")), false;
        m_r.type = m_d.u16(e + 16);
        m_r.machine = m_d.u16(e + 18);
        const int w = m_d.wide ? 8 : 4;
        // The 16 identification bytes, the 2-byte type, the 2-byte machine and the 4-byte version
        // place e_entry at 24. phoff and shoff follow it, each one word wide.
        const uint8_t *p = e + 24 + w; // after e_entry
        m_h.phoff = m_d.word(p);
        m_h.shoff = m_d.word(p + w);
        // Skips phoff, shoff, the 4-byte flags and the 2-byte header size to reach e_phentsize.
        // That is offset 54 in a 64-bit header and 42 in a 32-bit one.
        p += 2 * w + 4 + 2; // e_flags, e_ehsize
        m_h.phentsize = m_d.u16(p);
        m_h.phnum = m_d.u16(p + 2);
        m_h.shentsize = m_d.u16(p + 4);
        m_h.shnum = m_d.u16(p + 6);
        // ok becomes true once the header is read; any later fail sets it back to false.
        m_r.ok = true;
        return true;
    }

    bool readSections()
    {
        const uint64_t entsize = m_d.wide ? 64 : 40;
        // shentsize serves as the stride between headers, so it may be larger than the fields read
        // but never smaller.
        if (m_h.shentsize < entsize)
            return fail(QStringLiteral("section headers are too small")), false;
        uint8_t sh[64];
        uint64_t count = m_h.shnum;
        if (count == 0) { // more than 0xff00 sections: the real count is in section 0's size
            if (!m_bytes.read(m_h.shoff, sh, size_t(entsize)))
                return fail(QStringLiteral("section headers lie outside the file")), false;
            // Section 0's sh_size field sits at offset 32 in a 64-bit header and at 20 in a 32-bit
            // one.
            count = m_d.wide ? m_d.get(sh + 32, 8) : m_d.u32(sh + 20);
        }
        // The count is bounded before reserve, so a forged count cannot force a huge allocation.
        if (count > kElfMaxSections)
            return fail(QStringLiteral("too many sections")), false;
        m_sections.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t at = 0;
            // Example: section 3 with shentsize 64 and shoff 0x1000 is read at 0x10C0. A product
            // or sum that overflows fails instead of wrapping.
            if (!mulFits(i, m_h.shentsize, &at) || __builtin_add_overflow(at, m_h.shoff, &at) ||
                !m_bytes.read(at, sh, size_t(entsize)))
                return fail(QStringLiteral("section headers lie outside the file")), false;
            Section s;
            s.type = m_d.u32(sh + 4);
            if (m_d.wide) {
                s.offset = m_d.get(sh + 24, 8);
                s.size = m_d.get(sh + 32, 8);
                s.link = m_d.u32(sh + 40);
                s.entsize = m_d.get(sh + 56, 8);
            } else {
                s.offset = m_d.u32(sh + 16);
                s.size = m_d.u32(sh + 20);
                s.link = m_d.u32(sh + 24);
                s.entsize = m_d.u32(sh + 36);
            }
            m_sections.push_back(s);
        }
        return true;
    }

    // Uses the first PT_LOAD segment whose file-backed part holds the whole range. Example: a
    // segment at vaddr 0x2000 with offset 0x1000 and filesz 0x500 maps vaddr 0x2100, length 0x40,
    // to file offset 0x1100. A range that runs past filesz finds nothing. m_segments is empty
    // until readThroughDynamicSegment fills it.
    std::optional<uint64_t> fileOffset(uint64_t vaddr, uint64_t length) const
    {
        for (const Segment &s : m_segments) {
            if (s.type != kPtLoad || vaddr < s.vaddr)
                continue;
            const uint64_t into = vaddr - s.vaddr;
            if (into <= s.filesz && length <= s.filesz - into) {
                uint64_t off = 0;
                if (__builtin_add_overflow(s.offset, into, &off))
                    return std::nullopt;
                return off;
            }
        }
        return std::nullopt;
    }

    void readThroughDynamicSegment()
    {
        if (m_h.phoff == 0 || m_h.phnum == 0)
            return fail(QStringLiteral("no dynamic symbol table"));
        const uint64_t entsize = m_d.wide ? 56 : 32;
        if (m_h.phentsize < entsize)
            return fail(QStringLiteral("program headers are too small"));
        if (m_h.phnum > kElfMaxSegments)
            return fail(QStringLiteral("too many segments"));
        // Sized for a 64-bit program header; a 32-bit one reads only its first 32 bytes.
        uint8_t ph[56];
        for (uint64_t i = 0; i < m_h.phnum; ++i) {
            uint64_t at = 0;
            if (!mulFits(i, m_h.phentsize, &at) || __builtin_add_overflow(at, m_h.phoff, &at) ||
                !m_bytes.read(at, ph, size_t(entsize)))
                return fail(QStringLiteral("program headers lie outside the file"));
            Segment s;
            s.type = m_d.u32(ph);
            if (m_d.wide) {
                s.offset = m_d.get(ph + 8, 8);
                s.vaddr = m_d.get(ph + 16, 8);
                s.filesz = m_d.get(ph + 32, 8);
            } else {
                s.offset = m_d.u32(ph + 4);
                s.vaddr = m_d.u32(ph + 8);
                s.filesz = m_d.u32(ph + 16);
            }
            m_segments.push_back(s);
        }
        // Only the first PT_DYNAMIC segment is used, and it is read from its file offset.
        auto dynamic = std::find_if(m_segments.begin(), m_segments.end(),
                                    [](const Segment &s) { return s.type == kPtDynamic; });
        if (dynamic == m_segments.end())
            return fail(QStringLiteral("no dynamic symbol table"));

        // syment keeps the standard size when DT_SYMENT is absent. A symtab or strtab of 0 means
        // that tag never appeared.
        uint64_t symtab = 0, strtab = 0, strsz = 0, syment = symSize(), hash = 0, gnuHash = 0;
        const uint64_t dynSize = m_d.wide ? 16 : 8;
        const uint64_t entries = std::min(dynamic->filesz / dynSize, kMaxDynamicEntries);
        for (uint64_t i = 0; i < entries; ++i) {
            uint8_t dyn[16];
            if (!m_bytes.read(dynamic->offset + i * dynSize, dyn, size_t(dynSize)))
                return fail(QStringLiteral("the dynamic segment lies outside the file"));
            // For a 32-bit file the word is zero-extended, so kDtGnuHash still matches.
            const int64_t tag = int64_t(m_d.word(dyn));
            const uint64_t value = m_d.word(dyn + (m_d.wide ? 8 : 4));
            // DT_NULL ends the array; the rest of the segment is ignored.
            if (tag == kDtNull)
                break;
            switch (tag) {
            case kDtSymtab:
                symtab = value;
                break;
            case kDtStrtab:
                strtab = value;
                break;
            case kDtStrsz:
                strsz = value;
                break;
            case kDtSyment:
                syment = value;
                break;
            case kDtHash:
                hash = value;
                break;
            case kDtGnuHash:
                gnuHash = value;
                break;
            default:
                break;
            }
        }
        if (symtab == 0 || strtab == 0)
            return fail(QStringLiteral("no dynamic symbol table"));
        if (syment < symSize())
            return fail(QStringLiteral("symbol entries are too small"));
        std::optional<uint64_t> count;
        // DT_HASH states the count directly. DT_GNU_HASH is consulted only when DT_HASH is absent
        // or unreadable.
        if (hash)
            count = countFromHash(hash);
        if (!count && gnuHash)
            count = countFromGnuHash(gnuHash);
        if (!count)
            return fail(QStringLiteral("the symbol count is unknown"));
        // When DT_STRSZ is missing, strsz stays 0 and every name is later skipped as out of range.
        const auto strOff = fileOffset(strtab, strsz);
        uint64_t symBytes = 0;
        if (!mulFits(*count, syment, &symBytes))
            return fail(QStringLiteral("too many symbols"));
        const auto symOff = fileOffset(symtab, symBytes);
        if (!strOff || !symOff)
            return fail(QStringLiteral("the symbol table lies outside the file"));
        readSymbols(*symOff, *count, syment, *strOff, strsz);
    }

    std::optional<uint64_t> countFromHash(uint64_t vaddr) const
    {
        const auto off = fileOffset(vaddr, 8);
        uint8_t h[8];
        if (!off || !m_bytes.read(*off, h, 8))
            return std::nullopt;
        // The DT_HASH header is nbucket followed by nchain, and nchain counts the symbol table
        // entries.
        return m_d.u32(h + 4); // nchain
    }

    // The highest symbol index any bucket chain reaches, plus one.
    std::optional<uint64_t> countFromGnuHash(uint64_t vaddr) const
    {
        const auto off = fileOffset(vaddr, 16);
        uint8_t h[16];
        if (!off || !m_bytes.read(*off, h, 16))
            return std::nullopt;
        // The header holds nbuckets, symoffset and the bloom size. The bloom words follow it (8
        // bytes each in 64-bit files, 4 otherwise), then the buckets, then one chain word per
        // symbol from symoffset on.
        const uint64_t nbuckets = m_d.u32(h), symoffset = m_d.u32(h + 4), bloomSize = m_d.u32(h + 8);
        if (nbuckets > kElfMaxSymbols || bloomSize > kElfMaxSymbols || nbuckets * 4 > m_bytes.size())
            return std::nullopt;
        const uint64_t buckets = *off + 16 + bloomSize * (m_d.wide ? 8 : 4);
        std::vector<uint8_t> raw(static_cast<size_t>(nbuckets) * 4);
        if (!m_bytes.read(buckets, raw.data(), raw.size()))
            return std::nullopt;
        uint64_t last = 0;
        for (uint64_t b = 0; b < nbuckets; ++b)
            last = std::max<uint64_t>(last, m_d.u32(raw.data() + 4 * b));
        // When every bucket is empty, no symbol is hashed and the table holds only the symoffset
        // symbols before the hashed ones.
        if (last == 0)
            return symoffset;
        if (last < symoffset)
            return std::nullopt;
        const uint64_t chains = buckets + nbuckets * 4;
        // Walks the chain from the highest bucket start until a word with its low bit set, which
        // ends the chain. Example: symoffset 1, highest bucket 5 and the end bit at index 7 give a
        // count of 8. The walk is bounded by kElfMaxSymbols.
        for (uint64_t steps = 0; steps < kElfMaxSymbols; ++steps, ++last) {
            uint8_t c[4];
            if (!m_bytes.read(chains + (last - symoffset) * 4, c, 4))
                return std::nullopt;
            if (m_d.u32(c) & 1)
                return last + 1;
        }
        return std::nullopt;
    }

    // Checks count, entry size and both table ranges against the file size before allocating. It
    // then keeps the symbols that pass the binding, definition, name and filter tests below.
    void readSymbols(uint64_t offset, uint64_t count, uint64_t entsize, uint64_t strOffset, uint64_t strSize)
    {
        if (count > kElfMaxSymbols)
            return fail(QStringLiteral("too many symbols"));
        if (strSize > kMaxStringTable)
            return fail(QStringLiteral("the string table is too large"));
        uint64_t bytes = 0;
        if (!mulFits(count, entsize, &bytes))
            return fail(QStringLiteral("too many symbols"));
        // Nothing is allocated for more than the file holds.
        if (bytes > m_bytes.size() || offset > m_bytes.size() - bytes)
            return fail(QStringLiteral("the symbol table lies outside the file"));
        if (strSize > m_bytes.size() || strOffset > m_bytes.size() - strSize)
            return fail(QStringLiteral("the string table lies outside the file"));
        std::vector<uint8_t> syms(static_cast<size_t>(bytes));
        std::vector<char> strings(static_cast<size_t>(strSize));
        if (!m_bytes.read(offset, syms.data(), syms.size()))
            return fail(QStringLiteral("the symbol table lies outside the file"));
        if (!m_bytes.read(strOffset, strings.data(), strings.size()))
            return fail(QStringLiteral("the string table lies outside the file"));
        for (uint64_t i = 1; i < count; ++i) { // entry 0 is the null symbol
            const uint8_t *s = syms.data() + i * entsize;
            const uint32_t name = m_d.u32(s);
            // st_info lies at byte 4 of a 64-bit entry and byte 12 of a 32-bit one, and st_shndx
            // at 6 and 14, because the two layouts order their fields differently.
            const uint8_t info = m_d.wide ? s[4] : s[12];
            const uint16_t shndx = m_d.u16(m_d.wide ? s + 6 : s + 14);
            const int binding = info >> 4;
            // Bindings 1, 2 and 10 are kept; an shndx of 0 marks a symbol with no defining
            // section.
            if (shndx == 0 || (binding != 1 && binding != 2 && binding != 10))
                continue; // undefined, or local
            if (name == 0 || name >= strings.size())
                continue;
            // room stops the scan at the table's end and at kElfMaxNameLength. If strnlen reaches
            // room, no terminator was found inside, and the name is dropped rather than cut.
            const size_t room = std::min(strings.size() - name, kElfMaxNameLength);
            const char *text = strings.data() + name;
            const size_t length = strnlen(text, room);
            if (length == 0 || length == room)
                continue; // empty, or no terminator within the limits
            // With a filter, only names present in *m_only are kept. Names are not deduplicated.
            if (m_only &&
                std::find(m_only->begin(), m_only->end(), std::string_view(text, length)) == m_only->end())
                continue;
            m_r.names.emplace_back(text, length);
        }
    }

    const ElfBytes &m_bytes;
    ElfExports &m_r;
    const std::vector<std::string_view> *m_only;
    Decoder m_d;
    Header m_h;
    std::vector<Section> m_sections;
    std::vector<Segment> m_segments;
};

} // namespace

// A linear search over names. The answer is false whenever parsing failed, because fail empties
// the list.
bool ElfExports::exports(std::string_view name) const
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ElfExports::loadableHere() const
{
    // Type 3 is marked ET_DYN; any other type is not loadable here.
    if (!ok || type != 3 /* ET_DYN */)
        return false;
    const bool hereLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#if defined(__x86_64__)
    constexpr uint16_t kHere = 62;
#elif defined(__aarch64__)
    constexpr uint16_t kHere = 183;
#elif defined(__i386__)
    constexpr uint16_t kHere = 3;
#elif defined(__arm__)
    constexpr uint16_t kHere = 40;
#elif defined(__riscv)
    constexpr uint16_t kHere = 243;
#elif defined(__powerpc64__)
    constexpr uint16_t kHere = 21;
#else
    constexpr uint16_t kHere = 0; // unknown: trust class and byte order
#endif
    // The class must match the pointer width and the byte order must match the build's. The
    // machine must equal the value paired with the build's architecture, unless kHere is 0, in
    // which case it is not compared.
    return is64 == (sizeof(void *) == 8) && littleEndian == hereLittle && (kHere == 0 || machine == kHere);
}

ElfExports readElfExports(const ElfBytes &bytes, const std::vector<std::string_view> *only)
{
    ElfExports r;
    Reader(bytes, r, only).run();
    return r;
}

// Wraps the memory in a temporary SpanBytes with no name filter; the temporary lasts until the
// call returns.
ElfExports readElfExports(const uint8_t *data, size_t size)
{
    return readElfExports(SpanBytes(data, size));
}

ElfExports readElfExportsFromFile(const QString &path, const std::vector<std::string_view> *only)
{
    ElfExports r;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open from stalling on a FIFO or device, and the S_ISREG check below then
    // rejects such files.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.error = QStringLiteral("cannot open the file");
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.error = QStringLiteral("not a regular file");
        return r;
    }
    // The size from fstat bounds every read, and the descriptor is closed right after on this path
    // as on the earlier ones.
    r = readElfExports(FileBytes(fd, uint64_t(st.st_size)), only);
    ::close(fd);
    return r;
}

} // namespace orva3::platform
