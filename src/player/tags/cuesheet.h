#pragma once
// CUE sheets of albums: one audio file (or a few) cut into tracks by INDEX times. Plain C++
// without Qt, bounded in size and track count, so the fuzzer links it alone.
//
// A sheet that names BINARY/MOTOROLA files or data tracks describes a disc image (BIN + cue),
// which the CD road plays; such sheets parse with `image` set and are not album sheets.
//
// The reference form of one track (the playlist entry's file name) is "<sheet path>#<number>",
// e.g. "/music/Album.cue#3": the sheet stays the one place that says where the track lies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orva3::cue {

inline constexpr std::size_t kMaxSheetBytes = 1024 * 1024;
// Track numbers of a sheet are 1 … 99, as on a CD.
inline constexpr int kMaxTracks = 99;
inline constexpr int kFramesPerSecond = 75; // INDEX times are mm:ss:ff in CD frames

enum class Error {
    None,
    Empty,         // no bytes, or only blank lines
    TooLarge,      // more than kMaxSheetBytes
    NotText,       // binary bytes (NUL, control characters)
    NoFile,        // a TRACK before any FILE
    NoTracks,      // no TRACK at all
    TooManyTracks, // a track number above kMaxTracks or more tracks than that
    BadNumber,     // a TRACK number that is not 1 … 99
    BadTime,       // an INDEX time that is not mm:ss:ff (ss < 60, ff < 75)
    NoIndex,       // a track without INDEX 01
    OutOfOrder,    // track numbers or INDEX 01 times not increasing within one file
    FileMissing,   // the audio file the sheet names is not there
    PastEnd,       // a track starts at or after the end of its file
};

struct File {
    std::string name; // as written in the sheet (UTF-8)
    std::string type; // WAVE, MP3, FLAC, BINARY … upper case
    std::string path; // resolved on disk by loadSheet; "" when missing
};

struct Track {
    int number = 0;
    int file = -1; // index into Sheet::files: the file that holds INDEX 01
    std::string title, performer;
    int64_t index0 = -1; // CD frames into its file, -1 when absent
    int64_t index1 = -1;
};

struct Sheet {
    std::string title, performer, date, genre;
    std::vector<File> files;
    std::vector<Track> tracks; // AUDIO tracks of audio files, in sheet order
    bool image = false;        // a disc image for the CD road (BINARY/MOTOROLA files, data tracks)
};

struct Result {
    Sheet sheet;
    Error error = Error::None;
    int line = 0;       // 1-based line of the error, 0 when it concerns the whole sheet
    std::string detail; // the file name for FileMissing
    bool ok() const { return error == Error::None; }
};

// Parses sheet text: UTF-8 with or without BOM, else Windows-1251. Text comes out in UTF-8.
Result parse(std::string_view bytes);

// Reads and parses a sheet file and resolves each FILE beside it: the name as written, in any
// letter case, else the same base name with another extension (sheets made for a WAV that was
// later packed to FLAC). The first file that cannot be found is a FileMissing error.
Result loadSheet(const std::string &sheetPath);

// Start and end of track i in CD frames of its file; end -1 means "to the file's end". A track
// ends where the next track of the same file starts (INDEX 01), so a pregap stays with the
// track before it and the tracks join without a hole.
struct Range {
    int64_t start = 0;
    int64_t end = -1;
};
Range trackRange(const Sheet &sheet, std::size_t i);
int64_t framesToMs(int64_t frames);
// Exact for the usual rates (44100 Hz: 588 samples a frame).
int64_t framesToSamples(int64_t frames, int sampleRate);

// "<sheet>#<number>" and back. splitRef accepts only a sheet path ending in ".cue" (any case)
// and a number 1 … 99.
std::string makeRef(const std::string &sheetPath, int number);
struct Ref {
    std::string sheetPath;
    int number = 0;
};
std::optional<Ref> splitRef(std::string_view fileName);

// The index in sheet.tracks of the track with that number, or -1.
int findTrack(const Sheet &sheet, int number);

// True for a file name ending in ".cue" (any case).
bool isSheetName(std::string_view fileName);

} // namespace orva3::cue
