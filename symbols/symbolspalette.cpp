/*
 * The redraw and the dialog only record their names as least calls; the scroll answers 0 every
 * time.
 */
#include "symbols/symbolspalette.h"

#include "shell/leastcalls.h"

void RedrawSymbolsPalette() { RecordLeastCall("RedrawSymbolsPalette"); }
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t, const Rect*, WindowPtr, ControlHandle) { return 0; }
void ShowSymbolLibrariesDialog(const Rect*) { RecordLeastCall("ShowSymbolLibrariesDialog"); }
