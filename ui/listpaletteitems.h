// The palettes' side of the generic list palettes (base/listpalettes.h): which window
// they show, how many rows the Objects and Lights palettes have, where a name edit of
// the Objects or Views palette sits and what its name is, naming a group node, and
// where a dragged row of those two palettes lands. Base reaches them through
// gListPaletteOwners, installed at start-up.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The current window, or -1 when it is no slot.
std::int16_t CurrentListSlot();
// Whether the slot is a shown window.
bool ListSlotShown(std::int16_t slot);
// Rows of the Objects (4) or Lights (11) palette for the current window; 0 for others.
std::int32_t CountListPaletteItems(std::int16_t palette);
// The name edit of an item of the Objects (4) or Views (8) palette: the field's left and
// right (r starts as the list), the item's row, the row's baseline and the name (a new
// group's default name for item < 0). 0 when the palette has no such row.
std::int16_t PlacePaletteNameEdit(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                                  Rect* r, std::int32_t* row, std::int32_t* baseline, char* name);
// Names the group or object node (item >= 0) or a new group (item < 0), for undo; 0
// when the tree could not grow for the new group.
std::int16_t CommitGroupNodeName(std::int16_t slot, std::int32_t item, const char* text);
// A row drag: the item's row, the last row and the outline's left and right (outline
// starts as the list's width). 0 when the palette's rows do not drag.
std::int16_t ListDragRows(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                          std::int32_t* row, std::int32_t* lastRow, Rect* outline);
// The Objects palette's group node a dragged item would go into at that row, with its
// highlight on the outline's rows in target; -1 (target kept) when none.
std::int32_t GroupDropTarget(std::int16_t slot, std::int32_t item, std::int32_t row, const Rect* list,
                             const Rect* outline, Rect* target);
// Moves the dragged item from its row to newRow; 1 when something moved, with the
// target node (Objects) or new row (Views) in moved.
std::int16_t DropListPaletteRow(std::int16_t palette, std::int16_t slot, std::int32_t item, std::int32_t row,
                                std::int32_t newRow, WindowPtr window, const Rect* list, std::int32_t* moved);
