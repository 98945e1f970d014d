/*
 * Keeps menus as trees of entries in memory, while the calls that would open a dialog answer as
 * failed or cancelled. An HMENU is the address of a MenuObject, and Get accepts it while that
 * address is in the set of live menus, which Make fills and Destroy empties. Calls on an item go
 * from Get to Find, which yields the entry and, where the caller must insert or erase, the menu
 * that holds it. Pop-ups hang off the entries that open them and are destroyed along with their
 * parent menu.
 */
#include "platform/win32/userpending.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"

namespace win32 {
namespace {

struct MenuObject;

struct MenuEntry {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_OWNERDRAW
  UINT_PTR id = 0;
  std::string text;
  MenuObject* popup = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
};

struct MenuObject {
  bool bar = false;
  std::vector<MenuEntry> entries;
};

std::set<MenuObject*>& Menus() {
  static std::set<MenuObject*> menus;
  return menus;
}

// The handle is looked up as a bare address and not read through, so a null or already destroyed
// menu gives null here.
MenuObject* Get(HMENU menu) {
  auto* m = reinterpret_cast<MenuObject*>(menu);
  return Menus().count(m) ? m : nullptr;
}

HMENU Make(bool bar) {
  auto* m = new MenuObject;
  m->bar = bar;
  Menus().insert(m);
  return reinterpret_cast<HMENU>(m);
}

// The entry an item names, by position or (searching pop-ups too) by command.
MenuEntry* Find(MenuObject* m, UINT item, UINT flags, MenuObject** owner = nullptr, std::size_t* index = nullptr) {
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->entries.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->entries[item];
  }
  // By command the search goes depth first in entry order, so a match inside an earlier pop-up
  // wins over a later entry of the outer menu. Pop-ups and separators do not match by id. The
  // returned pointer lies inside a vector and is stale once that menu gains or loses an entry.
  for (std::size_t i = 0; i < m->entries.size(); ++i) {
    MenuEntry& e = m->entries[i];
    if (!(e.flags & MF_POPUP) && !(e.flags & MF_SEPARATOR) && e.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &e;
    }
    if (e.popup)
      if (MenuEntry* found = Find(e.popup, item, flags, owner, index)) return found;
  }
  return nullptr;
}

MenuEntry MakeEntry(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuEntry e;
  // MF_BYPOSITION says how the caller named a place, not what the entry is, so it must not be
  // stored.
  e.flags = flags & ~(MF_BYPOSITION | MF_HILITE);
  if (flags & MF_POPUP) {
    e.popup = Get(reinterpret_cast<HMENU>(idOrPopup));
  } else {
    e.id = idOrPopup;
  }
  // For these kinds the text argument may be a bitmap handle or caller data rather than a string,
  // so it must not be read as one.
  if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) && text) e.text = text;
  return e;
}

void Build(MenuObject* m, const std::vector<MenuTemplateItem>& items) {
  for (const MenuTemplateItem& item : items) {
    MenuEntry e;
    e.flags = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    e.id = item.id;
    e.text = item.text;
    if (item.flags & MF_POPUP) {
      e.popup = Get(Make(false));
      Build(e.popup, item.items);
    }
    m->entries.push_back(std::move(e));
  }
}

void Destroy(MenuObject* m) {
  // Leaving the set before the recursion means that a pop-up reached twice, or a menu that
  // contains itself, is deleted once.
  if (!Menus().erase(m)) return;
  for (MenuEntry& e : m->entries)
    if (e.popup) Destroy(e.popup);
  delete m;
}

}  // namespace

// Dialog boxes: not yet made.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }
BOOL EndDialog(HWND, INT_PTR) { return FALSE; }
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(dialog, msg, wParam, lParam);
}
BOOL IsDialogMessageA(HWND, LPMSG) { return FALSE; }
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  HRSRC found = FindResourceA(nullptr, name, RT_MENU);
  if (!found) return nullptr;
  MenuTemplate t;
  // Parsing comes before Make, so a malformed resource leaves no half-built menu in the set.
  if (!ParseMenuTemplate(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), t)) return nullptr;
  HMENU bar = Make(true);
  Build(Get(bar), t.items);
  return bar;
}

HMENU CreateMenu() { return Make(true); }
HMENU CreatePopupMenu() { return Make(false); }
BOOL DestroyMenu(HMENU menu) {
  MenuObject* m = Get(menu);
  if (!m) return FALSE;
  Destroy(m);
  return TRUE;
}
BOOL IsMenu(HMENU menu) { return Get(menu) ? TRUE : FALSE; }

HMENU GetSubMenu(HMENU menu, int position) {
  MenuObject* m = Get(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->entries.size()) return nullptr;
  return reinterpret_cast<HMENU>(m->entries[position].popup);
}

