#pragma once
// The program's icon, drawn in code so every size is crisp.

#include <QIcon>

namespace orva3::shell {

QIcon programIcon();

} // namespace orva3::shell
