#pragma once
// Error codes of the audio engine. The numbers are the ones the player's error table and the
// plugin interfaces use, so they never change.

namespace orva3::audio {

enum ErrorCode : int {
    kErrUnknown = -1,
    kOk = 0,
    kErrMemory = 1,
    kErrFileOpen = 2,
    kErrDriver = 3,
    kErrBufferLost = 4,
    kErrHandle = 5,
    kErrFormat = 6,
    kErrPosition = 7,
    kErrInit = 8,
    kErrStart = 9,
    kErrNoCd = 12,
    kErrTrack = 13,
    kErrAlready = 14,
    kErrNoPause = 16,
    kErrNotAudio = 17,
    kErrNoChannel = 18,
    kErrIllegalType = 19,
    kErrIllegalParam = 20,
    kErrNo3D = 21,
    kErrNoEAX = 22,
    kErrDevice = 23,
    kErrNotPlaying = 24,
    kErrFrequency = 25,
    kErrNotFile = 27,
    kErrNoHardware = 29,
    kErrEmpty = 31,
    kErrNoNet = 32,
    kErrCreate = 33,
    kErrNoFX = 34,
    kErrPlaying = 35,
    kErrNotAvailable = 37,
    kErrDecode = 38,
    kErrDirectX = 39,
    kErrTimeout = 40,
    kErrFileForm = 41,
    kErrSpeaker = 42,
};

// The last error of the calling thread (each thread keeps its own, like errno).
int lastError();
void setLastError(int code);

} // namespace orva3::audio
