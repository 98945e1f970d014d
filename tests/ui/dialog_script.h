// A scripted user for dialogs run headless: each step runs when a dialog waits for
// input and the expected dialog is on top; a dialog that nobody expects is cancelled
// and reported.
//
// Everything a step does goes the user's road: it finds an item's rectangle on the
// screen, posts the mouse and the keys through the platform's input queue and lets the
// toolbox hit-test, track pop-up menus and notify. A pop-up choice takes two steps on the
// same dialog: the click on the box opens the menu, and the click on its item is made
// when the menu waits for input (`Script::Choose`). `CommandLog` records what reached a
// dialog's procedure, for tests that ask whether a click was answered at all.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/menus.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/windows.h"
#include "ui/popups.h"

namespace dialogtest {

// --- Where things are --------------------------------------------------------------------

inline win32::RECT ItemScreenRect(win32::HWND dialog, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
  return r;
}

inline win32::POINT CenterOf(const win32::RECT& r) { return win32::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A point of the dialog's client area (its local coordinates) on the screen.
inline win32::POINT ScreenPoint(win32::HWND dialog, Point local) {
  win32::POINT p{local.h, local.v};
  win32::ClientToScreen(dialog, &p);
  return p;
}

// A pop-up box of the dialog (by its slot) on the screen; false when there is none.
inline bool PopupScreenRect(win32::HWND dialog, int slot, win32::RECT* out) {
  Rect box{};
  if (!GetDialogPopupBox(dialog, static_cast<std::int16_t>(slot), &box)) return false;
  const win32::POINT a = ScreenPoint(dialog, Point{box.left, box.top});
  const win32::POINT b = ScreenPoint(dialog, Point{box.right, box.bottom});
  *out = win32::RECT{a.x, a.y, b.x, b.y};
  return true;
}

// The slots of the dialog's pop-up boxes.
inline std::vector<int> PopupSlots(win32::HWND dialog) {
  std::vector<int> slots;
  Rect box{};
  for (int slot = -1; slot < 100; ++slot)
    if (GetDialogPopupBox(dialog, static_cast<std::int16_t>(slot), &box)) slots.push_back(slot);
  return slots;
}

// The screen rectangle of an item (1-based) of a pop-up menu being shown; false when the
// menu is not on the screen.
inline bool MenuItemScreenRect(MenuHandle menu, int item, win32::RECT* out) {
  return win32::GetMenuItemRect(nullptr, MenuItemList(menu), static_cast<win32::UINT>(item - 1), out) != 0;
}

// The title of a menu in the frame window's menu bar on the screen.
inline bool MenuTitleScreenRect(MenuHandle menu, win32::RECT* out) {
  win32::HMENU bar = gFrameWindow ? win32::GetMenu(gFrameWindow) : nullptr;
  for (int i = 0; bar && i < win32::GetMenuItemCount(bar); ++i)
    if (win32::GetSubMenu(bar, i) == MenuItemList(menu))
      return win32::GetMenuItemRect(gFrameWindow, bar, static_cast<win32::UINT>(i), out) != 0;
  return false;
}

// A row of a list box item on the screen.
inline bool ListRowScreenRect(win32::HWND dialog, int item, int row, win32::RECT* out) {
  win32::HWND list = win32::GetDlgItem(dialog, item);
  win32::RECT r{};
  if (!list || win32::SendMessageA(list, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row),
                                   reinterpret_cast<win32::LPARAM>(&r)) == win32::LB_ERR)
    return false;
  win32::POINT a{r.left, r.top}, b{r.right, r.bottom};
  win32::ClientToScreen(list, &a);
  win32::ClientToScreen(list, &b);
  *out = win32::RECT{a.x, a.y, b.x, b.y};
  return true;
}

inline bool MenuShown(MenuHandle menu) {
  win32::RECT r{};
  return MenuItemScreenRect(menu, 1, &r);
}

// --- Input -------------------------------------------------------------------------------

inline void ClickAt(win32::POINT p) { host::headless::Click(p.x, p.y); }

inline void ClickItem(win32::HWND dialog, int item) { ClickAt(CenterOf(ItemScreenRect(dialog, item))); }

// The dialog's first vertical (taller than wide) or horizontal scroll bar control, or null.
inline win32::HWND DialogScrollBar(win32::HWND dialog, bool vertical = true) {
  for (win32::HWND c = win32::GetWindow(dialog, win32::GW_CHILD); c; c = win32::GetWindow(c, win32::GW_HWNDNEXT)) {
    char name[32] = {};
    win32::GetClassNameA(c, name, sizeof name);
    win32::RECT r{};
    win32::GetWindowRect(c, &r);
    if (std::string(name) == "ScrollBar" && (r.bottom - r.top > r.right - r.left) == vertical) return c;
  }
  return nullptr;
}

inline void ClickLocal(win32::HWND dialog, Point local) { ClickAt(ScreenPoint(dialog, local)); }

// A click on the text of a pop-up box (left of its arrow): the menu opens.
inline bool ClickPopup(win32::HWND dialog, int slot) {
  win32::RECT r{};
  if (!PopupScreenRect(dialog, slot, &r)) return false;
  ClickAt(win32::POINT{r.left + 8, (r.top + r.bottom) / 2});
  return true;
}

// A click on an item of the pop-up menu being shown; false when it is not shown.
inline bool ClickMenuItem(MenuHandle menu, int item) {
  win32::RECT r{};
  if (!MenuItemScreenRect(menu, item, &r)) return false;
  ClickAt(CenterOf(r));
  return true;
}

// A click on a title of the menu bar: its menu opens.
inline bool ClickMenuTitle(std::int16_t menuId) {
  win32::RECT r{};
  if (!MenuTitleScreenRect(GetMenuHandle(menuId), &r)) return false;
  ClickAt(CenterOf(r));
  return true;
}

inline bool ClickListRow(win32::HWND dialog, int item, int row) {
  win32::RECT r{};
  if (!ListRowScreenRect(dialog, item, row, &r)) return false;
  ClickAt(CenterOf(r));
  return true;
}

// Selects the whole text of the field that has the focus, as the keys do, and types over it.
inline void TypeOverField(const std::string& text) {
  host::headless::PressKey(win32::VK_HOME);
  host::headless::KeyDown(win32::VK_SHIFT);
  host::headless::PressKey(win32::VK_END);
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::Type(text);
}

// --- Reading back ------------------------------------------------------------------------

inline std::string ItemText(win32::HWND dialog, int item) {
  char text[512] = {};
  win32::GetDlgItemTextA(dialog, item, text, sizeof text);
  return text;
}

inline bool ItemChecked(win32::HWND dialog, int item) {
  return win32::SendDlgItemMessageA(dialog, item, win32::BM_GETCHECK, 0, 0) == win32::BST_CHECKED;
}

inline bool ItemFocused(win32::HWND dialog, int item) { return win32::GetFocus() == win32::GetDlgItem(dialog, item); }

// The commands (item, notification) and scroll bar messages that reached a dialog's
// procedure since it was watched. Watching wraps the procedure the dialog runs with; nothing else changes.
class CommandLog {
 public:
  struct Command {
    int item;
    int notification;  // kScrolled for a scroll bar's message
  };
  static constexpr int kScrolled = -2;
  static void Watch(win32::HWND dialog) {
    auto current = reinterpret_cast<win32::DLGPROC>(win32::GetWindowLongPtrA(dialog, win32::DWLP_DLGPROC));
    if (current == Proc) return;
    Originals()[dialog] = current;
    win32::SetWindowLongPtrA(dialog, win32::DWLP_DLGPROC, reinterpret_cast<win32::LONG_PTR>(Proc));
  }
  static std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
  }
  static bool Reached(int item, int notification = -1) {
    for (const Command& c : Commands())
      if (c.item == item && (notification < 0 || c.notification == notification)) return true;
    return false;
  }

