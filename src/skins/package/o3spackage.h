#pragma once
// Skin packages: a flat container of named entries. Layout (little-endian, no padding):
//   magic "O3SP" (zlib entries) or "O3SN" (stored entries), signed 32-bit entry count,
//   then per entry a 40-byte header (32-byte NUL-padded name, stored length, second length)
//   followed by stored-length data bytes.
// The player only reads packages; tools/o3sp writes them at build time.

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace orva3::skins {

// The 40-byte entry header exactly as read.
struct TO3SPFileHeader {
    std::array<char, 32> nameField{}; // NUL-padded; all 32 bytes may be used
    quint32 storedLength = 0;
    quint32 secondLength = 0; // never read by the player; writers put the content length here

    // The name up to the first NUL (at most 32 bytes).
    QByteArray name() const;
};

struct TO3SPFile {
    TO3SPFileHeader header;
    QByteArray data; // still compressed in an "O3SP" package
};

class TO3SPackage {
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kNameSize = 32;
    // Inflating an entry stops past this size and the entry counts as damaged: a few bytes of
    // zlib data can otherwise expand to gigabytes. Skin bitmaps are far smaller.
    static constexpr qsizetype kMaxInflatedSize = qsizetype(128) << 20;

    // Reads the header and every entry from the stream's current position, replacing what the
    // package held. An unknown magic gives an empty package and succeeds. A stream that ends
    // inside the magic, a header or an entry's data fails: the package is left empty and
    // error (when given) says where.
    [[nodiscard]] bool OpenPackage(QIODevice &stream, QString *error = nullptr);
    // The same over bytes that outlive the package (data compiled into the program): the
    // entries then point into those bytes instead of holding copies.
    [[nodiscard]] bool OpenPackageInPlace(const QByteArray &bytes, QString *error = nullptr);

    // True for "O3SP" packages; a fresh package is stored and empty.
    bool isCompressed() const { return m_compressed; }
    QByteArray magic() const;

    int EntryCount() const { return int(m_files.size()); }
    // A copy of the entry's header; a blank header for an index out of range.
    TO3SPFileHeader EntryHeader(int index) const;
    // The entry's content in a new memory stream at position 0: the stored bytes, or their
    // inflation in a compressed package. A damaged zlib entry or a bad index gives an empty stream.
    std::unique_ptr<QBuffer> EntryContent(int index) const;
    // The same content as bytes; damaged (when given) tells a broken zlib entry from an empty one.
    QByteArray entryBytes(int index, bool *damaged = nullptr) const;

    // The index of the first entry whose name equals name + suffix without regard to ASCII
    // letter case (a later entry of the same name is never found); -1 when none.
    int indexOf(QByteArrayView name, QByteArrayView suffix = {}) const;
    // The content of that entry, or a new empty stream when there is none: never nothing.
    std::unique_ptr<QBuffer> FindEntry(QByteArrayView name, QByteArrayView suffix = {}) const;
    QByteArray findEntryBytes(QByteArrayView name, QByteArrayView suffix = {}) const;
    // The content of that entry, or nullptr when there is none (the skin chooser's preview).
    std::unique_ptr<QBuffer> FindPreviewEntry(QByteArrayView name) const;

    const QList<TO3SPFile> &files() const { return m_files; }

private:
    QList<TO3SPFile> m_files;
    bool m_compressed = false;
};

// One zlib stream (zlib header, default window) inflated; false for data that is not one
// complete valid stream or inflates past maxSize. Trailing bytes after the stream are ignored.
// sizeHint (the entry's second length) only sizes the first buffer; the result never depends on it.
bool inflateZlibEntry(QByteArrayView data, QByteArray &out, qsizetype maxSize = TO3SPackage::kMaxInflatedSize,
                      qsizetype sizeHint = 0);

// Wraps bytes in a memory stream positioned at 0 that owns them.
std::unique_ptr<QBuffer> makeMemoryStream(QByteArray bytes);

} // namespace orva3::skins
