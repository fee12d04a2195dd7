/*
 * The media-library tool window: four panels (file information, audio CD, statistics, internet
 * radio), one shown at a time and chosen by the TabBox list, with each panel's Tag holding its
 * page index. The constructor builds every component by name from the skin, registers the click
 * handlers in m_commands under command names and binds them to the buttons, then starts Timer1,
 * which refreshes the statistics and polls the chosen CD drive. attach() supplies the playlist
 * model: the info page reads its rows, and the CD and radio pages add playlists to it. Cover art
 * is requested only while the window is visible, and only the answer for the current file is used.
 */
#include "playlist/medialib/window/medialibform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "platform/disctray.h"
#include "player/covers/coverlookup.h"
#include "playlist/playlistmodel.h"
#include "playlist/radio/radioplugin.h"
#include "skins/engine/formparts.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

namespace orva3::forms {

namespace {
void setCount(skins::TspSkinLabel *label, quint32 value)
{
    label->setText(QString::number(value));
}
} // namespace

// Pairs each button's component name with the command its click runs; every command named here is
// registered from the handlers table in the constructor.
std::span<const skins::ButtonCommand> TMediaLibForm::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"RipSel", "RipSelClick"}, {"EjectCD", "EjectCDClick"}, {"ADDbtn", "ADDbtnClick"},
        {"Scan", "ScanClick"},     {"Stop", "StopClick"},       {"Add", "AddClick"},
        {"Find", "FindClick"},
    };
    return rows;
}