int GetMenuItemCount(HMENU menu) {
  MenuObject* m = Get(menu);
  return m ? static_cast<int>(m->entries.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuObject* m = Get(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->entries.size()) return 0xFFFFFFFF;
  const MenuEntry& e = m->entries[position];
  if (e.popup) return 0xFFFFFFFF;
  return static_cast<UINT>(e.id);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuEntry* e = Find(Get(menu), item, flags);
  if (!e) return 0xFFFFFFFF;
  UINT state = e->flags & ~MF_POPUP;
  // The low byte keeps the flags and the next byte takes the count: a grayed pop-up with 3 entries
  // gives 0x0311.
  if (e->popup) state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(e->popup->entries.size()) << 8);
  return state;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags) {
  MenuEntry* e = Find(Get(menu), item, flags);
  if (!e) return 0;
  int n = static_cast<int>(e->text.size());
  if (!text) return n;
  if (max <= 0) return 0;
  // One byte is kept for the terminator: 5 characters with max 4 are cut to 3, and 3 is returned.
  if (n > max - 1) n = max - 1;
  std::memcpy(text, e->text.data(), static_cast<std::size_t>(n));
  text[n] = 0;
  return n;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuObject* m = Get(menu);
  if (!m) return FALSE;
  m->entries.push_back(MakeEntry(flags, idOrPopup, text));
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuObject* m = Get(menu);
  if (!m) return FALSE;
  std::size_t at = m->entries.size();
  if (flags & MF_BYPOSITION) {
    if (position < at) at = position;
  } else {
    MenuObject* owner = nullptr;
    std::size_t index = 0;
    if (Find(m, position, flags, &owner, &index)) {
      // The named item may sit in a nested pop-up, and the new entry then goes in front of it
      // there. With no such item it is appended to the menu passed in.
      m = owner;
      at = index;
    }
  }
  m->entries.insert(m->entries.begin() + static_cast<std::ptrdiff_t>(at), MakeEntry(flags, idOrPopup, text));
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MenuEntry* e = Find(Get(menu), position, flags);
  if (!e) return FALSE;
  // MakeEntry returns null bitmaps, so the entry's own must be carried across the overwrite.
  HBITMAP checked = e->checked;
  HBITMAP unchecked = e->unchecked;
  *e = MakeEntry(flags, newItem, text);
  e->checked = checked;
  e->unchecked = unchecked;
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  MenuEntry* e = Find(Get(menu), position, flags, &owner, &index);
  if (!e) return FALSE;
  // Read before the erase, which makes e stale.
  MenuObject* popup = e->popup;
  owner->entries.erase(owner->entries.begin() + static_cast<std::ptrdiff_t>(index));
  if (popup) Destroy(popup);
  return TRUE;
}

// Unlike DeleteMenu, a pop-up is only detached: it stays live, and whoever holds its handle must
// destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!Find(Get(menu), position, flags, &owner, &index)) return FALSE;
  owner->entries.erase(owner->entries.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuEntry* e = Find(Get(menu), item, flags);
  if (!e) return 0xFFFFFFFF;
  DWORD before = e->flags & MF_CHECKED;
  e->flags = (e->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return before;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuEntry* e = Find(Get(menu), item, flags);
  if (!e) return -1;
  // Zero here means the item was enabled; a missing item gives -1 instead.
  BOOL before = static_cast<BOOL>(e->flags & (MF_GRAYED | MF_DISABLED));
  e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return before;
}

// Stores the handles alone; destroying the menu does not delete the bitmaps.
BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  MenuEntry* e = Find(Get(menu), item, flags);
  if (!e) return FALSE;
  e->unchecked = unchecked;
  e->checked = checked;
  return TRUE;
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT flags) { return Find(Get(menu), item, flags) ? TRUE : FALSE; }

// Pop-ups are not shown yet: nothing is chosen.
BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) { return FALSE; }

// Common dialogs: not yet made; every dialog answers as cancelled.
BOOL GetOpenFileNameA(LPOPENFILENAMEA) { return FALSE; }
BOOL GetSaveFileNameA(LPOPENFILENAMEA) { return FALSE; }

short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  // name now starts after the last separator or colon: "C:\maps\a.txt" leaves "a.txt", and a path
  // ending in a separator leaves nothing, which is refused.
  std::size_t n = std::strlen(name);
  if (n == 0) return -1;
  for (const char* p = name; *p; ++p)
    if (std::strchr("*?\"<>|", *p)) return -1;
  // The size asked for counts the terminator, so "a.txt" needs 6.
  if (!title || size < n + 1) return static_cast<short>(n + 1);
  std::memcpy(title, name, n + 1);
  return 0;
}

BOOL ChooseColorA(LPCHOOSECOLORA) { return FALSE; }

}  // namespace win32
