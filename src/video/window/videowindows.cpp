/*
 * Registers the video utilities as a gluing tool window named VideoZip. The registry calls make to
 * build each TVIDEOZIP, whose announced events are passed to announce.
 */
#include "videowindows.h"

#include "ui/windowregistry.h"
#include "video/window/videozipform.h"

#include <QPointer>

namespace orva3::forms {

void registerVideoWindows(std::function<void(const QString &event)> announce, QObject *context)
{
    // If context is gone when a window is made, the form itself serves as the receiver of the
    // connection.
    const auto make = [announce, receiver = QPointer<QObject>(context)] {
        auto *form = new TVIDEOZIP;
        QObject::connect(form, &TVIDEOZIP::announced, receiver ? receiver.data() : form, announce);
        return form;
    };
    ui::WindowRegistry::ToolWindow window{make, {}, {}};
    window.glues = true; // it moves with the player's windows when it touches them
    ui::WindowRegistry::instance().registerToolWindow(QStringLiteral("VideoZip"), std::move(window), context);
}

} // namespace orva3::forms
