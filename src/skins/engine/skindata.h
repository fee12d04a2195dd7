#pragma once
// TspSkinData: the looks of one window, loaded from a skin-data entry. It keeps the window
// picture, inactive picture, mask, roll-up picture and mask, the further pictures, a load-time
// copy of the pictures a colour theme or shading rebuilds, and the parsed skin INI text.
// Controls and the frame draw from it and repaint when it says the skin changed.

#include "skins/engine/format/skinini.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRegion>

#include <functional>

namespace orva3 {
class TscStringsIniFile;
}

namespace orva3::skins {

// What a load needs beyond the entry: the colour table of the chosen theme (none until a theme
// is chosen), the theme number, and a way to read other package entries (palettes, "Font" texts).
struct SkinThemeSource {
    const TscStringsIniFile *colourTable = nullptr;
    int theme = 0;
    std::function<QByteArray(const QByteArray &name)> findEntry;
};

class TspSkinData : public QObject {
    Q_OBJECT
public:
    enum class LoadResult { Loaded, Emptied, Ignored };
    // All pictures of one skin together (the mask and roll-up mask aside).
    static constexpr qint64 kMaxSkinPixels = qint64(24) * 1024 * 1024;

    explicit TspSkinData(QObject *parent = nullptr);

    // Loads at level 0 (new entry), 1 (colour theme) or 2 (darkness and brightness): see the
    // engine's documentation. Emits aboutToChange() first and changed() last, whatever happens.
    LoadResult Load(const QByteArray &entry, int level, const QString &skinKey, double darkness,
                    double brightness, const SkinThemeSource &theme = {});

    bool isEmpty() const { return m_picture.isNull(); }
    // Pictures as they are drawn now (recoloured and shaded).
    const QImage &picture() const { return m_picture; }
    const QImage &inactivePicture() const { return m_inactive; }
    const QImage &rollUpPicture() const { return m_rollUp; }
    const QList<QImage> &pictures() const { return m_pictures; }
    // The bitmap files as loaded (the pictures colour themes and shading start from).
    const QByteArray &pictureCopy() const { return m_loaded.picture; }
    const QByteArray &rollUpPictureCopy() const { return m_loaded.rollUp; }
    const QList<QByteArray> &pictureCopies() const { return m_loaded.pictures; }

    // Window shape in window pixels; empty when the skin has no usable mask.
    const QRegion &maskRegion() const { return m_loaded.mask; }
    const QRegion &rollUpMaskRegion() const { return m_loaded.rollUpMask; }

    // Sizes in window pixels (picture size / scale).
    QSize windowSize() const;
    QSize rollUpSize() const;
    int scale() const { return m_ini.scale(); }

    const QString &iniText() const { return m_iniText; }
    const SkinIni &ini() const { return m_ini; }
    double darkness() const { return m_darkness; }
    double brightness() const { return m_brightness; }

    // A skin colour with the current shading applied, so text and lists darken with the pictures.
    QColor shade(const QColor &colour) const;
    // Cached pixmap of a further picture (device pixel ratio = scale); null when absent.
    QPixmap pixmap(int index) const;
    QPixmap windowPixmap(bool active, bool rolledUp) const;

    // Forgets the decoded entries other windows could share (a new package replaces them all).
    static void clearDecodedCache();
    // The shading of one channel value (exposed for tests).
    static int shadeChannel(int c, double darkness, double brightness);

Q_SIGNALS:
    void aboutToChange();
    void changed();

private:
public:
    // An entry as loaded: its bytes, the bitmap files within them, their decoded pictures, the
    // masks and the text. Windows that load the same entry share one (skindata.cpp).
    struct LoadedEntry {
        QByteArray source; // the entry's bytes the bitmap files point into
        QByteArray picture, inactive, rollUp;
        QList<QByteArray> pictures;
        QImage decodedPicture, decodedInactive, decodedRollUp;
        QList<QImage> decodedPictures;
        QRegion mask, rollUpMask;
        QString iniText;
    };

private:
    void loadEntry(const struct SkinDataEntry &entry);
    bool restoreDecoded(QByteArrayView bytes);
    void rememberDecoded(QByteArrayView bytes);
    // The loaded text and pictures become the current ones (before any theme or shading).
    void useLoaded();
    void applyColourTheme(const QString &skinKey, const SkinThemeSource &theme);
    void applyShading();
    static QImage shaded(const QImage &base, double darkness, double brightness);

    QImage m_picture, m_inactive, m_rollUp;
    QList<QImage> m_pictures;
    // The pictures colour themes produced (the load-time pictures when no theme applies).
    QImage m_themedPicture, m_themedInactive, m_themedRollUp;
    QList<QImage> m_themedPictures;
    LoadedEntry m_loaded;
    QString m_iniText;
    SkinIni m_ini;
    double m_darkness = 0;
    double m_brightness = 0;
    mutable QList<QPixmap> m_pixmapCache;
    mutable QPixmap m_windowCache[4];
};

} // namespace orva3::skins
