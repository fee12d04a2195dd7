#include "skins/engine/skinmanager.h"

#include <QFile>

namespace orva3::skins {

QByteArray builtinSkinPackage()
{
    // Built from resources/skins/default at build time and compiled in.
    QFile f(QStringLiteral(":/orva3/skins/default.o3sp"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace orva3::skins
