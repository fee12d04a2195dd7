#pragma once
// The video windows in the window registry: the video utilities "VideoZip", made on first use.
// (The full-screen video window is made by the player's owner and registered as it is.)

#include <QString>

#include <functional>

class QObject;

namespace orva3::forms {

// announce passes on the window's script events ("VIDEOZIP.…"); the registration lapses when
// context goes.
void registerVideoWindows(std::function<void(const QString &event)> announce, QObject *context);

} // namespace orva3::forms
