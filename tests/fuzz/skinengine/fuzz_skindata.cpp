// Skin-data entries from anywhere: the entry parser, the bitmap decoder, the skin INI vocabulary,
// colour themes over the entry's own pictures, shading, masks, and layout rules.
#include "base/stringsinifile.h"
#include "skins/engine/format/dib.h"
#include "skins/engine/format/skindataentry.h"
#include "skins/engine/resizer.h"
#include "skins/engine/skindata.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

using namespace orva3::skins;
using orva3::TscStringsIniFile;

// Skin data keeps pixmap caches, which need a GUI application (offscreen here).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SkinDataEntry entry;
    parseSkinDataEntry(bytes, entry);
    parseSkinDataEntryInPlace(bytes, entry);
    dib::decode(bytes);
    dib::colourTableSize(bytes);

    // Every picture gets the palette "pal": the input's last 1024 bytes (or fewer, which must
    // leave the pictures alone).
    TscStringsIniFile colours;
    colours.LoadFromText(QStringLiteral("[orva3]\npicture=pal\n0=pal\n1=pal\nrolluppicture=pal\n"));
    const QByteArray palette = bytes.right(1024);
    SkinThemeSource theme{&colours, 1, [&](const QByteArray &name) {
                              if (name == "pal")
                                  return palette;
                              return name.startsWith("Font") ? bytes.left(512) : QByteArray();
                          }};
    TspSkinData skin;
    skin.Load(bytes, 0, QStringLiteral("ORVA3"), 0.3, 0.2, theme);
    skin.Load(bytes, 1, QStringLiteral("ORVA3"), 0.3, 0.2, theme);
    skin.Load(bytes, 2, QStringLiteral("ORVA3"), 0.0, 0.5, theme);
    (void)skin.windowSize();
    (void)skin.maskRegion().boundingRect();

    TResizer rules(nullptr);
    rules.LoadRules(QString::fromLatin1(bytes));
    rules.apply(300, 200);
    return 0;
}
