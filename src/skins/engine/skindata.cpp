#include "skins/engine/skindata.h"

#include "base/textcodec.h"
#include "skins/engine/format/dib.h"
#include "skins/engine/format/skindataentry.h"
#include "skins/package/stringsinifile.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <tuple>

namespace orva3::skins {

TspSkinData::TspSkinData(QObject *parent) : QObject(parent)
{}

int TspSkinData::shadeChannel(int c, double darkness, double brightness)
{
    double v = c;
    if (brightness > 0)
        v = std::round((1.0 - brightness) * v + 255.0 * brightness);
    if (darkness > 0)
        v = std::round((1.0 - darkness) * v);
    return std::clamp(int(v), 0, 255);
}

QImage TspSkinData::shaded(const QImage &base, double darkness, double brightness)
{
    if (base.isNull() || (darkness <= 0 && brightness <= 0))
        return base;
    uchar table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = uchar(shadeChannel(c, darkness, brightness));
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            px[x] = qRgb(table[qRed(px[x])], table[qGreen(px[x])], table[qBlue(px[x])]);
    }
    return out;
}

QColor TspSkinData::shade(const QColor &colour) const
{
    if (m_darkness <= 0 && m_brightness <= 0)
        return colour;
    return QColor(shadeChannel(colour.red(), m_darkness, m_brightness),
                  shadeChannel(colour.green(), m_darkness, m_brightness),
                  shadeChannel(colour.blue(), m_darkness, m_brightness), colour.alpha());
}

TspSkinData::LoadResult TspSkinData::Load(const QByteArray &bytes, int level, const QString &skinKey,
                                          double darkness, double brightness, const SkinThemeSource &theme)
{
    Q_EMIT aboutToChange();
    LoadResult result = LoadResult::Loaded;
    if (level <= 0) {
        SkinDataEntry entry;
        if (restoreDecoded(bytes)) {
            // Another window loaded the same entry: its decoded pictures are shared.
        } else {
            switch (parseSkinDataEntryInPlace(bytes, entry)) {
            case SkinDataParse::Ok:
                loadEntry(entry);
                rememberDecoded(bytes);
                break;
            case SkinDataParse::Empty:
                loadEntry(SkinDataEntry{});
                result = LoadResult::Emptied;
                break;
            case SkinDataParse::VersionTooHigh:
            case SkinDataParse::Malformed:
                // The window keeps the skin it had.
                result = LoadResult::Ignored;
                break;
            }
        }
    }
    if (level <= 1)
        applyColourTheme(skinKey, theme);
    m_darkness = std::clamp(darkness, 0.0, 0.9);
    m_brightness = std::clamp(brightness, 0.0, 0.9);
    if (level <= 2)
        applyShading();
    m_pixmapCache.clear();
    for (QPixmap &p : m_windowCache)
        p = QPixmap();
    Q_EMIT changed();
    return result;
}

namespace {
// The decoded state of a skin-data entry. Windows that share one entry (the playlist, equalizer
// and media library often do) decode its pictures once and share the images; an entry is
// recognised by its size and two independent hashes of its bytes.
struct DecodedEntry {
    qsizetype size = 0;
    size_t hash1 = 0, hash2 = 0;
    QByteArray source; // what the copies point into
    QByteArray pictureCopy, inactiveCopy, rollUpCopy;
    QList<QByteArray> pictureCopies;
    QString iniText;
    QImage picture, inactive, rollUp;
    QList<QImage> pictures;
    QRegion mask, rollUpMask;
};
constexpr int kDecodedCacheSize = 6;

QList<DecodedEntry> &decodedCache()
{
    static QList<DecodedEntry> cache; // newest first
    return cache;
}

std::tuple<qsizetype, size_t, size_t> entryKey(QByteArrayView bytes)
{
    return {bytes.size(), qHash(bytes, 0x5eed1), qHash(bytes, 0x5eed2)};
}
} // namespace

void TspSkinData::clearDecodedCache()
{
    decodedCache().clear();
}

bool TspSkinData::restoreDecoded(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    const auto [size, h1, h2] = entryKey(bytes);
    QList<DecodedEntry> &cache = decodedCache();
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const DecodedEntry &d = cache[i];
        if (d.size != size || d.hash1 != h1 || d.hash2 != h2)
            continue;
        m_entrySource = d.source;
        m_pictureCopy = d.pictureCopy;
        m_inactiveCopy = d.inactiveCopy;
        m_rollUpCopy = d.rollUpCopy;
        m_pictureCopies = d.pictureCopies;
        m_loadedIniText = d.iniText;
        m_iniText = m_loadedIniText;
        m_ini.load(m_iniText);
        m_themedPicture = d.picture;
        m_themedInactive = d.inactive;
        m_themedRollUp = d.rollUp;
        m_themedPictures = d.pictures;
        m_maskRegion = d.mask;
        m_rollUpMaskRegion = d.rollUpMask;
        cache.move(i, 0);
        return true;
    }
    return false;
}

