// The symbols palette and the Symbol Libraries dialog, in their least form until the
// symbols palette and dialogs land: nothing is drawn, the dialog's run is recorded.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

void RedrawSymbolsPalette();
// Scrolls the symbol library palette so that the current definition's row shows;
// 1 when it scrolled. There is none in this form.
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t slot, const Rect* list, WindowPtr window,
                                          ControlHandle scrollBar);
// Runs the symbol libraries dialog placed by the palette's rectangle; recorded in this form.
void ShowSymbolLibrariesDialog(const Rect* paletteRect);
