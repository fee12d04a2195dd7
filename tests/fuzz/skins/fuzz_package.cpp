// Skin packages from outside: opening, every entry's content, lookups and the processor table.
#include "base/stringsinifile.h"
#include "skins/package/o3spackage.h"

#include <QBuffer>

// Bytes that do not open as a package end the input here, so only an opened package reaches the
// entries, the lookups and the processor table below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    orva3::skins::TO3SPackage package;
    if (!package.OpenPackage(buffer))
        return 0;
    qsizetype total = 0;
    for (int i = 0; i < package.EntryCount(); ++i) {
        bool damaged = false;
        // Each entry's content is read and its size summed; the damage flag is dropped, so only
        // the reading itself is under test.
        total += package.entryBytes(i, &damaged).size();
        (void)package.EntryHeader(i).name();
    }
    (void)total;
    (void)package.FindEntry("ORVA3", "INIT");
    (void)package.FindPreviewEntry("Preview.bmp");
    auto processor = package.FindEntry("PROCESSOR");
    orva3::TscStringsIniFile table;
    table.LoadFromPackageStream(*processor);
    (void)table.ReadString(QStringLiteral("PLAYLIST"), QString(), QStringLiteral("PLAYLIST"));
    return 0;
}
