/*
 * Reads skin packages into a list of entries holding their raw bytes and hands out each entry's
 * content on request. OpenPackage copies entries from a device; OpenPackageInPlace points them
 * into a byte array the caller keeps alive. Both commit m_files and m_compressed only after every
 * entry was read. Lookup by name goes through indexOf's ASCII case-insensitive match, and in a
 * compressed package entryBytes inflates the entry anew on every call. The stream-returning
 * methods wrap those bytes with makeMemoryStream.
 */
#include "skins/package/o3spackage.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace orva3::skins {
namespace {

// Reads exactly n bytes or fails. Random-access devices are checked against their size first
// and sequential ones are read in chunks, so a header that claims gigabytes allocates only what
// the stream really holds.
bool readExactly(QIODevice &stream, qint64 n, QByteArray &out)
{
    out.clear();
    if (n < 0)
        return false;
    if (!stream.isSequential()) {
        // The remaining size is checked before out is resized, so a false length fails without
        // allocating.
        if (stream.size() - stream.pos() < n)
            return false;
        out.resize(qsizetype(n));
        return n == 0 || stream.read(out.data(), n) == n;
    }
    // Sequential reads grow out 1 MiB at a time, so memory follows the bytes that actually arrive.
    constexpr qint64 kChunk = qint64(1) << 20;
    while (out.size() < n) {
        const qint64 want = std::min(kChunk, n - out.size());
        const qsizetype at = out.size();
        out.resize(at + qsizetype(want));
        qint64 got = stream.read(out.data() + at, want);
        // With nothing buffered, a sequential device gets one wait of up to 30 seconds per chunk
        // before the read fails.
        if (got <= 0 && stream.waitForReadyRead(30000))
            got = stream.read(out.data() + at, want);
        if (got <= 0)
            return false;
        // Trimmed to what arrived, so a short read leaves the loop to fetch the rest.
        out.resize(at + qsizetype(got));
    }
    return true;
}

char asciiUpper(char c)
{
    // Only a to z change, so bytes outside ASCII compare exactly and the locale plays no part.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsAsciiNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

} // namespace

QByteArray TO3SPFileHeader::name() const
{
    // With no NUL in the field, all 32 bytes form the name.
    const auto end = std::find(nameField.begin(), nameField.end(), '\0');
    return QByteArray(nameField.data(), qsizetype(end - nameField.begin()));
}

bool inflateZlibEntry(QByteArrayView data, QByteArray &out, qsizetype maxSize, qsizetype sizeHint)
{
    out.clear();
    // Value-initialisation leaves zalloc, zfree and opaque null, so inflateInit uses zlib's
    // default allocators.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    // Start at the stored length rounded up to 256 and grow geometrically from there: the
    // output is the same as growing by fixed steps, without quadratic copying. A writer's
    // content length, when it is one zlib could reach from this data, saves the regrowth.
    qsizetype capacity = std::max<qsizetype>(256, (data.size() + 255) / 256 * 256);
    // Deflate cannot expand data by more than about 1032 to 1. For 1000 stored bytes, capacity
    // starts at 1024; a hint of 50000 raises it to 50001, while a hint of 2000000 exceeds 1032256
    // and is ignored.
    constexpr qsizetype kZlibMaxRatio = 1032;
    if (sizeHint > capacity && sizeHint <= data.size() * kZlibMaxRatio + 256)
        capacity = sizeHint + 1; // one spare byte, so a correct hint ends without a regrowth
    capacity = std::min(capacity, maxSize);
    out.resize(capacity);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    qsizetype produced = 0;
    bool ok = false;
    for (;;) {
        // A full buffer doubles (1024, 2048, 4096, ...) but stops at maxSize; once it is full at
        // maxSize, the entry fails.
        if (produced == out.size()) {
            if (out.size() >= maxSize)
                break; // a bomb or a huge entry: treat as damaged
            out.resize(std::min(maxSize, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(std::min<qsizetype>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt before = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += qsizetype(before - zs.avail_out);
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (rc == Z_OK)
            continue;
        // Z_BUF_ERROR with output room left means the input ran out before the stream ended, which
        // falls through to failure.
        if (rc == Z_BUF_ERROR && zs.avail_out == 0)
            continue; // only the output was full
        break;        // data error, missing dictionary, or the input ended inside the stream
    }
    inflateEnd(&zs);
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize(produced);
    // Spare room is returned only when it passes an eighth of the data: 1000 bytes in a 2048-byte
    // buffer are squeezed.
    if (out.capacity() - produced > produced / 8)
        out.squeeze();
    return true;
}

std::unique_ptr<QBuffer> makeMemoryStream(QByteArray bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(bytes));
    // The buffer owns the bytes and is open read-only at position 0.
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool TO3SPackage::OpenPackage(QIODevice &stream, QString *error)
{
    // Emptied first, so a failure or an unknown magic leaves no entries from an earlier package.
    m_files.clear();
    m_compressed = false;
    auto fail = [&](const QString &why) {
        m_files.clear();
        m_compressed = false;
        if (error)
            *error = why;
        return false;
    };
    QByteArray head;
    if (!readExactly(stream, 8, head))
        return fail(QStringLiteral("stream ends inside the package header"));
    const QByteArrayView magic(head.constData(), 4);
    if (magic != "O3SP" && magic != "O3SN")
        return true; // unknown magic: a package without entries
    const bool compressed = magic == "O3SP";
    // A zero or negative count reads no entries and succeeds with an empty package.
    const qint32 count = qFromLittleEndian<qint32>(head.constData() + 4);
    QList<TO3SPFile> files;
    QByteArray header;
    for (qint32 i = 0; i < count; ++i) {
        if (!readExactly(stream, kHeaderSize, header))
            return fail(QStringLiteral("stream ends inside the header of entry %1").arg(i));
        TO3SPFile file;
        std::memcpy(file.header.nameField.data(), header.constData(), kNameSize);
        file.header.storedLength = qFromLittleEndian<quint32>(header.constData() + 32);
        file.header.secondLength = qFromLittleEndian<quint32>(header.constData() + 36);
        if (!readExactly(stream, file.header.storedLength, file.data))
            return fail(QStringLiteral("stream ends inside the data of entry %1").arg(i));
        files.append(std::move(file));
    }
    // Entries are gathered locally and committed together, so a failing read never leaves a partly
    // filled package.
    m_files = std::move(files);
    m_compressed = compressed;
    return true;
}

bool TO3SPackage::OpenPackageInPlace(const QByteArray &bytes, QString *error)
{
    // OpenPackage's reading, entry for entry, with each entry's data a view into bytes: nothing
    // is copied, and only the pages of the entries used are ever touched.
    m_files.clear();
    m_compressed = false;
    auto fail = [&](const QString &why) {
        m_files.clear();
        m_compressed = false;
        if (error)
            *error = why;
        return false;
    };
    if (bytes.size() < 8)
        return fail(QStringLiteral("stream ends inside the package header"));
    const QByteArrayView magic(bytes.constData(), 4);
    if (magic != "O3SP" && magic != "O3SN")
        return true; // unknown magic: a package without entries
    const bool compressed = magic == "O3SP";
    const qint32 count = qFromLittleEndian<qint32>(bytes.constData() + 4);
    QList<TO3SPFile> files;
    qsizetype at = 8;
    for (qint32 i = 0; i < count; ++i) {
        // Comparing the bytes left, rather than adding to at, keeps a huge stored length from
        // overflowing the offset.
        if (bytes.size() - at < kHeaderSize)
            return fail(QStringLiteral("stream ends inside the header of entry %1").arg(i));
        TO3SPFile file;
        const char *header = bytes.constData() + at;
        std::memcpy(file.header.nameField.data(), header, kNameSize);
        file.header.storedLength = qFromLittleEndian<quint32>(header + 32);
        file.header.secondLength = qFromLittleEndian<quint32>(header + 36);
        at += kHeaderSize;
        if (bytes.size() - at < qsizetype(file.header.storedLength))
            return fail(QStringLiteral("stream ends inside the data of entry %1").arg(i));
        // fromRawData copies nothing. A stored package's entryBytes returns these views, so the
        // bytes must also outlive whatever callers keep.
        file.data = QByteArray::fromRawData(bytes.constData() + at, qsizetype(file.header.storedLength));
        at += qsizetype(file.header.storedLength);
        files.append(std::move(file));
    }
    m_files = std::move(files);
    m_compressed = compressed;
    return true;
}

QByteArray TO3SPackage::magic() const
{
    return m_compressed ? QByteArrayLiteral("O3SP") : QByteArrayLiteral("O3SN");
}

TO3SPFileHeader TO3SPackage::EntryHeader(int index) const
{
    // The blank header has an empty name and both lengths 0.
    if (index < 0 || index >= m_files.size())
        return {};
    return m_files[index].header;
}

QByteArray TO3SPackage::entryBytes(int index, bool *damaged) const
{
    if (damaged)
        *damaged = false;
    if (index < 0 || index >= m_files.size())
        return {};
    const QByteArray &data = m_files[index].data;
    // A stored package returns the entry's own bytes without inflating them.
    if (!m_compressed)
        return data;
    QByteArray out;
    // The second length only sizes the first buffer; damaged is written only when the caller
    // passed a pointer.
    if (!inflateZlibEntry(data, out, kMaxInflatedSize, qsizetype(m_files[index].header.secondLength)) &&
        damaged)
        *damaged = true;
    return out;
}

std::unique_ptr<QBuffer> TO3SPackage::EntryContent(int index) const
{
    // The damaged flag is dropped here, so a broken entry and a bad index both give an empty
    // stream.
    return makeMemoryStream(entryBytes(index));
}

int TO3SPackage::indexOf(QByteArrayView name, QByteArrayView suffix) const
{
    QByteArray wanted;
    wanted.reserve(name.size() + suffix.size());
    // Name "Main" with suffix ".bmp" is matched as "Main.bmp" and finds an entry named "MAIN.BMP".
    wanted.append(name).append(suffix);
    for (int i = 0; i < m_files.size(); ++i)
        if (equalsAsciiNoCase(m_files[i].header.name(), wanted))
            return i;
    return -1;
}

QByteArray TO3SPackage::findEntryBytes(QByteArrayView name, QByteArrayView suffix) const
{
    const int index = indexOf(name, suffix);
    // A missing entry and an empty one both give empty bytes.
    return index < 0 ? QByteArray() : entryBytes(index);
}

std::unique_ptr<QBuffer> TO3SPackage::FindEntry(QByteArrayView name, QByteArrayView suffix) const
{
    return makeMemoryStream(findEntryBytes(name, suffix));
}

std::unique_ptr<QBuffer> TO3SPackage::FindPreviewEntry(QByteArrayView name) const
{
    const int index = indexOf(name);
    // Only a missing name gives nullptr; a damaged entry still gives an empty stream.
    if (index < 0)
        return nullptr;
    return EntryContent(index);
}

} // namespace orva3::skins
