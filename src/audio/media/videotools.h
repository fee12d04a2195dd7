#pragma once
// The video utilities' media work on FFmpeg: one stream copied into a file of its own, the
// encoders a container can hold, and recompression with chosen encoders.

#include "audio/media_backend.h"

namespace orva3::audio {

bool copyMediaStream(const QString &input, const QString &output, bool video, const JobProgress &progress,
                     QString &error);
QStringList listContainerEncoders(const QString &container, bool video);
bool transcodeMedia(const QString &input, const QString &output, const QString &videoEncoder,
                    const QString &audioEncoder, const EncoderSettings &videoSettings,
                    const EncoderSettings &audioSettings, const JobProgress &progress, QString &error);
QList<EncoderOption> listEncoderOptions(const QString &encoder);

} // namespace orva3::audio
