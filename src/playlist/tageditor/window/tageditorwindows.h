#pragma once
// The tag editor in the window registry: "TagEditor" (made on first use) and the opener
// "OpenTagEditor" (shows it and appends the files args).

class QObject;

namespace orva3::forms {

// The registrations lapse when context goes (never with nullptr).
void registerTagEditorWindows(QObject *context);

} // namespace orva3::forms
