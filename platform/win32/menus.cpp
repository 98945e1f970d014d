// Menu objects: bars and pop-ups, their items, loading from menu templates and the windows'
// system menus.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/menu_internal.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/user/internal.h"

namespace win32::menu {
namespace {

// Owns the menus. An HMENU is the address of a Menu held here through unique_ptr, so the vector
// can grow without changing a handle. The list is allocated once and never destroyed.
std::vector<std::unique_ptr<Menu>>& Menus() {
  static auto* menus = new std::vector<std::unique_ptr<Menu>>;
  return *menus;
}

// Maps a window to its copy of the system menu. GetSystemMenu adds and prunes the entries, and
// DestroyMenu removes the one whose menu it destroys.
std::map<HWND, HMENU>& SystemMenus() {
  static auto* m = new std::map<HWND, HMENU>;
  return *m;
}

// The handle is read before the unique_ptr moves into the list; the move leaves the Menu at the
// same address.
HMENU Make(bool popup) {
  user::EnsurePredefinedClasses();
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  HMENU h = reinterpret_cast<HMENU>(m.get());
  Menus().push_back(std::move(m));
  return h;
}

// MF_HILITE is left out, so a new item starts unhighlighted even when the caller passes MF_CHANGE,
// which has the same bit 0x80. HiliteMenuItem sets it later.
constexpr UINT kKeptFlags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                            MF_OWNERDRAW | MF_USECHECKBITMAPS | MF_SEPARATOR | MF_DEFAULT | MF_RIGHTJUSTIFY;

// Builds an item from the arguments of the append, insert and modify calls. The content is read by
// the first kind that applies: separator, owner-drawn, bitmap, then text. On failure `out` stays
// untouched.
bool MakeItem(UINT flags, UINT_PTR item, LPCSTR content, Item* out) {
  Item it;
  it.flags = flags & kKeptFlags;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(item);
    if (!M(sub)) return false;
    // A menu made by CreateMenu becomes a pop-up once it hangs under an item.
    M(sub)->popup = true;
    it.sub = sub;
    it.id = item;
  } else {
    it.id = item;
  }
  if (flags & MF_SEPARATOR) {
    // A separator keeps nothing but its break flags. Losing MF_POPUP, id and sub here overrides
    // what the pop-up branch stored above.
    it.flags = MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK));
    it.id = 0;
    it.sub = nullptr;
  } else if (flags & MF_OWNERDRAW) {
    // The pointer is kept as a plain value for the owner and never read as text.
    it.data = reinterpret_cast<ULONG_PTR>(content);
  } else if (flags & MF_BITMAP) {
    it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
  } else if (content) {
    // The text is copied, so the caller's buffer may go away after the call.
    it.text = content;
  }
  *out = std::move(it);
  return true;
}

// Depth-first search in item order: a submenu is searched before the items that follow its parent,
// and the first of several equal ids wins. Pop-up items and separators never match. `holder` and
// `index` are written only on a match.
Item* FindIn(HMENU h, UINT id, HMENU* holder, int* index, int depth) {
  Menu* m = M(h);
  // The depth limit ends the search in a menu that contains itself.
  if (!m || depth > 32) return nullptr;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && static_cast<UINT>(it.id) == id) {
      if (holder) *holder = h;
      if (index) *index = static_cast<int>(i);
      return &it;
    }
    if (it.sub) {
      if (Item* found = FindIn(it.sub, id, holder, index, depth + 1)) return found;
    }
  }
  return nullptr;
}

void DestroyTree(HMENU h, int depth) {
  Menu* m = M(h);
  if (!m || depth > 32) return;
  // The submenu handles are copied first, because erasing the menu frees its items. As the menu
  // leaves the list before the recursion, a loop back to it finds nothing through M and stops.
  std::vector<HMENU> subs;
  for (Item& it : m->items)
    if (it.sub) subs.push_back(it.sub);
  auto& menus = Menus();
  menus.erase(std::remove_if(menus.begin(), menus.end(), [m](const std::unique_ptr<Menu>& p) { return p.get() == m; }), menus.end());
  for (HMENU s : subs) DestroyTree(s, depth + 1);
}

void AddTemplateItems(HMENU menu, const std::vector<MenuTemplateItem>& items, int depth) {
  for (const MenuTemplateItem& t : items) {
    UINT flags = t.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MF_SEPARATOR);
    // At depth 16 a pop-up entry falls through to the branches below, which bounds the recursion;
    // its children are then not loaded.
    if ((t.flags & MF_POPUP) && depth < 16) {
      HMENU sub = CreatePopupMenu();
      AddTemplateItems(sub, t.items, depth + 1);
      AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
    } else if (t.flags & MF_SEPARATOR) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, flags | MF_STRING, t.id, t.text.c_str());
    }
  }
}

}  // namespace

// Compares addresses without reading through the handle, so a null, foreign or destroyed handle
// gives null. Each lookup walks the whole list.
Menu* M(HMENU menu) {
  if (!menu) return nullptr;
  for (auto& m : Menus())
    if (reinterpret_cast<HMENU>(m.get()) == menu) return m.get();
  return nullptr;
}

