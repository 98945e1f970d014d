// The Reference Planes palette (floating palette 7) and dialog (2959): the current
// window's named planes in a list of 12-pixel rows under a 24-pixel header, each
// with a check column marking the current named plane, the plane's name and its
// source plane (XY, YZ, ZX or ARB). In the palette a click in the check column
// activates a plane, a click on a name edits it in place (a drag moves the row), a
// click below the last row names a new plane from the active one, and Ctrl+Backspace
// deletes the plane being named. The dialog adds Save, Top, Bottom, Delete, Rename,
// Active, Sort, Clear and Load Project Planes, and puts the old list back on Cancel;
// it is built in tools/views/planesdialog.cpp over the dialog toolkit.
//
// List geometry, for a list rectangle (left, top, right, bottom) in the port's local
// pixels: the right edge is made even; row r (from the first shown item) runs from
// top + 24 + 12r to top + 36 + 12r; the columns are check (x - left <= 11), name (up
// to right - 36) and type (up to right - 16, the scroll bar's edge).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct EventRecord;
struct TERec;
struct ViewListHeader;

constexpr std::int16_t kReferencePlanesDialog = 2959;

// Zones of a row.
constexpr std::int16_t kPlaneZoneNone = 0;
constexpr std::int16_t kPlaneZoneCheck = 1;
constexpr std::int16_t kPlaneZoneName = 2;
constexpr std::int16_t kPlaneZoneType = 3;

// The palette's in-place name field; none while no edit runs.
extern TERec** gPlaneNameField;
// The item it names: -2 a new plane, -1 none.
extern std::int16_t gPlaneEditItem;

void DrawPlanesList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::int16_t withHeader, ControlHandle scrollBar);
// A click (global point) in the palette's or the dialog's list: the row from the first
// shown item, -1 no row (-1 - first below the rows), -2 the scroll bar, a new plane or
// no window; the zone goes to zone.
std::int16_t ClickPlanesList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, Point click, ControlHandle scrollBar, std::int16_t* zone);
// The scroll bar's action while an arrow or page part is held.
void ScrollPlanesList(ControlHandle scrollBar, std::int16_t part);
// Invalidates one cell in the current port; nothing for a row outside the rectangle.
void InvalidatePlaneListCell(const Rect* list, std::int16_t row, std::int16_t zone);
// Nonzero when the zone was a row zone. The click is local.
std::int16_t ClickPlaneListRow(WindowPtr port, const Rect* list, ViewListHeader* planes, std::int16_t item,
                               std::int16_t zone, std::int16_t first, Point click, ControlHandle scrollBar);
// Opens the name field on the item's row (-2 the row after the last); 1 when it cannot.
std::int16_t BeginPlaneNameEdit(WindowPtr port, const Rect* list, std::int16_t item, std::int16_t first);
void CommitPlaneNameEdit();
void DeleteEditedPlane(std::int16_t slot);
// Drags a row once the mouse moved 2 pixels; 1 when a row was moved (its new index in
// gPlaneDraggedTo). The click is local.
std::int16_t DragPlaneListRow(const Rect* list, ViewListHeader* planes, std::int16_t item, std::int16_t first,
                              Point click, WindowPtr port, ControlHandle scrollBar);
extern std::int16_t gPlaneDraggedTo;
// Last index + 1 - visible rows, -1 without a modeling window.
std::int16_t PlanesListScrollMaximum(const Rect* list);
void SetPlanesScrollRange(const Rect* list, ControlHandle scrollBar);
void UpdatePlanesPaletteScrollBar();
// Invalidates the palette's check cell of an item of the current window's list.
void InvalidatePlanesPaletteCheck(std::int16_t item);

// The list's edits the palette and the dialog share. MoveNamedPlane moves item from to
// index to, the items between shifting by one place; RemoveNamedPlane removes one; the
// current item keeps pointing at its plane either way.
void MoveNamedPlane(ViewListHeader* list, std::int16_t from, std::int16_t to);
void RemoveNamedPlane(ViewListHeader* list, std::int16_t item);
// The first other item named name (exact), -1 none.
std::int16_t FindNamedPlaneName(ViewListHeader* list, const char* name, std::int16_t except);
// The alert that a plane of that name exists.
void DuplicatePlaneNameAlert(const char* name);

void OpenReferencePlanesDialog();
// The order Sort uses: the platform's collation, accented letters with their base
// letter and lower case before upper.
int ComparePlaneNames(const char* a, const char* b);

// The named-plane list as the palette and the Reference Planes dialog both draw it.
namespace planeslist {
inline constexpr std::int32_t kRowHeight = 12;
bool ValidSlot(std::int16_t slot);
ViewListHeader* PlanesOf(std::int16_t slot);
ViewListHeader* CurrentPlanes();
std::int32_t EvenRight(std::int32_t right);
std::int16_t FirstShown(ControlHandle bar);
std::int32_t VisibleRows(const Rect& list);
}  // namespace planeslist
