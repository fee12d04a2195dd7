#pragma once
// Visualisation plugins for the player's visualisation host: the program's own kind
// (ORVA3_Visual_GetHeader, include/orva3/visual_plugin.h: the host's spectrum data and a 32-bit
// canvas) first, then Sonique-style plugins (QueryModule, include/orva3/sonique_plugin.h: the
// waveform and spectrum of what plays, 32-bit pixels).
//
// A file is looked at by its exports before it is opened, so a file of neither kind is never
// loaded. A plugin is loaded and initialised once per path: a visualisation removed from the
// list and added again gets its running plugin back (Init is not called a second time).
//
// User-interface thread only, like the host.

#include "player/vis/vismodule.h"

#include <memory>

namespace orva3::plugins {

// The loader to give TVisualHost::SetPluginLoader. The host hands it paths inside the base
// folder's Plugins/; a file missing there is looked up by name in the other plugin folders.
std::unique_ptr<TVisPluginLoader> MakeVisPluginLoader();

// The Sonique-style frame from a channel's sound, exposed for tests: the last 512 frames per
// channel as 0-255 around 128, and 256 magnitudes per channel, 0-255 on a 60 dB scale.
void FillSvpData(uint32_t channel, void *svpData);
void SvpSpectrumFromMagnitudes(const float *magnitudes2048, unsigned char out[256]);

} // namespace orva3::plugins