// The item returned points into the menu's vector, so inserting or erasing items there makes it
// invalid. By position only this menu is looked at; `holder` and `index` may be null.
Item* FindItem(HMENU menu, UINT position, UINT flags, HMENU* holder, int* index) {
  Menu* m = M(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (position >= m->items.size()) return nullptr;
    if (holder) *holder = menu;
    if (index) *index = static_cast<int>(position);
    return &m->items[position];
  }
  return FindIn(menu, position, holder, index, 0);
}

// "&Close\tAlt+F4" gives "&Close"; a text without a tab is returned whole.
std::string LabelOf(const std::string& text) {
  std::size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(0, tab);
}

std::string KeyTextOf(const std::string& text) {
  std::size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

unsigned char MnemonicOf(const std::string& text) {
  std::string label = LabelOf(text);
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    // "&&" stands for a literal ampersand and both characters are skipped: "Save && E&xit" gives
    // 'X'. A single & at the very end marks nothing.
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    auto c = static_cast<unsigned char>(label[i + 1]);
    // Folds a-z and the accented letters 0xE0 to 0xFE to upper case, as 0xE9 to 0xC9. 0xF7 is the
    // division sign and has no upper case. The tracking code folds typed characters the same way,
    // so the two must change together.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<unsigned char>(c - 32);
    return c;
  }
  return 0;
}

// One font, made on first use and shared by measuring and drawing; callers select it and put the
// old one back, but must not delete it.
HFONT MenuFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

}  // namespace win32::menu

namespace win32 {
using menu::M;

HMENU CreateMenu() { return menu::Make(false); }
HMENU CreatePopupMenu() { return menu::Make(true); }

BOOL DestroyMenu(HMENU h) {
  if (!M(h)) return FALSE;
  for (auto it = menu::SystemMenus().begin(); it != menu::SystemMenus().end(); ++it)
    if (it->second == h) {
      // The window's entry goes too, or GetSystemMenu would hand out a dead handle. The erased
      // iterator is not used again.
      menu::SystemMenus().erase(it);
      break;
    }
  menu::DestroyTree(h, 0);
  return TRUE;
}

BOOL IsMenu(HMENU h) { return M(h) ? TRUE : FALSE; }

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  HRSRC r = FindResourceA(instance, name, RT_MENU);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(instance, r);
  const void* p = g ? LockResource(g) : nullptr;
  MenuTemplate t;
  // A missing or unreadable template is rejected before a menu is made, so nothing is left to
  // destroy.
  if (!p || !ParseMenuTemplate(p, SizeofResource(instance, r), t)) return nullptr;
  HMENU bar = CreateMenu();
  menu::AddTemplateItems(bar, t.items, 0);
  return bar;
}

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR item, LPCSTR content) {
  menu::Menu* m = M(h);
  menu::Item it;
  if (!m || !menu::MakeItem(flags, item, content, &it)) return FALSE;
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL InsertMenuA(HMENU h, UINT position, UINT flags, UINT_PTR item, LPCSTR content) {
  menu::Item it;
  if (!M(h) || !menu::MakeItem(flags, item, content, &it)) return FALSE;
  HMENU holder = h;
  int index;
  if (flags & MF_BYPOSITION) {
    menu::Menu* m = M(h);
    // A position past the end appends, where FindItem would refuse it. By command, the new item
    // goes before the one found, which may sit in a submenu.
    index = position >= m->items.size() ? static_cast<int>(m->items.size()) : static_cast<int>(position);
  } else if (!menu::FindItem(h, position, flags, &holder, &index)) {
    return FALSE;
  }
  menu::Menu* m = M(holder);
  m->items.insert(m->items.begin() + index, std::move(it));
  return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR item, LPCSTR content) {
  HMENU holder;
  int index;
  menu::Item* old = menu::FindItem(h, position, flags, &holder, &index);
  menu::Item it;
  if (!old || !menu::MakeItem(flags, item, content, &it)) return FALSE;
  // Read before the assignment below overwrites the old item.
  HMENU oldSub = old->sub;
  it.checked = old->checked;
  it.unchecked = old->unchecked;
  M(holder)->items[static_cast<std::size_t>(index)] = std::move(it);
  // The replaced pop-up is destroyed unless the caller passed the same handle again, as when only
  // the text changes.
  if (oldSub && oldSub != M(holder)->items[static_cast<std::size_t>(index)].sub) DestroyMenu(oldSub);
  return TRUE;
}

BOOL RemoveMenu(HMENU h, UINT position, UINT flags) {
  HMENU holder;
  int index;
  if (!menu::FindItem(h, position, flags, &holder, &index)) return FALSE;
  menu::Menu* m = M(holder);
  m->items.erase(m->items.begin() + index);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
  HMENU holder;
  int index;
  menu::Item* it = menu::FindItem(h, position, flags, &holder, &index);
  if (!it) return FALSE;
  // Taken before the erase, after which `it` no longer points to the item.
  HMENU sub = it->sub;
  menu::Menu* m = M(holder);
  m->items.erase(m->items.begin() + index);
  if (sub) DestroyMenu(sub);
  return TRUE;
}

HMENU GetSubMenu(HMENU h, int position) {
  menu::Menu* m = M(h);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[static_cast<std::size_t>(position)].sub;
}

int GetMenuItemCount(HMENU h) {
  menu::Menu* m = M(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int position) {
  menu::Menu* m = M(h);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const menu::Item& it = m->items[static_cast<std::size_t>(position)];
  if (it.sub) return static_cast<UINT>(-1);
  return static_cast<UINT>(it.id);
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) {
  menu::Item* it = menu::FindItem(h, id, flags, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                            MF_MENUBARBREAK | MF_OWNERDRAW | MF_BITMAP | MF_HILITE | MF_DEFAULT);
  if (it->sub) {
    menu::Menu* sub = M(it->sub);
    // The count takes the high byte, so only the low byte of flags fits: a plain pop-up (MF_POPUP,
    // 0x10) with 5 items answers 0x0510. FindItem reaches a pop-up item by position only.
    return (static_cast<UINT>(sub ? sub->items.size() : 0) << 8) | (state & 0xFF);
  }
  return state;
}

int GetMenuStringA(HMENU h, UINT id, LPSTR text, int max, UINT flags) {
  menu::Item* it = menu::FindItem(h, id, flags, nullptr, nullptr);
  if (!it || (it->flags & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR))) {
    if (text && max > 0) text[0] = '\0';
    return 0;
  }
  // Without a buffer the full length is answered. With one, at most max - 1 characters are copied
  // and a zero follows: "&Close" with max 5 gives "&Clo" and 4.
  if (!text || max <= 0) return static_cast<int>(it->text.size());
  std::size_t n = std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(max - 1));
  std::memcpy(text, it->text.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

// `check` carries both the way to find the item (MF_BYPOSITION) and the new state.
DWORD CheckMenuItem(HMENU h, UINT id, UINT check) {
  menu::Item* it = menu::FindItem(h, id, check, nullptr, nullptr);
  if (!it) return static_cast<DWORD>(-1);
  DWORD before = it->flags & MF_CHECKED;
  if (check & MF_CHECKED)
    it->flags |= MF_CHECKED;
  else
    it->flags &= ~MF_CHECKED;
  return before;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT enable) {
  menu::Item* it = menu::FindItem(h, id, enable, nullptr, nullptr);
  if (!it) return -1;
  UINT before = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so MF_ENABLED, which is 0, clears them.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(before);
}

BOOL SetMenuItemBitmaps(HMENU h, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  menu::Item* it = menu::FindItem(h, position, flags, nullptr, nullptr);
  if (!it) return FALSE;
  // The handles are stored, not copied, and no menu call deletes them: the bitmaps must outlive
  // their use here.
  it->unchecked = unchecked;
  it->checked = checked;
  if (unchecked || checked)
    it->flags |= MF_USECHECKBITMAPS;
  else
    it->flags &= ~MF_USECHECKBITMAPS;
  return TRUE;
}

LONG GetMenuCheckMarkDimensions() {
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(GetSystemMetrics(SM_CXMENUCHECK)), static_cast<WORD>(GetSystemMetrics(SM_CYMENUCHECK))));
}

