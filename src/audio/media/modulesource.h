#pragma once
// Tracker modules (MOD, XM, IT, S3M, MTM, UMX, MO3) rendered by libopenmpt.

#include "audio/source.h"

#include <memory>

namespace orva3::audio {

// Largest module file we load into memory.
inline constexpr qint64 kMaxModuleBytes = 64 * 1024 * 1024;

// nullptr (with lastError() set) when the file is no module libopenmpt can play.
std::unique_ptr<Source> openModuleSource(const QString &path, int sampleRate);

} // namespace orva3::audio
