#include "ui/popups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"

namespace {

struct PopupRecord {
  DialogPtr dialog;
  std::int16_t slot;
  MenuHandle menu;
  std::int16_t menuId;
  std::int16_t titleItem;
  Rect box;
};

std::vector<PopupRecord>& Records() {
  static std::vector<PopupRecord> records;
  return records;
}

PopupRecord* Find(DialogPtr dialog, std::int16_t slot) {
  for (PopupRecord& r : Records())
    if (r.dialog == dialog && r.slot == slot) return &r;
  return nullptr;
}

std::string ItemText(MenuHandle menu, std::int16_t item) {
  unsigned char text[256] = {};
  if (menu && item >= 1 && item <= CountMItems(menu)) GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::int16_t TextWidthOf(const std::string& text) {
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), p + 1);
  return StringWidth(p);
}

void Line(int h1, int v1, int h2, int v2) {
  DrawingHooks.MoveTo(gCurrentPortDC, h1, v1, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, h2, v2);
}

}  // namespace

std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot) {
  MenuHandle menu = GetMenuHandle(menuId);
  if (!menu) menu = GetMenu(menuId);
  if (!menu) return -1;
  InsertMenu(menu, -1);
  Rect title{};
  GetDialogItemRect(dialog, titleItem, &title);
  PopupRecord record{dialog, slot, menu, menuId, titleItem, Rect{title.right, title.top + 1, title.right + 20, title.bottom - 1}};
  if (PopupRecord* old = Find(dialog, slot))
    *old = record;
  else
    Records().push_back(record);
  return 0;
}

void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot) {
  auto& records = Records();
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->dialog != dialog || it->slot != slot) continue;
    if (it->menuId > 0) DeleteMenu(it->menuId);
    records.erase(it);
    return;
  }
}

void RemoveDialogPopups(DialogPtr dialog) {
  std::vector<std::int16_t> slots;
  for (const PopupRecord& r : Records())
    if (r.dialog == dialog) slots.push_back(r.slot);
  for (std::int16_t s : slots) RemoveDialogPopup(dialog, s);
}

void FitDialogPopupWidth(DialogPtr dialog, std::int16_t slot) {
  PopupRecord* r = Find(dialog, slot);
  if (!r) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  std::int16_t widest = 0;
  for (std::int16_t i = 1; i <= CountMItems(r->menu); ++i)
    widest = std::max<std::int16_t>(widest, TextWidthOf(ItemText(r->menu, i)));
  r->box.right = std::max<std::int32_t>(r->box.right, r->box.left + widest + 24 + 2);
  InvalRect(&r->box);
  SetPort(saved);
}

bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box) {
  PopupRecord* r = Find(dialog, slot);
  if (!r) return false;
  if (box) *box = r->box;
  return true;
}

void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode) {
  PopupRecord* r = Find(dialog, slot);
  if (!r) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect box = r->box;
  Rect inner{box.left, box.top, box.right + 1, box.bottom + 1};
  EraseRect(&inner);
  const RGBColor grey{0x8080, 0x8080, 0x8080};
  if (mode == -1)
    RGBForeColor(&grey);
  else
    ForeColor(blackColor);
  FrameRect(&box);
  Line(box.left + 3, box.bottom, box.right, box.bottom);
  Line(box.right, box.bottom, box.right, box.top + 3);
  const std::string text = ItemText(r->menu, item);
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), p + 1);
  DrawingHooks.MoveTo(gCurrentPortDC, box.left + 15, box.bottom - 5, nullptr);
  DrawString(p);
  for (int k = 0; k < 5; ++k) Line(box.right - 13 + k, box.top + 6 + k, box.right - 3 - k, box.top + 6 + k);
  ForeColor(blackColor);
  SetPort(saved);
}

std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point, std::int16_t,
                              std::int16_t redrawMode, std::int16_t* chosen) {
  PopupRecord* r = Find(dialog, slot);
  if (!r) {
    if (chosen) *chosen = 0;
    return 0;
  }
  const Rect box = r->box;
  const bool inside = point.h >= box.left && point.h < box.right && point.v >= box.top && point.v < box.bottom;
  if (!inside && redrawMode != -1) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point corner{box.left, box.top};
  LocalToGlobal(&corner);
  SetPort(saved);
  const std::int32_t result = PopUpMenuSelect(r->menu, static_cast<std::int16_t>(corner.v),
                                              static_cast<std::int16_t>(corner.h), current);
  const auto picked = static_cast<std::int16_t>(result >> 16 ? result & 0xFFFF : 0);
  if (chosen) *chosen = picked;
  if (redrawMode >= 0) DrawDialogPopup(dialog, slot, redrawMode == 1 && picked ? picked : current, 0);
  return picked ? 1 : 0;
}