TMediaLibForm::TMediaLibForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("MEDIALIB"), QStringLiteral("MediaLibForm"), QSize(340, 170), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Media Library"));
    setRollEvents(QStringLiteral("PLSFORM.ROLLUP"), QStringLiteral("PLSFORM.ROLLDOWN"));
    TabBox = component<skins::TspSkinListBox>(this, "TabBox");
    TabBox->addItems(tabNames());
    InfoPanel = component<skins::TspSkinPanel>(this, "InfoPanel");
    CDPanel = component<skins::TspSkinPanel>(this, "CDPanel");
    Statistic = component<skins::TspSkinPanel>(this, "Statistic");
    RadioPanel = component<skins::TspSkinPanel>(this, "RadioPanel");
    // The order must match tabNames(), since a TabBox row and a panel's Tag are compared as the
    // same page number.
    m_pages = {InfoPanel, CDPanel, Statistic, RadioPanel};
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setProperty("Tag", i);

    // Each row makes a caption label named "Cap" plus the name, and a value label that starts as
    // "?"; the values list keeps the row order, and the indices used below depend on it.
    const QList<QPair<const char *, QString>> infoRows{
        {"FileNAmeL", QStringLiteral("Имя файла:")}, {"TitleL", QStringLiteral("Заголовок:")},
        {"AlbumL", QStringLiteral("Альбом:")},       {"AuthorL", QStringLiteral("Автор:")},
        {"GenreL", QStringLiteral("Жанр:")},         {"DuractionL", QStringLiteral("Длинна:")},
        {"SizeL", QStringLiteral("Размер:")},        {"BitRateL", QStringLiteral("Битpейт:")},
        {"SampleRateL", QStringLiteral("Частота:")}, {"AudDrvL", QStringLiteral("Aud Drv:")},
        {"VidDrvL", QStringLiteral("Vid Drv:")}};
    QList<skins::TspSkinLabel *> values;
    for (const auto &[name, caption] : infoRows) {
        const QByteArray capName = QByteArray("Cap") + name;
        label(InfoPanel, capName.constData(), caption);
        values.append(label(InfoPanel, name, QStringLiteral("?")));
    }
    FileNAmeL = values[0], TitleL = values[1], AlbumL = values[2], AuthorL = values[3], GenreL = values[4];
    DuractionL = values[5], SizeL = values[6], BitRateL = values[7], SampleRateL = values[8];
    AudDrvL = values[9], VidDrvL = values[10];
    CoverImage = component<QLabel>(InfoPanel, "CoverImage");
    CoverImage->setAlignment(Qt::AlignCenter);
    CoverImage->hide();
    // Parented to the window, which owns it; its answers arrive through coverFound.
    m_coverLookup = new covers::CoverLookup(this);
    // Twice the largest room the page usually has, so a wide window still draws it sharp.
    m_coverLookup->setImageBound(QSize(400, 400));
    connect(m_coverLookup, &covers::CoverLookup::answered, this, &TMediaLibForm::coverFound);

    CDBox = component<skins::TspSkinComboBox>(CDPanel, "CDBox");
    CDList = component<skins::TspSkinCheckListBox>(CDPanel, "CDList");
    RipSel = button(CDPanel, "RipSel", QStringLiteral("Конвертировать"), QStringLiteral("Рип"));
    EjectCD = button(CDPanel, "EjectCD", QStringLiteral("Извлечь диск"), QStringLiteral("Извлечь"));
    ADDbtn = button(CDPanel, "ADDbtn", QStringLiteral("Добавить в плэйлист"), QStringLiteral("Добавить"));

    label(Statistic, "StatTitle", QStringLiteral("Время воспроизведения файлов:"));
    label(Statistic, "StatAudio", QStringLiteral("Аудио:"));
    label(Statistic, "StatVideo", QStringLiteral("Видео:"));
    const QList<QPair<const char *, QString>> statRows{{"StatYears", QStringLiteral("Года:")},
                                                       {"StatDays", QStringLiteral("Дни:")},
                                                       {"StatHours", QStringLiteral("Часы:")},
                                                       {"StatMinutes", QStringLiteral("Минуты:")},
                                                       {"StatSeconds", QStringLiteral("Секунды:")}};
    for (const auto &[name, caption] : statRows)
        label(Statistic, name, caption);
    // The first letter picks the field of PlayTimeSplit that refreshStatistics writes (years,
    // days, hours, minutes, seconds); the A labels get the audio counter and the V labels the
    // video counter.
    YA = label(Statistic, "YA", QStringLiteral("0"));
    DA = label(Statistic, "DA", QStringLiteral("0"));
    HA = label(Statistic, "HA", QStringLiteral("0"));
    IA = label(Statistic, "IA", QStringLiteral("0"));
    SA = label(Statistic, "SA", QStringLiteral("0"));
    YV = label(Statistic, "YV", QStringLiteral("0"));
    DV = label(Statistic, "DV", QStringLiteral("0"));
    HV = label(Statistic, "HV", QStringLiteral("0"));
    IV = label(Statistic, "IV", QStringLiteral("0"));
    SV = label(Statistic, "SV", QStringLiteral("0"));
    label(Statistic, "StatFiles", QStringLiteral("Кол-во открытых файлов:"));
    OpenedFiles = label(Statistic, "OpenedFiles", QStringLiteral("0"));

    label(RadioPanel, "GenreCap", QStringLiteral("Жанры:"));
    GenreList = component<skins::TspSkinComboBox>(RadioPanel, "GenreList");
    RadioList = component<skins::TspSkinCheckListBox>(RadioPanel, "RadioList");
    Scan = button(RadioPanel, "Scan", QStringLiteral("Начать поиск по сети"));
    Stop = button(RadioPanel, "Stop", QStringLiteral("Остановить поиск"));
    Add = button(RadioPanel, "Add", QStringLiteral("Добавить в плэйлист"));
    Find = button(RadioPanel, "Find", QStringLiteral("Поиск"));
    // The 0 to 100 range matches the percent sent by the radio progress signal; the bar is
    // disabled, so it only displays.
    RadioProgress = trackBar(RadioPanel, "RadioProgress", Qt::Horizontal, 0, 100, 0);
    RadioProgress->setEnabled(false);
    StatusRadio = label(RadioPanel, "StatusRadio");

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each 500 ms tick refreshes the visible statistics and polls the chosen drive through
    // m_cd.discChanged.
    Timer1->setInterval(500);

    // The built-in directory plugin registers under the program's file name in upper case.
    m_builtinRadio = new radio::BuiltinRadioPlugin(
        QStringLiteral("ORVA3"), [] { return radio::DirectorySettings::read(Settings::instance().file()); },
        this);
    // The plugin list is built on demand by radioPlugins(), so setDirectorySettings and header
    // changes take effect on the next use.
    m_radio.setPlugins([this] { return radioPlugins(); });

    // m_selectingPage is set around every programmatic setCurrentRow, so only a user's choice runs
    // TabBoxClick.
    connect(TabBox, &QListWidget::currentRowChanged, this, [this] {
        if (!m_selectingPage)
            TabBoxClick();
    });
    // CDBoxClick runs CDBoxChange and is fired by the combo box below; the other names match the
    // commands in buttonCommands.
    const std::pair<const char *, void (TMediaLibForm::*)()> handlers[] = {
        {"CDBoxClick", &TMediaLibForm::CDBoxChange},    {"RipSelClick", &TMediaLibForm::RipSelClick},
        {"EjectCDClick", &TMediaLibForm::EjectCDClick}, {"ADDbtnClick", &TMediaLibForm::ADDbtnClick},
        {"ScanClick", &TMediaLibForm::ScanClick},       {"StopClick", &TMediaLibForm::StopClick},
        {"AddClick", &TMediaLibForm::AddClick},         {"FindClick", &TMediaLibForm::FindClick}};
    for (const auto &[name, handler] : handlers)
        m_commands.add(QString::fromLatin1(name), [this, handler = handler] { (this->*handler)(); });
    skins::bindButtons(this, m_commands, buttonCommands());
    offerCommandTable(this, m_commands);
    // Going through m_commands runs the same handler as any other caller that runs "CDBoxClick" by
    // name.
    connect(CDBox, &QComboBox::activated, this, [this] { m_commands.run(QStringLiteral("CDBoxClick")); });
    connect(Timer1, &QTimer::timeout, this, &TMediaLibForm::Timer1Timer);
    connect(GenreList, &QComboBox::activated, this, [this] { GenreListChange(); });

    // The station rows and m_rowStations are cleared together so that row i keeps matching station
    // i; Scan stays disabled until scanFinished.
    connect(&m_radio, &radio::RadioDirectory::scanStarted, this, [this] {
        GenreList->clear();
        RadioList->clear();
        m_rowStations.clear();
        Scan->setEnabled(false);
    });
    connect(&m_radio, &radio::RadioDirectory::progress, this, [this](int percent, const QString &text) {
        RadioProgress->setValue(percent);
        StatusRadio->setText(text);
    });
    // After a scan the first genre, if any, is selected and its stations are listed at once,
    // because setCurrentIndex does not emit activated.
    connect(&m_radio, &radio::RadioDirectory::scanFinished, this, [this] {
        GenreList->clear();
        GenreList->addItems(m_radio.genreNames());
        GenreList->setCurrentIndex(GenreList->count() > 0 ? 0 : -1);
        GenreListChange();
        Scan->setEnabled(true);
    });

    // Run before the first page is shown, so the CD page's enabled state is already set.
    refreshDrives();

    // The row change is guarded, so showPage(0) is called explicitly to set m_page and panel
    // visibility.
    m_selectingPage = true;
    TabBox->setCurrentRow(0);
    m_selectingPage = false;
    showPage(0);
    finishCreation();
    Timer1->start();
}

