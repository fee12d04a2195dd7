#pragma once
// The burner's windows in the window registry: "ORVA3CDBurner" (made on first use, busy while a
// write, an image or an erase runs) and the opener "OpenBurner" (shows it; args: "audio" or
// "data" for a new compilation, then the file to add).

class QObject;

namespace orva3::forms {

// The registrations lapse when context goes.
void registerBurnerWindows(QObject *context);

} // namespace orva3::forms
