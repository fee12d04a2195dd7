#pragma once
// The names a shared object exports, read from its ELF dynamic symbol table without loading it:
// nothing of the file runs (no constructors, no loader). Every read is bounds-checked, so any
// bytes at all give a result or an error, never a crash or a long loop.
//
// The table is found through the section headers (.dynsym and its string table, as `nm -D`
// reads it) and, when a file has none, through the dynamic segment (DT_SYMTAB, DT_STRTAB and the
// symbol count from DT_HASH or DT_GNU_HASH), which is what the dynamic loader itself uses.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orva3::platform {

struct ElfExports {
    bool ok = false;
    QString error; // why the file was refused, when !ok
    bool is64 = false;
    bool littleEndian = true;
    uint16_t type = 0;    // ET_DYN 3, ET_EXEC 2, …
    uint16_t machine = 0; // EM_X86_64 62, EM_AARCH64 183, …
    // Defined global and weak dynamic symbols (no version suffix), in table order.
    std::vector<std::string> names;

    bool exports(std::string_view name) const;
    // A shared object this process could load: same class, byte order and machine.
    bool loadableHere() const;
};

// Random access to the bytes of a file or a buffer; read() returns false past the end.
class ElfBytes {
public:
    virtual ~ElfBytes() = default;
    virtual uint64_t size() const = 0;
    virtual bool read(uint64_t offset, void *out, size_t count) const = 0;
};

// Limits that keep hostile files cheap.
inline constexpr uint64_t kElfMaxSymbols = 1u << 20;
inline constexpr size_t kElfMaxNameLength = 4096;
inline constexpr uint64_t kElfMaxSections = 1u << 16;
inline constexpr uint64_t kElfMaxSegments = 1u << 12;

// `only`, when given, keeps just those names (a caller that asks whether a few names are
// exported saves building the whole list).
ElfExports readElfExports(const ElfBytes &bytes, const std::vector<std::string_view> *only = nullptr);
ElfExports readElfExports(const uint8_t *data, size_t size);
// A regular file only (no devices, pipes or folders).
ElfExports readElfExportsFromFile(const QString &path, const std::vector<std::string_view> *only = nullptr);

} // namespace orva3::platform
