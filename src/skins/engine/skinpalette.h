#pragma once
// Colours for the plain Qt windows and boxes shown beside the skinned ones (message boxes, the
// skin chooser), so they do not stand out light against a dark skin.

#include <QPalette>

class QWidget;

namespace orva3::skins {

class TspSkinData;

// The skin data a plain window shown over `over` follows: that window's when it is skinned,
// else the main window's, else any skinned window's; nullptr when no window has a skin.
const TspSkinData *skinDataNear(const QWidget *over);

// The skin's pop-up menu and list colours (with the current shading) as a palette; fallback
// when there is no skin data or the skin gives no menu colours.
QPalette skinPalette(const TspSkinData *data, const QPalette &fallback);

} // namespace orva3::skins
