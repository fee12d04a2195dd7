#pragma once
// Equalizer presets and the stored state of the built-in effect set: the preset file formats
// (.eq3, the Winamp .eqf library), the preset library "EQLib.ini", the user preset that carries
// the gains from one run to the next, and the "DSP" settings section. Pure file and text code:
// the equalizer window and the player call these and own every side effect on sound or screen.
//
// Readers never fail loudly: a file that cannot be read gives "nothing read" and the caller
// keeps the gains in force. Every gain that leaves a reader is already within −15 … +15 dB.

#include "base/dialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace orva3 {
class IniFile;
class Settings;
} // namespace orva3

namespace orva3::presets {

constexpr int kBandCount = 10;
constexpr float kMinGain = -15.0f;
constexpr float kMaxGain = 15.0f;

// Band gains in dB, band 1 (80 Hz) first.
using Gains = std::array<float, kBandCount>;

// The player's clamp: −15 … +15 dB; a value that is not a number counts as 0 dB.
float clampGain(float gain);
Gains clampGains(const Gains &gains);

// ---- ".eq3": ten little-endian float32 gains, 40 bytes, nothing else.
constexpr qsizetype kEq3Size = 40;
// Nothing when fewer than 40 bytes; bytes after the 40th are ignored.
std::optional<Gains> parseEq3(const QByteArray &bytes);
QByteArray formatEq3(const Gains &gains);

// ---- ".eqf": the Winamp equalizer library. Header, then entries of a 257-byte name, ten band
// bytes and one preamp byte. Only the last entry counts: its band bytes are the ten bytes that
// begin 11 bytes before the end of the file (the header is not checked, as the open dialog's
// chosen filter decides the format, not the content).
constexpr qsizetype kEqfTailSize = 11;
constexpr qsizetype kEqfNameSize = 257;
inline constexpr char kEqfHeader[] = "Winamp EQ library file v1.1\x1a!--";
// Band byte 0 … 63 (0 = strongest boost, 32 = neutral, 63 = strongest cut) to dB in our range:
// (150 − round(b × 4.6875)) / 10, ties to even: 0 → +15, 32 → 0, 63 → −14.5.
float eqfByteToGain(quint8 value);
// The nearest band byte for a gain (clamped to 0 … 63).
quint8 gainToEqfByte(float gain);
// Nothing for fewer than 11 bytes.
std::optional<Gains> parseEqf(const QByteArray &bytes);
// A library of one entry named `name` (cut to 256 bytes, Latin-1), preamp neutral.
QByteArray formatEqf(const Gains &gains, const QString &name);

// ---- Preset files on disk. Writes go to a file beside the target that is renamed over it.
enum class PresetFormat { Eq3, Eqf };
std::optional<Gains> readPresetFile(const QString &path, PresetFormat format);
bool writePresetFile(const QString &path, PresetFormat format, const Gains &gains,
                     const QString &name = QString());
// The save dialog's name with its extension replaced by ".eq3" (added when it has none).
QString eq3FileName(const QString &chosen);

// ---- The equalizer window's file dialogs. The filter texts in the program's own spelling,
// and the same as dialog filters; the open dialog's chosen filter (0-based) picks the format.
inline constexpr char16_t kOpenFilterText[] =
    u"O.R.V.A. Equalazer Settings (*.eq3)|*.eq3|WinAmp Equalazer Settings (*.eqf)|*.eqf";
inline constexpr char16_t kSaveFilterText[] = u"O.R.V.A. Equalazer Settings (*.eq3)|*.eq3";
QList<FileFilter> openFilters();
QList<FileFilter> saveFilters();
PresetFormat formatForOpenFilter(int index);
// The format to read a chosen file in: a Winamp library by its header whatever was chosen (read
// as .eq3 its header bytes become ten loud gains); otherwise the chosen one.
PresetFormat presetFormatOf(const QString &path, PresetFormat chosen);

// ---- "PARAM" values of the library: per band round(gain × 10 + 150), ties to even, as three
// digits "000" … "300", concatenated to 30 characters.
constexpr int kParamLength = 30;
QString encodeParam(const Gains &gains);
// Nothing unless exactly 30 decimal digits.
std::optional<Gains> decodeParam(const QString &value);

// ---- The preset library, "EQLib.ini" in the Config folder: "MAIN"/"Count", sections "EQ1" …
struct LibraryEntry {
    QString name;
    Gains gains{};
    bool operator==(const LibraryEntry &) const = default;
};
inline constexpr char16_t kDefaultPresetName[] = u"NONAME";
QString libraryPath();
// The library the installation ships ("Config/EQLib.ini" of its resources), "" when none.
QString shippedLibraryPath();
// A first use of the library starts from the shipped one: when the Config folder has no library
// and may be written, the shipped library is copied there. Returns the library to read: the
// user's, or the shipped one while the user's cannot be made.
QString seedLibrary();
// The presets in file order. An entry whose section is missing, or whose "PARAM" is missing,
// not 30 characters or not all digits, is skipped (it would only cut every band); the next
// writeLibrary() renumbers what is left. "NAME" defaults to "NONAME".
QList<LibraryEntry> readLibrary(const QString &path);
// The library window's "apply": "Count" := entries, then "EQ1" … in order. Sections numbered
// above the new count stay in the file and are ignored. Nothing is written when read-only.
bool writeLibrary(const QString &path, const QList<LibraryEntry> &entries);
// Saving to the library: n := "Count" + 1; writes "Count" and "EQ<n>"/"PARAM" and returns n,
// or 0 when nothing was written (read-only, or the file cannot be written).
int addToLibrary(const QString &path, const Gains &gains);
// The name asked after addToLibrary(); "NONAME" when the user gave none.
bool setLibraryName(const QString &path, int number, const QString &name);

// ---- The user preset, "EQ_USer.eq3" in the Config folder. Neither loaded nor saved when the
// base folder is read-only or has no Config folder.
QString userPresetPath();
std::optional<Gains> loadUserPreset();
bool saveUserPreset(const Gains &gains);

// ---- The built-in effect set's stored state: settings section "DSP", for effect i = 0 … 6
// key "N<i>" = its ten value bytes as "000" each (30 characters), key "A<i>" = enabled.
constexpr int kBuiltinEffectCount = 7;
constexpr int kEffectValueCount = 10;
constexpr int kMaxEffectValue = 100;
using EffectValues = std::array<quint8, kEffectValueCount>;
struct StoredEffect {
    EffectValues values{};
    bool enabled = false;
    bool operator==(const StoredEffect &) const = default;
};
using StoredEffects = std::array<StoredEffect, kBuiltinEffectCount>;
inline constexpr char16_t kDspSection[] = u"DSP";
// All zeros unless exactly 30 decimal digits; each value above 100 reads as 100.
EffectValues decodeEffectValues(const QString &value);
QString encodeEffectValues(const EffectValues &values);
// Missing keys: values all 0, effect off.
StoredEffects readDspState(const IniFile &settings);
// Nothing is written when read-only.
bool writeDspState(Settings &settings, const StoredEffects &effects);

} // namespace orva3::presets
