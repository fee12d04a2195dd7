// INI text from skin packages and station playlists: parsing and every read and write operation.
#include "base/stringsinifile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using orva3::TscStringsIniFile;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    TscStringsIniFile fromStream;
    // The same bytes go through both loaders, here as a package stream and below as Latin-1 text,
    // where each byte becomes one character whatever its value.
    fromStream.LoadFromPackageStream(buffer);

    TscStringsIniFile ini;
    ini.LoadFromText(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    QStringList sections, list;
    ini.ReadSections(sections);
    // At most eight sections, and eight keys in each, are read, so the work per input stays
    // bounded however many the text declares.
    for (const QString &s : sections.mid(0, 8)) {
        ini.ReadSection(s, list);
        for (const QString &key : list.mid(0, 8))
            (void)ini.ReadString(s, key, QString());
        ini.ReadSectionValues(s, list);
    }
    // The writes run on the parsed text, and UpdateFile then saves it.
    ini.WriteString(QStringLiteral("playlist"), QStringLiteral("File1"), QStringLiteral("x=y"));
    ini.DeleteKey(QStringLiteral("playlist"), QString());
    if (!sections.isEmpty())
        ini.EraseSection(sections.first());
    ini.UpdateFile();
    return 0;
}
