/*
 * Gathers the backend's factory and helper functions into one constant table and prepares FFmpeg
 * the first time the table is requested.
 */
#include "audio/media/table.h"

#include "audio/media/cdiosource.h"
#include "audio/media/ffdecoder.h"
#include "audio/media/ffmpegsource.h"
#include "audio/media/fftanalyzer.h"
#include "audio/media/modulesource.h"
#include "audio/media/pcmresampler.h"
#include "audio/media/urlsource.h"
#include "audio/media/videodetails.h"
#include "audio/media/videotools.h"
#include "audio/media/wmaencoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace orva3::audio {

namespace {

std::unique_ptr<SpectrumAnalyzer> createSpectrum()
{
    return std::make_unique<Spectrum>();
}

// Aggregate initialisation is positional, so this order must follow the member order of
// MediaBackend.
constexpr MediaBackend kTable{
    kMediaBackendAbi,     openFileSource,  openUrlSource,         openModuleSource,  openCdioSource,
    cdioTrackPaths,       cdioTrackStub,   createSpectrum,        readFfmpegDetails, createPcmResampler,
    createWmaFileEncoder, copyMediaStream, listContainerEncoders, transcodeMedia,    listEncoderOptions,
};

} // namespace

const MediaBackend &mediaBackendTable()
{
    static std::once_flag once;
    // call_once runs the setup a single time even when threads ask together, and finishes it
    // before any of them gets the table.
    std::call_once(once, [] {
        // Damaged files are expected input: FFmpeg's complaints about them are no news to a user.
        if (qEnvironmentVariableIsEmpty("ORVA3_AUDIO_DEBUG"))
            av_log_set_level(AV_LOG_QUIET);
        limitFfmpegAllocations();
    });
    return kTable;
}

} // namespace orva3::audio
