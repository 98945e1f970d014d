// The Coordinates palette (floating palette 1): three fields that show the cursor's
// position and take typed coordinates, and the "A", "W", "C" check boxes that choose
// absolute or relative, world or plane, Cartesian or polar coordinates. Also the keyboard
// shortcuts that choose palette entries: Ctrl+Shift and Ctrl+Alt letters for planes,
// snaps and pick levels, and the keys of the view commands.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"

struct EventRecord;
struct FloatingPalette;

// The check boxes (reference values 1, 2, 3); none before the palette is laid out.
extern ControlHandle gCoordinateCheckBoxes[3];

// Makes the three fields anew for the wide (0) or tall (1) layout in the current port.
void LayoutCoordinateFields(std::int16_t tall);
void PlaceCoordinateCheckBoxes(FloatingPalette* palette);
void DrawCoordinateLabels();
// "A", "W", "C" right of the first three check boxes, greyed when a box is disabled.
void DrawModeBoxLabels(const ControlHandle* controls);
void RefreshCoordinatesPalette();
// 1 when a field took the click.
std::int16_t ClickCoordinatesPalette(std::int16_t palette, const EventRecord* event);
// The field being typed into gives the keys back to the Prompts palette's field (a
// click into it or into the drawing area, a new tool prompt); an edit not confirmed
// with Tab or Return is dropped.
void ReleaseCoordinateField();

std::int16_t ScanCodeToLetter(std::int16_t scanCode, std::int16_t* letter);
// The palette and tool id a letter with the event's modifiers chooses; 0 when none.
std::int16_t ShortcutForLetter(std::int16_t letter, std::int16_t modifiers, std::int16_t* palette);
// 1 when the key was a shortcut.
std::int16_t DoToolShortcut(std::int16_t window, std::int16_t scanCode, std::int16_t modifiers);
// The window-strip code of a view key, 0 when the key is none.
std::int16_t MapKeyToViewCommand(std::int16_t character, std::int16_t shifted);