 private:
  static std::map<win32::HWND, win32::DLGPROC>& Originals() {
    static std::map<win32::HWND, win32::DLGPROC> originals;
    return originals;
  }
  static win32::INT_PTR Proc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    auto it = Originals().find(dialog);
    win32::DLGPROC original = it == Originals().end() ? nullptr : it->second;
    if (message == win32::WM_COMMAND) Commands().push_back({win32::LOWORD(wParam), win32::HIWORD(wParam)});
    if ((message == win32::WM_HSCROLL || message == win32::WM_VSCROLL) && lParam)
      Commands().push_back({win32::GetDlgCtrlID(reinterpret_cast<win32::HWND>(lParam)), kScrolled});
    win32::INT_PTR r = original ? original(dialog, message, wParam, lParam) : 0;
    if (message == win32::WM_NCDESTROY) Originals().erase(dialog);
    return r;
  }
};

// --- What a dialog offers to click -------------------------------------------------------

enum class ItemKind { button, checkBox, radioButton, field, list, comboBox, scrollBar, reporting, label, userItem, other };

inline ItemKind KindOf(win32::HWND w) {
  char cls[32] = {};
  win32::GetClassNameA(w, cls, sizeof cls);
  const std::string name = cls;
  const auto style = static_cast<win32::DWORD>(win32::GetWindowLongA(w, win32::GWL_STYLE));
  if (name == "Button") {
    switch (style & 0xF) {
      case win32::BS_CHECKBOX:
      case win32::BS_AUTOCHECKBOX:
      case win32::BS_3STATE:
      case win32::BS_AUTO3STATE:
        return ItemKind::checkBox;
      case win32::BS_RADIOBUTTON:
      case win32::BS_AUTORADIOBUTTON:
        return ItemKind::radioButton;
      case win32::BS_GROUPBOX:
        return ItemKind::other;
      default:
        return ItemKind::button;
    }
  }
  if (name == "Edit") return ItemKind::field;
  if (name == "ListBox") return ItemKind::list;
  if (name == "ComboBox") return ItemKind::comboBox;
  if (name == "ScrollBar") return ItemKind::scrollBar;
  if (name == "Static") return (style & win32::SS_NOTIFY) ? ItemKind::label : ItemKind::other;
  if (name == "UserItem" || name == "DrawPicture") {
    char text[8] = {};
    win32::GetWindowTextA(w, text, sizeof text);
    return text[0] == 'e' ? ItemKind::reporting : ItemKind::userItem;
  }
  return ItemKind::other;
}

