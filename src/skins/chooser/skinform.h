#pragma once
// The skin chooser ("O.R.V.A. Skin control"): the built-in skin and the packages of the Plugins
// folder, a preview of the selected one with its name and author, its colour themes, and the
// darkness and brightness sliders. It reads previews from a package of its own and applies the
// user's choices through the skin manager. It opens centred over the main window and closes with
// its "Закрыть" button, the frame's close button or Esc. It takes the applied skin's colours.

#include "skins/package/o3spackage.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace orva3 {
class Settings;
}

namespace orva3::skins {

class TSkinForm : public QWidget {
    Q_OBJECT
public:
    // settings: where "SKIN" is written (nullptr: nothing is written). openOptions runs for the
    // "Настройки" button.
    explicit TSkinForm(Settings *settings, std::function<void()> openOptions = {}, QWidget *parent = nullptr);
    ~TSkinForm() override;

    // Rebuilds the list of skins ("Обновить"), keeping both selections.
    void RefreshList();

    QComboBox *skinList() const { return m_skins; }
    QComboBox *themeList() const { return m_themes; }
    QSlider *darknessSlider() const { return m_dark; }
    QSlider *brightnessSlider() const { return m_bright; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *authorLabel() const { return m_author; }
    QPushButton *closeButton() const { return m_close; }

    // The default author shown for a package without an "AUTHOR" entry.
    static QString defaultAuthor();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeOnFirstShow();
    void followSkinColours();
    void selectSkin(int index, bool byUser);
    void loadPreview(int index);
    void shadingReleased();

    Settings *m_settings;
    std::function<void()> m_openOptions;
    TO3SPackage m_preview_package;
    QComboBox *m_skins;
    QComboBox *m_themes;
    QLabel *m_preview;
    QLabel *m_name;
    QLabel *m_author;
    QSlider *m_dark;
    QSlider *m_bright;
    QPushButton *m_refresh;
    QPushButton *m_options;
    QPushButton *m_close;
    bool m_filling = false;
    bool m_placed = false;
};

} // namespace orva3::skins
