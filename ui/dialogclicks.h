// Clicks in a dialog's list box and pop-up boxes, for dialog filters of every layer.
// They sit with the dialog toolkit because they only drive its items.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"
#include "toolbox/events.h"

// A click on a dialog's list box: the list takes it, then the dialog gets the list's item
// hit (doubleClick for a double click), as the dialog manager reports no list changes.
void PostListClick(DialogPtr dialog, const EventRecord* event, std::int16_t list, std::int16_t doubleClick);
// A mouse-down in a dialog pop-up's box tracks its menu: 1 when the click was the
// pop-up's, with the item picked in chosen (0 none).
std::int16_t ClickDialogPopup(DialogPtr dialog, const EventRecord* event, std::int16_t slot, std::int16_t current,
                              std::int16_t* chosen);