// The script event runs while the components still exist.
TMediaLibForm::~TMediaLibForm()
{
    // Skins may tidy up after the window; its components still exist here.
    skins::TSkinManager::instance().interpreter().RaiseScriptEvent(QStringLiteral("MEDIALIB.DEINIT"));
    // Disconnecting first keeps any radio signal, including one sent while Stop() runs, from
    // reaching the lambdas that touch this window's lists.
    m_radio.disconnect(this);
    m_radio.Stop();
}

void TMediaLibForm::attach(TPlaylistModel *model)
{
    // Info is filled here only when there is a current entry; otherwise the labels keep their "?"
    // until ShowFileInfo or TabBoxClick.
    m_model = model;
    // The window is made on first use, after entries may have played: its first page starts
    // with the current entry, as if it had followed every PlayEntry since start.
    if (m_model && m_model->CurrentEntry() >= 0) {
        const TEntryInfo info = entryInfo(m_model->CurrentEntry());
        fillInfoLabels(m_info = medialib::MakeFileInfoTexts(info));
        followCover(info.FileName);
    }
}

void TMediaLibForm::setDirectorySettings(std::function<radio::DirectorySettings()> settings)
{
    // radioPlugins() reads m_builtinRadio on each call, so the next scan uses the replacement.
    delete m_builtinRadio;
    m_builtinRadio = new radio::BuiltinRadioPlugin(QStringLiteral("ORVA3"), std::move(settings), this);
}

