#include "builtins.h"

namespace orva3::converter::builtins {

QString programFileName()
{
    // The player's file name whichever program registers them (the tool, tests): plugin lists
    // tell the standard plugins by it.
    return QStringLiteral("orva3");
}

QList<EncPluginPtr> create(const Options &options)
{
    QList<EncPluginPtr> out;
    for (EncPluginPtr p :
         {mp3Encoder(options.lameLibrary), oggEncoder(options.vorbisEncLibrary), wmaEncoder(), wavEncoder(),
          flacEncoder(options.flacLibrary), opusEncoder(options.opusEncLibrary), multiDecoder()})
        if (p)
            out << p;
    return out;
}

} // namespace orva3::converter::builtins