void TspSkinData::rememberDecoded(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    DecodedEntry d;
    std::tie(d.size, d.hash1, d.hash2) = entryKey(bytes);
    d.source = m_entrySource;
    d.pictureCopy = m_pictureCopy;
    d.inactiveCopy = m_inactiveCopy;
    d.rollUpCopy = m_rollUpCopy;
    d.pictureCopies = m_pictureCopies;
    d.iniText = m_loadedIniText;
    d.picture = m_themedPicture;
    d.inactive = m_themedInactive;
    d.rollUp = m_themedRollUp;
    d.pictures = m_themedPictures;
    d.mask = m_maskRegion;
    d.rollUpMask = m_rollUpMaskRegion;
    QList<DecodedEntry> &cache = decodedCache();
    cache.prepend(std::move(d));
    if (cache.size() > kDecodedCacheSize)
        cache.removeLast();
}

void TspSkinData::loadEntry(const SkinDataEntry &entry)
{
    // Pictures that do not decode count as absent: the window still loads the rest. A skin's
    // pictures together may hold at most kMaxSkinPixels pixels; a small entry of 1-bit pictures
    // could otherwise ask for gigabytes once decoded. Pictures past the budget count as absent.
    qint64 budget = kMaxSkinPixels;
    auto admit = [&budget](const QByteArray &bitmap) {
        dib::DibInfo info;
        if (bitmap.isEmpty() || !dib::parseHeader(bitmap, info))
            return QByteArray();
        const qint64 pixels = qint64(info.width) * std::abs(qint64(info.height));
        if (pixels > budget)
            return QByteArray();
        budget -= pixels;
        return bitmap;
    };
    m_entrySource = entry.source;
    m_pictureCopy = admit(entry.picture);
    m_inactiveCopy = admit(entry.inactivePicture);
    m_rollUpCopy = admit(entry.rollUpPicture);
    m_pictureCopies.clear();
    for (const QByteArray &p : entry.pictures)
        m_pictureCopies.append(admit(p));
    m_loadedIniText = decodeLegacyText(entry.iniText);
    m_iniText = m_loadedIniText;
    m_ini.load(m_iniText);
    // The scale goes on the pictures as they are made: set later on a shared image (the pixmap
    // caches below) it would cost a copy of every picture.
    const int scale = m_ini.scale();
    auto decodeScaled = [scale](const QByteArray &bitmap) {
        QImage image = dib::decode(bitmap);
        if (!image.isNull())
            image.setDevicePixelRatio(scale);
        return image;
    };
    m_themedPicture = decodeScaled(m_pictureCopy);
    m_themedInactive = decodeScaled(m_inactiveCopy);
    m_themedRollUp = decodeScaled(m_rollUpCopy);
    m_themedPictures.clear();
    for (const QByteArray &p : std::as_const(m_pictureCopies))
        m_themedPictures.append(decodeScaled(p));
    rebuildMasks(entry.mask, entry.rollUpMask);
}

void TspSkinData::rebuildMasks(const QByteArray &mask, const QByteArray &rollUpMask)
{
    // White is the window, black is cut away. A mask that does not match its picture's size is
    // not used: the window stays rectangular rather than being cut wrongly.
    const int s = m_ini.scale();
    auto region = [s](const QByteArray &bytes, const QImage &picture) {
        const QImage m = dib::decode(bytes);
        if (m.isNull() || picture.isNull() || m.size() != picture.size())
            return QRegion();
        // Runs of white pixels per row, at window pixels (every s-th pixel of the mask); rows
        // with the same runs are merged into taller rectangles.
        const int w = m.width() / s, h = m.height() / s;
        QRegion out;
        QList<QPair<int, int>> previous;
        int bandTop = 0;
        auto flush = [&](int bandBottom) {
            for (const auto &[x0, x1] : std::as_const(previous))
                out += QRect(x0, bandTop, x1 - x0, bandBottom - bandTop);
        };
        for (int y = 0; y < h; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(m.constScanLine(y * s));
            QList<QPair<int, int>> runs;
            int x = 0;
            while (x < w) {
                while (x < w && (row[x * s] & 0xFFFFFF) == 0)
                    ++x;
                const int start = x;
                while (x < w && (row[x * s] & 0xFFFFFF) != 0)
                    ++x;
                if (x > start)
                    runs.append({start, x});
            }
            if (runs != previous) {
                flush(y);
                previous = runs;
                bandTop = y;
            }
        }
        flush(h);
        return out;
    };
    m_maskRegion = region(mask, m_themedPicture);
    m_rollUpMaskRegion = region(rollUpMask, m_themedRollUp);
}

