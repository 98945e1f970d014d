// Small layout changes the mapping dialogs make to their items while they run:
// fields resized, items parked out of sight and brought back, edit fields made
// read-only and editable again. Coordinates are the dialog's local pixels.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// A parked item sits this far right and down, outside every dialog.
constexpr std::int16_t kParkedItemOffset = 2000;

// New width and height, top-left kept; the current edit field keeps its whole text selected.
void ResizeDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t currentField, std::int16_t width,
                      std::int16_t height);
// Nothing when already parked.
void ParkDialogItem(DialogPtr dialog, std::int16_t item);
// Nothing unless parked.
void UnparkDialogItem(DialogPtr dialog, std::int16_t item);
bool IsDialogItemParked(DialogPtr dialog, std::int16_t item);
// An editable field (kind 16) or a read-only one (kind 8, without selection).
void EnableDialogEditItem(DialogPtr dialog, std::int16_t item, bool enable);
// The edit controls draw their own frames here.
void FrameDialogEditItem(DialogPtr dialog, std::int16_t item);