BOOL HiliteMenuItem(HWND hwnd, HMENU h, UINT item, UINT hilite) {
  menu::Item* it = menu::FindItem(h, item, hilite, nullptr, nullptr);
  if (!it) return FALSE;
  UINT before = it->flags & MF_HILITE;
  if (hilite & MF_HILITE)
    it->flags |= MF_HILITE;
  else
    it->flags &= ~MF_HILITE;
  // Redraws only when the state changed and the menu is this window's own bar.
  if (before != (it->flags & MF_HILITE) && IsWindow(hwnd) && GetMenu(hwnd) == h) DrawMenuBar(hwnd);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  auto& map = menu::SystemMenus();
  // Copies of windows that are gone are dropped as they are noticed.
  for (auto it = map.begin(); it != map.end();) {
    if (!IsWindow(it->first)) {
      menu::DestroyTree(it->second, 0);
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  auto it = map.find(hwnd);
  if (revert) {
    if (it != map.end()) {
      menu::DestroyTree(it->second, 0);
      map.erase(it);
    }
    // After a revert the next call with FALSE builds a fresh default copy.
    return nullptr;
  }
  if (it != map.end()) return it->second;
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU)) return nullptr;
  HMENU h = CreatePopupMenu();
  // This mark makes a choice from the menu arrive as WM_SYSCOMMAND instead of WM_COMMAND. The
  // entries start enabled; PrepareSystemMenu adjusts them before each tracking.
  M(h)->system = true;
  AppendMenuA(h, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(h, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(h, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(h, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(h, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(h, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(h, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  map[hwnd] = h;
  return h;
}

}  // namespace win32
