#pragma once
// The built-in codec records: the MP3, Ogg Vorbis, WMA, WAV, FLAC and Opus encoders and the
// decoder over the audio engine ("Multi Decoder System"). Each is a codec record like a plugin's,
// so the converter treats both alike.

#include "converter/encplugin.h"

#include <QList>

#include <cstdint>

namespace orva3::converter::builtins {

struct Options {
    // Libraries opened at run time; a missing one leaves its encoder out of the list.
    QString lameLibrary = QStringLiteral("libmp3lame.so.0");
    QString vorbisEncLibrary = QStringLiteral("libvorbisenc.so.2");
    QString flacLibrary = QStringLiteral("libFLAC.so.12");
    QString opusEncLibrary = QStringLiteral("libopusenc.so.0");
};

// The module name the built-ins are registered with.
QString programFileName();

// In registry order: MP3, OGG, WMA (each only when its library loads), WAV, FLAC, OPUS (each only
// when its library loads), Multi Decoder.
QList<EncPluginPtr> create(const Options &options = {});

EncPluginPtr mp3Encoder(const QString &lameLibrary); // nullptr without a usable libmp3lame
EncPluginPtr oggEncoder(const QString &vorbisEncLibrary);
EncPluginPtr wmaEncoder(); // nullptr without the media module
EncPluginPtr wavEncoder();
EncPluginPtr flacEncoder(const QString &flacLibrary);    // nullptr without a usable libFLAC
EncPluginPtr opusEncoder(const QString &opusEncLibrary); // nullptr without a usable libopusenc
EncPluginPtr multiDecoder();

// The WAV writer's limit on its data chunk (bytes); the RIFF sizes are 32-bit, so by default
// the data must end before 4 GiB. Tests lower it.
void setWavDataLimit(uint64_t bytes);

} // namespace orva3::converter::builtins
