/*
 * Registers the converter with the window registry. "EncoderForm" is a tool window with a factory,
 * a busy check and a quit hook. "AddToConverter" opens that window and queues a file.
 */
#include "converterwindows.h"

#include "converter/window/encoderform.h"
#include "ui/windowregistry.h"

namespace orva3::forms {

void registerConverterWindows(std::function<bool(const QString &title, const QString &text)> notify,
                              QObject *context)
{
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    ui::WindowRegistry::ToolWindow window;
    // notify is captured by copy, so every form made later gets the same tray notifier.
    window.make = [notify] {
        auto *form = new TEncoderForm;
        form->setTrayNotifier(notify);
        // "Настройки": the options at their first page, "Утилиты" → "Конвертер" (named, so a
        // dialog already open on another page turns to it).
        form->setOptionsOpener([] {
            ui::WindowRegistry::instance().run(QStringLiteral("OpenOptions"), {QStringLiteral("converter")});
        });
        return form;
    };
    // The check reads the process-wide flag behind Busy(), not the widget passed in.
    window.busy = [](QWidget *) { return TEncoderForm::Busy(); };
    // The cast relies on the widget being a form made by window.make.
    window.endForQuit = [](QWidget *w) { static_cast<TEncoderForm *>(w)->EndWorkForQuit(); };
    registry.registerToolWindow(QStringLiteral("EncoderForm"), std::move(window), context);
    registry.registerOpener(
        QStringLiteral("AddToConverter"),
        [](const QStringList &args) {
            auto *form = ui::WindowRegistry::instance().open<TEncoderForm>(QStringLiteral("EncoderForm"));
            // Only the first argument is used; with none, the window is just opened.
            if (form && !args.isEmpty())
                form->AddJobFile(args.first());
        },
        context);
}

} // namespace orva3::forms
