/*
 * Registers the burner form with the window registry as a tool window, with hooks to create it, to
 * ask whether it is busy and to end its work on quit. It also registers an opener that shows the
 * form and starts it with a disc kind and a file taken from the arguments.
 */
#include "burnerwindows.h"

#include "burner/window/burnerform.h"
#include "ui/windowregistry.h"

namespace orva3::forms {

void registerBurnerWindows(QObject *context)
{
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    ui::WindowRegistry::ToolWindow window;
    window.make = [] {
        auto *form = new TORVA3CDBurner;
        // The form's options request runs the "OpenOptions" opener with the "burner" argument.
        form->setOptionsOpener([] {
            ui::WindowRegistry::instance().run(QStringLiteral("OpenOptions"), {QStringLiteral("burner")});
        });
        return form;
    };
    // Both hooks cast the widget, so they rely on getting only widgets that make created.
    window.busy = [](QWidget *w) { return static_cast<TORVA3CDBurner *>(w)->Busy(); };
    window.endForQuit = [](QWidget *w) { static_cast<TORVA3CDBurner *>(w)->EndWorkForQuit(); };
    registry.registerToolWindow(QStringLiteral("ORVA3CDBurner"), std::move(window), context);
    registry.registerOpener(
        QStringLiteral("OpenBurner"),
        [](const QStringList &args) {
            // open can give null, and then nothing happens. Any first argument other than "audio",
            // including none, picks Data, and a missing second argument gives an empty file name.
            if (auto *form =
                    ui::WindowRegistry::instance().open<TORVA3CDBurner>(QStringLiteral("ORVA3CDBurner")))
                form->OpenWith(args.value(0) == QStringLiteral("audio") ? burner::DiscKind::Audio
                                                                        : burner::DiscKind::Data,
                               args.value(1));
        },
        context);
}

} // namespace orva3::forms