inline const char* KindName(ItemKind k) {
  static const char* const kNames[] = {"button",     "check box",      "radio button", "field",     "list", "combo box",
                                       "scroll bar", "reporting item", "label",        "user item", "other"};
  return kNames[static_cast<int>(k)];
}

struct ClickableItem {
  int item;
  ItemKind kind;
};

// Whether a user can click the item now: shown, enabled, of some size and inside the dialog.
inline bool Clickable(win32::HWND dialog, int item) {
  win32::HWND w = win32::GetDlgItem(dialog, item);
  if (!w || !win32::IsWindowVisible(w) || !win32::IsWindowEnabled(w)) return false;
  win32::RECT r = ItemScreenRect(dialog, item), client{};
  win32::GetClientRect(dialog, &client);
  win32::POINT a{client.left, client.top}, b{client.right, client.bottom};
  win32::ClientToScreen(dialog, &a);
  win32::ClientToScreen(dialog, &b);
  const win32::POINT c = CenterOf(r);
  return r.right - r.left > 2 && r.bottom - r.top > 2 && c.x >= a.x && c.x < b.x && c.y >= a.y && c.y < b.y;
}

// Whether clicks pass through the item to what lies beneath (labels, group frames and items
// that only draw).
inline bool ClickThrough(win32::HWND w) {
  const ItemKind kind = KindOf(w);
  return kind == ItemKind::other || kind == ItemKind::userItem;
}

// A point of the item that no other item covers, the centre when it is free: where a click
// reaches the item itself. False when every point is covered.
inline bool FreePoint(win32::HWND dialog, int item, win32::POINT* out) {
  const win32::RECT r = ItemScreenRect(dialog, item);
  auto free = [&](win32::POINT p) {
    for (int other = 1; win32::HWND w = win32::GetDlgItem(dialog, other); ++other) {
      if (other == item || !win32::IsWindowVisible(w) || ClickThrough(w)) continue;
      const win32::RECT o = ItemScreenRect(dialog, other);
      if (win32::PtInRect(&o, p)) return false;
    }
    return true;
  };
  const win32::POINT centre = CenterOf(r);
  if (free(centre)) {
    *out = centre;
    return true;
  }
  for (int y = r.top + 2; y < r.bottom - 1; y += 3)
    for (int x = r.left + 2; x < r.right - 1; x += 3)
      if (free(win32::POINT{x, y})) {
        *out = win32::POINT{x, y};
        return true;
      }
  return false;
}

