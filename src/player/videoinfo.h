#pragma once
// The stream description of a video file, read through the media backend (the media detector).

#include <QString>

#include <cstdint>

namespace orva3 {

struct TWaveFormat {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
};

struct TBitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct TType {
    bool HasVideo = false;
    bool HasAudio = false;
    int BitRate = 0;       // kbit/s
    uint32_t Duration = 0; // ms
    QString AudioCodec, VideoCodec;
    int64_t FileSize = 0;
    TWaveFormat WaveFormat;
    TBitmapInfoHeader BitmapHeader;
    int VideoBitRate = 0; // bit/s of the video stream (derived from the frame size when unknown)
    int AudioBitRate = 0; // bit/s of the audio stream
    int AudioSampleRate = 0;
    int AudioChannels = 0;
};

// False (and an empty description) when the file holds no stream the demuxer can describe, or
// when the media backend is unavailable.
bool ReadVideoDetails(const QString &fileName, TType &details);

} // namespace orva3
