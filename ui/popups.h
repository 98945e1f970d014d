// Dialog pop-up boxes (a framed box with a drop shadow showing a menu's current item
// beside a title text), swatch boxes that open a grid of the window's colours or
// surface styles, and dashed-line samples of the line types. Pop-up records are kept
// here by dialog and slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolbox/menus.h"
#include "toolbox/types.h"
#include "ui/dialogkit.h"

// Loads a copy of the menu of its own (GetMenuHandle answers it while the pop-up lasts)
// and places its box at the title item's right edge, one pixel inside it vertically, 20
// pixels wide. 0, -1 without the menu, 4 when the pop-up could not be kept.
// A slot installed again first removes its pop-up.
std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot);
// Removes the pop-up's menu and frees it.
void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot);
// Every pop-up of the dialog.
void RemoveDialogPopups(DialogPtr dialog);
// The pop-ups installed, of every dialog: none once every dialog has ended.
std::size_t CountDialogPopups();
// Any output may be null; 0, or -1 when the slot has no pop-up.
std::int16_t GetDialogPopup(DialogPtr dialog, std::int16_t slot, MenuHandle* menu, Rect* box,
                            std::int16_t* titleItem, std::int16_t* menuId);
// The box in dialog coordinates; false when the slot has no pop-up.
bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box);
// Whether a dialog-local point lies in the slot's box.
bool DialogPopupHit(DialogPtr dialog, std::int16_t slot, Point point);
std::int16_t DialogPopupItemCount(DialogPtr dialog, std::int16_t slot);
// Appends "text " (" text " with padBoth or a leading '-', so it never becomes a
// separator); no character of the text acts as a menu metacharacter.
void AppendPopupItem(MenuHandle menu, const char* text, std::int16_t padBoth);
// Moves the slot's box to a place of the caller's (a box drawn by the caller, such as
// a picture of the current item); false when the slot has no pop-up.
bool SetDialogPopupBox(DialogPtr dialog, std::int16_t slot, const Rect& box);
// For a box the dialog draws itself: whether it is shown as one to click now (the dialog
// says so as it draws it). DialogPopupOffered answers 1 or 0 as last said, -1 when the
// dialog never said (a box the toolkit draws, enabled or greyed) or the slot has none.
void SetDialogPopupOffered(DialogPtr dialog, std::int16_t slot, bool offered);
std::int16_t DialogPopupOffered(DialogPtr dialog, std::int16_t slot);
// Widens the box to the widest item, grows it by 2 and invalidates it.
void FitDialogPopupWidth(DialogPtr dialog, std::int16_t slot);
// The right edge a box needs to show an item (the width rule), in the current port.
std::int32_t PopupBoxRight(MenuHandle menu, const Rect* box, std::int16_t item);
// Mode -1 draws the box disabled.
void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode);
void DrawPopupBox(MenuHandle menu, Rect* box, std::int16_t item, std::int16_t mode);
// A click at point (dialog coordinates): outside the box 0 at once (chosen untouched)
// unless redrawMode is -1; else the menu opens with current under the mouse, chosen
// gets the item picked (0 none) and 1 is answered when one was. redrawMode 1 shows the
// chosen item, 0 the current one, a negative mode redraws nothing.
std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point,
                              std::int16_t invertTitle, std::int16_t redrawMode, std::int16_t* chosen);

struct WindowColorTable;
struct NamedList;

// A colour or surface-style swatch box owned by a dialog.
struct SwatchPopup {
  Rect box;
  const WindowColorTable* colors;  // for colours
  const NamedList* styles;         // for surface styles
  std::int16_t current;            // 1-based
  std::int16_t styleKind;          // nonzero: surface styles
  std::int16_t objectLabel;        // labels the colour "Object"
  std::int16_t enabled;
};

// Where a swatch grid opens: cells of size pixels (0: it cannot fit).
struct SwatchGridLayout {
  std::int16_t columns, rows, size, count;
  Rect grid;
};
// The colour grid for a table's colour mode beside a box inside a window.
SwatchGridLayout LayoutColorSwatchGrid(std::int16_t colorMode, std::int16_t colorCount, const Rect& box,
                                       const Rect& window);
SwatchGridLayout LayoutStyleSwatchGrid(std::int16_t count, const Rect& box, const Rect& window);
void DrawSwatchPopup(const SwatchPopup* swatch);
// Tracks the grid while the button is held; the chosen index (the current one when
// nothing else was chosen or the grid cannot fit).
std::int16_t TrackSwatchGrid(SwatchPopup* swatch);
// A colour swatch box: rect holds the colour and, in its right 11 pixels, the pop-up
// arrow; greyed unless enabled.
void DrawColorSwatch(const Rect* rect, const WindowColorTable* table, std::int16_t color, std::int16_t enabled);
// Opens the table's colour grid at the swatch box (dialog coordinates) while the
// button is held: the chosen colour, or current when none was chosen.
std::int16_t TrackColorPopup(DialogPtr dialog, const Rect* rect, Point point, const WindowColorTable* table,
                             std::int16_t current);
// Makes a user item the box of a colour swatch: the swatch rectangle widened by 11
// pixels to the right for the arrow; answers the box.
Rect PlaceColorSwatchItem(DialogPtr dialog, std::int16_t item, const Rect& swatch, UserItemProcedure draw);
// Whether a mouse-down event falls in the box (dialog coordinates).
bool ColorSwatchHit(DialogPtr dialog, const EventRecord* event, const Rect& box, Point* local);
void DrawGridCell(const SwatchGridLayout* grid, std::int16_t row, std::int16_t column, std::int16_t size,
                  std::int16_t styleKind, std::int16_t highlight);

// The dashes of a line type along a line of a length, as (start, end) distances from
// its start in whole pixels; one run for a solid line, none below half a pixel.
std::vector<std::pair<std::int32_t, std::int32_t>> DashedLineRuns(std::int16_t kind, double length);
void DrawDashedLine(std::int16_t kind, Point from, Point to);