// The items that take input (controls and items that report clicks), in item order. A scroll
// bar with nothing to scroll takes none.
inline std::vector<ClickableItem> ClickableItems(win32::HWND dialog) {
  std::vector<ClickableItem> out;
  for (int item = 1; win32::GetDlgItem(dialog, item); ++item) {
    const ItemKind kind = KindOf(win32::GetDlgItem(dialog, item));
    if (kind == ItemKind::other || kind == ItemKind::userItem || !Clickable(dialog, item)) continue;
    if (kind == ItemKind::scrollBar) {
      int low = 0, high = 0;
      win32::GetScrollRange(win32::GetDlgItem(dialog, item), win32::SB_CTL, &low, &high);
      if (low >= high) continue;
    }
    out.push_back({item, kind});
  }
  return out;
}

// The pop-up menu window on the screen, or none.
inline win32::HWND ShownMenuWindow() {
  win32::HWND w = win32::FindWindowA("#32768", nullptr);
  return w && win32::IsWindowVisible(w) ? w : nullptr;
}

// The item (1-based) of a shown pop-up menu under a screen point, 0 for none.
inline int MenuItemAt(MenuHandle menu, win32::POINT p) {
  for (int item = 1; item <= CountMItems(menu); ++item) {
    win32::RECT r{};
    if (MenuItemScreenRect(menu, item, &r) && win32::PtInRect(&r, p)) return item;
  }
  return 0;
}

// Where ClickPopup clicks a pop-up box.
inline bool PopupClickPoint(win32::HWND dialog, int slot, win32::POINT* out) {
  win32::RECT r{};
  if (!PopupScreenRect(dialog, slot, &r)) return false;
  *out = win32::POINT{r.left + 8, (r.top + r.bottom) / 2};
  return true;
}

// Whether a pop-up box is drawn enabled: its frame is a solid black line, not a grey pattern.
// A box the dialog draws itself (a picture) says so as it draws it.
inline bool PopupDrawnEnabled(win32::HWND dialog, int slot) {
  const std::int16_t offered = DialogPopupOffered(dialog, static_cast<std::int16_t>(slot));
  if (offered >= 0) return offered == 1;
  win32::RECT box{};
  if (!PopupScreenRect(dialog, slot, &box) || box.right - box.left < 12) return false;
  for (int x = box.left + 2; x < box.right - 4; ++x)
    if (host::headless::Pixel(x, box.top - 1) != 0) return false;
  return true;
}

// The mouse-downs the dialogs' filter procedures were given and what they answered. Watching
// wraps the filter of the dialog's level; nothing else changes.
class FilterLog {
 public:
  struct Click {
    Point where;  // global
    std::int16_t answer;
  };
  static void Watch(std::int16_t level) {
    if (level < 0 || level >= kDialogLevels) return;
    DialogFilterProc& filter = gDialogLevels[level].filterProc;
    if (!filter || filter == Proc) return;
    Originals()[level] = filter;
    filter = Proc;
  }
  static std::vector<Click>& Clicks() {
    static std::vector<Click> clicks;
    return clicks;
  }
  static bool Answered() {
    for (const Click& c : Clicks())
      if (c.answer) return true;
    return false;
  }

 private:
  static DialogFilterProc* Originals() {
    static DialogFilterProc originals[kDialogLevels] = {};
    return originals;
  }
  static std::int16_t Proc(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
    std::int16_t level = GetDialogLevel(dialog);
    if (level < 0) level = gDialogDepth;
    DialogFilterProc original = level >= 0 && level < kDialogLevels ? Originals()[level] : nullptr;
    const std::int16_t answer = original ? original(dialog, event, item) : 0;
    if (event && event->what == mouseDown) Clicks().push_back({event->where, answer});
    return answer;
  }
};

// --- The scripted user -------------------------------------------------------------------

