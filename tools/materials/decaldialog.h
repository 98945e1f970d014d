// Decals (dialog 8071): every decal of one object, edited on copies (gEditDecals and
// gDecalFaceMasks) with a reorderable list, the current decal's placement, repeats,
// channels and surface style, the faces that carry it picked in the preview pane, and
// a wire-frame, tiled or rendered preview. Nothing reaches the object before OK.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/lists.h"
#include "toolbox/types.h"

struct EventRecord;
struct ObjectRecord;

// Pop-up slots of the dialog.
constexpr std::int16_t kDecalKindSlot = 5;
constexpr std::int16_t kDecalPreviewSlot = 6;
constexpr std::int16_t kDecalAxisSlot = 7;
constexpr std::int16_t kDecalLockSlot = 21;
constexpr std::int16_t kDecalOpacitySlot = 23;

// Operations of EditDecalList.
constexpr std::int16_t kDecalListDelete = 4;
constexpr std::int16_t kDecalListAppend = 5;
constexpr std::int16_t kDecalListMove = 6;

// The preview options the dialog opens with (kept between uses; OK stores the working ones).
extern std::int32_t gDecalPreviewOptions;
// The preview types drawn (bit per type) since the count was last cleared.
extern std::int32_t gDecalDialogTypesDrawn;

win32::INT_PTR DecalsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t DecalsDialogEventFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// validate 1 performs the item: 1 handled, 3 refresh the fields, 4 load the decals again,
// -1 refused (as 0xFF). validate 0 (a preview pass runs) only says whether the item
// interrupts it: 1 OK, Cancel or a field after a restart, 2 other items, 0 none.
std::uint8_t DecalsDialogItemHit(std::int16_t item, std::int16_t validate);
// 1 changed, 0 unchanged, -1 refused (the field selected again).
std::int16_t ReadDecalField(DialogPtr dialog, ObjectRecord* object, std::int16_t decal, std::int16_t item);
// decal -1: no decal. 0, or -1 when the current field had to be read and was refused.
std::int16_t EnableDecalFields(DialogPtr dialog, std::int16_t decal, std::int16_t kind, ObjectRecord* object);

ListHandle CreateDecalList(DialogPtr dialog, std::int16_t left, std::int16_t top, std::int16_t right,
                           std::int16_t bottom);
void EditDecalList(DialogPtr dialog, std::int16_t operation, std::int16_t target);
// 0 not handled, 1 no change, 2 selected, 3 moved.
std::int16_t ClickDecalList(DialogPtr dialog, Point point, std::int16_t modifiers);
// The release of a list click that started on row and ended on target (clamped): 1, 2 or 3.
std::int16_t ReleaseDecalListClick(DialogPtr dialog, std::int16_t row, std::int16_t target);
// The decal list's rectangle (with its scroll bar) in the dialog; empty without a list.
Rect DecalListRect();
// A row's rectangle in the dialog; empty without a list or for a row it does not have.
Rect DecalListRowRect(std::int16_t row);

void CheckDecalFacesForSmoothSurface(DialogPtr dialog, ObjectRecord* object);
// on: Ctrl+A, the current decal on every face; off: Ctrl+Tab, off every face. 1 when a mask changed.
std::int16_t PutDecalOnAllFaces(DialogPtr dialog, bool on);
// A pane pick of one face: the current decal comes off a face that carries it, else goes
// on. 1 on, 0 off, -1 no face.
std::int16_t ToggleDecalFace(DialogPtr dialog, std::int32_t face);
// A choice in one of the pop-ups (1-based entries), as the filter makes it after tracking.
void ChooseDecalsPopup(DialogPtr dialog, std::int16_t slot, std::int16_t choice);

// parts: bit 0 the pane and the preview-type box, bit 1 the strip below the pane, bit 2
// the pop-ups, bit 3 the style swatch; rerender marks the preview out of date.
void InvalidateDecalDialogParts(DialogPtr dialog, bool rerender, std::int16_t parts);
void DrawDecalsDialog(DialogPtr dialog);
// Whether the object counts as one smooth surface now (the dialog's working flag).
bool DecalObjectIsSmoothSurface();

// While a two-edge pick waits for its second edge, the edge under the cursor in the pane
// is highlighted (palette entry 5); moving off puts it back in its face's colour. The
// edge highlighted now, or -1.
std::int32_t UpdateDecalHover(DialogPtr dialog, Point point);
std::int32_t DecalHoverEdge();

// While the Rendered preview's pass runs, Ctrl+'.' stops it and chooses the Wireframe preview.
bool DecalPreviewPassRunning();
