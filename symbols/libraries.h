// Symbol tables and libraries as the shell calls them, in their least form until
// the symbols land: nothing is made; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

struct ObjectRecord;

void InitSymbolTables();
void RefreshSymbolLibraries(std::int16_t slot);
void RedrawSymbolsPalette();
// Marks for redraw every symbol instance that shows objects of the layer (-1 every one).
void MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects, std::int32_t count,
                               void* unused);
// Non-zero when a loaded symbol definition of a modeling window holds objects mapped
// to the layer; 0 for a negative window. No definitions are loaded in this form.
std::int16_t LayerUsedBySymbolDefinition(std::int16_t window, std::int16_t layer);
// Scrolls the symbol library palette so that the current definition's row shows;
// 1 when it scrolled. There is none in this form.
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t slot, const Rect* list, WindowPtr window,
                                          ControlHandle scrollBar);
// Runs the symbol libraries dialog placed by the palette's rectangle; recorded in this form.
void ShowSymbolLibrariesDialog(const Rect* paletteRect);