// A step for whichever dialog is on top.
constexpr std::int32_t kAnyDialog = -1;
// A step for the next wait for input, with or without a dialog (a menu being tracked).
constexpr std::int32_t kAnyWait = -2;

struct Script {
  struct Step {
    std::int32_t dialog;
    std::function<void(win32::HWND)> act;
  };
  std::vector<Step> steps;
  std::size_t next = 0;
  std::vector<std::string> failures;

  void Add(std::int32_t dialog, std::function<void(win32::HWND)> act) { steps.push_back({dialog, std::move(act)}); }
  // Opens the pop-up of the slot with a click and clicks its item once the menu waits.
  void Choose(std::int32_t dialog, int slot, int item) {
    Add(dialog, [this, slot](win32::HWND d) {
      if (!ClickPopup(d, slot)) failures.push_back("no pop-up in slot " + std::to_string(slot));
    });
    Add(dialog, [this, slot, item](win32::HWND d) {
      MenuHandle menu = nullptr;
      GetDialogPopup(d, static_cast<std::int16_t>(slot), &menu, nullptr, nullptr, nullptr);
      if (!ClickMenuItem(menu, item)) failures.push_back("the menu of slot " + std::to_string(slot) + " is not open");
    });
  }
  // Enters a field with a click and, once that click is taken, types over its text.
  void Fill(std::int32_t dialog, int item, const std::string& text) {
    Add(dialog, [item](win32::HWND d) { ClickItem(d, item); });
    Add(dialog, [text](win32::HWND) { TypeOverField(text); });
  }
  // Opens a menu of the menu bar with a click on its title, and clicks its item once the
  // menu waits. The title is clicked at once: run the main loop after it.
  void ChooseFromMenuBar(std::int16_t menuId, int item) {
    if (!ClickMenuTitle(menuId)) failures.push_back("menu " + std::to_string(menuId) + " is not in the bar");
    Add(kAnyWait, [this, menuId, item](win32::HWND) {
      if (!ClickMenuItem(GetMenuHandle(menuId), item))
        failures.push_back("menu " + std::to_string(menuId) + " is not open");
    });
  }
  bool Idle() {
    if (next < steps.size() && steps[next].dialog == kAnyWait) {
      steps[next++].act(gDialogDepth >= 0 ? gDialogWindows[gDialogDepth] : nullptr);
      return true;
    }
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (!top) return false;
    if (next < steps.size() && (steps[next].dialog == id || steps[next].dialog == kAnyDialog)) {
      steps[next++].act(top);
      return true;
    }
    failures.push_back("dialog " + std::to_string(id) + " at step " + std::to_string(next));
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  }
  void Install() {
    host::headless::SetIdleHandler([this] { return Idle(); });
  }
  bool Done() const { return next == steps.size() && failures.empty(); }
  // A drag of a scroll bar's thumb from the start of its track (the thumb at value 0) by
  // the given pixels along the bar: the press, two moves while it is held and the
  // release, one step each.
  void DragThumb(std::int32_t dialog, int along, bool vertical = true) {
    auto at = std::make_shared<win32::POINT>();
    Add(dialog, [this, at, vertical](win32::HWND d) {
      win32::HWND bar = DialogScrollBar(d, vertical);
      if (!bar) {
        failures.push_back("no scroll bar");
        return;
      }
      win32::RECT r{};
      win32::GetWindowRect(bar, &r);
      *at = vertical ? win32::POINT{(r.left + r.right) / 2, r.top + (r.right - r.left) + 4}
                     : win32::POINT{r.left + (r.bottom - r.top) + 4, (r.top + r.bottom) / 2};
      host::headless::AdvanceClock(1000);
      host::headless::MoveMouse(at->x, at->y);
      host::headless::PressButton();
    });
    auto move = [at, along, vertical](int d) {
      return [at, d, vertical](win32::HWND) { host::headless::MoveMouse(at->x + (vertical ? 0 : d), at->y + (vertical ? d : 0)); };
    };
    Add(dialog, move(along / 2));
    Add(dialog, move(along));
    Add(dialog, [](win32::HWND) { host::headless::ReleaseButton(); });
  }
};

}  // namespace dialogtest
