// The windows of the other subsystems: each registers its windows and their openers with the
// window registry, given what it needs from the main window; the main window's commands then
// open them by name.
#include "mainwindow.h"

#include "burner/window/burnerwindows.h"
#include "converter/window/converterwindows.h"
#include "player/effects/window/equaform.h"
#include "player/vis/window/viswindows.h"
#include "playlist/plsedit/window/plseditwindows.h"
#include "playlist/tageditor/window/tageditorwindows.h"
#include "plugins/pluginregistries.h"
#include "plugins/window/pluginswindows.h"
#include "shell/forms/mainform.h"
#include "ui/windowregistry.h"
#include "video/window/videowindows.h"

#include <QSystemTrayIcon>

namespace orva3::shell {

void MainWindow::registerWindows()
{
    WindowRegistry &registry = WindowRegistry::instance();
    // The options dialog at a page: the other windows' "Настройки" buttons.
    registry.registerOpener(
        QStringLiteral("OpenOptions"), [this](const QStringList &args) { OpenOptions(args.value(0)); }, this);
    forms::registerConverterWindows(
        [this](const QString &title, const QString &text) {
            if (!trayBalloonShows())
                return false;
            m_tray->showMessage(title, text);
            return true;
        },
        this);
    forms::registerBurnerWindows(this);
    forms::registerTagEditorWindows(this);
    forms::registerPlsEditWindows(*m_playlist, this);
    forms::registerVideoWindows([this](const QString &event) { Q_EMIT announced(event); }, this);
    forms::registerVisualisationWindows(m_player.get(), this);
    // The effects a plugin brought or took show in the equalizer once the window closes.
    plugins::registerPluginsWindows(
        plugins::pluginRegistries(), m_player.get(), m_form,
        [this] {
            if (m_equaForm)
                m_equaForm->FillEffects();
        },
        this);
}

} // namespace orva3::shell