QList<radio::RadioPlugin *> TMediaLibForm::radioPlugins()
{
    QList<radio::RadioPlugin *> out;
    if (m_radioHeaders) {
        for (const auto &[fileName, header] : m_radioHeaders()) {
            // External plugins are cached by lower-cased file name, so each is created once and
            // reused across calls, and names differing only in case share one; the built-in plugin
            // always comes last.
            radio::ExternalRadioPlugin *&p = m_externalRadio[fileName.toLower()];
            if (!p)
                p = new radio::ExternalRadioPlugin(fileName, header, this);
            out << p;
        }
    }
    out << m_builtinRadio;
    return out;
}

// ------------------------------------------------------------------ pages

void TMediaLibForm::showPage(int page)
{
    // The TabBox row is moved under the guard, so this never re-enters TabBoxClick; only the panel
    // whose Tag equals page stays visible.
    m_page = page;
    if (TabBox->currentRow() != page) {
        m_selectingPage = true;
        TabBox->setCurrentRow(page);
        m_selectingPage = false;
    }
    for (skins::TspSkinPanel *p : std::as_const(m_pages))
        p->setVisible(p->property("Tag").toInt() == page);
    // The statistics page is filled at once instead of waiting for the next timer tick.
    if (page == 2)
        refreshStatistics();
}

QStringList TMediaLibForm::tabNames() const
{
    // The Russian texts are the defaults translateItems falls back on; their order is the page
    // order of m_pages.
    return translateItems(objectName(), QStringLiteral("TabBox"),
                          {QStringLiteral("Инфо о файле"), QStringLiteral("Аудио CD"),
                           QStringLiteral("Статистика"), QStringLiteral("Инет Радио")});
}

bool TMediaLibForm::event(QEvent *event)
{
    // The page names follow a language change with the captions.
    if (event->type() == skins::eventTypeOf(kMsgTranslate)) {
        const QStringList names = tabNames();
        for (int i = 0; i < names.size() && i < TabBox->count(); ++i)
            TabBox->item(i)->setText(names[i]);
    }
    return skins::TSkinnedForm::event(event);
}

void TMediaLibForm::TabBoxClick()
{
    // A row of -1 means the list lost its selection; nothing changes then.
    const int page = TabBox->currentRow();
    if (page < 0)
        return;
    showPage(page);
    if (page == 0 && m_model)
        ShowFileInfo(m_model->CurrentEntry(), false);
    // The disc is read on the first visit only; after that, Timer1's poll and CDBoxChange keep the
    // list current.
    if (page == 1 && CDList->count() == 0 && CDBox->currentIndex() >= 0)
        CDBoxChange();
}

// ------------------------------------------------------------------ file information

void TMediaLibForm::fillInfoLabels(const medialib::FileInfoTexts &t)
{
    FileNAmeL->setText(t.FileName);
    TitleL->setText(t.Title);
    AlbumL->setText(t.Album);
    AuthorL->setText(t.Author);
    GenreL->setText(t.Genre);
    DuractionL->setText(t.Duration);
    SizeL->setText(t.Size);
    BitRateL->setText(t.BitRate);
    SampleRateL->setText(t.SampleRate);
    AudDrvL->setText(t.AudDrv);
    VidDrvL->setText(t.VidDrv);
}

TEntryInfo TMediaLibForm::entryInfo(int row) const
{
    TEntryInfo info;
    if (m_model && row >= 0 && row < m_model->rowCount()) {
        const EntryPtr &entry = m_model->rows().at(row).entry;
        // Cached info is used when the entry has read it; otherwise the player is asked, and a
        // failed read leaves default info, which shows as "00:00:00", "0 b", "0 kbps" and "00.0
        // KHz". An invalid row or a missing model gives the same defaults.
        if (entry && entry->InfoRead) {
            info = entry->Info;
        } else if (entry) {
            TEntryInfo read;
            if (m_model->player().GetFileInfo(entry->Micro.FileName, read))
                info = read;
        }
    }
    return info;
}

