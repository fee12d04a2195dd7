#include "skins/engine/skinmanager.h"

#include <QFile>
#include <QResource>

namespace orva3::skins {

QByteArray builtinSkinPackage()
{
    // Built from resources/skins/default at build time and compiled in, uncompressed: the bytes
    // are used where they lie in the program's image, without a copy. Either way the bytes live
    // as long as the program, so a package may point into them.
    static const QByteArray bytes = [] {
        const QString path = QStringLiteral(":/orva3/skins/default.o3sp");
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
            resource.data())
            return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                           qsizetype(resource.size()));
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

} // namespace orva3::skins
