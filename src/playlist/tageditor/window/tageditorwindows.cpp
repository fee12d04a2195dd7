/*
 * Registers the tag editor with the window registry as a tool window made on demand, plus an
 * opener that shows it and hands the files over.
 */
#include "tageditorwindows.h"

#include "playlist/tageditor/window/tageditor.h"
#include "ui/windowregistry.h"

namespace orva3::forms {

void registerTagEditorWindows(QObject *context)
{
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    registry.registerToolWindow(QStringLiteral("TagEditor"), {[] { return new TTAgEditor; }, {}, {}},
                                context);
    registry.registerOpener(
        QStringLiteral("OpenTagEditor"),
        [](const QStringList &files) {
            // The files reach the window only when open yields one; otherwise they are dropped.
            if (auto *form = ui::WindowRegistry::instance().open<TTAgEditor>(QStringLiteral("TagEditor")))
                form->OpenWith(files);
        },
        context);
}

} // namespace orva3::forms
