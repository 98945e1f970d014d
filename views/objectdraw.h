// Drawing objects in views: the wire-frame drawer of one object from its cached
// projection, the order in which a whole model is drawn (ghosted objects, then
// layer by layer, the active layer last), the drawing of a pick list, and the two
// calls every tool makes after it built or changed an object, which keep every
// view of the project current. In the composed display modes these only mark the
// display for recomputation and invalidate what is concerned.
#pragma once

#include <cstdint>

#include "model/viewhooks.h"
#include "toolbox/types.h"

struct PickList;
struct WindowRecord;

// Segments of the object being drawn still to draw (1) or drawn, directly or as
// their mate (0). Dropped when it cannot grow: shared edges are then drawn twice.
extern std::uint8_t* gSegmentDrawnFlags;
extern std::int32_t gSegmentFlagsCapacity;
// Pixels of free edges drawn since the last direction arrow.
extern std::int32_t gDirectionRun;
// gObjectBeingEdited, the object the drawers skip: model/viewhooks.h.
// The active-plane code in which a transformation tool wants the background, -1 none: the
// transformation tools' gHoleEditPlaneCode.
extern std::int16_t gToolPlaneCode;
// What the symbol drawer draws of a definition: -1 every layer, -2 nothing, n layer n.
extern std::int16_t gSymbolLayerFilter;

// The foreground colour of the window's palette entry, for pen and text.
void PenColor(const WindowRecord& window, std::int16_t entry);
// The object's slot holds an object; its record lies in the window's projection cache.
bool ObjectInProject(const WindowRecord& window, std::int32_t object);
bool ObjectInCache(const WindowRecord& window, std::int32_t object);

// Start-up and quit.
void InitSegmentFlags();
void DisposeSegmentFlags();

// 0 hidden, 1 shown, 2 ghosted: by the object's layer (the active layer is shown).
std::int16_t ObjectLayerState(std::int16_t slot, std::int32_t object);

// Grows the cache, projects, and with draw draws in the object's colour: 0, -2 or
// the drawer's result.
std::int16_t ReprojectAndDrawObject(std::int16_t slot, std::int32_t object, std::int16_t draw);
// One object from its record: 0, or -999 when the user aborted.
std::int16_t DrawObjectWireframe(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t flush);
// A temporary object (a symbol's content) with its own drawn-flags.
void DrawObjectEdgesClipped(std::int16_t slot, std::int32_t object, std::int16_t clip, std::int16_t color);
void DrawVertexDiamond(std::int16_t slot, std::int32_t x, std::int32_t y, std::int32_t halfSize, std::int16_t filled);
void DrawDirectionArrow(Point start, Point end);
// The whole window, reprojecting every object: -999 when the user aborted, else 0.
std::int16_t DrawModelWireframe(std::int16_t slot);
// The whole window from the cached records.
std::int16_t DrawModelFromCache(std::int16_t slot);
std::int16_t DrawModelFromCacheWithBackground(std::int16_t slot);
// Underlay, plane grids and axes, before the objects.
void DrawWindowBackground(std::int16_t slot);
// The palette slot that draws the object in its own colour (which takes a highlight away).
std::int16_t OwnColorSlot(std::int16_t window, std::int32_t object);
// The entities of a selection set (color -1: each object's own) in every view of the
// project, or in the given window only. Entries whose entity is gone are removed.
void DrawPickList(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly);
// A new object appears in every view of its project.
void DrawNewObjectInViews(std::int16_t slot, std::int32_t object);
// An existing object changed: its old and new areas are invalidated everywhere.
void RedrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t level);
// An object restored by undo or redo, in the views (the undo puts it back on a live
// layer first and marks it changed after).
void RedrawObjectForUndo(std::int16_t slot, std::int32_t object, std::int16_t draw);
// Invalidates the object's cached rectangle in the current port.
void InvalidateObjectArea(std::int16_t slot, std::int32_t object);
// Every view of the project (of the kind, -1 all) invalidated and back in wire frame;
// recompute -1 keeps the flag; colour mode 3 rebuilds the buffers' colours.
void InvalidateProjectWindows(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode, std::int16_t kind);
// Whether b is in a's ring of windows.
std::int16_t IsWindowOfProject(std::int16_t a, std::int16_t b);
