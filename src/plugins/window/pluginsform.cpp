/*
 * Builds the plugin control dialog and hands every action to a PluginControl created for it. The
 * left side lists the files of the chosen category in the plugin folders; the right side lists
 * loaded plugins and shows details of the first selected one. The constructor builds widgets and
 * layouts, sets the check boxes from the control's state, and connects signals. It then scans the
 * folder and fills both lists. The control's onChanged refills the loaded list whenever the
 * control reports a change. m_loaded mirrors the rows of LoadedList, so a selection maps to
 * TPluginInfo by row index.
 */
#include "pluginsform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "plugins/pluginfolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace orva3::plugins {

namespace {
// Sets the object name and returns the same widget, so creating and naming fit into one
// expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
QPushButton *button(const char *name, const QString &caption)
{
    return named(new QPushButton(caption), name);
}
QLabel *label(const char *name, const QString &caption = {})
{
    return named(new QLabel(caption), name);
}
} // namespace

TPluginsForm::TPluginsForm(PluginRegistries &registries, TPlayer *player, Settings &settings,
                           std::function<void()> openOptions, QWidget *parent)
    : QDialog(parent), m_control(std::make_unique<PluginControl>(registries, player, settings)),
      m_openOptions(std::move(openOptions))
{
    setObjectName(QStringLiteral("PluginsForm"));
    setWindowTitle(QStringLiteral("O.R.V.A. Plugin Control"));
    setModal(true);

    CategoryBox = named(new QComboBox, "CategoryBox");
    // The category texts are translated by form and box name. The box index doubles as the
    // category passed to FilesOfCategory.
    CategoryBox->addItems(
        translateItems(objectName(), CategoryBox->objectName(), PluginControl::Categories()));
    FolderList = named(new QListWidget, "FolderList");
    // Several files can be picked and loaded at once.
    FolderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DownloadBtn = button("DownloadBtn", QStringLiteral("Скачать плагины !"));
    LoadBtn = button("LoadBtn", QStringLiteral("Загрузить"));

    LoadedList = named(new QTreeWidget, "LoadedList");
    LoadedList->setColumnCount(2);
    LoadedList->setHeaderLabels(translateItems(objectName(), LoadedList->objectName(),
                                               {QStringLiteral("Имя"), QStringLiteral("Модуль")}));
    LoadedList->setRootIsDecorated(false);
    LoadedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LoadedList->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    NameCap = label("NameCap", QStringLiteral("Имя:"));
    AuthorCap = label("AuthorCap", QStringLiteral("Автор:"));
    KindCap = label("KindCap", QStringLiteral("Тип:"));
    ModuleCap = label("ModuleCap", QStringLiteral("Модуль:"));
    InfoCap = label("InfoCap", QStringLiteral("Информация:"));
    NameLabel = label("NameLabel");
    AuthorLabel = label("AuthorLabel");
    KindLabel = label("KindLabel");
    ModuleLabel = label("ModuleLabel");
    InfoLabel = label("InfoLabel");
    InfoLabel->setWordWrap(true);
    // The details follow the chosen line: their texts must not widen the window, and three lines
    // of information keep their room, so the list above does not jump either.
    for (QLabel *l : {NameLabel, AuthorLabel, KindLabel, ModuleLabel, InfoLabel}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    InfoLabel->setMinimumHeight(InfoLabel->fontMetrics().lineSpacing() * 3);

    UnloadBtn = button("UnloadBtn", QStringLiteral("Выгрузить"));
    UnloadAllBtn = button("UnloadAllBtn", QStringLiteral("Выгрузить все"));
    OptionsBtn = button("OptionsBtn", QStringLiteral("Опции"));
    SettingsBtn = button("SettingsBtn", QStringLiteral("Настройки"));
    CloseBtn = button("CloseBtn", QStringLiteral("Закрыть"));
    AllPlgCheck = named(new QCheckBox(QStringLiteral("Загружать все найденные плагины (не рекомендуется)")),
                        "AllPlgCheck");
    StdNameCheck =
        named(new QCheckBox(QStringLiteral("Не показывать стандартные плагины в списке")), "StdNameCheck");

    auto *left = new QVBoxLayout;
    left->addWidget(CategoryBox);
    left->addWidget(FolderList, 1);
    left->addWidget(LoadBtn);
    left->addWidget(DownloadBtn);

    auto *details = new QFormLayout;
    details->addRow(NameCap, NameLabel);
    details->addRow(AuthorCap, AuthorLabel);
    details->addRow(KindCap, KindLabel);
    details->addRow(ModuleCap, ModuleLabel);
    details->addRow(InfoCap, InfoLabel);
    auto *loadedButtons = new QHBoxLayout;
    loadedButtons->addWidget(UnloadBtn);
    loadedButtons->addWidget(UnloadAllBtn);
    loadedButtons->addWidget(OptionsBtn);
    auto *right = new QVBoxLayout;
    right->addWidget(LoadedList, 1);
    right->addLayout(details);
    right->addLayout(loadedButtons);

    auto *lists = new QHBoxLayout;
    // The file side and the loaded side share the width 2:3.
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);
    auto *bottom = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(AllPlgCheck);
    checks->addWidget(StdNameCheck);
    bottom->addLayout(checks, 1);
    bottom->addWidget(SettingsBtn);
    bottom->addWidget(CloseBtn);
    auto *all = new QVBoxLayout(this);
    all->addLayout(lists, 1);
    all->addLayout(bottom);
    resize(640, 420);

    AllPlgCheck->setChecked(m_control->AllPlugins());
    StdNameCheck->setChecked(m_control->HideStandard());
    translateForm(this);

    connect(CategoryBox, &QComboBox::currentIndexChanged, this, &TPluginsForm::FillFolderList);
    connect(LoadedList, &QTreeWidget::itemSelectionChanged, this, &TPluginsForm::showDetails);
    connect(LoadBtn, &QPushButton::clicked, this, &TPluginsForm::LoadBtnClick);
    connect(UnloadBtn, &QPushButton::clicked, this, &TPluginsForm::UnloadBtnClick);
    connect(UnloadAllBtn, &QPushButton::clicked, this, &TPluginsForm::UnloadAllBtnClick);
    connect(OptionsBtn, &QPushButton::clicked, this, &TPluginsForm::OptionsBtnClick);
    connect(SettingsBtn, &QPushButton::clicked, this, &TPluginsForm::SettingsBtnClick);
    connect(DownloadBtn, &QPushButton::clicked, this, &TPluginsForm::DownloadBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Clicks only: setting the boxes from the settings above must not act.
    connect(AllPlgCheck, &QCheckBox::clicked, this, &TPluginsForm::AllPlgCheckClick);
    connect(StdNameCheck, &QCheckBox::clicked, this, &TPluginsForm::StdNameCheckClick);
    // Reset to nullptr in the destructor, so the control cannot call back into a form being
    // destroyed.
    m_control->onChanged = [this] { FillLoadedList(); };

    // The scan must come before the first fill, or the folder list would have nothing to show.
    m_control->ScanFolder();
    FillFolderList();
    FillLoadedList();
}

TPluginsForm::~TPluginsForm()
{
    // Cleared before the members go, so nothing the control does while it is torn down calls
    // FillLoadedList.
    m_control->onChanged = nullptr;
}

void TPluginsForm::FillFolderList()
{
    FolderList->clear();
    // currentIndex is -1 when the box is empty; max turns that into category 0.
    FolderList->addItems(m_control->FilesOfCategory(std::max(0, CategoryBox->currentIndex())));
}

void TPluginsForm::FillLoadedList()
{
    LoadedList->clear();
    // Kept so that row i of LoadedList maps to m_loaded[i]; selectedLoaded depends on this.
    m_loaded = m_control->Loaded();
    for (const TPluginInfo &p : std::as_const(m_loaded))
        LoadedList->addTopLevelItem(new QTreeWidgetItem(QStringList{p.Name, p.Module}));
    // The clear dropped the selection, so the details are reset to match.
    showDetails();
}

QList<TPluginInfo> TPluginsForm::selectedLoaded() const
{
    QList<TPluginInfo> out;
    // Bounded by both counts, so a row without a matching entry is never read.
    for (int i = 0; i < LoadedList->topLevelItemCount() && i < m_loaded.size(); ++i)
        if (LoadedList->topLevelItem(i)->isSelected())
            out << m_loaded[i];
    return out;
}

void TPluginsForm::showDetails()
{
    const QList<TPluginInfo> chosen = selectedLoaded();
    // With no selection the texts are empty; with several rows selected, only the first one's
    // details show.
    const TPluginInfo p = chosen.isEmpty() ? TPluginInfo{} : chosen.first();
    for (auto [l, text] :
         {std::pair{NameLabel, p.Name}, std::pair{AuthorLabel, p.Author}, std::pair{KindLabel, p.Kind},
          std::pair{ModuleLabel, p.Module}, std::pair{InfoLabel, p.Info}}) {
        l->setText(text);
        l->setToolTip(text); // the whole text where the label cuts it
    }
    // Options apply only to input plugins, and then to the first selected one.
    OptionsBtn->setEnabled(!chosen.isEmpty() && p.KindCode == kKindInput);
}

void TPluginsForm::LoadBtnClick()
{
    QStringList files;
    // The list texts, as shown, are passed as file names.
    for (const QListWidgetItem *item : FolderList->selectedItems())
        files << item->text();
    if (!files.isEmpty())
        m_control->LoadFiles(files);
}

void TPluginsForm::UnloadBtnClick()
{
    const QList<TPluginInfo> chosen = selectedLoaded();
    // All selected plugins go to the control in one call.
    if (!chosen.isEmpty())
        m_control->Unload(chosen);
}

void TPluginsForm::UnloadAllBtnClick()
{
    m_control->UnloadAll();
}

void TPluginsForm::OptionsBtnClick()
{
    const QList<TPluginInfo> chosen = selectedLoaded();
    // The same condition that enables the button, checked again at the click.
    if (chosen.isEmpty() || chosen.first().KindCode != kKindInput)
        return;
    // A module without settings says so rather than doing nothing.
    if (!inputPlugins().ConfigureInputPlugin(chosen.first().Index, this))
        showInfo(Msg(402, QStringLiteral("У этого плагина нет настроек.")));
}

void TPluginsForm::SettingsBtnClick()
{
    if (m_openOptions)
        m_openOptions();
}

void TPluginsForm::DownloadBtnClick()
{
    // Plugins come as files dropped into the plugin folder: say where it is, then show it in the
    // file manager (there may be none to show it).
    const QStringList folders = PluginFolders();
    if (folders.isEmpty())
        return;
    // The first folder is created if missing, so the file manager has something to open.
    QDir().mkpath(folders.first());
    showInfo(Msg(403, QStringLiteral("Плагины - это файлы *.so и *.svp: положите их в папку %1 и загрузите "
                                     "кнопкой \"Загрузить\"."))
                 .arg(QDir::toNativeSeparators(folders.first())));
    QDesktopServices::openUrl(QUrl::fromLocalFile(folders.first()));
}

void TPluginsForm::AllPlgCheckClick(bool on)
{
    // The message is shown only when SetAllPlugins returns true.
    if (m_control->SetAllPlugins(on))
        showInfo(Msg(100));
}

void TPluginsForm::StdNameCheckClick(bool on)
{
    m_control->SetHideStandard(on);
    // The list is rebuilt, so it follows the new setting right away.
    FillLoadedList();
}

} // namespace orva3::plugins
