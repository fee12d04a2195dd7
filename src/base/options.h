#pragma once
// The options many parts of the program consult, held in memory as plain values: loaded from
// the settings file by LoadOptions, written back by SaveOptions. Keys marked "current" in the
// table (options.cpp) read with the value now in memory as their default, so after a reset a key
// missing from the file keeps the value the program was running with. One option is read from
// the file with readOption and changed (in memory and in the file together) with writeOption.

#include <QString>

namespace orva3 {

class Settings;

struct Options {
    // SYSTEM
    int device = 1;
    bool bufferLimit = true;
    bool autoSave = true;
    int autoSaveInt = 10; // minutes
    int netBuffer = 100;  // ms
    int timeout = 5000;   // ms
    bool pluginFirst = true;
    bool stdName = false;
    bool defaultNotSave = false;
    int plsFormat = 0;
    int alphaBlend = 255;
    bool showStatus = true;
    bool microWin = false;
    bool hotOff = false;
    int showIndex = 1;
    bool allPlg = false;
    bool playOnStart = true;
    bool showSys = true;
    bool tray = true;
    bool hideFromTaskbar = false; // SYSTEM SYSTEM
    bool savePathPls = true;
    int priority = 1;
    bool logo = true;
    QString bmpFolder;
    int bmpFmt = 0;
    bool stayOnTop = false; // written as STAY, never read
    // MAIN
    bool subDir = true;
    bool addInNew = true;
    bool timerForward = true; // MAIN timer
    bool scanAudio = true;
    bool scanVideo = true;
    QString ignoreExts;
    QString ignoreNames;
    bool autoScan = true;
    bool autoList = false;
    bool autoAdd = true;
    bool autoPlay = true;
    bool autoTrack = true;
    bool loadCall = true;
    QString infoTags = QStringLiteral("%T%N");
    QString runStr = QStringLiteral("%T%N");
    QString langFile = QStringLiteral("Russian.lng");
    // ENCODER
    bool encMessages = true;
    bool delInEnd = false;
    bool delAlways = false;
    bool showMessagesEnc = true;
    bool showFromTray = true;
    bool savePath = true;
    // RECORDER
    bool overWrite = false;
    bool multiColor = true;
    bool recError = true;
    bool recMessages = true;
    int recInterval = 100;
    // CDBURNER
    bool ejectBurn = true;
    bool ejectErase = true;
    bool showMsg = true;
    bool finalCD = false;
    bool protect = true;
    bool jfs = true;
    bool opc = false;
    bool scanSub = true;
    QString discTitle = QStringLiteral("O.R.V.A. 3 CD");
    QString tmpFolder;
    int speedIndex = 5;
    int burnBuffer = 10; // MB
    // BURNER
    int viewStyle = 2;
};

// The options of this process.
Options &options();

// What loading the options changes at once. The subsystems behind these live above the settings
// store; each implements its part (the main window, the hotkeys, the plugin host, the platform).
class OptionEffects {
public:
    virtual ~OptionEffects() = default;
    virtual void setAutoSaveInterval(int ms) = 0;
    virtual void setScanSubfolders(bool on) = 0;
    virtual void setHotkeysSuspended(bool suspended) = 0;
    virtual void registerAllPlugins() = 0;
    virtual void setTrayIconVisible(bool visible) = 0;
    virtual void setProcessPriority(int priorityClass) = 0;
    virtual void reloadHotkeys() = 0;
};

// Effects that do nothing (for tools that only read options).
class NoOptionEffects : public OptionEffects {
public:
    void setAutoSaveInterval(int) override {}
    void setScanSubfolders(bool) override {}
    void setHotkeysSuspended(bool) override {}
    void registerAllPlugins() override {}
    void setTrayIconVisible(bool) override {}
    void setProcessPriority(int) override {}
    void reloadHotkeys() override {}
};

void LoadOptions(const Settings &settings, OptionEffects &effects, Options &opts = options());
// Writes every option key in table order; languageFile is the name of the language in use.
bool SaveOptions(Settings &settings, const QString &languageFile, const Options &opts = options());
// The options dialog's "По умолчанию": deletes the settings file, loads the options again and
// reloads the hotkeys.
void ResetOptions(Settings &settings, OptionEffects &effects, Options &opts = options());

// One option as the file holds it now, with the table's default (for a "current" key the value
// in `current`). T is bool, int or QString.
template <class T>
T readOption(const Settings &settings, T Options::*field, const Options &current = options());
// Sets one option in memory and writes its key at once, so the settings written later (at exit,
// by the periodic save) keep it. False when the file was not written.
template <class T>
bool writeOption(Settings &settings, T Options::*field, const T &value, Options &opts = options());

// The default folders of CDBURNER TMP and SYSTEM BMP.
QString defaultTempFolder();
QString defaultScreenshotFolder();

} // namespace orva3