void TspSkinData::applyColourTheme(const QString &skinKey, const SkinThemeSource &theme)
{
    if (!theme.colourTable)
        return;
    // Each theme starts from the pictures and text as loaded, so switching from a theme that
    // recoloured a picture to one that does not brings the loaded colours back.
    m_iniText = m_loadedIniText;
    m_ini.load(m_iniText);
    m_themedPicture = dib::decode(m_pictureCopy);
    m_themedRollUp = dib::decode(m_rollUpCopy);
    for (int i = 0; i < m_pictureCopies.size() && i < m_themedPictures.size(); ++i)
        m_themedPictures[i] = dib::decode(m_pictureCopies[i]);
    const QByteArray key = skinKey.toLatin1();
    if (theme.findEntry) {
        const QByteArray font = theme.findEntry("Font" + key + QByteArray::number(theme.theme));
        if (!font.isEmpty()) {
            m_iniText = decodeLegacyText(font);
            m_ini.load(m_iniText);
        }
    }
    // Picture n of the theme is the picture named under key n in [PICTURES].
    auto recolour = [&](const QString &pictureKey, const QByteArray &copy, QImage &themed) {
        if (copy.isEmpty() || !theme.findEntry)
            return;
        const QString base = QFileInfo(m_ini.pictureName(pictureKey)).completeBaseName();
        const QString palette = theme.colourTable->ReadString(skinKey.toLower(), base, QString());
        if (palette.isEmpty())
            return;
        const QByteArray colours = theme.findEntry(palette.toLatin1());
        const int tableSize = dib::colourTableSize(copy);
        if (tableSize == 0 || colours.size() != qsizetype(tableSize) * 4)
            return; // a palette of the wrong length leaves the picture as it is
        dib::DibInfo info;
        if (!dib::parseHeader(copy, info))
            return;
        QByteArray duplicate = copy;
        const qsizetype at = dib::kFileHeaderSize + info.headerSize;
        if (at + colours.size() > duplicate.size())
            return;
        duplicate.replace(at, colours.size(), colours);
        const QImage recoloured = dib::decode(duplicate);
        if (!recoloured.isNull())
            themed = recoloured;
    };
    recolour(QStringLiteral("picture"), m_pictureCopy, m_themedPicture);
    recolour(QStringLiteral("RollUpPicture"), m_rollUpCopy, m_themedRollUp);
    for (int i = 0; i < m_pictureCopies.size() && i < m_themedPictures.size(); ++i)
        recolour(QString::number(i), m_pictureCopies[i], m_themedPictures[i]);
}

void TspSkinData::applyShading()
{
    m_picture = shaded(m_themedPicture, m_darkness, m_brightness);
    m_inactive = shaded(m_themedInactive, m_darkness, m_brightness);
    m_rollUp = shaded(m_themedRollUp, m_darkness, m_brightness);
    m_pictures.clear();
    for (const QImage &p : std::as_const(m_themedPictures))
        m_pictures.append(shaded(p, m_darkness, m_brightness));
}

QSize TspSkinData::windowSize() const
{
    return m_picture.isNull() ? QSize() : m_picture.size() / m_ini.scale();
}

QSize TspSkinData::rollUpSize() const
{
    return m_rollUp.isNull() ? QSize() : m_rollUp.size() / m_ini.scale();
}

QPixmap TspSkinData::pixmap(int index) const
{
    if (index < 0 || index >= m_pictures.size() || m_pictures[index].isNull())
        return {};
    if (m_pixmapCache.size() != m_pictures.size())
        m_pixmapCache = QList<QPixmap>(m_pictures.size());
    QPixmap &p = m_pixmapCache[index];
    if (p.isNull()) {
        p = QPixmap::fromImage(m_pictures[index]);
        p.setDevicePixelRatio(m_ini.scale());
    }
    return p;
}

QPixmap TspSkinData::windowPixmap(bool active, bool rolledUp) const
{
    const QImage *source = &m_picture;
    int slot = 0;
    if (rolledUp && !m_rollUp.isNull()) {
        source = &m_rollUp;
        slot = 2;
    } else if (!active && !m_inactive.isNull() && m_inactive.size() == m_picture.size()) {
        source = &m_inactive;
        slot = 1;
    }
    QPixmap &p = m_windowCache[slot];
    if (p.isNull() && !source->isNull()) {
        p = QPixmap::fromImage(*source);
        p.setDevicePixelRatio(m_ini.scale());
    }
    return p;
}

} // namespace orva3::skins
