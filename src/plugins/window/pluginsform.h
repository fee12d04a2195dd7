#pragma once
// The plugins window ("O.R.V.A. Plugin Control"), modal: on the left the plugins of the plugin
// folders by category, on the right the loaded plugins of every kind with the chosen one's
// details, and the buttons and options to load, unload and configure them. A view over
// PluginControl (pluginsmodel.h).

#include "plugins/window/pluginsmodel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace orva3::plugins {

class TPluginsForm : public QDialog {
    Q_OBJECT
public:
    // openOptions runs for "Настройки" (the options window at its plugins page).
    TPluginsForm(PluginRegistries &registries, TPlayer *player, Settings &settings,
                 std::function<void()> openOptions = {}, QWidget *parent = nullptr);
    ~TPluginsForm() override;

    PluginControl &control() { return *m_control; }

    // The lists again: the folder's plugins of the chosen category, the loaded plugins.
    void FillFolderList();
    void FillLoadedList();

    QComboBox *CategoryBox;
    QListWidget *FolderList;
    QTreeWidget *LoadedList;
    QLabel *NameCap, *AuthorCap, *KindCap, *ModuleCap, *InfoCap;
    QLabel *NameLabel, *AuthorLabel, *KindLabel, *ModuleLabel, *InfoLabel;
    QPushButton *DownloadBtn, *LoadBtn, *UnloadBtn, *UnloadAllBtn, *OptionsBtn, *SettingsBtn, *CloseBtn;
    QCheckBox *AllPlgCheck, *StdNameCheck;

public Q_SLOTS:
    void LoadBtnClick();
    void UnloadBtnClick();
    void UnloadAllBtnClick();
    void OptionsBtnClick();
    void SettingsBtnClick();
    void DownloadBtnClick();
    void AllPlgCheckClick(bool on);
    void StdNameCheckClick(bool on);

private:
    void showDetails();
    QList<TPluginInfo> selectedLoaded() const;

    std::unique_ptr<PluginControl> m_control;
    QList<TPluginInfo> m_loaded; // the lines of LoadedList
    std::function<void()> m_openOptions;
};

} // namespace orva3::plugins
