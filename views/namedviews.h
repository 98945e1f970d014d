// Named views: a window's view saved under a name in the project's views list
// (270-byte items in their stored form) and applied again; the Views palette's rows.
#pragma once

#include <cstdint>

#include "model/namedviewitems.h"
#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct WindowRecord;
struct ViewListHeader;

// Copies the window's view into the item (index -1 appends); a null name keeps the
// item's. The index, or -1 when the list cannot grow.
std::int16_t WriteNamedView(std::int16_t slot, ViewListHeader* list, std::int16_t index, const char* name);
// Copies the item into the window's view, fitted to the drawing rectangle; the caller
// rebuilds the matrices and redraws.
void ApplyNamedView(std::int16_t slot, ViewListHeader* list, std::int16_t index);
// Asks a name and saves the window's view: the index, or -1.
std::int16_t SaveNamedView(std::int16_t slot);
// Applies the item as the palette does: view, matrices, redraw, current item.
void ApplyNamedViewToWindow(std::int16_t slot, std::int16_t index);

void ClearCurrentNamedView(std::int16_t slot);
void SetCurrentNamedView(std::int16_t slot, std::int16_t view, std::int16_t redraw);
// The view's name and row for an index of the project's named views; for any other
// index the next default view name and the row after the last view.
void ViewNameOrDefault(const WindowRecord* window, std::int16_t view, std::int16_t* row, char* name);
// -2 the name is already used, -1 a new view could not be added, else 0.
std::int16_t StoreViewFromPalette(std::int16_t slot, std::int16_t view, const char* name);
void MoveNamedView(WindowRecord* window, std::int16_t from, std::int16_t to);
// Removes the item (later ones move up); the palette's scroll range follows when given.
void DeleteNamedView(std::int16_t slot, std::int16_t view, const Rect* list = nullptr, WindowPtr palette = nullptr,
                     ControlHandle scrollBar = nullptr);
void DrawViewsList(WindowPtr palette, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);

// The Views palette's list: the rows and zones of the Reference Planes list.
constexpr std::int16_t kViewZoneNone = 0;
constexpr std::int16_t kViewZoneCheck = 1;
constexpr std::int16_t kViewZoneName = 2;
constexpr std::int16_t kViewZoneType = 3;
// A click (global point) in the list: the row from the first shown item, -1 no row
// (-1 - first below the rows), -2 the scroll bar, a new view or no window; the zone
// goes to zone.
std::int16_t ClickViewsList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, Point click, ControlHandle scrollBar, std::int16_t* zone);
// Nonzero when the zone was a row zone. The click is local. The check column applies
// the view at once in the palette and only moves the mark elsewhere.
std::int16_t ClickViewListRow(WindowPtr port, const Rect* list, ViewListHeader* views, std::int16_t item,
                              std::int16_t zone, std::int16_t first, Point click, ControlHandle scrollBar);
// The scroll bar's action while an arrow or page part is held.
void ScrollViewsList(ControlHandle scrollBar, std::int16_t part);
// Invalidates one cell in the current port; nothing for a row outside the rectangle.
void InvalidateViewListCell(const Rect* list, std::int16_t row, std::int16_t zone);
// Last index + 1 - visible rows, -1 without a modeling window.
std::int16_t ViewsListScrollMaximum(const Rect* list);
void SetViewsScrollRange(const Rect* list, ControlHandle scrollBar);
// Commits the palette's name edit, sets its scroll range and invalidates its body.
void UpdateViewsPaletteScrollBar();
// Scrolls the palette to its last row when the list no longer fits.
void ScrollViewsPaletteToEnd();
// Invalidates the palette's check cell of an item of the current window's list.
void InvalidateViewsPaletteCheck(std::int16_t item);
// The Views dialog (2958); the Windows menu's "Views...". Its list edits in place,
// Cancel puts it back, OK applies a newly checked view.
constexpr std::int16_t kViewsDialog = 2958;
void OpenViewsDialog();
// The type label of an item: "Top" ... "Front", "Isom", "Oblq", "Pers", "Axon".
const char* NamedViewTypeLabel(const std::uint8_t* item);

// The Views palette shows the window's list again when the window is the current one.
void RefreshViewsPalette(std::int16_t slot);
