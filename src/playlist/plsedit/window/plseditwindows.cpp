/*
 * Registers the editor as the "PlsEditor" tool window. Its factory makes a TPLSEdit over the
 * playlist set and routes the options button to the registry's "OpenOptions" command.
 */
#include "plseditwindows.h"

#include "playlist/plsedit/window/plsedit.h"
#include "ui/windowregistry.h"

namespace orva3::forms {

void registerPlsEditWindows(TPlaylistModel &playlists, QObject *context)
{
    const auto make = [&playlists] {
        auto *form = new TPLSEdit(playlists);
        form->setOptionsOpener([] { ui::WindowRegistry::instance().run(QStringLiteral("OpenOptions")); });
        return form;
    };
    ui::WindowRegistry::instance().registerToolWindow(QStringLiteral("PlsEditor"), {make, {}, {}}, context);
}

} // namespace orva3::forms
