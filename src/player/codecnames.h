#pragma once
// Display names of video compression codes and wave-format tags.

#include <QString>

#include <cstdint>

namespace orva3 {

// The first line of the codec table holding code + "=" gives the text after its first "=";
// no such line gives the code itself.
QString CodecName(const QString &code);
// 0 "RGB", 1 "RLE8", 2 "RLE4", 3 "BITFIELDS", otherwise the four bytes, lowest first.
QString CompressionCodeText(uint32_t compression);
QString WaveFormatName(int tag);

} // namespace orva3