void TMediaLibForm::ShowFileInfo(int row, bool show)
{
    const TEntryInfo info = entryInfo(row);
    m_info = medialib::MakeFileInfoTexts(info);
    fillInfoLabels(m_info);
    followCover(info.FileName);

    // With showIndex 0 the info goes to the window's first page; with any other value the window
    // is left alone and a show request becomes a tray balloon instead.
    if (options().showIndex == 0) {
        showPage(0);
        if (show) {
            this->show();
            raise();
        }
    } else if (show) {
        Q_EMIT trayBalloon(QString::fromLatin1(medialib::kBalloonTitle),
                           medialib::FileInfoBalloonText(m_info));
    }
    if (m_model)
        Q_EMIT trayHint(m_model->player().FormatTitle(options().infoTags, info));
}

void TMediaLibForm::followCover(const QString &fileName)
{
    // Returns early only for the same file that was already requested, or for the same file while
    // the window is hidden; a new file always resets the state below.
    if (fileName == m_coverFile && (m_coverAsked || !isVisible()))
        return;
    if (fileName != m_coverFile) {
        m_coverFile = fileName;
        m_coverImage = QImage();
        m_coverAsked = false;
        // The old picture is dropped at once, so no stale cover stays on screen while the new one
        // is looked up.
        layoutCover();
    }
    // A hidden window reads nothing: the cover is asked for when it shows.
    if (!isVisible() || m_coverFile.isEmpty()) {
        // Cancelling drops any request in flight; m_coverAsked stays false, so showEvent asks
        // again for the same file.
        m_coverLookup->cancel();
        return;
    }
    m_coverAsked = true;
    m_coverLookup->request(m_coverFile);
}

void TMediaLibForm::coverFound(const covers::CoverAnswer &answer)
{
    // Answers for any file other than m_coverFile are stale and are ignored.
    if (answer.fileName != m_coverFile)
        return;
    m_coverImage = answer.image;
    layoutCover();
}

