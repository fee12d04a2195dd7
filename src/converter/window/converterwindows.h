#pragma once
// The converter's windows in the window registry: "EncoderForm" (made by its commands, busy while
// a batch or a recording runs) and the opener "AddToConverter" (shows it and adds the file args[0]).

#include <QString>

#include <functional>

class QObject;

namespace orva3::forms {

// notify shows a tray balloon (false when there is no tray to show it). The registrations lapse
// when context goes.
void registerConverterWindows(std::function<bool(const QString &title, const QString &text)> notify,
                              QObject *context);

} // namespace orva3::forms
