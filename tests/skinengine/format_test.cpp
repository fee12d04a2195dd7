// Bitmaps, skin-data entries, the skin INI vocabulary, shading and colour themes.
#include "skinfixtures.h"

#include "base/stringsinifile.h"
#include "skins/engine/format/skinini.h"
#include "skins/engine/skindata.h"

#include <gtest/gtest.h>

using namespace orva3::skins;
using namespace orva3::skins::testing;
using orva3::TscStringsIniFile;

namespace {

// Writes v in little-endian order at byte offset at, so header fields can be spoiled in place.
void put32(QByteArray &b, int at, qint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

} // namespace

TEST(Dib, RoundTripsEveryDepthItWrites)
{
    // A 13-pixel 1-bit row takes 2 bytes, short of a 4-byte BMP row, so the round trip must handle
    // row padding.
    QImage mono(13, 5, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            mono.setPixel(x, y, uint((x * y) % 2));
    QImage rgb(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            rgb.setPixel(x, y, qRgb(x * 30, y * 80, 200 - x * 20));
    // indexed(9, 4) covers the 8-bit case. The comparison masks off alpha, so only the colour
    // channels must survive.
    for (const QImage &image : {mono, indexed(9, 4), rgb}) {
        const QImage back = dib::decode(dib::encode(image));
        ASSERT_FALSE(back.isNull());
        ASSERT_EQ(back.size(), image.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(back.pixel(x, y) & 0xFFFFFF, image.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    }
}

TEST(Dib, RefusesHeadersThatLie)
{
    const QByteArray good = dib::encode(solid(4, 4, Qt::red));
    ASSERT_FALSE(dib::decode(good).isNull());
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> spoil;
    };
    // BMP header offsets: 2 file size, 10 pixel-data offset, 18 and 22 width and height, 28 bit
    // count, 30 compression. Each case spoils one field, or cuts or re-signs the data, and
    // decoding must return a null image.
    const QList<Case> cases{
        {"file size beyond the data", [](QByteArray &b) { put32(b, 2, b.size() + 100); }},
        {"30000 x 30000 picture", [](QByteArray &b) { put32(b, 18, 30000), put32(b, 22, 30000); }},
        {"negative width", [](QByteArray &b) { put32(b, 18, -4); }},
        {"pixels past the end", [](QByteArray &b) { put32(b, 10, b.size() - 4); }},
        {"unknown bit count", [](QByteArray &b) { b[28] = 5; }},
        {"compressed", [](QByteArray &b) { put32(b, 30, 1); }},
        {"cut short", [](QByteArray &b) { b.truncate(40); }},
        {"no signature", [](QByteArray &b) { b[0] = 'X'; }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good;
        c.spoil(bytes);
        EXPECT_TRUE(dib::decode(bytes).isNull()) << c.what;
    }
}

TEST(Dib, ColourTableSizeFollowsDepthAndColoursUsed)
{
    QImage mono(8, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A 1-bit image gets a 2-entry table, an 8-bit image 256 entries, and true colour none. A
    // non-zero colours-used field at offset 46, here 16, overrides the depth.
    EXPECT_EQ(dib::colourTableSize(dib::encode(mono)), 2);
    EXPECT_EQ(dib::colourTableSize(dib::encode(indexed(4, 4))), 256);
    EXPECT_EQ(dib::colourTableSize(dib::encode(solid(4, 4, Qt::blue))), 0);
    QByteArray withUsed = dib::encode(indexed(4, 4));
    put32(withUsed, 46, 16);
    EXPECT_EQ(dib::colourTableSize(withUsed), 16);
}

TEST(SkinDataEntry, RoundTripsEachVersion)
{
    // Across versions 0 to 3, the inactive picture survives only in 2 and 3 and the roll-up
    // picture only in 1 and 2. The main picture, mask, extra pictures and INI text survive in
    // every version.
    for (int v = 0; v <= 3; ++v) {
        SkinDataEntry e;
        e.outerVersion = v;
        e.version = v;
        e.picture = dib::encode(solid(6, 4, Qt::red));
        e.inactivePicture = dib::encode(solid(6, 4, Qt::gray));
        e.mask = dib::encode(solid(6, 4, Qt::white));
        e.rollUpPicture = dib::encode(solid(6, 2, Qt::green));
        e.rollUpMask = dib::encode(solid(6, 2, Qt::white));
        e.pictures = {dib::encode(solid(3, 3, Qt::blue)), dib::encode(indexed(5, 5))};
        e.iniText = "[VERSION]\r\nformat=1\r\n";
        SkinDataEntry back;
        ASSERT_EQ(parseSkinDataEntry(writeSkinDataEntry(e), back), SkinDataParse::Ok) << v;
        EXPECT_EQ(back.picture, e.picture);
        EXPECT_EQ(back.inactivePicture.isEmpty(), !(v == 2 || v == 3)) << v;
        EXPECT_EQ(back.rollUpPicture.isEmpty(), !(v == 1 || v == 2)) << v;
        EXPECT_EQ(back.mask, e.mask);
        EXPECT_EQ(back.pictures, e.pictures);
        EXPECT_EQ(back.iniText, e.iniText);
    }
}

TEST(SkinDataEntry, BadEntriesAreIgnoredNotTrusted)
{
    const QByteArray good = skinDataEntry(10, 10, "[VERSION]\r\nformat=1\r\n", {solid(2, 2, Qt::red)});
    SkinDataEntry e;
    ASSERT_EQ(parseSkinDataEntry(good, e), SkinDataParse::Ok);
    // Empty input is reported as Empty, not Malformed.
    EXPECT_EQ(parseSkinDataEntry(QByteArray(), e), SkinDataParse::Empty);

    // Entry header layout: outer version at 0, payload length at 4, inner version at 8. A 4 in
    // either version field is too high.
    QByteArray outer4 = good;
    put32(outer4, 0, 4);
    EXPECT_EQ(parseSkinDataEntry(outer4, e), SkinDataParse::VersionTooHigh);
    QByteArray inner4 = good;
    put32(inner4, 8, 4);
    EXPECT_EQ(parseSkinDataEntry(inner4, e), SkinDataParse::VersionTooHigh);
    QByteArray longPayload = good;
    // A payload length equal to the whole entry, which includes its 12-byte header, runs past the
    // end.
    put32(longPayload, 4, good.size());
    EXPECT_EQ(parseSkinDataEntry(longPayload, e), SkinDataParse::Malformed);
    QByteArray lyingBitmap = good;
    // Claims a bitmap of 0x7fffffff bytes inside a short entry.
    put32(lyingBitmap, 12 + 1 + 2, 0x7fffffff); // the window picture's file-size field
    EXPECT_EQ(parseSkinDataEntry(lyingBitmap, e), SkinDataParse::Malformed);
    EXPECT_EQ(parseSkinDataEntry(good.left(good.size() / 2), e), SkinDataParse::Malformed);
}

TEST(SkinIni, ElementsReadTheirFields)
{
    SkinIni ini;
    ini.load(QStringLiteral("[VERSION]\nformat=1\n[PICTURES]\npicture=main.bmp\n0=parts.bmp\n"
                            "[FORMINFO]\nscale=2\nfont=DejaVu Sans\ntextcolor=#102030\n"
                            "[SKINOBJECTS]\nclose=close rect:-24,4,16,14 pic:0 src:0,0\n"
                            "[SKINCONTROLS]\nPlay=button pic:0 normal:1,2,30,24 hover:31,2 "
                            "font:DejaVu_Sans_Mono margins:4,4,4,4\nplay=label\n"));
    // Section and key lookups ignore case, as the upper-case PICTURE and PLAY lookups below show.
    EXPECT_EQ(ini.formatVersion(), 1);
    EXPECT_EQ(ini.scale(), 2);
    EXPECT_EQ(ini.pictureName(QStringLiteral("PICTURE")), QStringLiteral("main.bmp"));
    EXPECT_EQ(ini.pictureName(QStringLiteral("rolluppicture")), QStringLiteral("0")); // a missing key is "0"
    EXPECT_EQ(ini.formInfo().text(QStringLiteral("font")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(*ini.formInfo().colour(QStringLiteral("textcolor")), QColor(0x10, 0x20, 0x30));
    const SkinElement *play = ini.control(QStringLiteral("PLAY"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->kind, QStringLiteral("button")); // the first definition wins
    EXPECT_EQ(*play->rect(QStringLiteral("normal")), QRect(1, 2, 30, 24));
    EXPECT_EQ(*play->point(QStringLiteral("hover")), QPoint(31, 2));
    EXPECT_EQ(play->margins(QStringLiteral("margins")), QMargins(4, 4, 4, 4));
    // Underscores in a field value read as spaces.
    EXPECT_EQ(play->text(QStringLiteral("font")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_FALSE(play->rect(QStringLiteral("hover"))); // a point is not a rect
    ASSERT_NE(ini.object(QStringLiteral("CLOSE")), nullptr);
    EXPECT_EQ(*ini.object(QStringLiteral("close"))->rect(QStringLiteral("rect")), QRect(-24, 4, 16, 14));
}

TEST(Shading, ChannelNumbers)
{
    struct Case {
        int c;
        double dark, bright;
        int want;
    };
    // Worked cases. Darkening: 200 × (1 − 0.3) = 140 and 250 × 0.1 = 25. Brightening moves toward
    // 255: 100 + 155 × 0.5 = 177.5, giving 178, and 255 × 0.9 = 229.5, giving 230. With both,
    // brightening 100 to 177.5 and then halving gives 88.75, or 89.
    for (const Case &k : {Case{200, 0.3, 0.0, 140}, Case{100, 0.0, 0.5, 178}, Case{77, 0.0, 0.0, 77},
                          Case{250, 0.9, 0.0, 25}, Case{0, 0.0, 0.9, 230}, Case{100, 0.5, 0.5, 89}})
        EXPECT_EQ(TspSkinData::shadeChannel(k.c, k.dark, k.bright), k.want)
            << k.c << " " << k.dark << " " << k.bright;
}

TEST(SkinData, ShadingRebuildsFromTheLoadedPictures)
{
    TspSkinData data;
    const QByteArray entry = skinDataEntry(4, 4, "[FORMINFO]\r\nscale=1\r\n", {}, QColor(200, 100, 0));
    // At darkness 0.3 the 200, 100, 0 fill becomes 140, 70, 0. Loading again at 0 restores the
    // original, so shading starts from the loaded picture each time.
    data.Load(entry, 0, QStringLiteral("ORVA3"), 0.3, 0.0);
    EXPECT_EQ(data.picture().pixel(1, 1) & 0xFFFFFF, qRgb(140, 70, 0) & 0xFFFFFF);
    data.Load(entry, 2, QStringLiteral("ORVA3"), 0.0, 0.0);
    EXPECT_EQ(data.picture().pixel(1, 1) & 0xFFFFFF, qRgb(200, 100, 0) & 0xFFFFFF);
    EXPECT_EQ(data.windowSize(), QSize(4, 4));
}

TEST(SkinData, PaletteEntryRecoloursAnEightBitPicture)
{
    const QByteArray ini = "[PICTURES]\r\npicture=main.bmp\r\n0=parts.bmp\r\n1=other.bmp\r\n";
    const QByteArray entry = skinDataEntry(4, 4, ini, {indexed(4, 4), indexed(4, 4)});
    TscStringsIniFile colours;
    // Under the form's section, parts and main map to the red palette and other maps to the short
    // one.
    colours.LoadFromText(QStringLiteral("[orva3]\nparts=red\nother=short\nmain=red\n"));
    QByteArray red, shortPalette(1020, '\0');
    for (int i = 0; i < 256; ++i)
        red += QByteArray("\0\0\xff\0", 4); // blue, green, red, reserved
    SkinThemeSource theme;
    theme.colourTable = &colours;
    theme.theme = 1;
    theme.findEntry = [&](const QByteArray &name) {
        return name == "red" ? red : name == "short" ? shortPalette : QByteArray();
    };
    TspSkinData data;
    std::vector<int> changes;
    QObject::connect(&data, &TspSkinData::changed, [&] { changes.push_back(1); });
    data.Load(entry, 0, QStringLiteral("ORVA3"), 0, 0, theme);
    ASSERT_EQ(data.pictures().size(), 2);
    EXPECT_EQ(data.pictures()[0].pixel(2, 1) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    // The wrong length leaves the picture as loaded; a 24-bit picture has no table to replace.
    EXPECT_EQ(data.pictures()[1].pixel(2, 1) & 0xFFFFFF, indexed(4, 4).pixel(2, 1) & 0xFFFFFF);
    // The window picture is 24-bit, so it keeps its loaded colour even though main maps to red.
    EXPECT_EQ(data.picture().pixel(0, 0) & 0xFFFFFF, qRgb(40, 50, 60) & 0xFFFFFF);
    // The load-time copy is untouched, so the theme can be taken back.
    EXPECT_EQ(data.pictureCopies()[0], dib::encode(indexed(4, 4)));
    // Theme 0 with no entry lookup brings back the loaded pictures. changed fires once per Load,
    // two times in all.
    data.Load(entry, 1, QStringLiteral("ORVA3"), 0, 0, SkinThemeSource{&colours, 0, {}});
    EXPECT_EQ(data.pictures()[0].pixel(2, 1) & 0xFFFFFF, indexed(4, 4).pixel(2, 1) & 0xFFFFFF);
    EXPECT_EQ(changes.size(), 2u);
}

TEST(SkinData, FontEntryReplacesTheIniTextUnderItsTheme)
{
    const QByteArray entry = skinDataEntry(4, 4, "[FORMINFO]\r\ntextcolor=#111111\r\n");
    TscStringsIniFile colours;
    // The font entry's name is Font, then the form key, then the theme number: Font + ORVA3 + 3.
    SkinThemeSource theme{&colours, 3, [](const QByteArray &name) {
                              return name == "FontORVA33" ? QByteArray("[FORMINFO]\r\ntextcolor=#ff0000\r\n")
                                                          : QByteArray();
                          }};
    TspSkinData data;
    data.Load(entry, 0, QStringLiteral("ORVA3"), 0, 0, theme);
    EXPECT_EQ(*data.ini().formInfo().colour(QStringLiteral("textcolor")), QColor(255, 0, 0));
    // Loaded without a theme, the entry's own INI text, and so its own colour, comes back.
    data.Load(entry, 0, QStringLiteral("ORVA3"), 0, 0);
    EXPECT_EQ(*data.ini().formInfo().colour(QStringLiteral("textcolor")), QColor(0x11, 0x11, 0x11));
}

TEST(SkinData, VersionFourKeepsThePreviousSkinAndMasksMustFit)
{
    TspSkinData data;
    SkinDataEntry e;
    e.picture = dib::encode(solid(8, 6, Qt::red));
    e.mask = dib::encode(solid(8, 6, Qt::white));
    e.iniText = "[FORMINFO]\r\nscale=1\r\n";
    ASSERT_EQ(data.Load(writeSkinDataEntry(e), 0, QStringLiteral("ORVA3"), 0, 0),
              TspSkinData::LoadResult::Loaded);
    EXPECT_EQ(data.maskRegion().boundingRect(), QRect(0, 0, 8, 6));
    QByteArray v4 = writeSkinDataEntry(e);
    put32(v4, 0, 4);
    // A version-4 entry is Ignored, and the previous 8 x 6 skin stays.
    EXPECT_EQ(data.Load(v4, 0, QStringLiteral("ORVA3"), 0, 0), TspSkinData::LoadResult::Ignored);
    EXPECT_EQ(data.windowSize(), QSize(8, 6));
    e.mask = dib::encode(solid(5, 6, Qt::white)); // the wrong size: no mask rather than a wrong cut
    data.Load(writeSkinDataEntry(e), 0, QStringLiteral("ORVA3"), 0, 0);
    EXPECT_TRUE(data.maskRegion().isEmpty());
    // Empty bytes clear the data and report Emptied.
    EXPECT_EQ(data.Load(QByteArray(), 0, QStringLiteral("ORVA3"), 0, 0), TspSkinData::LoadResult::Emptied);
    EXPECT_TRUE(data.isEmpty());
}

TEST(SkinData, PicturesShareAPixelBudget)
{
    // Small 1-bit bitmaps decode to far more memory than they take in the entry; past the budget
    // further pictures count as absent.
    QImage big(2048, 2048, QImage::Format_Mono);
    big.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    big.fill(1);
    // Eight 2048 x 2048 pictures of about 4.2 million pixels each. Their decoded total must stay
    // within kMaxSkinPixels, so the last one comes back null.
    const QList<QImage> pictures(8, big);
    TspSkinData data;
    data.Load(skinDataEntry(4, 4, "", pictures), 0, QStringLiteral("ORVA3"), 0, 0);
    ASSERT_EQ(data.pictures().size(), 8);
    qint64 decoded = 0;
    for (const QImage &p : data.pictures())
        decoded += qint64(p.width()) * p.height();
    EXPECT_LE(decoded, TspSkinData::kMaxSkinPixels);
    EXPECT_FALSE(data.pictures().first().isNull());
    EXPECT_TRUE(data.pictures().last().isNull());
    EXPECT_FALSE(data.picture().isNull()); // the window picture came first
}
