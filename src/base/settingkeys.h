#pragma once
// The settings keys windows and tools read and write one by one, with their spelling in the
// file and their default. The options (Options, options.cpp) have their own rows there: those
// are read and written as a whole and some take the value in memory as their default.

#include <QString>

#include <type_traits>

namespace orva3 {

template <class T> struct SettingKey {
    const char *section;
    const char *key;
    T def; // strings: UTF-8

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(key); }
    QString defText() const requires std::is_same_v<T, const char *> { return QString::fromUtf8(def); }
};

using BoolKey = SettingKey<bool>;
using IntKey = SettingKey<int>;
using StringKey = SettingKey<const char *>;

namespace keys {

// The first start shows the about box; written back false.
inline constexpr BoolKey firstRun{"SYSTEM", "FIRST", true};
// The language switch writes the name in this spelling; the options write "LANGFILE".
inline constexpr StringKey languageSwitch{"MAIN", "LangFile", "Russian.lng"};
// The full-screen video window shows its playlist.
inline constexpr BoolKey videoPlaylistShown{"MAIN", "PLS_VIdeo", true};

// The file-type check marks of the options dialog: FILES FILE1 … FILEn, all on by default.
inline constexpr const char *kFileTypesSection = "FILES";
inline constexpr bool kFileTypeDefault = true;
inline QString fileTypeKey(int index) // 0-based row
{
    return QStringLiteral("FILE%1").arg(index + 1);
}

// The converter window's place, and the recorder's source (-1: none saved).
inline constexpr IntKey encoderLeft{"ENCODER", "LEFT", 0};
inline constexpr IntKey encoderTop{"ENCODER", "TOP", 0};
inline constexpr IntKey recorderDevice{"RECORDER", "DEVICE", -1};
inline constexpr IntKey recorderInput{"RECORDER", "INPUT", -1};

// The tag editor's place and size (read all four, written the place only). Window places
// default to where the window was designed; the window gives that.
inline constexpr IntKey tagEditorLeft{"TAGEDITOR", "Left", 0};
inline constexpr IntKey tagEditorTop{"TAGEDITOR", "Top", 0};
inline constexpr IntKey tagEditorWidth{"TAGEDITOR", "Width", 0};
inline constexpr IntKey tagEditorHeight{"TAGEDITOR", "Height", 0};

// The video utilities' place, size and folder.
inline constexpr IntKey videoToolsLeft{"VIDEOZIP", "LEFT", 0};
inline constexpr IntKey videoToolsTop{"VIDEOZIP", "TOP", 0};
inline constexpr IntKey videoToolsWidth{"VIDEOZIP", "Width", 0};
inline constexpr IntKey videoToolsHeight{"VIDEOZIP", "Height", 0};
inline constexpr StringKey videoToolsFolder{"VIDEOZIP", "Path", ""};

// ReplayGain: the mode (0 off, 1 track, 2 album), the pre-amplifier and the gain of files
// without ReplayGain data in tenths of a dB (-150 … 150), and clipping prevention from the peak.
inline constexpr IntKey replayGainMode{"REPLAYGAIN", "MODE", 0};
inline constexpr IntKey replayGainPreamp{"REPLAYGAIN", "PREAMP", 0};
inline constexpr IntKey replayGainNoData{"REPLAYGAIN", "NODATA", 0};
inline constexpr BoolKey replayGainNoClip{"REPLAYGAIN", "NOCLIP", true};

} // namespace keys
} // namespace orva3
