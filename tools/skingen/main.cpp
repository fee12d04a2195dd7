// skingen: draws a generated skin and writes the folder o3sp packs.
//   skingen NAME SOURCE_DIR STAGE_DIR
// SOURCE_DIR/skin.ini is the manifest: [STYLE] colours; [ENTRIES] the package entries in order,
// each "entry name=kind:argument":
//   skindata:FILE.ini     a skin-data entry drawn from the skin INI text in FILE.ini
//   file:FILE             FILE copied as it is (scripts, layout rules, NAME, AUTHOR, theme list)
//   table:FILE.ini        INI text with its 32-bit length in front (processor and colour tables)
//   glyph:NAME,W,H[,OVER] a glyph bitmap, W x H window pixels, drawn on the OVER background
//   logo:W,H              the logo bitmap
//   status:SIZE,GLYPH,... the status pictures over the visualisation, SIZE x SIZE pixels each
//   preview:FILE.ini,SCRIPT,FORM   the chooser's preview of a window
//   palette:#RRGGBB       the 8-bit pictures' palette with that accent (colour themes)
//   font:FILE.ini,#from>#to,...    skin INI text with colours replaced (a theme's "Font" entry)
// [STYLE] scale=2 draws the skin-data pictures at twice their window size.
#include "skinart.h"

#include "base/stringsinifile.h"
#include "skins/engine/format/dib.h"
#include "skins/engine/format/skindataentry.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

using namespace orva3;

namespace {

// Set once in main from the command line; every manifest path is resolved against one of these.
QString sourceDir;
QString stageDir;

// Exits with status 1 on any bad input or I/O failure, so a run either finishes every entry or
// stops.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "skingen: %s\n", qPrintable(why));
    std::exit(1);
}

// A missing or unreadable file ends the run instead of giving empty bytes.
QByteArray readSource(const QString &name)
{
    QFile f(QDir(sourceDir).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(f.fileName()));
    return f.readAll();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the previous staged file as it was.
void writeStage(const QString &name, const QByteArray &bytes)
{
    QSaveFile f(QDir(stageDir).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        die(QStringLiteral("cannot write %1").arg(f.fileName()));
}

// A missing key, or text QColor::fromString cannot parse, keeps the default passed in.
QColor styleColour(const TscStringsIniFile &manifest, const char *key, const QColor &def)
{
    const QString v =
        manifest.ReadString(QStringLiteral("style"), QString::fromLatin1(key), QString()).trimmed();
    const QColor c = QColor::fromString(v);
    return c.isValid() ? c : def;
}

skingen::Style readStyle(const TscStringsIniFile &m)
{
    skingen::Style s;
    s.caption = styleColour(m, "caption", s.caption);
    s.body = styleColour(m, "body", s.body);
    s.border = styleColour(m, "border", s.border);
    s.well = styleColour(m, "well", s.well);
    s.wellBorder = styleColour(m, "wellborder", s.wellBorder);
    s.text = styleColour(m, "text", s.text);
    s.dim = styleColour(m, "dim", s.dim);
    s.accent = styleColour(m, "accent", s.accent);
    s.face = styleColour(m, "face", s.face);
    s.faceHover = styleColour(m, "facehover", s.faceHover);
    s.faceDown = styleColour(m, "facedown", s.faceDown);
    // These go through toInt, so non-numeric text gives 0, not the default. Depth 8 makes
    // encodePicture quantise; any other value leaves pictures RGB32.
    s.radius = m.ReadString(QStringLiteral("style"), QStringLiteral("radius"), QStringLiteral("8")).toInt();
    s.depth = m.ReadString(QStringLiteral("style"), QStringLiteral("depth"), QStringLiteral("24")).toInt();
    return s;
}

// Prefixes a 4-byte little-endian signed length: a 10-byte text becomes 0A 00 00 00 followed by
// the 10 bytes.
QByteArray withLength(const QByteArray &text)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(text.size()), out.data());
    return out + text;
}

// At depth 8 each picture is reduced to the 256-colour palette built from the style's own accent.
QByteArray encodePicture(const skingen::Style &style, const QImage &image)
{
    if (style.depth == 8)
        return skins::dib::encode(skingen::quantise(image, skingen::palette(style, style.accent)));
    return skins::dib::encode(image);
}

