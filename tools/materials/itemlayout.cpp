/*
 * Moves, resizes and changes the kind of single dialog items, then repaints the area concerned.
 * Each call that alters an item reads its kind, handle and rectangle with GetDItem, changes one of
 * them and writes the set back with SetDItem. An item without a child window is left alone. The
 * only record of being parked is the offset in the rectangle itself, so no other state has to be
 * kept in step.
 */
#include "tools/materials/itemlayout.h"

#include "platform/win32/dialogs.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"

namespace {

// Erases and invalidates a rectangle grown by the edit frame's 3 pixels, in the dialog's port.
void EraseItemLayoutArea(DialogPtr dialog, Rect r, std::int16_t grow, bool erase) {
  r.left = static_cast<std::int16_t>(r.left - grow);
  r.top = static_cast<std::int16_t>(r.top - grow);
  r.right = static_cast<std::int16_t>(r.right + grow);
  r.bottom = static_cast<std::int16_t>(r.bottom + grow);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(dialog);
  if (erase) EraseRect(&r);
  InvalRect(&r);
  // The erase also wiped the controls there: they draw themselves again.
  win32::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // The rectangle is in the port's logical units while RedrawWindow takes client pixels, so the
  // conversion has to happen while this dialog is still the current port.
  win32::LPtoDP(gCurrentPortDC, corners, 2);
  const win32::RECT device{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  win32::RedrawWindow(dialog, &device, nullptr, win32::RDW_INVALIDATE | win32::RDW_ALLCHILDREN);
  SetPort(saved);
}

Rect OffsetItemLayoutRect(Rect r, std::int16_t d) {
  r.left = static_cast<std::int16_t>(r.left + d);
  r.right = static_cast<std::int16_t>(r.right + d);
  r.top = static_cast<std::int16_t>(r.top + d);
  r.bottom = static_cast<std::int16_t>(r.bottom + d);
  return r;
}

}  // namespace

void ResizeDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t currentField, std::int16_t width,
                      std::int16_t height) {
  if (!dialog) return;
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  if (!win32::GetDlgItem(dialog, item)) return;
  const bool current = item == currentField;
  // The selection is collapsed before the field changes size and spread over the whole text again
  // once the new rectangle is set.
  if (current) SelIText(dialog, item, 0, 0);
  const Rect old = box;
  box.right = static_cast<std::int16_t>(box.left + width);
  box.bottom = static_cast<std::int16_t>(box.top + height);
  SetDItem(dialog, item, kind, handle, &box);
  if (current) SelIText(dialog, item, 0, 32767);
  // Both areas are repainted: a field shrunk from 90 to 70 pixels leaves a 20 pixel strip that
  // only the old rectangle covers.
  EraseItemLayoutArea(dialog, old, 3, true);
  EraseItemLayoutArea(dialog, box, 3, true);
}

bool IsDialogItemParked(DialogPtr dialog, std::int16_t item) {
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  return win32::GetDlgItem(dialog, item) && box.left >= kParkedItemOffset;
}

void ParkDialogItem(DialogPtr dialog, std::int16_t item) {
  if (!dialog) return;
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  // Without the offset test a second call would move a left edge of 40 to 2040 and then 4040, and
  // one unpark would bring it back only to 2040.
  if (!win32::GetDlgItem(dialog, item) || box.left >= kParkedItemOffset) return;
  EraseItemLayoutArea(dialog, box, 0, true);
  // SetDItem moves the item's window, so a control goes with its rectangle.
  const Rect parked = OffsetItemLayoutRect(box, kParkedItemOffset);
  SetDItem(dialog, item, kind, handle, &parked);
}

void UnparkDialogItem(DialogPtr dialog, std::int16_t item) {
  if (!dialog) return;
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  if (!win32::GetDlgItem(dialog, item) || box.left < kParkedItemOffset) return;
  const Rect back = OffsetItemLayoutRect(box, static_cast<std::int16_t>(-kParkedItemOffset));
  SetDItem(dialog, item, kind, handle, &back);
  // Nothing is erased, unlike when parking: the item only has to be drawn in its old place.
  EraseItemLayoutArea(dialog, back, 0, false);
}

void EnableDialogEditItem(DialogPtr dialog, std::int16_t item, bool enable) {
  if (!dialog) return;
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  if (!win32::GetDlgItem(dialog, item)) return;
  SetDItem(dialog, item, enable ? editText : statText, handle, &box);
  EraseItemLayoutArea(dialog, box, 3, false);
}

void FrameDialogEditItem(DialogPtr, std::int16_t) {}
