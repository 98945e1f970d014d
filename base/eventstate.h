// The main loop's state that palettes and tools in every layer read: the key focus, the
// entry fields, the click flags and the pending redraws. Kept by DoEvent (shell/mainloop.cpp).
#pragma once

#include <cstdint>

#include "toolbox/textedit.h"

extern std::int16_t gShiftDown;
// The field that takes typed keys: -1 none, 1 the coordinates palette, 2 the prompts
// palette, 6 the layer name, 7 the plane name, other values a list palette's name.
extern std::int8_t gKeyFocus;
extern std::int16_t gPromptFieldEnabled;
extern std::uint8_t gCoordinatesTyped;
extern TEHandle gPromptField;
extern TEHandle gCoordinateFields[3];
extern std::int16_t gCoordinateFieldIndex;
extern TEHandle* gCurrentCoordinateField;
extern std::int16_t gCoordinateFieldEdited;
extern std::int16_t gSavedCoordinateFieldIndex;
extern std::int16_t gLastEntryKey;
extern std::uint8_t gContentClicksHeld;
extern std::int16_t gSecondaryClick;
// Set while a synthetic click (Return or Enter) is dispatched.
extern std::int16_t gSyntheticClick;
// Bit 0: invalidate the project's windows (bit 2 also every symbol instance showing a
// layer); bit 1: redraw the light symbols.
extern std::uint8_t gPendingRedraw;
