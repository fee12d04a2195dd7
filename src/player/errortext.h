#pragma once
// The texts the player shows for the engine's error codes.

#include <QString>

namespace orva3 {

// "" for codes without a text and outside the table (-1 … 42).
QString BassErrorText(int code);

} // namespace orva3
