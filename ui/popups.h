// Dialog pop-up boxes, in their least form until the dialog pop-ups land: a pop-up
// is a framed box right of its title item showing the current item of its menu, and
// a click opens the menu there. The record is kept beside the dialog rather than in
// its value store, without drop shadow, arrow or width fitting.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// 0, or -1 when the menu does not exist.
std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot);
void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot);
// The box (dialog coordinates); false when the pop-up does not exist.
bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box);
// mode -1 draws it disabled.
void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode);
// A click at the point (dialog coordinates): 1 with chosen the item picked; 0 when
// nothing was (chosen 0) or the point lies outside the box (chosen untouched, unless
// redrawMode is -1).
std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point,
                              std::int16_t invertTitle, std::int16_t redrawMode, std::int16_t* chosen);
