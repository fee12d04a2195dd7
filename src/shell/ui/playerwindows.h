#pragma once
// The skinned windows of the player process: the skin from the settings (or the built-in one),
// then the main window, media library, playlist and equalizer in that order, each placed from
// its saved bounds and shown as the settings say. Their commands arrive with the main window's
// controller; closing the main window ends the program.

#include <QObject>

#include <memory>

namespace orva3 {
class IniFile;
}
namespace orva3::forms {
class TEQUAForm;
class TMediaLibForm;
class TPLSForm;
class TQELMForm;
} // namespace orva3::forms

namespace orva3::shell {

class PlayerWindows : public QObject {
    Q_OBJECT
public:
    explicit PlayerWindows(const IniFile &settings, QObject *parent = nullptr);
    ~PlayerWindows() override;

    forms::TQELMForm *main() const { return m_main.get(); }
    forms::TPLSForm *playlist() const { return m_playlist.get(); }
    forms::TEQUAForm *equalizer() const { return m_equalizer.get(); }
    forms::TMediaLibForm *mediaLibrary() const { return m_mediaLibrary.get(); }

Q_SIGNALS:
    void mainWindowClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<forms::TQELMForm> m_main;
    std::unique_ptr<forms::TMediaLibForm> m_mediaLibrary;
    std::unique_ptr<forms::TPLSForm> m_playlist;
    std::unique_ptr<forms::TEQUAForm> m_equalizer;
};

} // namespace orva3::shell
