#pragma once
// The visualisation menu in the window registry: "VisualMenu", made when it opens and freed when
// it closes (it closes when it loses activation); running "VisualMenu" opens it at the mouse.

class QObject;

namespace orva3 {
class TPlayer;
}

namespace orva3::forms {

// The registration lapses when context goes; player outlives it.
void registerVisualisationWindows(TPlayer *player, QObject *context);

} // namespace orva3::forms
