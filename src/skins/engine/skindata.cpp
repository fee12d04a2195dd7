#include "skins/engine/skindata.h"

#include "base/stringsinifile.h"
#include "base/textcodec.h"
#include "skins/engine/format/dib.h"
#include "skins/engine/format/skindataentry.h"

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
    TspSkinData::LoadedEntry loaded;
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
        m_loaded = d.loaded;
        useLoaded();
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
    d.loaded = m_loaded;
    QList<DecodedEntry> &cache = decodedCache();
    cache.prepend(std::move(d));
    if (cache.size() > kDecodedCacheSize)
        cache.removeLast();
}

namespace {
// The window shape a mask gives: white is the window, black is cut away. A mask that does not
// match its picture's size is not used: the window stays rectangular rather than cut wrongly.
QRegion regionOfMask(const QByteArray &bytes, const QImage &picture, int s)
{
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
}
} // namespace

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
    m_loaded.source = entry.source;
    m_loaded.picture = admit(entry.picture);
    m_loaded.inactive = admit(entry.inactivePicture);
    m_loaded.rollUp = admit(entry.rollUpPicture);
    m_loaded.pictures.clear();
    for (const QByteArray &p : entry.pictures)
        m_loaded.pictures.append(admit(p));
    m_loaded.iniText = decodeLegacyText(entry.iniText);
    SkinIni ini;
    ini.load(m_loaded.iniText);
    // The scale goes on the pictures as they are made: set later on a shared image (the pixmap
    // caches below) it would cost a copy of every picture.
    const int scale = ini.scale();
    auto decodeScaled = [scale](const QByteArray &bitmap) {
        QImage image = dib::decode(bitmap);
        if (!image.isNull())
            image.setDevicePixelRatio(scale);
        return image;
    };
    m_loaded.decodedPicture = decodeScaled(m_loaded.picture);
    m_loaded.decodedInactive = decodeScaled(m_loaded.inactive);
    m_loaded.decodedRollUp = decodeScaled(m_loaded.rollUp);
    m_loaded.decodedPictures.clear();
    for (const QByteArray &p : std::as_const(m_loaded.pictures))
        m_loaded.decodedPictures.append(decodeScaled(p));
    m_loaded.mask = regionOfMask(entry.mask, m_loaded.decodedPicture, scale);
    m_loaded.rollUpMask = regionOfMask(entry.rollUpMask, m_loaded.decodedRollUp, scale);
    useLoaded();
}

void TspSkinData::useLoaded()
{
    m_iniText = m_loaded.iniText;
    m_ini.load(m_iniText);
    m_themedPicture = m_loaded.decodedPicture;
    m_themedInactive = m_loaded.decodedInactive;
    m_themedRollUp = m_loaded.decodedRollUp;
    m_themedPictures = m_loaded.decodedPictures;
}

void TspSkinData::applyColourTheme(const QString &skinKey, const SkinThemeSource &theme)
{
    if (!theme.colourTable)
        return;
    // Each theme starts from the pictures and text as loaded, so switching from a theme that
    // recoloured a picture to one that does not brings the loaded colours back.
    useLoaded();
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
        QImage recoloured = dib::decode(duplicate);
        if (!recoloured.isNull()) {
            recoloured.setDevicePixelRatio(m_ini.scale());
            themed = recoloured;
        }
    };
    recolour(QStringLiteral("picture"), m_loaded.picture, m_themedPicture);
    recolour(QStringLiteral("RollUpPicture"), m_loaded.rollUp, m_themedRollUp);
    for (int i = 0; i < m_loaded.pictures.size() && i < m_themedPictures.size(); ++i)
        recolour(QString::number(i), m_loaded.pictures[i], m_themedPictures[i]);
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
