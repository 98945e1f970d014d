// The Symbols palette: the current library's definitions of the current window as a
// list or as large or small pictures, the library pop-up, the view and detail-level
// buttons, choosing and reordering definitions. The Symbol Libraries dialog's
// definition pane uses the same drawing and clicks with its own rectangle.
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/controls.h"
#include "toolbox/types.h"

// 0 list, 1 large icons, 2 small icons.
extern std::uint8_t gSymbolsPaletteView;
// The library pop-up box of the last full drawing.
extern Rect gLibraryPopupRect;

// Height the palette's header and bottom strip take besides the 27 the grid layout
// always keeps: rows = (height - 43) / cell height.
constexpr std::int16_t kSymbolsPaletteExtraHeight = 16;

// Shortens the name one character at a time, its new last character a period, until
// it is narrower than limit in the current port's font.
std::string FitSymbolName(const char* name, std::int32_t limit);

struct SymbolLibrary;
// The current window's library table's current library (null none); index gets its slot.
SymbolLibrary* CurrentSymbolLibrary(std::int16_t window, std::int16_t* index);
// Draws the text (at most 255 characters) from the pen position (h, v) of the port.
void DrawSymbolsText(std::int32_t h, std::int32_t v, const std::string& text);

void DrawSymbolsPalette(WindowPtr port, const Rect* rect, std::int16_t full, ControlHandle scrollBar);
// A mouse-down at a global point: -2 not handled or the scroll bar, -1 another handled
// click, -3 the view changed, -4 the detail level changed, else the clicked row.
// change gets -3, -4 or the clicked column.
std::int16_t ClickSymbolsPalette(WindowPtr port, const Rect* rect, Point where, ControlHandle scrollBar,
                                 std::int16_t* change);
void ScrollSymbolsList(ControlHandle scrollBar, std::int16_t part);
std::int16_t CountCurrentLibraryDefinitions(std::int16_t window);
// Lays the palette out again for the current window and invalidates its body.
void RedrawSymbolsPalette();
// Scrolls the palette so that the current definition shows.
void ShowCurrentDefinitionInPalette();
// Runs the Symbol Libraries dialog with the palette blanked, then brings it up to date.
void OpenSymbolLibrariesDialog();
// Gives the library a current definition carrying the current detail level when one
// has it (-1 none): the result is the current definition, -1 for an empty library.
std::int16_t EnsureCurrentDefinition(std::int16_t window, std::int16_t library);
// The live definition with the current detail level nearest in display order to the
// reference (-1: from before the first); the following one on a tie; -1 none.
std::int16_t FindNearestDefinitionWithLevel(std::int16_t window, std::int16_t library, std::int16_t reference);
// Scrolls so that the current definition shows; 1 when it scrolled.
std::int16_t ScrollToCurrentDefinition(std::int16_t window, const Rect* rect, WindowPtr port, ControlHandle scrollBar);
// Moves the definition at display position from to position to (after the one there
// when moving down, before it when moving up), writes the order and clears the
// library's name-order flag: 1 when it moved, 0 otherwise (locked, same place, out of
// range), or a file error.
std::int16_t MoveDefinitionInOrder(std::int16_t window, std::int16_t library, std::int16_t from, std::int16_t to);
// Follows a press on the definition at display position from (local start point):
// 0 a plain click or nothing moved, 1 reordered, 2 (in the Symbol Libraries dialog)
// copied onto another library of its list.
std::int16_t DragDefinitionInList(WindowPtr port, const Rect* rect, ControlHandle scrollBar, std::int16_t from,
                                  Point start, bool inPalette);

// Installs the palette's drawing, clicks and relayout (SymbolsPaletteRoutines,
// symbols/palettehooks.h); called by the start-up.
void InstallSymbolsPaletteRoutines();
// Installs what showing a definition's level asks of the palettes and the views
// (SymbolLevelDisplay, symbols/palettehooks.h); called by the start-up.
void InstallSymbolLevelDisplay();
