/*
 * Reads and writes the skin-data entry layout through a cursor that checks its bounds. parse reads
 * the outer header, then runs a second Reader limited to the declared payload, so nothing past the
 * payload is read. The version decides which flagged pictures are present, in the same order
 * writeSkinDataEntry emits them. The two public parse functions differ only in whether pictures
 * are copied or point into the caller's bytes.
 */
#include "skins/engine/format/skindataentry.h"

#include <QtEndian>

namespace orva3::skins {

namespace {

// Each read checks the bytes left before touching them; a failed read ends the parse, so the
// position after it does not matter.
class Reader {
public:
    // inPlace: bitmaps point into the bytes instead of being copied.
    Reader(QByteArrayView bytes, bool inPlace) : m_bytes(bytes), m_inPlace(inPlace) {}

    bool int32(qint32 &value)
    {
        if (m_bytes.size() - m_at < 4)
            return false;
        value = qFromLittleEndian<qint32>(m_bytes.data() + m_at);
        m_at += 4;
        return true;
    }

    bool byte(quint8 &value)
    {
        if (m_at >= m_bytes.size())
            return false;
        value = quint8(m_bytes[m_at++]);
        return true;
    }

    // A bitmap file whose length is its own file-size field (offset 2).
    bool bitmap(QByteArray &out)
    {
        // Six bytes cover the signature and the four-byte size field. The size must cover at least
        // those and fit in the bytes left, so a bitmap never reaches past the view; its header is
        // not checked here.
        if (m_bytes.size() - m_at < 6)
            return false;
        const quint32 size = qFromLittleEndian<quint32>(m_bytes.data() + m_at + 2);
        if (size < 6 || size > quint64(m_bytes.size() - m_at))
            return false;
        // In place, the result refers to the view's storage without owning it.
        out = m_inPlace ? QByteArray::fromRawData(m_bytes.data() + m_at, qsizetype(size))
                        : m_bytes.sliced(m_at, size).toByteArray();
        m_at += size;
        return true;
    }

    bool flaggedBitmap(QByteArray &out)
    {
        quint8 flag = 0;
        if (!byte(flag))
            return false;
        out.clear();
        // A nonzero flag means absent and leaves out empty; only flag 0 is followed by a bitmap.
        return flag != 0 || bitmap(out);
    }

    QByteArrayView rest() const { return m_bytes.sliced(m_at); }

private:
    QByteArrayView m_bytes;
    bool m_inPlace;
    qsizetype m_at = 0;
};

SkinDataParse failWith(SkinDataParse result, QString *why, const QString &text)
{
    if (why)
        *why = text;
    return result;
}

void put32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putFlagged(QByteArray &out, const QByteArray &bitmap)
{
    out.append(bitmap.isEmpty() ? '\1' : '\0');
    out.append(bitmap);
}

} // namespace

namespace {
SkinDataParse parse(QByteArrayView bytes, SkinDataEntry &entry, QString *why, bool inPlace)
{
    entry = SkinDataEntry{};
    if (bytes.isEmpty())
        return SkinDataParse::Empty;
    Reader outer(bytes, inPlace);
    qint32 payloadLength = 0;
    if (!outer.int32(entry.outerVersion) || !outer.int32(payloadLength))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("entry shorter than its header"));
    if (entry.outerVersion > 3)
        return failWith(SkinDataParse::VersionTooHigh, why, QStringLiteral("outer version above 3"));
    // Bytes after the declared payload are never read.
    if (entry.outerVersion < 0 || payloadLength < 0 || payloadLength > outer.rest().size())
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("payload length outside the entry"));
    Reader r(outer.rest().first(payloadLength), inPlace);
    if (!r.int32(entry.version))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("no version"));
    if (entry.version > 3)
        return failWith(SkinDataParse::VersionTooHigh, why, QStringLiteral("version above 3"));
    if (entry.version < 0)
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("negative version"));
    const int v = entry.version;
    if (!r.flaggedBitmap(entry.picture))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("picture"));
    if ((v == 2 || v == 3) && !r.flaggedBitmap(entry.inactivePicture))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("inactive picture"));
    if (!r.flaggedBitmap(entry.mask))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("mask"));
    // Version 0 carries picture and mask, 1 adds the roll-up pair, 2 has all five, and 3 has
    // picture, inactive picture and mask.
    if ((v == 1 || v == 2) && (!r.flaggedBitmap(entry.rollUpPicture) || !r.flaggedBitmap(entry.rollUpMask)))
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("roll-up pictures"));
    qint32 count = 0;
    // Bounding the count stops a large count from looping far past the data, and each picture must
    // still be present in full.
    if (!r.int32(count) || count < 0 || count > kMaxSkinPictures)
        return failWith(SkinDataParse::Malformed, why, QStringLiteral("picture count"));
    for (qint32 i = 0; i < count; ++i) {
        QByteArray picture;
        if (!r.bitmap(picture))
            return failWith(SkinDataParse::Malformed, why, QStringLiteral("picture %1").arg(i));
        entry.pictures.append(picture);
    }
    // Whatever follows the pictures inside the payload is the INI text, which may be empty.
    entry.iniText = r.rest().toByteArray();
    return SkinDataParse::Ok;
}
} // namespace

SkinDataParse parseSkinDataEntry(QByteArrayView bytes, SkinDataEntry &entry, QString *why)
{
    return parse(bytes, entry, why, false);
}

SkinDataParse parseSkinDataEntryInPlace(const QByteArray &bytes, SkinDataEntry &entry, QString *why)
{
    const SkinDataParse result = parse(bytes, entry, why, true);
    // Keeping bytes in the entry keeps the storage the pictures point into alive for as long as
    // the entry holds it.
    if (result == SkinDataParse::Ok)
        entry.source = bytes;
    else
        entry = SkinDataEntry{}; // nothing may point into bytes without holding them
    return result;
}

// Fields are written in the order parse reads them. Pictures in the list get no flag, so each must
// be a whole bitmap file whose file-size field equals its length to read back.
QByteArray writeSkinDataEntry(const SkinDataEntry &entry)
{
    QByteArray payload;
    const int v = entry.version;
    put32(payload, v);
    putFlagged(payload, entry.picture);
    if (v == 2 || v == 3)
        putFlagged(payload, entry.inactivePicture);
    putFlagged(payload, entry.mask);
    if (v == 1 || v == 2) {
        putFlagged(payload, entry.rollUpPicture);
        putFlagged(payload, entry.rollUpMask);
    }
    put32(payload, qint32(entry.pictures.size()));
    for (const QByteArray &p : entry.pictures)
        payload.append(p);
    payload.append(entry.iniText);
    QByteArray out;
    put32(out, entry.outerVersion);
    put32(out, qint32(payload.size()));
    out.append(payload);
    return out;
}

} // namespace orva3::skins
