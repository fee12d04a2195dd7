#pragma once
// The media library window's form: the page list (TabBox) and its four pages: file information,
// audio CD, statistics and internet radio. Choosing a page shows the panel whose Tag is the
// page number. It rolls up with the playlist window's events "PLSFORM.ROLLUP"/"PLSFORM.ROLLDOWN".

#include "skins/engine/skinnedform.h"

#include <QList>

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

class TMediaLibForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TMediaLibForm(QWidget *parent = nullptr);

    // Shows the page panel whose Tag equals page and hides the others.
    void showPage(int page);

    skins::TspSkinListBox *TabBox;
    skins::TspSkinPanel *InfoPanel, *CDPanel, *Statistic, *RadioPanel;
    // File information page: value labels.
    skins::TspSkinLabel *FileNAmeL, *TitleL, *AlbumL, *AuthorL, *GenreL, *DuractionL, *SizeL, *BitRateL,
        *SampleRateL, *AudDrvL, *VidDrvL;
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

private:
    QList<skins::TspSkinPanel *> m_pages;
};

} // namespace orva3::forms
