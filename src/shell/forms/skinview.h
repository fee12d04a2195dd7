#pragma once
// The five windows together, as orva3-skinview and the screenshot tests show them: created,
// placed beside each other and filled with a little sample content so lists and labels show.

#include "player/vis/window/visualmenu.h"
#include "playlist/window/playlistform.h"
#include "player/effects/window/equaform.h"
#include "shell/forms/mainform.h"
#include "playlist/medialib/window/medialibform.h"

#include <QImage>
#include <memory>

namespace orva3::forms {

struct SkinViewWindows {
    std::unique_ptr<TQELMForm> main;
    std::unique_ptr<TEQUAForm> equalizer;
    std::unique_ptr<TPLSForm> playlist;
    std::unique_ptr<TMediaLibForm> mediaLibrary;
    std::unique_ptr<TVisualMenu> visualMenu;

    // Creates the windows in the order the program does (main, media library, playlist,
    // equalizer), then the visualisation menu.
    static SkinViewWindows create();
    // Sample rows, names and values.
    void fillSamples();
    // Sizes and places the windows: the equalizer and playlist glued below the main window,
    // the media library and the visualisation menu beside them.
    void arrange(const QPoint &origin = QPoint(40, 40));
    QList<QWidget *> all() const;
};

// One picture of a window as it is drawn now, cut to its shape (outside = transparent).
QImage renderWindow(QWidget *window, qreal devicePixelRatio = 1);

} // namespace orva3::forms
