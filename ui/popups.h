// Dialog pop-up boxes, in their least form until the dialog pop-ups and swatch grids
// land: a box beside its title item shows the current item's text in a frame, and a
// click in it opens the menu there. The records are kept here by dialog and slot.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Loads the menu and places its box at the title item's right edge, 20 pixels wide
// (widened to the longest item by FitDialogPopupWidth). 0, or -1 without the menu.
std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot);
void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot);
// Every pop-up of the dialog.
void RemoveDialogPopups(DialogPtr dialog);
void FitDialogPopupWidth(DialogPtr dialog, std::int16_t slot);
// The box in dialog coordinates; false when the slot has no pop-up.
bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box);
// Mode -1 draws the box dimmed.
void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode);
// A click at point (dialog coordinates): outside the box nothing happens and 0 is
// answered; inside, the menu opens with current under the mouse, chosen gets the
// item picked (0 none), the box shows it, and 1 is answered when one was picked.
std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point,
                              std::int16_t invertTitle, std::int16_t redrawMode, std::int16_t* chosen);
