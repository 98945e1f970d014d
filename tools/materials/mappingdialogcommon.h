// Dialog-level steps the two mapping dialogs with a preview share (Texture Map Controls and
// Decals): the object's centre, the square preview pane and its fresh view, showing the
// dialog with its palette and preview hooks, the clean-up at the end, and a click on one
// of their pop-ups.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "render/displaydriver.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct NamedList;
struct ObjectRecord;

// The object's bounding box into gMappingWorldBox and its centre.
void MappingObjectCentre(std::int16_t window, const ObjectRecord* object, double centre[3]);
// The pane item made square as the preview pane (pane 1 inside its frame), the window's
// preview view reset, the given pane tool chosen and no edge pick waiting. The square.
Rect OpenMappingPreviewPane(DialogPtr dialog, std::int16_t window, std::int16_t paneItem, std::int16_t tool);
// The window's palette, the preview poll's filter and item handler, the dialog placed.
void ShowMappingDialog(DialogPtr dialog, std::int16_t window, DialogFilterProc filter, PreviewPollHook itemHit);
// The preview hooks, the surface grid and the face planes let go; with popups also the
// pop-ups removed and the style palette refreshed.
void CloseMappingDialog(DialogPtr dialog, bool popups);
// A copy of the window's surface styles that Cancel puts back. false (the memory alert
// shown, no copy kept) when there is no room for the whole list.
bool CopyStylesForCancel(const NamedList* styles, NamedList** copy);
// The dialog ends on the item with the result RunDialog answers.
void EndMappingDialog(DialogPtr dialog, std::int16_t item, std::int32_t result);

// A click on one of the slots' pop-ups: the first slot hit whose current entry (current,
// 0 when the pop-up takes no click now) is tracked, and a new entry handed to choose. The
// picture slot shows a drawing, not its entry: it is invalidated rather than redrawn as
// text. The slot clicked, 0 none.
std::int16_t ClickMappingPopups(DialogPtr dialog, Point point, std::initializer_list<std::int16_t> slots,
                                const std::function<std::int16_t(std::int16_t slot)>& current,
                                const std::function<void(std::int16_t slot, std::int16_t entry)>& choose,
                                std::int16_t pictureSlot);

// A grey frame round the given items (those parked out of sight left out) with the title
// item in a gap of its top edge, margin pixels clear of the items; in the dialog's port.
void DrawMappingGroupFrame(DialogPtr dialog, std::int16_t titleItem, std::initializer_list<std::int16_t> items,
                           std::int16_t margin);

// The box under the preview pane with a picture of the current preview type: a wire
// cube, a tiled square, a shaded ball.
void DrawPreviewTypeBox(DialogPtr dialog, const Rect& box);
