#pragma once
// The media library window's form: the page list (TabBox) and its four pages: file information,
// audio CD, statistics and internet radio. Choosing a page shows the panel whose Tag is the
// page number. It rolls up with the playlist window's events "PLSFORM.ROLLUP"/"PLSFORM.ROLLDOWN".
//
// The window works on the playlist model it is attached to (rows, the current entry, new
// playlists) and reaches the rest of the program through signals the shell connects: the tray
// (balloon and hint), the converter (Rip) and the counters (a callback). Everything runs on the
// user-interface thread; the radio directory's transfers report back to it.

#include "base/commandtable.h"
#include "orva3/radio_plugin.h"
#include "playlist/medialib/cdpage.h"
#include "playlist/medialib/fileinfotexts.h"
#include "playlist/radio/radiodirectory.h"
#include "playlist/radio/stationprovider.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinnedform.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <span>

class QLabel;
class QTimer;

namespace orva3 {
class TPlaylistModel;
}

namespace orva3::covers {
class CoverLookup;
struct CoverAnswer;
} // namespace orva3::covers

namespace orva3::radio {
class BuiltinRadioPlugin;
class ExternalRadioPlugin;
class RadioPlugin;
} // namespace orva3::radio

namespace orva3::skins {
class TspSkinButton;
class TspSkinCheckListBox;
class TspSkinComboBox;
class TspSkinLabel;
class TspSkinListBox;
class TspSkinPanel;
class TspSkinTrackBar;
} // namespace orva3::skins

namespace orva3::forms {

// The play-time counters the statistics page shows.
struct PlayCounters {
    quint32 audio = 0, video = 0, files = 0;
};

class TMediaLibForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TMediaLibForm(QWidget *parent = nullptr);
    ~TMediaLibForm() override;

    // The playlist set the pages read and add to (not owned; must outlive the window).
    void attach(TPlaylistModel *model);
    // The counters, read every 500 ms while the statistics page shows.
    void setCounters(std::function<PlayCounters()> counters) { m_counters = std::move(counters); }
    // The radio plugins of the settings section "RADIO": (file name, header) pairs, asked at each
    // scan; the built-in plugin follows them.
    using RadioHeaders = std::function<QList<std::pair<QString, ORVA3_RadioHeader>>()>;
    void setRadioHeaders(RadioHeaders headers) { m_radioHeaders = std::move(headers); }
    // The directory settings of the built-in plugin (default: read from the settings file).
    void setDirectorySettings(std::function<radio::DirectorySettings()> settings);

    // Shows the page panel whose Tag equals page and hides the others (page 0 is filled for the
    // current entry when chosen in the list).
    void showPage(int page);
    int currentPage() const { return m_page; }

    // Fills the file-information page for a row of the current playlist; then the window's page
    // or the tray balloon as SYSTEM ShowIndex says (shown only with show), and the tray hint.
    void ShowFileInfo(int row, bool show);
    const medialib::FileInfoTexts &fileInfo() const { return m_info; }
    // The cover of the file shown (null while none is known); found on a worker while the
    // window shows, and drawn in CoverImage, scaled to the room beside the short values.
    const QImage &coverImage() const { return m_coverImage; }

    // The window's commands (its buttons, skin scripts' "MEDIALIBFORM.…") and the buttons that
    // run them.
    const CommandTable &commands() const { return m_commands; }
    static std::span<const skins::ButtonCommand> buttonCommands();

    // --- handlers, by their component names ---
    void TabBoxClick();
    void CDBoxChange();
    void Timer1Timer();
    void RipSelClick();
    void EjectCDClick();
    void ADDbtnClick();
    void ScanClick();
    void StopClick();
    void GenreListChange();
    void AddClick();
    void FindClick();

    medialib::CdPage &cdPage() { return m_cd; }
    radio::RadioDirectory &radioDirectory() { return m_radio; }
    radio::BuiltinRadioPlugin *builtinRadioPlugin() const { return m_builtinRadio; }
    // The station of each row of RadioList.
    const QList<radio::RadioStation> &radioRows() const { return m_rowStations; }
    // The track path of each row of CDList.
    QStringList cdTrackPaths() const;
    // Refills CDBox from the CD page's drive list.
    void refreshDrives();

    skins::TspSkinListBox *TabBox;
    skins::TspSkinPanel *InfoPanel, *CDPanel, *Statistic, *RadioPanel;
    // File information page: value labels.
    skins::TspSkinLabel *FileNAmeL, *TitleL, *AlbumL, *AuthorL, *GenreL, *DuractionL, *SizeL, *BitRateL,
        *SampleRateL, *AudDrvL, *VidDrvL;
    QLabel *CoverImage;
    // Audio CD page.
    skins::TspSkinComboBox *CDBox;
    skins::TspSkinCheckListBox *CDList;
    skins::TspSkinButton *RipSel, *EjectCD, *ADDbtn;
    // Statistics page.
    skins::TspSkinLabel *YA, *DA, *HA, *IA, *SA, *YV, *DV, *HV, *IV, *SV, *OpenedFiles;
    // Internet radio page.
    skins::TspSkinComboBox *GenreList;
    skins::TspSkinCheckListBox *RadioList;
    skins::TspSkinButton *Scan, *Stop, *Add, *Find;
    skins::TspSkinTrackBar *RadioProgress;
    skins::TspSkinLabel *StatusRadio;
    QTimer *Timer1;

Q_SIGNALS:
    // The tray balloon of ShowFileInfo (ShowIndex 1, show).
    void trayBalloon(const QString &title, const QString &text);
    // The tray icon's hint: the title template (MAIN.InfoTags) over the shown information.
    void trayHint(const QString &text);
    // Rip: the checked tracks for the converter, in list order.
    void ripRequested(const QStringList &paths);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The page names of TabBox in the interface language.
    QStringList tabNames() const;
    void fillInfoLabels(const medialib::FileInfoTexts &texts);
    // The information of a row: its entry's when read, otherwise read now (not stored).
    TEntryInfo entryInfo(int row) const;
    void refreshStatistics();
    void fillCdList();
    QList<radio::RadioPlugin *> radioPlugins();
    // The cover of the file on the information page: asked for while the window shows.
    void followCover(const QString &fileName);
    void coverFound(const covers::CoverAnswer &answer);
    void layoutCover();

    QList<skins::TspSkinPanel *> m_pages;
    int m_page = 0;
    TPlaylistModel *m_model = nullptr;
    medialib::FileInfoTexts m_info;
    std::function<PlayCounters()> m_counters;
    medialib::CdPage m_cd;
    radio::RadioDirectory m_radio;
    radio::BuiltinRadioPlugin *m_builtinRadio = nullptr;
    RadioHeaders m_radioHeaders;
    QHash<QString, radio::ExternalRadioPlugin *> m_externalRadio; // by file name, owned (children)
    QList<radio::RadioStation> m_rowStations;
    bool m_selectingPage = false;
    CommandTable m_commands;
    covers::CoverLookup *m_coverLookup;
    QString m_coverFile; // the file whose cover is wanted
    bool m_coverAsked = false;
    bool m_coverNarrowed = false; // the values beside the cover were made narrower
    QImage m_coverImage;
};

} // namespace orva3::forms