// The cover takes the lower right of the page, beside the short values (length, size, rates,
// codecs): as wide as their texts leave room for, from the length row down to the page's foot.
// Every text keeps its place; a page too small for a picture of some size shows none.
void TMediaLibForm::layoutCover()
{
    const QList<skins::TspSkinLabel *> beside{DuractionL, SizeL, BitRateL, SampleRateL, AudDrvL, VidDrvL};
    const auto hideCover = [this] {
        CoverImage->hide();
        // The values beside it get back the width the skin gives them.
        if (m_coverNarrowed) {
            m_coverNarrowed = false;
            applyLayout();
        }
    };
    if (m_coverImage.isNull()) {
        hideCover();
        return;
    }
    // textWidth is the widest text of the six short values; the cover starts 8 px to the right of
    // it.
    int textWidth = 0;
    for (const skins::TspSkinLabel *l : beside)
        textWidth = std::max(textWidth, l->fontMetrics().horizontalAdvance(l->text()));
    const QRect first = DuractionL->geometry();
    const int left = first.left() + textWidth + 8;
    // The right edge is the file-name label's right edge or 6 px inside the panel, whichever is
    // smaller; the bottom is 9 px above the panel's foot.
    const int right = std::min(FileNAmeL->geometry().right(), InfoPanel->width() - 6);
    const int top = first.top();
    const int bottom = InfoPanel->height() - 9;
    const QSize room(right - left + 1, bottom - top + 1);
    // Example: a 400x400 image in a 150x100 room is shown at 100x100; in a room only 20 px wide it
    // would be 20x20, which is below kSmallest, so the cover is hidden.
    const QSize shown = m_coverImage.size().scaled(room, Qt::KeepAspectRatio);
    constexpr int kSmallest = 24;
    if (shown.width() < kSmallest || shown.height() < kSmallest) {
        hideCover();
        return;
    }
    // Labels are only ever narrowed, to end 4 px before the cover; m_coverNarrowed tells hideCover
    // to restore the skin's widths through applyLayout.
    for (skins::TspSkinLabel *l : beside)
        l->resize(std::min(l->width(), left - 4 - l->x()), l->height());
    m_coverNarrowed = true;
    // The cover is right-aligned to the room and top-aligned with the length row.
    CoverImage->setGeometry(right + 1 - shown.width(), top, shown.width(), shown.height());
    CoverImage->setPixmap(
        QPixmap::fromImage(m_coverImage.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    CoverImage->show();
    CoverImage->raise();
}

void TMediaLibForm::resizeEvent(QResizeEvent *event)
{
    skins::TSkinnedForm::resizeEvent(event);
    // The room depends on the panel's size, so every resize lays the cover out again.
    layoutCover();
}

void TMediaLibForm::showEvent(QShowEvent *event)
{
    skins::TSkinnedForm::showEvent(event);
    // Sends the request that was held back while the window was hidden.
    followCover(m_coverFile);
    layoutCover();
}

// ------------------------------------------------------------------ statistics

void TMediaLibForm::refreshStatistics()
{
    // Without an m_counters source every count shows 0.
    const PlayCounters c = m_counters ? m_counters() : PlayCounters{};
    const medialib::PlayTimeSplit a = medialib::SplitPlayTime(c.audio);
    const medialib::PlayTimeSplit v = medialib::SplitPlayTime(c.video);
    setCount(YA, a.years), setCount(DA, a.days), setCount(HA, a.hours), setCount(IA, a.minutes);
    setCount(SA, a.seconds);
    setCount(YV, v.years), setCount(DV, v.days), setCount(HV, v.hours), setCount(IV, v.minutes);
    setCount(SV, v.seconds);
    setCount(OpenedFiles, c.files);
}

void TMediaLibForm::Timer1Timer()
{
    if (Statistic->isVisible())
        refreshStatistics();
    // The disc is only watched while someone can see it.
    if (!isVisible() || CDBox->currentIndex() < 0)
        return;
    const QString location = CDBox->currentData().toString();
    // The list is read again only when the disc state differs from the one last recorded.
    if (m_cd.discChanged(location))
        fillCdList();
}

// ------------------------------------------------------------------ audio CD

void TMediaLibForm::refreshDrives()
{
    m_cd.refreshDrives();
    CDBox->clear();
    for (const medialib::CdDrive &d : m_cd.drives())
        CDBox->addItem(d.text, d.location);
    // The first drive is selected; the old track list belonged to the previous selection, so it is
    // cleared.
    CDBox->setCurrentIndex(CDBox->count() > 0 ? 0 : -1);
    CDList->clear();
    // Without the CD layer no disc can be read: the page says so by being disabled. With no
    // drive there is nothing to read, and the layer is not loaded to learn it.
    const bool readable = CDBox->count() > 0 && m_cd.ready();
    for (QWidget *w :
         {static_cast<QWidget *>(CDBox), static_cast<QWidget *>(CDList), static_cast<QWidget *>(RipSel),
          static_cast<QWidget *>(EjectCD), static_cast<QWidget *>(ADDbtn)})
        w->setEnabled(readable);
}

void TMediaLibForm::fillCdList()
{
    CDList->clear();
    const QString location = CDBox->currentData().toString();
    for (const medialib::CdTrackRow &row : m_cd.readTracks(location)) {
        // Every track starts checked, and its path is kept in UserRole for cdTrackPaths().
        QListWidgetItem *item = CDList->addCheckedItem(row.text, true);
        item->setData(Qt::UserRole, row.path);
    }
}

void TMediaLibForm::CDBoxChange()
{
    if (!m_cd.ready())
        return;
    // Recording the current state here stops the next poll from reporting the same disc as a
    // change and reading it a second time.
    m_cd.discChanged(CDBox->currentData().toString()); // the state now is the one listed
    fillCdList();
}

QStringList TMediaLibForm::cdTrackPaths() const
{
    // Collects the paths of checked rows in list order, which is disc order.
    QStringList paths;
    for (int i = 0; i < CDList->count(); ++i)
        if (CDList->item(i)->checkState() == Qt::Checked)
            paths << CDList->item(i)->data(Qt::UserRole).toString();
    return paths;
}

void TMediaLibForm::RipSelClick()
{
    if (!m_cd.ready())
        return;
    // The list may be empty when no track is checked; it is sent as it is.
    Q_EMIT ripRequested(cdTrackPaths());
}

void TMediaLibForm::EjectCDClick()
{
    if (!m_cd.ready() || CDBox->currentIndex() < 0)
        return;
    // Only a real drive has a tray; a disc image is left alone.
    platform::ejectDisc(CDBox->currentData().toString());
}

void TMediaLibForm::ADDbtnClick()
{
    // Without a drive there is no disc to name a playlist after (a script may still click).
    if (!m_cd.ready() || !m_model || CDBox->currentIndex() < 0)
        return;
    const QStringList paths = cdTrackPaths();
    // The new playlist is named after the drive's text, such as "CD-ROM sr0", and the checked
    // tracks are added to it.
    m_model->CreatePlaylist(CDBox->currentText(), true);
    m_model->AddFiles(paths);
}

// ------------------------------------------------------------------ internet radio

void TMediaLibForm::ScanClick()
{
    RadioProgress->setValue(0);
    m_radio.Scan();
}

void TMediaLibForm::StopClick()
{
    m_radio.Stop();
}

void TMediaLibForm::GenreListChange()
{
    RadioList->clear();
    // m_rowStations is replaced in the same order the rows are added, which AddClick and FindClick
    // rely on.
    m_rowStations = m_radio.stations(GenreList->currentIndex());
    const QScrollBar *bar = RadioList->verticalScrollBar();
    // The row width is computed from the list's width, the scrollbar's width when it is visible,
    // and the width of an "X" in the list font.
    const int width =
        radio::StationRowWidth(RadioList->width(), bar && bar->isVisible() ? bar->width() : 0,
                               QFontMetrics(RadioList->font()).horizontalAdvance(QLatin1Char('X')));
    QStringList texts;
    texts.reserve(m_rowStations.size());
    for (const radio::RadioStation &s : std::as_const(m_rowStations))
        texts << radio::StationRowText(s, width);
    // Updates are off during the insert, so the list repaints once rather than once per row.
    RadioList->setUpdatesEnabled(false);
    for (const QString &t : std::as_const(texts))
        RadioList->addCheckedItem(t, false);
    RadioList->setUpdatesEnabled(true);
}

void TMediaLibForm::AddClick()
{
    if (!m_model)
        return;
    QList<radio::RadioStation> checked;
    // Row i stands for m_rowStations[i]; the loop stops at whichever count is smaller.
    for (int i = 0; i < RadioList->count() && i < m_rowStations.size(); ++i)
        if (RadioList->item(i)->checkState() == Qt::Checked)
            checked << m_rowStations[i];
    m_model->CreatePlaylist(QStringLiteral("Radio List"), false);
    m_model->AddFiles(radio::StationEntries(checked));
}

void TMediaLibForm::FindClick()
{
    // Cancelling the input dialog ends the search with no message.
    const std::optional<QString> pattern =
        dialogs().input(Msg(87, QStringLiteral("Поиск")), Msg(88, QStringLiteral("Что ищем?")), QString());
    if (!pattern)
        return;
    QStringList texts;
    for (int i = 0; i < RadioList->count(); ++i)
        texts << RadioList->item(i)->text();
    int at = 0;
    // Each match is offered in turn: No continues from the next row, and Yes selects the row and
    // stops. Example: with matches at rows 2 and 5, answering No then Yes selects row 5.
    while ((at = radio::FindStation(texts, m_rowStations, *pattern, at)) >= 0) {
        const DialogButton answer =
            dialogs().message(Msg(89, QStringLiteral("Найден инет поток : ")) + texts[at], QString(),
                              DialogButton::Yes | DialogButton::No, DialogIcon::Information);
        if (answer == DialogButton::Yes) {
            RadioList->setCurrentRow(at);
            break;
        }
        ++at;
    }
    // The finished message is shown after every search that ran, including one ended by Yes.
    dialogs().message(Msg(32, QStringLiteral("Поиск завершен")), QString(), DialogButton::Ok,
                      DialogIcon::None);
}

} // namespace orva3::forms