// The picture, inactive picture and mask share the [GENERATOR] size; the roll-up picture and mask
// are added only when a roll-up height is given.
QByteArray skinData(const skingen::Style &style, const QString &iniFile, int scale)
{
    const QByteArray iniBytes = readSource(iniFile);
    const QString iniText = QString::fromUtf8(iniBytes);
    const skingen::WindowHints hints = skingen::readHints(iniText);
    if (hints.size.isEmpty())
        die(QStringLiteral("%1 has no [GENERATOR] size").arg(iniFile));
    skins::SkinDataEntry entry;
    entry.outerVersion = 2;
    entry.version = 2;
    entry.picture = encodePicture(style, skingen::drawWindow(style, hints, scale, false));
    entry.inactivePicture = encodePicture(style, skingen::drawWindow(style, hints, scale, true));
    // Masks are encoded directly, never quantised, whatever the depth.
    entry.mask = skins::dib::encode(skingen::drawMask(hints.size, style.radius, scale));
    if (hints.rollUpHeight > 0) {
        entry.rollUpPicture = encodePicture(style, skingen::drawRollUp(style, hints, scale));
        entry.rollUpMask = skins::dib::encode(
            skingen::drawMask(QSize(hints.size.width(), hints.rollUpHeight), style.radius, scale));
    }
    // Only picture index 0 is drawn, holding the elements whose pic field is 0.
    entry.pictures.append(encodePicture(style, skingen::drawParts(style, iniText, 0, scale)));
    entry.iniText = iniBytes;
    return skins::writeSkinDataEntry(entry);
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication must exist before painters draw text and use fonts.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fputs("usage: skingen NAME SOURCE_DIR STAGE_DIR\n", stderr);
        return 2;
    }
    sourceDir = args[1];
    stageDir = args[2];
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(stageDir))
        die(QStringLiteral("cannot create %1").arg(stageDir));
    TscStringsIniFile manifest;
    manifest.LoadFromText(QString::fromUtf8(readSource(QStringLiteral("skin.ini"))));
    const skingen::Style style = readStyle(manifest);
    // A missing scale gives 2; text toInt cannot parse gives 0, which clamps to 1, and "8" becomes
    // 4.
    const int scale = std::clamp(
        manifest.ReadString(QStringLiteral("style"), QStringLiteral("scale"), QStringLiteral("2")).toInt(), 1,
        4);
    QStringList lines;
    manifest.ReadSectionValues(QStringLiteral("entries"), lines);
    QByteArray order;
    // Entries are handled in manifest order, and the same order is recorded in .order.
    for (const QString &line : std::as_const(lines)) {
        // The colon is searched from the '=' on, so "Main=skindata:main.ini" gives name "Main",
        // kind "skindata" and arguments ["main.ini"]; an empty name or no colon after '=' ends the
        // run.
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype colon = line.indexOf(u':', eq);
        if (eq <= 0 || colon < 0)
            die(QStringLiteral("bad entry line %1").arg(line));
        const QString name = line.left(eq).trimmed();
        const QString kind = line.mid(eq + 1, colon - eq - 1).trimmed();
        // split always returns at least one element, so arg[0] exists even when the argument is
        // empty.
        const QStringList arg = line.mid(colon + 1).trimmed().split(u',');
        QByteArray bytes;
        if (kind == u"skindata") {
            bytes = skinData(style, arg[0], scale);
        } else if (kind == u"file") {
            bytes = readSource(arg[0]);
        } else if (kind == u"table") {
            bytes = withLength(readSource(arg[0]));
        } else if (kind == u"glyph" && arg.size() >= 3) {
            // Without a fourth argument the glyph is drawn over the body colour.
            const QString over = arg.size() > 3 ? arg[3] : QStringLiteral("body");
            bytes = skins::dib::encode(
                skingen::drawGlyphBitmap(style, arg[0], QSize(arg[1].toInt(), arg[2].toInt()), scale, over));
        } else if (kind == u"status" && arg.size() >= 2) {
            // The first argument is the cell size; the remaining ones are the glyph names, left to
            // right.
            bytes = skins::dib::encode(skingen::drawStatusStrip(style, arg.mid(1), arg[0].toInt()));
        } else if (kind == u"logo" && arg.size() == 2) {
            bytes =
                skins::dib::encode(skingen::drawLogo(style, QSize(arg[0].toInt(), arg[1].toInt()), scale));
        } else if (kind == u"preview" && arg.size() == 3) {
            bytes = skins::dib::encode(skingen::drawPreview(style, QString::fromUtf8(readSource(arg[0])),
                                                            QString::fromUtf8(readSource(arg[1])), arg[2]));
        } else if (kind == u"palette" && arg.size() == 1) {
            // palette returns 256 colours, so this entry is 1024 bytes.
            const QList<QRgb> colours = skingen::palette(style, QColor::fromString(arg[0]));
            for (QRgb c : colours) {
                // Each colour is stored as blue, green, red, then a zero byte, the layout of a DIB
                // colour table entry.
                const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
                bytes.append(entry, 4);
            }
        } else if (kind == u"font" && !arg.isEmpty()) {
            QString text = QString::fromUtf8(readSource(arg[0]));
            for (qsizetype i = 1; i < arg.size(); ++i) {
                // Pairs that don't split into exactly two parts are ignored. The replacements run
                // one after another over the whole text, so a later pair also sees colours written
                // by earlier ones.
                const QStringList pair = arg[i].split(u'>');
                if (pair.size() == 2)
                    text.replace(pair[0], pair[1], Qt::CaseInsensitive);
            }
            bytes = text.toUtf8();
        } else {
            die(QStringLiteral("unknown entry kind in %1").arg(line));
        }
        // The entry name is also the staged file name.
        writeStage(name, bytes);
        order.append(name.toUtf8()).append('\n');
    }
    // .order, one entry name per line, is written only after every entry succeeded, since any
    // failure exits earlier.
    writeStage(QStringLiteral(".order"), order);
    return 0;
}
