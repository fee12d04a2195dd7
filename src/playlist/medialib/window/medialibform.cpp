#include "playlist/medialib/window/medialibform.h"

#include "skins/engine/formparts.h"

namespace orva3::forms {

TMediaLibForm::TMediaLibForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("MEDIALIB"), QStringLiteral("MediaLibForm"), QSize(340, 170), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Media Library"));
    setRollEvents(QStringLiteral("PLSFORM.ROLLUP"), QStringLiteral("PLSFORM.ROLLDOWN"));
    TabBox = component<skins::TspSkinListBox>(this, "TabBox");
    TabBox->addItems({QStringLiteral("Инфо о файле"), QStringLiteral("Аудио CD"),
                      QStringLiteral("Статистика"), QStringLiteral("Инет Радио")});
    InfoPanel = component<skins::TspSkinPanel>(this, "InfoPanel");
    CDPanel = component<skins::TspSkinPanel>(this, "CDPanel");
    Statistic = component<skins::TspSkinPanel>(this, "Statistic");
    RadioPanel = component<skins::TspSkinPanel>(this, "RadioPanel");
    m_pages = {InfoPanel, CDPanel, Statistic, RadioPanel};
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setProperty("Tag", i);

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
    RadioProgress = trackBar(RadioPanel, "RadioProgress", Qt::Horizontal, 0, 100, 0);
    RadioProgress->setEnabled(false);
    StatusRadio = label(RadioPanel, "StatusRadio");

    connect(TabBox, &QListWidget::currentRowChanged, this, &TMediaLibForm::showPage);
    TabBox->setCurrentRow(0);
    showPage(0);
    finishCreation();
}

void TMediaLibForm::showPage(int page)
{
    for (skins::TspSkinPanel *p : std::as_const(m_pages))
        p->setVisible(p->property("Tag").toInt() == page);
}

} // namespace orva3::forms
