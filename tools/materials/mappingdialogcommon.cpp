/*
 * Carries the mapping dialogs from opening to close over shared preview state. Opening fills the
 * world box and pane rectangle in globals, then hooks the preview filter and item handler into the
 * dialog runner. Clicks on pop-ups are tracked here, but the caller's two callbacks supply the
 * current entry and act on the new one. The drawing helpers switch to the dialog's port and
 * restore the previous one. Closing removes the hooks before it releases the preview's grid,
 * buffers and planes.
 */
#include "tools/materials/mappingdialogcommon.h"

#include <algorithm>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/parametricgrid.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mappingfields.h"
#include "tools/materials/previewclip.h"
#include "tools/materials/stylelistdialogs.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// The box holds one corner in elements 0 to 2 and the opposite one in 3 to 5, so each axis
// averages i and i + 3: -2 and 6 give 2. The global box stays filled for later readers.
void MappingObjectCentre(std::int16_t window, const ObjectRecord* o, double centre[3]) {
  ObjectBoundingBox(window, o, gMappingWorldBox);
  for (int i = 0; i < 3; ++i) centre[i] = (gMappingWorldBox[i] + gMappingWorldBox[i + 3]) / 2;
}

Rect OpenMappingPreviewPane(DialogPtr d, std::int16_t window, std::int16_t paneItem, std::int16_t tool) {
  Rect item{};
  GetDialogItemRect(d, paneItem, &item);
  const Rect pane = SquareItemRect(item);
  // One pixel is taken off each side so that the preview leaves the frame line alone. An item of
  // 100 by 80 gives a returned square of 80 and a pane of 78.
  gPreviewPaneRects[1] = Rect{static_cast<std::int16_t>(pane.left + 1), static_cast<std::int16_t>(pane.top + 1),
                              static_cast<std::int16_t>(pane.right - 1), static_cast<std::int16_t>(pane.bottom - 1)};
  ResetPreviewView(&gWindowRecords[window]);
  gPreviewTool = static_cast<std::int8_t>(tool);
  gPreviewViewButton = 0;
  ResetPreviewPlacement();
  return pane;
}

void ShowMappingDialog(DialogPtr d, std::int16_t window, DialogFilterProc filter, PreviewPollHook itemHit) {
  const WindowRecord& w = gWindowRecords[window];
  // A window may have no colour table, or a table without a palette; the dialog then keeps the
  // palette it has.
  if (w.colorTable && w.colorTable->palette) SetPalette(d, w.colorTable->palette, 0);
  InstallRenderDialogHooks(filter, itemHit);
  PositionDialog(d);
}

void CloseMappingDialog(DialogPtr d, bool popups) {
  InstallRenderDialogHooks(nullptr, nullptr);
  FreeParametricGrid();
  FreePreviewClipBuffers();
  gPreviewFacePlanes.clear();
  // Without pop-ups the work ends here, so the style palette is not refreshed either.
  if (!popups) return;
  RemoveDialogPopups(d);
  RefreshSurfaceStylePalette();
}

// On success the caller owns the copy and has to dispose of it; on false there is nothing to
// release.
bool CopyStylesForCancel(const NamedList* styles, NamedList** copy) {
  if (CreateSurfaceStyleList(copy) != 0) {
    ReportMemoryError(-1, 0);
    return false;
  }
  // Growing the list shows its own alert; a copy left half made is never put back.
  if (CopyNamedList(styles, *copy) == 0) return true;
  DisposeSurfaceStyleList(copy);
  return false;
}

void EndMappingDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  // The result is stored at the dialog's own level before the dialog is told to end.
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

std::int16_t ClickMappingPopups(DialogPtr d, Point p, std::initializer_list<std::int16_t> slots,
                                const std::function<std::int16_t(std::int16_t)>& current,
                                const std::function<void(std::int16_t, std::int16_t)>& choose,
                                std::int16_t pictureSlot) {
  for (const std::int16_t slot : slots) {
    if (!DialogPopupHit(d, slot, p)) continue;
    const std::int16_t was = current(slot);
    // A pop-up that takes no click now does not stop the search; later slots are still tested.
    if (was <= 0) continue;
    std::int16_t chosen = 0;
    const std::int16_t redraw = slot == pictureSlot ? -2 : 1;
    // Choosing the entry already current, or leaving the menu without a choice, does not call
    // choose, yet the slot is still returned because the click was used up.
    if (TrackDialogPopup(d, slot, was, p, 0, redraw, &chosen) && chosen > 0 && chosen != was) choose(slot, chosen);
    if (slot == pictureSlot) InvalidateMappingPopup(d, slot);
    return slot;
  }
  return 0;
}

