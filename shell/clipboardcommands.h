// The Edit menu's Cut, Copy, Paste and Duplicate over the ClipBoard window
// (model/clipboard.h), with the undo steps, redraws, palettes and menu items they
// bring up to date, and the grab of a window's image.
#pragma once

#include <cstdint>

// The Edit menu's commands; a slot of -1 does nothing.
void CutSelection(std::int16_t slot);
// 1 when something was copied, else 0.
std::int16_t CopySelectionToClipboard(std::int16_t slot);
void PasteClipboard(std::int16_t slot);
void DuplicateSelection(std::int16_t slot);
// Starts grabbing a rectangle of the window's image.
void GrabWindowImage(std::int16_t slot);

// With the paste option 2 and changed colour counts: the colour palette again.
void RefreshColorsAfterPaste(std::int16_t window, std::int16_t oldCount, std::int16_t oldExtra);
