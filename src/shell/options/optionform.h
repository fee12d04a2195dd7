#pragma once
// TOptionForm ("O.R.V.A. Options"): the options of the program on four pages of tabs. The
// controls are filled from the options in memory when the dialog is made (and after each
// translation); "Применить" writes them back in a fixed order and applies them to the running
// program through an OptionsHost, then closes. Values reach the settings file with the next save.

#include "shell/filetypes/shellregistration.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTreeWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace orva3 {
class OptionEffects;
struct Options;
} // namespace orva3

namespace orva3::shell {

class HotkeyTable;

// What the dialog changes in the program beyond the option values (the main window implements
// it; tests record it).
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    virtual OptionEffects &effects() = 0;
    virtual bool shuffle() const = 0;
    virtual bool repeat() const = 0;
    virtual void setShuffle(bool on) = 0;
    virtual void setRepeat(bool on) = 0;
    virtual int scrollInterval() const = 0; // the scrolling line's timer, ms
    virtual void setScrollInterval(int ms) = 0;
    virtual int displayInterval() const = 0; // the display timer, ms
    virtual void setDisplayInterval(int ms) = 0;
    // Every window takes AlphaBlend again.
    virtual void applyTransparency() = 0;
    // The task-bar button shows again when hidden is false.
    virtual void setHiddenFromTaskbar(bool hidden) = 0;
    // The plugin order changed: the file-information context follows PluginFirst; the plugins
    // window, when open, refreshes its list.
    virtual void pluginsChanged() = 0;
    // The converter window, when it exists, shows its new output folder.
    virtual void converterFolderChanged(const QString &) {}
    // The hotkey table (nullptr before the desktop services run) and the drive names.
    virtual HotkeyTable *hotkeys() = 0;
    virtual QStringList drives() const { return {}; }
    // "По умолчанию": the settings file goes and the options are loaded again.
    virtual void resetOptions() = 0;
    // Switches to the language file and lets every window translate itself.
    virtual void switchLanguage(const QString &fileName) = 0;
};

// The pages a caller can open the dialog on.
enum class OptionPage { Converter, Recorder, Burner, Playlist, Player, Hotkeys, FileTypes, System, Language };
// "converter", "burner", "plugins", "playlist", "player", "language", ... ("" is the first page).
OptionPage optionPageByName(const QString &name);

} // namespace orva3::shell

namespace orva3::forms {

using shell::OptionPage;
using shell::OptionsHost;
class ReplayGainGroup;

class TOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionForm(OptionsHost &host, QWidget *parent = nullptr);

    void ShowPage(OptionPage page);
    OptionPage currentPage() const;

    // Every control from the options in memory (also after a translation).
    void FillControls();
    // "Применить": the controls into the options and the program, in order.
    void Apply();
    void ApplyClick();   // Apply, then close
    void DefaultClick(); // "По умолчанию": reset, then close

    // The transparency label's text for a slider position.
    static QString alphaStatusText(int position);
    // The speed label's text for a list entry.
    static QString speedText(int index);
    // The format preview of a template on the test stream.
    static QString formatPreview(const QString &templ);

    QTabWidget *PageControl;
    QTabWidget *UtilTabs, *PlaylistTabs, *PlayerTabs, *SystemTabs, *BurnTabs;
    // Converter
    QCheckBox *EncMessages, *ShowMessagesEnc, *SavePath, *DelInEnd, *DelAlways;
    QComboBox *ShowFromTray;
    QLineEdit *OutFolder;
    QPushButton *OutFolderBtn;
    // Recorder
    QCheckBox *RecMessages, *RecError, *MultiColor, *OverWrite, *BufferLimit;
    QSpinBox *RecRate;
    // Burner
    QCheckBox *EjectBurn, *EjectErase, *ScanSub, *ShowMsg, *FinalCD, *Protect, *JFS, *OPC;
    QLineEdit *DiscTitle, *TmpFolder;
    QPushButton *TmpFolderBtn;
    QComboBox *SpeedBox;
    QLabel *SpeedLabel, *BufferLabel;
    QSlider *BurnBuffer;
    QLabel *AspiModule, *AspiText;
    // Playlist: search, automatics, information, saving
    QLineEdit *IgnoreExts, *IgnoreNames;
    QCheckBox *NoVideo, *NoAudio, *SubDir;
    QCheckBox *PlayOnStart, *AutoScan, *AddInNew, *AutoPlay, *AutoTrack, *AutoList, *StdName;
    QLineEdit *InfoTags, *RunStr;
    QLabel *InfoTagsPreview, *RunStrPreview;
    QPushButton *InfoLegend, *RunLegend;
    QComboBox *ShowIndex;
    QSpinBox *RunInterval;
    QRadioButton *Shuffle, *Repeat, *Normal;
    QComboBox *PlsFormat;
    QCheckBox *SavePathPls, *AutoSave, *DefaultNotSave;
    QSpinBox *AutoSaveInt;
    QPushButton *CleanFolders;
    // Player
    QLineEdit *BmpFolder;
    QPushButton *BmpFolderBtn;
    QComboBox *BmpFmt, *TimerMode;
    QSpinBox *VisInterval;
    QCheckBox *ShowStatus;
    QSlider *Timeout, *NetBuffer;
    QLabel *TimeoutLabel, *NetBufferLabel;
    QComboBox *Devices;
    QPushButton *DeviceApply;
    ReplayGainGroup *ReplayGainBox;
    QTreeWidget *HotkeyList; // key, command; the slot in the item's data
    QPushButton *HotkeyNew, *HotkeyEdit, *HotkeyDelete, *HotkeyDefaults;
    QCheckBox *HotkeysOff;
    // File types
    QLabel *FileTypesStatus, *BackupDate;
    QListWidget *BackupList, *FormatList;
    QPushButton *RestoreBtn, *SelectAllBtn, *UncheckAllBtn, *NewTypeBtn, *AssociateBtn;
    QProgressBar *AssocProgress;
    // System
    QSlider *Priority, *AlphaBlend;
    QLabel *AlphaStatus;
    QCheckBox *HideTaskbar, *Tray, *Logo, *MicroWin, *PluginFirst;
    QLabel *PluginFirstLabel;
    // Start at log-on
    QCheckBox *AutostartAgent;
    QGroupBox *AutostartGroup;
    QRadioButton *AutostartOff, *AutostartUser, *AutostartSystem;
    // Integration
    QCheckBox *FolderVerbs, *BurnAutoPlay, *AudioCDAutoPlay, *MusicAutoPlay, *ContextMenu;
    QListWidget *LanguageList;
    QPushButton *LanguageApply;
    QPushButton *ApplyBtn, *DefaultBtn;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUtilities();
    void buildPlaylist();
    void buildPlayer();
    void buildSystem();
    // The controls of the option table (optionform.cpp): their ranges and enabling check boxes,
    // filling from the options, and applying one step of Apply back to them.
    void bindRows();
    void fillRows();
    void applyRows(int step);
    void fillHotkeys();
    void fillLanguages();
    void showLegend(QWidget *button);
    void editHotkey(int slot);
    void cleanFolders();
    void buildFileTypes(QWidget *page);
    void fillFileTypes();
    void fillBackups();
    // The check mark of every entry of the file-type list (a repeat has its first copy's).
    QList<bool> checkedFileTypes() const;
    void associateClick();
    void restoreClick();
    void newTypeClick();

    // The desktop integration: the program as starters name it, the backups' folder, the icon set.
    shell::ShellRegistration m_registration;

    OptionsHost &m_host;
};

} // namespace orva3::forms