// The frame starts as the title's rectangle and grows left, right and down over the visible items.
// Its top comes from the title alone, so items are expected to lie below it.
void DrawMappingGroupFrame(DialogPtr d, std::int16_t titleItem, std::initializer_list<std::int16_t> items,
                           std::int16_t margin) {
  if (!d) return;
  Rect title{};
  GetDialogItemRect(d, titleItem, &title);
  // A parked or empty title means the group is not showing, so no frame is drawn at all.
  if (title.right <= title.left || title.left >= kParkedItemOffset) return;
  Rect frame{title.left, title.top, title.right, title.bottom};
  for (const std::int16_t item : items) {
    Rect r{};
    GetDialogItemRect(d, item, &r);
    if (r.left >= kParkedItemOffset || r.right <= r.left) continue;
    frame.left = std::min(frame.left, r.left);
    frame.right = std::max(frame.right, r.right);
    frame.bottom = std::max(frame.bottom, r.bottom);
  }
  frame.left = static_cast<std::int16_t>(frame.left - margin);
  frame.right = static_cast<std::int16_t>(frame.right + margin);
  frame.bottom = static_cast<std::int16_t>(frame.bottom + margin);
  // The top edge runs through the middle of the title: a title from 10 to 26 puts it at 18. The
  // margin is not applied here.
  frame.top = static_cast<std::int16_t>((title.top + title.bottom) / 2);
  // The gap holds the title's text, not its whole item.
  Rect gap = title;
  // The port has to be set before StringWidth, which measures with the current port's font.
  GrafPtr saved = CurrentPort();
  SetPort(d);
  char text[256] = {};
  GetDialogTextLimited(d, titleItem, text, sizeof text);
  unsigned char pascal[256];
  CToPascalString(text, pascal);
  const std::int16_t width = StringWidth(pascal);
  gap.left = static_cast<std::int16_t>(title.left - 2);
  gap.right = static_cast<std::int16_t>(title.left + width + 2);
  DrawGroupFrame(&frame, &gap);
  SetPort(saved);
}

// A small picture of the current preview type: a wire cube, a tiled square, a shaded ball.
void DrawPreviewTypeBox(DialogPtr d, const Rect& box) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  EraseRect(&box);
  PmForeColor(1);
  FrameRect(&box);
  const std::int32_t l = box.left, t = box.top;
  switch (gPreviewType) {
    case kPreviewTiled: {
      const Rect square{l + 4, t + 4, l + 16, t + 16};
      FrameRect(&square);
      // Lines at offsets 8 and 12 cut the 12-pixel square into three by three tiles. They end at
      // 15 because a rectangle's right and bottom edges lie outside its pixels, so 16 would stick
      // out.
      for (std::int32_t k = 8; k <= 12; k += 4) {
        HookMoveTo(l + k, t + 4), HookLineTo(l + k, t + 15);
        HookMoveTo(l + 4, t + k), HookLineTo(l + 15, t + k);
      }
      break;
    }
    case kPreviewRendered: {
      const Rect ball{l + 4, t + 4, l + 16, t + 16};
      PaintOval(&ball);
      break;
    }
    default: {
      // The back face is the front one moved 3 right and 3 up. Three lines join matching corners,
      // using last pixels such as 12 and 15; the lower left edge is left out.
      const Rect front{l + 4, t + 7, l + 13, t + 16}, back{l + 7, t + 4, l + 16, t + 13};
      FrameRect(&front);
      FrameRect(&back);
      HookMoveTo(l + 4, t + 7), HookLineTo(l + 7, t + 4);
      HookMoveTo(l + 12, t + 7), HookLineTo(l + 15, t + 4);
      HookMoveTo(l + 12, t + 15), HookLineTo(l + 15, t + 12);
      break;
    }
  }
  SetPort(saved);
}
