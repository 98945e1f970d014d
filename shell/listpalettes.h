// The main loop's side of the list palettes (base/listpalettes.h): the keys it routes
// to an open name field, deleting the edited item, and scrolling a palette to the
// current window's current item.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

// Installs the palettes' owners the list routines call (base/listpalettes.h).
void InstallListPaletteOwners();
// Return and Enter commit; other keys go to the field. 1 when a field took the key.
std::int16_t HandleListNameFieldKey(std::int16_t character);
// Ctrl+C, V, X, A in the open name field, else in the layers' or the planes' field; 1 when done.
std::int16_t NameFieldEditKey(std::int16_t character);
// Ctrl+Backspace: deletes the item whose name is being edited.
void DeletePaletteEditItem(std::int16_t slot);
// Scrolls the palette so that its current item shows; 1 when it scrolled. The last
// three may be none: the palette's own window, port rectangle and scroll bar are used.
std::int16_t DrawListPaletteRows(std::int16_t palette, const Rect* list, WindowPtr window, ControlHandle scrollBar);
