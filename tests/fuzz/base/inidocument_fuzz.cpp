// Settings and language files come from anywhere: parsing, lookups, edits and writing back must
// hold for any bytes, and a written document must read back with the same values.
#include "base/inidocument.h"
#include "base/inifile.h"
#include "base/textcodec.h"

#include <cstdint>
#include <cstdlib>

using namespace orva3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeLegacyText(bytes);
    IniDocument doc = IniDocument::parse(text);
    const QStringList sections = doc.sections();
    for (const QString &section : sections) {
        const QStringList keys = doc.keys(section);
        for (const QString &key : keys) {
            const std::optional<QString> v = doc.value(section, key);
            if (v) {
                ini::parseInteger(*v);
                ini::parseFloat(*v);
            }
        }
    }
    // An edit, then a round trip through text keeps the edited value.
    doc.setValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), text.left(64));
    const IniDocument again = IniDocument::parse(doc.toText());
    const std::optional<QString> v = again.value(u"Fuzz", u"Key");
    QString expected = text.left(64);
    expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!v || *v != expected.trimmed())
        std::abort();
    if (!sections.isEmpty())
        doc.removeSection(sections.first());
    return 0;
}
