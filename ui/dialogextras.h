// The dialog toolkit's alert runner and group frame, in their least form until
// the dialog toolkit lands (they belong with the rest of it in ui/dialogkit.h):
// an alert runs through the layer's alert with the arrow cursor, and a group
// frame is a plain rectangle with a gap for its title.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Kind 0 a note, 1 a question, 2 a plain alert; answers the item hit. The four
// message texts are emptied afterwards.
std::int16_t ShowAlert(std::int16_t id, std::int16_t kind);
// The frame of item boxItem with a gap for the title item titleItem.
void DrawDialogGroupBox(DialogPtr dialog, std::int16_t boxItem, std::int16_t titleItem);
