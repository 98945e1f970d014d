#include "ui/popups.h"

#include <vector>

#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/pens.h"
#include "ui/dialogkit.h"

namespace {

struct PopupRecord {
  DialogPtr dialog;
  std::int16_t slot;
  std::int16_t menuId;
  MenuHandle menu;
  Rect box;
};

std::vector<PopupRecord>& Popups() {
  static std::vector<PopupRecord> popups;
  return popups;
}

PopupRecord* Find(DialogPtr dialog, std::int16_t slot) {
  for (PopupRecord& p : Popups())
    if (p.dialog == dialog && p.slot == slot) return &p;
  return nullptr;
}

}  // namespace

std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot) {
  MenuHandle menu = GetMenu(menuId);
  if (!menu) return -1;
  RemoveDialogPopup(dialog, slot);
  Rect title{};
  GetDialogItemRect(dialog, titleItem, &title);
  Popups().push_back(PopupRecord{dialog, slot, menuId, menu, Rect{title.right, title.top + 1, title.right + 120,
                                                                  title.bottom - 1}});
  return 0;
}

void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot) {
  auto& all = Popups();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->dialog != dialog || it->slot != slot) continue;
    all.erase(it);
    return;
  }
}

bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box) {
  const PopupRecord* p = Find(dialog, slot);
  if (!p) return false;
  *box = p->box;
  return true;
}

void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode) {
  PopupRecord* p = Find(dialog, slot);
  if (!p) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  EraseRect(&p->box);
  FrameRect(&p->box);
  unsigned char text[256] = {0};
  if (item > 0) GetMenuItemText(p->menu, item, text);
  DrawingHooks.MoveTo(gCurrentPortDC, p->box.left + 4, p->box.bottom - 4, nullptr);
  DrawString(text);
  if (mode == -1) {
    Pattern grey{};
    for (int k = 0; k < 8; ++k) grey.pat[k] = static_cast<std::uint8_t>(k & 1 ? 0x55 : 0xAA);
    PenPat(&grey);
    PenMode(patBic);
    PaintRect(&p->box);
    PenNormal();
  }
  SetPort(saved);
}

std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point,
                              std::int16_t, std::int16_t redrawMode, std::int16_t* chosen) {
  PopupRecord* p = Find(dialog, slot);
  if (!p) {
    if (chosen) *chosen = 0;
    return 0;
  }
  const bool inside = point.h >= p->box.left && point.h < p->box.right && point.v >= p->box.top &&
                      point.v < p->box.bottom;
  if (!inside && redrawMode != -1) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point corner{p->box.left, p->box.top};
  LocalToGlobal(&corner);
  const std::int32_t result = PopUpMenuSelect(p->menu, static_cast<std::int16_t>(corner.v),
                                              static_cast<std::int16_t>(corner.h), current);
  SetPort(saved);
  const std::int16_t item = static_cast<std::int16_t>(result & 0xFFFF);
  if (chosen) *chosen = item;
  if (redrawMode >= 0) DrawDialogPopup(dialog, slot, redrawMode == 1 && item > 0 ? item : current, 0);
  return item > 0 ? 1 : 0;
}
