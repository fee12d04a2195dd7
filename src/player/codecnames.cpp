/*
 * Turns numeric and text codes into display names. CodecName searches a line table read once from
 * a Qt resource, CompressionCodeText names the four small compression values or else spells out
 * the code's bytes, and WaveFormatName looks the tag up in a fixed map. The table and the map are
 * function-local statics built on first use, so later calls only search them.
 */
#include "player/codecnames.h"

#include <QFile>
#include <QStringList>

#include <map>

namespace orva3 {

namespace {

// Built once. The lines are split on '\n', a trailing '\r' is dropped, empty lines are skipped and
// each line is read as Latin-1. If the resource cannot be opened the table stays empty, and every
// CodecName call then returns its code unchanged.
const QStringList &codecTable()
{
    static const QStringList lines = [] {
        QFile file(QStringLiteral(":/codecs/video.txt"));
        QStringList result;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    result << QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
        return result;
    }();
    return lines;
}

} // namespace

QString CodecName(const QString &code)
{
    // The key must be followed by '=', so code "AB" does not match a line that begins "ABC=".
    // contains() finds the key anywhere in a line, while the returned text starts after the line's
    // first '='.
    const QString key = code + QLatin1Char('=');
    for (const QString &line : codecTable())
        if (line.contains(key))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    // When no line matches, the caller gets its own code back unchanged.
    return code;
}

QString CompressionCodeText(uint32_t compression)
{
    switch (compression) {
    case 0:
        return QStringLiteral("RGB");
    case 1:
        return QStringLiteral("RLE8");
    case 2:
        return QStringLiteral("RLE4");
    case 3:
        return QStringLiteral("BITFIELDS");
    default: {
        QString text;
        // Each byte, lowest first, becomes one character of the same code; 0x64636261 gives
        // "abcd". Zero bytes are kept as characters too.
        for (int i = 0; i < 4; ++i)
            text += QChar(ushort((compression >> (8 * i)) & 0xff));
        return text;
    }
    }
}

QString WaveFormatName(int tag)
{
    static const std::map<int, const char *> names = {
        {1, "PCM"},
        {2, "ADPCM"},
        {3, "IEEE_FLOAT"},
        {5, "IBM_CVSD"},
        {6, "ALAW"},
        {7, "MULAW"},
        {16, "OKI_ADPCM"},
        {17, "DVI_ADPCM"},
        {18, "MEDIASPACE_ADPCM"},
        {19, "SIERRA_ADPCM"},
        {20, "G723_ADPCM"},
        {21, "DIGISTD"},
        {22, "DIGIFIX"},
        {23, "DIALOGIC_OKI_ADPCM"},
        {24, "MEDIAVISION_ADPCM"},
        {32, "YAMAHA_ADPCM"},
        {33, "SONARC"},
        {34, "DSPGROUP_TRUESPEECH"},
        {35, "ECHOSC1"},
        {36, "AUDIOFILE_AF36"},
        {37, "APTX"},
        {38, "AUDIOFILE_AF10"},
        {48, "DOLBY_AC2"},
        {49, "GSM610"},
        {50, "MSNAUDIO"},
        {51, "ANTEX_ADPCME"},
        {52, "CONTROL_RES_VQLPC"},
        {53, "DIGIREAL"},
        {54, "DIGIADPCM"},
        {55, "CONTROL_RES_CR10"},
        {56, "NMS_VBXADPCM"},
        {57, "CS_IMAADPCM"},
        {58, "ECHOSC3"},
        {59, "ROCKWELL_ADPCM"},
        {60, "ROCKWELL_DIGITALK"},
        {61, "XEBEC"},
        {64, "G721_ADPCM"},
        {65, "G728_CELP"},
        {80, "MPEG"},
        {85, "MPEGLAYER3"},
        {96, "CIRRUS"},
        {97, "ESPCM"},
        {98, "VOXWARE"},
        {99, "CANOPUS_ATRAC"},
        {100, "G726_ADPCM"},
        {101, "G722_ADPCM"},
        {102, "DSAT"},
        {103, "DSAT_DISPLAY"},
        {117, "VOXWARE"},
        {128, "SOFTSOUND"},
        {256, "RHETOREX_ADPCM"},
        {512, "CREATIVE_ADPCM"},
        {514, "CREATIVE_FASTSPEECH8"},
        {515, "CREATIVE_FASTSPEECH10"},
        {544, "QUARTERDECK"},
        {768, "FM_TOWNS_SND"},
        {1024, "BTV_DIGITAL"},
        {4096, "OLIGSM"},
        {4097, "OLIADPCM"},
        {4098, "OLICELP"},
        {4099, "OLISBC"},
        {4100, "OLIOPR"},
        {4352, "LH_CODEC"},
        {5120, "NORRIS"},
        {5121, "ISIAudio"},
        {5376, "Soundspace Music Compression"},
        {8192, "AC3 Audio"},
        {26447, "Ogg Vorbis (mode1)"},
        {26448, "Ogg Vorbis (mode2)"},
        {26449, "Ogg Vorbis (mode3)"},
        {26479, "Ogg Vorbis (mode1+)"},
        {26480, "Ogg Vorbis (mode2+)"},
        {26481, "Ogg Vorbis (mode3+)"},
    };
    // A tag missing from the map gives "Unknown".
    const auto it = names.find(tag);
    return it == names.end() ? QStringLiteral("Unknown") : QLatin1String(it->second);
}

} // namespace orva3
