/*
 * Runs a menu bar, pop-ups and key equivalents on Win32 menus loaded from resources. A MenuHandle
 * is the loaded outer menu, and its first submenu, found by MenuItemList, is the item list that
 * the item calls work on. GetMenu lists each menu by id in gMenuList; installing one adds an
 * InstalledMenu to the chain in the frame window's data, with its mark records, and appends its
 * accelerators to the frame's table. Command ids pack the menu id above a 6-bit item number, and
 * the key code unpacks them to find a menu again. A menu must be installed before marks and
 * command characters can be recorded for it.
 */
#include "toolbox/menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/memory.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "toolbox/devices.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"

namespace w = win32;

namespace {

// A node of the loaded-menu list, newest first.
struct MenuListNode {
  // The id the caller asked for, not the one MapResourceId makes of it for the resource lookup.
  std::int32_t id;
  MenuHandle menu;
  MenuListNode* next;
};

// One item's record in an installed menu.
struct MenuItemRecord {
  // The mark last set, or the submenu's id when command is hMenuCmd.
  std::int16_t mark;
  std::int16_t command;
};

// A menu installed in the bar, registered as hierarchical, or attached under an item.
struct InstalledMenu {
  std::int32_t id;
  MenuHandle menu;
  w::HMENU items;
  std::int32_t submenu;  // 0 installed by InsertMenu, 1 attached under an item
  w::HMENU parent;       // the item list it hangs under
  // Items count from 1 and index this array directly, which is why there is one record more than
  // items.
  Handle records;        // MenuItemRecord array, item count + 1 of them
  InstalledMenu* next;
};

MenuListNode* gMenuList = nullptr;
std::int16_t gMenuBarState = 1;
// While 0, TranslateMenuKey leaves every key alone.
std::int16_t gMenuKeysEnabled = 1;
// The three mark bitmaps are null before InitMenus and after ShutdownMenus, and DrawItemMark then
// draws nothing.
w::HBITMAP gCheckBitmap = nullptr;
w::HBITMAP gDiamondBitmap = nullptr;
w::HBITMAP gHollowDiamondBitmap = nullptr;
// The pop-up being shown: one entry per item, sized to the menu.
std::vector<PopUpDrawEntry> gPopUpDrawTable;

// The frame's window data, pinned while used.
struct FrameData {
  // Null when there is no frame window or its data cannot be locked, so each user tests it before
  // going on.
  WindowData* d = nullptr;
  FrameData() : d(gFrameWindow ? LockWindowData(gFrameWindow) : nullptr) {}
  ~FrameData() {
    if (d) UnlockWindowData(gFrameWindow);
  }
  FrameData(const FrameData&) = delete;
  FrameData& operator=(const FrameData&) = delete;
};

// The lock ends on return, but the nodes are separate heap objects, so the pointer stays good
// until the node is freed.
InstalledMenu* InstalledHead() {
  FrameData f;
  return f.d ? static_cast<InstalledMenu*>(f.d->installedMenus) : nullptr;
}

void SetInstalledHead(InstalledMenu* head) {
  FrameData f;
  if (f.d) f.d->installedMenus = head;
}

// Answers the newest record when a menu has been registered more than once; DisposeMenu therefore
// calls it until none is left.
InstalledMenu* FindInstalled(MenuHandle menu) {
  for (InstalledMenu* m = InstalledHead(); m; m = m->next)
    if (m->menu == menu) return m;
  return nullptr;
}

InstalledMenu* FindInstalledById(std::int32_t id) {
  for (InstalledMenu* m = InstalledHead(); m; m = m->next)
    if (m->id == id) return m;
  return nullptr;
}

// Worked out from the size of the block, 4 bytes a record. The memory layer makes blocks of at
// least 10 bytes, so the count can exceed what was asked for: a request for one record yields at
// least two.
std::int32_t RecordCount(const InstalledMenu* m) {
  return m && m->records ? GetHandleSize(m->records) / static_cast<std::int32_t>(sizeof(MenuItemRecord)) : 0;
}

// The pointer leads into the records block and is stale once GrowRecords has moved it, so look it
// up again after anything that may grow the records.
MenuItemRecord* Record(const InstalledMenu* m, std::int16_t item) {
  if (!m || !m->records || item < 0 || item >= RecordCount(m)) return nullptr;
  return reinterpret_cast<MenuItemRecord*>(*m->records) + item;
}

// Grows (zeroed) the records to count records.
void GrowRecords(InstalledMenu* m, std::int32_t count) {
  if (!m) return;
  std::int32_t have = RecordCount(m);
  if (have >= count) return;
  if (!m->records) {
    m->records = NewHandleClear(static_cast<std::uint32_t>(count * sizeof(MenuItemRecord)));
    return;
  }
  SetHandleSize(m->records, count * static_cast<Size>(sizeof(MenuItemRecord)));
  // MemError also clears the code. After a failure the old, shorter block is still in place and
  // Record refuses the items beyond it.
  if (MemError() != noErr) return;
  // Only the added tail is cleared: going from 5 records to 8 zeroes 12 bytes from offset 20, and
  // the marks already kept survive.
  std::memset(*m->records + have * sizeof(MenuItemRecord), 0, (count - have) * sizeof(MenuItemRecord));
}

std::int32_t ItemCount(w::HMENU list) {
  int n = list ? w::GetMenuItemCount(list) : 0;
  return n > 0 ? n : 0;
}

// Cut at 255 characters; a position that does not exist gives an empty text.
std::string ItemText(w::HMENU list, int position) {
  char buffer[256] = {};
  w::GetMenuStringA(list, static_cast<w::UINT>(position), buffer, sizeof buffer, w::MF_BYPOSITION);
  return buffer;
}

bool IsSeparator(w::HMENU list, int position) {
  w::UINT state = w::GetMenuState(list, static_cast<w::UINT>(position), w::MF_BYPOSITION);
  // GetMenuState answers all bits set for a position that does not exist, which would otherwise
  // pass for a separator.
  return state != 0xFFFFFFFF && (state & w::MF_SEPARATOR);
}

w::UINT ItemState(w::HMENU list, int position) {
  w::UINT state = w::GetMenuState(list, static_cast<w::UINT>(position), w::MF_BYPOSITION);
  return state == 0xFFFFFFFF ? 0 : state;
}

w::HMENU MenuBar() { return gFrameWindow ? w::GetMenu(gFrameWindow) : nullptr; }

// The position of an item list's title in the bar, or -1.
int BarPosition(w::HMENU list) {
  w::HMENU bar = MenuBar();
  if (!bar || !list) return -1;
  int n = w::GetMenuItemCount(bar);
  for (int i = 0; i < n; ++i)
    if (w::GetSubMenu(bar, i) == list) return i;
  return -1;
}

// The title is the text of the outer menu's only used entry, the one whose submenu is the item
// list.
std::string MenuTitle(MenuHandle menu) { return ItemText(menu, 0); }

// Rewrites an item's text, keeping its command id and its checked, grey and disabled states.
void RewriteItem(w::HMENU list, int position, const char* text) {
  // ModifyMenuA replaces the whole entry, so whatever should survive has to be read first and
  // passed back in.
  w::UINT state = ItemState(list, position) & (w::MF_CHECKED | w::MF_GRAYED | w::MF_DISABLED);
  w::UINT id = w::GetMenuItemID(list, position);
  w::ModifyMenuA(list, static_cast<w::UINT>(position), w::MF_BYPOSITION | w::MF_STRING | state, id, text);
}

// The upper-case mnemonic of a text: the character after its first single '&', or 0.
char Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // A doubled ampersand is shown as a plain one and marks nothing, so both are stepped over: "A
    // && &B" gives 'B'.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// Gives a title the first character that no title of the bar uses as its mnemonic.
std::string TitleWithMnemonic(const std::string& title) {
  if (title.size() >= 49) return title;
  std::string taken;
  if (w::HMENU bar = MenuBar()) {
    int n = w::GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i)
      if (char m = Mnemonic(ItemText(bar, i))) taken += m;
  }
  // With "&File" in the bar, F is taken and "Format" becomes "F&ormat". If every character is
  // taken the title is returned as it came.
  for (std::size_t i = 0; i < title.size(); ++i) {
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(title[i])));
    if (taken.find(up) != std::string::npos) continue;
    return title.substr(0, i) + "&" + title.substr(i);
  }
  return title;
}

// Gives items with a key-equivalent text ("\tCtrl+N") the key's letter as mnemonic. It
// works in buffers of its own: rewriting an item's text has no failure to answer.
void AssignItemMnemonics(w::HMENU list) {
  constexpr int kMaxItems = 256;
  // These texts fill 64 KB, too much to put on the stack lightly. Being static they are shared by
  // all calls, so the function must not be entered again while it runs.
  static char texts[kMaxItems][256];
  bool taken[26] = {};
  const int n = std::min<int>(ItemCount(list), kMaxItems);
  // All texts are read before any is changed, because the check further down compares an item with
  // the first letters of all the others.
  for (int i = 0; i < n; ++i) {
    texts[i][0] = 0;
    w::GetMenuStringA(list, static_cast<w::UINT>(i), texts[i], sizeof texts[i], w::MF_BYPOSITION);
  }
  for (int i = 0; i < n; ++i) {
    if (IsSeparator(list, i)) continue;
    char* text = texts[i];
    const std::size_t size = std::strlen(text);
    const char* amp = std::strchr(text, '&');
    // A letter already marked in some item is taken. Only letters fit the table of 26.
    if (amp && amp[1] && std::isalpha(static_cast<unsigned char>(amp[1]))) {
      taken[std::toupper(static_cast<unsigned char>(amp[1])) - 'A'] = true;
      continue;
    }
    // RewriteItem would turn an entry with a submenu into a plain text item.
    if (w::GetSubMenu(list, i)) continue;
    const char* tab = std::strchr(text, '\t');
    if (!tab) continue;
    const char* plus = std::strchr(tab, '+');
    // Exactly one character must follow the first plus: "Ctrl+N" passes, "Ctrl+F5" and
    // "Ctrl+Shift+N" do not.
    if (!plus || plus + 2 != text + size) continue;
    unsigned char key = static_cast<unsigned char>(plus[1]);
    if (!std::isalpha(key)) continue;
    char candidate = static_cast<char>(std::toupper(key));
    const std::size_t tabAt = static_cast<std::size_t>(tab - text);
    std::size_t at = tabAt;
    // The letter must occur in the label itself, before the tab, since a mark in the key text
    // would be of no use.
    for (std::size_t k = 0; k < tabAt; ++k)
      if (std::toupper(static_cast<unsigned char>(text[k])) == candidate) {
        at = k;
        break;
      }
    if (at == tabAt || taken[candidate - 'A'] || size > 48) continue;
    bool begins = false;
    // Windows lets an item without a mnemonic answer to its first letter, so a mark that would
    // compete with another item's first letter is not given.
    for (int j = 0; j < n && !begins; ++j)
      begins = j != i && texts[j][0] && std::toupper(static_cast<unsigned char>(texts[j][0])) == candidate;
    if (begins) continue;
    // Moves the rest up by one together with its ending zero: "New\tCtrl+N" becomes
    // "&New\tCtrl+N". The limit of 48 keeps this well inside the 256-byte buffer.
    std::memmove(text + at + 1, text + at, size - at + 1);
    text[at] = '&';
    RewriteItem(list, i, text);
    taken[candidate - 'A'] = true;
  }
}

// Appends the menu's accelerator resource to the frame's table.
void LoadKeyEquivalents(std::int32_t menuId) {
  w::HRSRC found = w::FindResourceA(nullptr, w::MAKEINTRESOURCEA(static_cast<w::WORD>(menuId)), w::RT_ACCELERATOR);
  if (!found) return;
  std::vector<w::AcceleratorEntry> entries;
  if (!w::ParseAcceleratorTable(w::LockResource(w::LoadResource(nullptr, found)), w::SizeofResource(nullptr, found),
                                entries) ||
      entries.empty())
    return;
  // The table is one global block: a 2-byte count, then 4 bytes an entry, holding the command in
  // two bytes, the key and the flags. The frame's data stays locked while the handle in it is
  // replaced.
  FrameData f;
  if (!f.d) return;
  auto block = static_cast<w::HGLOBAL>(f.d->accelerators);
  std::int16_t old = 0;
  if (block) {
    auto* p = static_cast<std::uint8_t*>(w::GlobalLock(block));
    if (p) std::memcpy(&old, p, 2);
    w::GlobalUnlock(block);
  }
  std::size_t total = static_cast<std::size_t>(old) + entries.size();
  // The count is kept as a signed 16-bit number, so a table that would pass 32767 entries is left
  // as it was.
  if (total > 32767) return;
  std::size_t bytes = 2 + 4 * total;
  // With 3 old and 2 new entries this asks for 2 + 4 * 5 = 22 bytes. If it fails, the old block
  // and its keys stay in use.
  w::HGLOBAL grown = block ? w::GlobalReAlloc(block, bytes, w::GMEM_MOVEABLE) : w::GlobalAlloc(w::GHND, bytes);
  if (!grown) return;
  // Stored at once, because the reallocation may have answered a different handle and the old one
  // is then dead.
  f.d->accelerators = grown;
  auto* p = static_cast<std::uint8_t*>(w::GlobalLock(grown));
  if (!p) return;
  std::int16_t count = static_cast<std::int16_t>(total);
  std::memcpy(p, &count, 2);
  // The first free entry: after 3 old ones, offset 2 + 4 * 3 = 14.
  std::uint8_t* at = p + 2 + 4 * static_cast<std::size_t>(old);
  for (const w::AcceleratorEntry& e : entries) {
    std::memcpy(at, &e.command, 2);
    at[2] = e.key;
    at[3] = e.flags;
    at += 4;
  }
  w::GlobalUnlock(grown);
}

// Disables every key equivalent of the menu: command id -1, key 32.
void DisableKeyEquivalents(std::int32_t menuId) {
  FrameData f;
  if (!f.d || !f.d->accelerators) return;
  auto block = static_cast<w::HGLOBAL>(f.d->accelerators);
  auto* p = static_cast<std::uint8_t*>(w::GlobalLock(block));
  if (!p) return;
  std::int16_t count = 0;
  std::memcpy(&count, p, 2);
  for (int i = 0; i < count; ++i) {
    std::uint8_t* e = p + 2 + 4 * i;
    std::uint16_t command = 0;
    std::memcpy(&command, e, 2);
    // The upper ten bits of a command are the menu id: 8323 >> 6 is 130, so it belongs to menu 130
    // and is its item 3. Entries are blanked in place, so the table keeps its size and the others
    // their order.
    if (command != 0xFFFF && (command >> 6) == static_cast<std::uint16_t>(menuId)) {
      command = 0xFFFF;
      std::memcpy(e, &command, 2);
      e[2] = 32;
    }
  }
  w::GlobalUnlock(block);
}

// The menu should already be listed by GetMenu, for its id is looked up there and comes out as 0
// otherwise. On failure null is returned and nothing has been linked or loaded.
InstalledMenu* Register(MenuHandle menu, std::int32_t submenu, w::HMENU parent) {
  auto* m = new (std::nothrow) InstalledMenu{};
  if (!m) return nullptr;
  m->id = GetMenuIDOfHandle(menu);
  m->menu = menu;
  m->items = MenuItemList(menu);
  m->submenu = submenu;
  m->parent = parent;
  // One for each item and one more, since item numbers start at 1.
  m->records = NewHandleClear(static_cast<std::uint32_t>((ItemCount(m->items) + 1) * sizeof(MenuItemRecord)));
  if (!m->records) {
    delete m;
    return nullptr;
  }
  m->next = InstalledHead();
  SetInstalledHead(m);
  LoadKeyEquivalents(m->id);
  return m;
}

// The item list belongs to the menu, so only the record and its marks are freed.
void FreeRecord(InstalledMenu* m) {
  if (m->records) DisposeHandle(m->records);
  delete m;
}

// Drops the record and its keys only. Taking the menu off the bar or off its parent item is
// DeleteMenu's work, done before this call.
void Unregister(InstalledMenu* target) {
  InstalledMenu* head = InstalledHead();
  InstalledMenu** link = &head;
  while (*link && *link != target) link = &(*link)->next;
  if (!*link) return;
  *link = target->next;
  // The walk ran on a local copy of the head, which changes when the target was the first node, so
  // it is written back.
  SetInstalledHead(head);
  DisableKeyEquivalents(target->id);
  FreeRecord(target);
}

void HiliteTitle(int position, bool on) {
  w::HMENU bar = MenuBar();
  // A negative position is ignored, so callers may pass on the -1 that BarPosition gives for a
  // menu outside the bar.
  if (!bar || position < 0) return;
  w::HiliteMenuItem(gFrameWindow, bar, static_cast<w::UINT>(position),
                    w::MF_BYPOSITION | (on ? w::MF_HILITE : w::MF_UNHILITE));
}

void UnhighlightAll() {
  w::HMENU bar = MenuBar();
  int n = bar ? w::GetMenuItemCount(bar) : 0;
  for (int i = 0; i < n; ++i) HiliteTitle(i, false);
  if (gFrameWindow) w::DrawMenuBar(gFrameWindow);
}

// Without a pattern it draws a tick scaled to the system's mark size: at 15 by 15 the line runs
// from (6,7) through (7,11) to (11,3). With a pattern it paints up to 8 by 8 pixels in the top
// left corner, a clear bit being black and the highest bit leftmost.
w::HBITMAP MakeMarkBitmap(const std::uint8_t* rows) {
  w::LONG dims = w::GetMenuCheckMarkDimensions();
  int width = w::LOWORD(static_cast<w::DWORD>(dims));
  int height = w::HIWORD(static_cast<w::DWORD>(dims));
  if (width <= 0 || height <= 0) return nullptr;
  w::HBITMAP bitmap = w::CreateBitmap(width, height, 1, 1, nullptr);
  if (!bitmap) return nullptr;
  w::HDC dc = w::CreateCompatibleDC(nullptr);
  w::HGDIOBJ old = w::SelectObject(dc, bitmap);
  // A bitmap made without initial bits has undefined contents, so it is whitened before the mark
  // goes on.
  w::PatBlt(dc, 0, 0, width, height, w::WHITENESS);
  if (rows) {
    for (int y = 0; y < 8 && y < height; ++y)
      for (int x = 0; x < 8 && x < width; ++x)
        if (!(rows[y] & (0x80 >> x))) w::SetPixel(dc, x, y, w::RGB(0, 0, 0));
  } else {
    w::HGDIOBJ pen = w::SelectObject(dc, w::GetStockObject(w::BLACK_PEN));
    w::MoveToEx(dc, 2 * width / 5, height / 2, nullptr);
    w::LineTo(dc, width / 2, 3 * height / 4);
    w::LineTo(dc, 3 * width / 4, height / 5);
    w::SelectObject(dc, pen);
  }
  // The bitmap has to leave this DC before it can be selected into another, as DrawItemMark does
  // later.
  w::SelectObject(dc, old);
  w::DeleteDC(dc);
  return bitmap;
}

// The font of the current port (a copy), for pop-ups of dialogs and ports without data.
w::HFONT PopUpFont() {
  GrafPtr port = CurrentPort();
  bool copy = true;
  if (port) {
    WindowData* d = LockWindowData(port);
    if (d) {
      // Windows with data of their own get a copied font only when flagged as a dialog or when
      // refCon is negative; a port without data keeps the default and gets one too.
      copy = (d->flags & kWindowDataDialog) || d->refCon < 0;
      UnlockWindowData(port);
    }
  }
  w::HDC dc = gCurrentPortDC;
  if (copy && dc) {
    w::LOGFONTA lf{};
    // The caller owns this copy; PopUpMenuSelect deletes it when the menu is down.
    if (w::GetObjectA(w::GetCurrentObject(dc, w::OBJ_FONT), sizeof lf, &lf)) return w::CreateFontIndirectA(&lf);
  }
  return nullptr;  // the system font
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void InitMenus() {
  static const std::uint8_t kDiamond[8] = {0xFF, 0xF7, 0xE3, 0xC1, 0x80, 0xC1, 0xE3, 0xF7};
  static const std::uint8_t kHollowDiamond[8] = {0xFF, 0xF7, 0xEB, 0xDD, 0xBE, 0xDD, 0xEB, 0xF7};
  gMenuBarState = 1;
  gMenuKeysEnabled = 1;
  gCheckBitmap = MakeMarkBitmap(nullptr);
  gDiamondBitmap = MakeMarkBitmap(kDiamond);
  gHollowDiamondBitmap = MakeMarkBitmap(kHollowDiamond);
}

// Frees the list nodes without destroying the menus they name. The records of installed menus hang
// in the frame's data and are freed by FreeInstalledMenus.
void ShutdownMenus() {
  while (gMenuList) {
    MenuListNode* next = gMenuList->next;
    delete gMenuList;
    gMenuList = next;
  }
  for (w::HBITMAP* b : {&gCheckBitmap, &gDiamondBitmap, &gHollowDiamondBitmap}) {
    if (*b) w::DeleteObject(*b);
    *b = nullptr;
  }
  gPopUpDrawTable.clear();
}

// Takes the chain as an argument and reads nothing from the frame, so it can be used while the
// window data is being taken apart. The key table is not touched.
void FreeInstalledMenus(void* installedMenus) {
  auto* m = static_cast<InstalledMenu*>(installedMenus);
  while (m) {
    InstalledMenu* next = m->next;
    FreeRecord(m);
    m = next;
  }
}

w::HBITMAP GetMarkBitmap(std::int16_t mark) {
  if (mark == diamondMark) return gDiamondBitmap;
  if (mark == hollowDiamondMark) return gHollowDiamondBitmap;
  return gCheckBitmap;
}

// ---------------------------------------------------------------------------------------------
// Text

void ConvertMacText(char* destination, const char* source, int destinationSize, std::uint32_t kind) {
  if (!destination || destinationSize <= 0) return;
  int n = 0;
  // One byte is held back for the ending zero, so the result is terminated however little room
  // there is.
  int room = destinationSize - 1;
  auto put = [&](const char* text) {
    for (const char* p = text; *p && n < room; ++p) destination[n++] = *p;
  };
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(source ? source : ""); *s && n < room; ++s) {
    switch (*s) {
      case 0xA1:
      case 0xF8:
        destination[n++] = static_cast<char>(0xB0);
        break;
      case 0xA5:
      case 0xF9:
        destination[n++] = static_cast<char>(0xB7);
        break;
      case 0xAA:
        destination[n++] = static_cast<char>(0xAE);
        break;
      case 0xC9:
        // One byte becomes three, so the output can outgrow its source; what does not fit is cut.
        put("...");
        break;
      case '&':
        // In menu text a single ampersand would mark a mnemonic, so it is doubled to show as
        // itself. If only one more character fits, it goes in single.
        if (kind == kMenuTextKind && n + 2 <= room) put("&&");
        else destination[n++] = '&';
        break;
      case '\\':
        // A backslash and a quote become the four characters \x22, and the quote is stepped over.
        if (s[1] == '"') {
          put("\\x22");
          ++s;
        } else {
          destination[n++] = '\\';
        }
        break;
      default:
        destination[n++] = static_cast<char>(*s);
        break;
    }
  }
  destination[n] = 0;
}

// The text can grow, two bytes for each 0xC9 or escaped quote, so the caller's buffer must have
// room for the result, up to 257 bytes with the zero. A text over 256 characters is left as it is.
void ConvertMacTextInPlace(char* text) {
  if (!text) return;
  std::size_t length = strnlen(text, 257);
  if (length > 256) return;
  char converted[257];
  ConvertMacText(converted, text, 257, 0);
  std::size_t out = std::strlen(converted);
  if (out > 256) return;
  std::memcpy(text, converted, out + 1);
}

// ---------------------------------------------------------------------------------------------
// Menus

w::HMENU MenuItemList(MenuHandle menu) { return menu && w::IsMenu(menu) ? w::GetSubMenu(menu, 0) : nullptr; }

// Each call loads a new copy of the menu. The newest goes to the front of the list, so
// GetMenuHandle answers the latest one loaded under an id.
MenuHandle GetMenu(std::int16_t menuId) {
  MenuHandle menu = w::LoadMenuA(w::GetModuleHandleA(nullptr), w::MAKEINTRESOURCEA(MapResourceId(menuId)));
  if (!menu) return nullptr;
  // A menu that cannot be listed could never be found by its id: it is not had.
  auto* node = new (std::nothrow) MenuListNode{menuId, menu, gMenuList};
  if (!node) {
    w::DestroyMenu(menu);
    return nullptr;
  }
  gMenuList = node;
  return menu;
}

MenuHandle GetMenuHandle(std::int16_t menuId) {
  for (MenuListNode* n = gMenuList; n; n = n->next)
    if (n->id == menuId) return n->menu;
  return nullptr;
}

// 0 stands for a menu that is not in the list; PopUpChoice then falls back on the command ids.
std::int16_t GetMenuIDOfHandle(MenuHandle menu) {
  for (MenuListNode* n = gMenuList; n; n = n->next)
    if (n->menu == menu) return static_cast<std::int16_t>(n->id);
  return 0;
}

void DisposeMenu(MenuHandle menu) {
  if (!menu) return;
  // A menu freed while still installed leaves no record of its item list behind.
  while (InstalledMenu* m = FindInstalled(menu)) Unregister(m);
  MenuListNode** link = &gMenuList;
  while (*link) {
    if ((*link)->menu == menu) {
      MenuListNode* gone = *link;
      *link = gone->next;
      delete gone;
      break;
    }
    link = &(*link)->next;
  }
  // Destroying the outer menu also destroys its item list, so the records and the list node that
  // point to them are removed first.
  w::DestroyMenu(menu);
}

// The text is a Pascal string, a length byte and then up to 255 characters, and can hold several
// items parted by semicolons. A piece beginning with '-' makes a separator.
void AppendMenu(MenuHandle menu, ConstStr255Param text) {
  w::HMENU list = MenuItemList(menu);
  if (!list || !text) return;
  char raw[256];
  std::memcpy(raw, text + 1, text[0]);
  raw[text[0]] = 0;
  char converted[256];
  ConvertMacText(converted, raw, sizeof converted, kMenuTextKind);
  // The placeholder of an empty menu resource goes.
  if (ItemCount(list) == 1 && IsSeparator(list, 0)) w::DeleteMenu(list, 0, w::MF_BYPOSITION);
  std::int32_t id = GetMenuIDOfHandle(menu);
  const char* piece = converted;
  for (;;) {
    const char* end = std::strchr(piece, ';');
    std::string item(piece, end ? static_cast<std::size_t>(end - piece) : std::strlen(piece));
    // Separators count as items too: adding "Open;-;Quit" to an empty menu 130 gives Open the
    // command 130 * 64 + 1 = 8321 and Quit 8323.
    std::int32_t count = ItemCount(list);
    if (!item.empty() && item[0] == '-') {
      w::AppendMenuA(list, w::MF_SEPARATOR, 0, nullptr);
    } else {
      // Past the 63rd item the 6-bit item of a command id would name another menu's item:
      // such an item has no command of its own, and a pop-up finds it by its place.
      w::UINT command = count < kMaxMenuItems ? static_cast<w::UINT>(((id << 6) | (count + 1)) & 0xFFFF) : 0;
      w::AppendMenuA(list, w::MF_STRING, command, item.c_str());
    }
    if (!end) break;
    piece = end + 1;
  }
  // An installed menu needs records for the new items, or SetItemMark and SetItemCmd would ignore
  // them.
  if (InstalledMenu* m = FindInstalled(menu)) GrowRecords(m, ItemCount(list) + 1);
}

// With beforeId -1 the menu is only registered, ready to be hung under an item; with 0 it goes to
// the end of the bar. Any other id puts it before that menu, or at the end if that menu is not in
// the bar. Answers 0 or memFullErr.
std::int16_t InsertMenu(MenuHandle menu, std::int16_t beforeId) {
  w::HMENU list = MenuItemList(menu);
  if (!list) return memFullErr;  // the menu was never made
  if (!Register(menu, 0, nullptr)) return memFullErr;
  if (beforeId == -1) return 0;
  w::HMENU bar = MenuBar();
  if (bar) {
    int position = w::GetMenuItemCount(bar);
    if (beforeId != 0) {
      int at = BarPosition(MenuItemList(GetMenuHandle(beforeId)));
      if (at >= 0) position = at;
    }
    std::string title = TitleWithMnemonic(MenuTitle(menu));
    // The bar gets the menu's own item list and no copy, so later changes to the items appear in
    // the bar directly.
    w::InsertMenuA(bar, static_cast<w::UINT>(position), w::MF_BYPOSITION | w::MF_POPUP,
                   reinterpret_cast<w::UINT_PTR>(list), title.c_str());
  } else if (gFrameWindow) {
    // A bar of its own rather than the loaded menu itself, so that removing this
    // title later never takes the item list away from its menu.
    std::string title = MenuTitle(menu);
    if (title.size() < 49) title = "&" + title;
    w::HMENU made = w::CreateMenu();
    if (made) {
      w::AppendMenuA(made, w::MF_POPUP, reinterpret_cast<w::UINT_PTR>(list), title.c_str());
      w::SetMenu(gFrameWindow, made);
    }
  }
  AssignItemMnemonics(list);
  if (gFrameWindow) w::DrawMenuBar(gFrameWindow);
  return 0;
}

std::int16_t DeleteMenu(std::int16_t menuId) {
  InstalledMenu* m = FindInstalledById(menuId);
  if (!m) return 0;
  if (m->submenu) {
    int n = ItemCount(m->parent);
    for (int i = 0; i < n; ++i)
      if (w::GetSubMenu(m->parent, i) == m->items) {
        // RemoveMenu takes the entry out but leaves its submenu alive, where DeleteMenu of the
        // platform would destroy it while the MenuHandle still refers to it.
        w::RemoveMenu(m->parent, static_cast<w::UINT>(i), w::MF_BYPOSITION);
        break;
      }
  } else {
    int position = BarPosition(m->items);
    if (position >= 0) {
      // Submenus hanging under its items survive: they are detached, not destroyed.
      int n = ItemCount(m->items);
      for (int i = 0; i < n; ++i) {
        if (!w::GetSubMenu(m->items, i)) continue;
        std::string text = ItemText(m->items, i);
        w::RemoveMenu(m->items, static_cast<w::UINT>(i), w::MF_BYPOSITION);
        // A plain item with the same text and command 0 takes the place of the entry, so the
        // positions of the items after it do not change.
        w::InsertMenuA(m->items, static_cast<w::UINT>(i), w::MF_BYPOSITION | w::MF_STRING, 0, text.c_str());
      }
      w::RemoveMenu(MenuBar(), static_cast<w::UINT>(position), w::MF_BYPOSITION);
      if (gFrameWindow) w::DrawMenuBar(gFrameWindow);
    }
  }
  // Comes last because the steps above still read the record's parent and items.
  Unregister(m);
  return 1;
}

namespace {

// The menu id and the item of a pop-up's choice. The item is the chosen entry's place in the
// pop-up itself: items after a deleted one move up and keep their command ids.
// While a pop-up is tracked its items answer their places (1-based) as their commands.
std::int32_t PopUpChoice(MenuHandle menu, w::HMENU list, std::uint32_t place, const std::vector<w::UINT>& commands) {
  const int count = ItemCount(list);
  if (place < 1 || static_cast<int>(place) > count || IsSeparator(list, static_cast<int>(place) - 1)) return 0;
  std::int32_t id = GetMenuIDOfHandle(menu);
  // For an unlisted menu the id is read from the saved command of the chosen item: 8323 / 64 is
  // 130.
  if (id == 0) id = static_cast<std::int32_t>(commands[place - 1] / 64);
  // Menu id in the high word, place in the low word: menu 130 and place 3 give 130 * 65536 + 3 =
  // 8519683.
  return (id << 16) | static_cast<std::int32_t>(place);
}

}  // namespace

// Turns the items into owner-drawn ones, tracks the menu, reads the choice from the message queue
// and then restores the items. Answers 0 when nothing was chosen.
std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t top, std::int16_t left, std::int16_t item) {
  w::HMENU list = MenuItemList(menu);
  if (!list) return 0;
  int count = ItemCount(list);
  w::HDC dc = gCurrentPortDC;

  // The offset of the item from the menu's top.
  auto height = [&](const std::string& text) {
    w::SIZE size{0, 0};
    // An empty text is measured as a space, so that its row still counts with a height.
    if (dc) w::GetTextExtentPointA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cy);
  };
  int offset = 0;
  // Sums the rows above the current item so that this item, and not the menu's top, lands at the
  // given point: with rows 16 high and no separators, item 3 gives 32. Item 1 and numbers outside
  // the menu leave the offset at 0.
  if (item >= 2 && item <= count) {
    for (int i = 0; i < item - 1; ++i) {
      if (IsSeparator(list, i)) {
        int h = height("X");
        // For a text height of 16 a separator counts as 10 on Windows 95 and 8 elsewhere.
        offset += gPlatformKind == kPlatformWindows95 ? 2 * h / 3 : h / 2;
      } else {
        offset += height(ItemText(list, i));
      }
    }
  }

  // Owner-drawn items with a common tab stop, in a table sized to the menu.
  w::HFONT font = PopUpFont();
  std::vector<std::string> texts(static_cast<std::size_t>(count));
  // Sized once here. The items will hold pointers to these entries, so the table must not be
  // resized while the menu is up.
  gPopUpDrawTable.assign(static_cast<std::size_t>(count), PopUpDrawEntry{});
  int tabStop = 0;
  w::HDC measure = w::GetDC(gFrameWindow);
  w::HGDIOBJ oldFont = font && measure ? w::SelectObject(measure, font) : nullptr;
  for (int i = 0; i < count; ++i) {
    texts[static_cast<std::size_t>(i)] = ItemText(list, i);
    if (IsSeparator(list, i)) continue;
    std::string shown;
    const std::string& t = texts[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < t.size(); ++k) {
      shown += t[k];
      // A doubled ampersand is reduced to one for drawing, "R&&D" to "R&D"; a single one is kept.
      if (t[k] == '&' && k + 1 < t.size() && t[k + 1] == '&') ++k;
    }
    PopUpDrawEntry& e = gPopUpDrawTable[static_cast<std::size_t>(i)];
    e.font = font;
    // The entry was zeroed by the assignment above, so the text is ended even when it is cut.
    std::strncpy(e.text, shown.c_str(), sizeof e.text - 1);
    // The part before the tab and one space; the widest of these sets the tab stop that all items
    // share, so their key texts line up.
    std::string head = shown.substr(0, shown.find('\t')) + " ";
    w::SIZE size{0, 0};
    if (measure) w::GetTextExtentPointA(measure, head.c_str(), static_cast<int>(head.size()), &size);
    if (size.cx > tabStop) tabStop = size.cx;
  }
  if (oldFont) w::SelectObject(measure, oldFont);
  if (measure) w::ReleaseDC(gFrameWindow, measure);
  // Command ids may repeat (an item past the 63rd has none): the items carry their places
  // while the menu is up, and get their ids back afterwards.
  std::vector<w::UINT> commands(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Saved for separators as well, so that the index stays the item's place.
    commands[static_cast<std::size_t>(i)] = w::GetMenuItemID(list, i);
    if (IsSeparator(list, i)) continue;
    PopUpDrawEntry& e = gPopUpDrawTable[static_cast<std::size_t>(i)];
    e.tabStop = tabStop;
    GetItemMark(menu, static_cast<std::int16_t>(i + 1), &e.mark);
    w::UINT state = ItemState(list, i) & (w::MF_CHECKED | w::MF_GRAYED | w::MF_DISABLED);
    // The entry's address travels as the item's data, which is how the drawing code gets its text,
    // font, mark and tab stop.
    w::ModifyMenuA(list, static_cast<w::UINT>(i), w::MF_BYPOSITION | w::MF_OWNERDRAW | state,
                   static_cast<w::UINT>(i + 1), reinterpret_cast<w::LPCSTR>(&e));
  }

  // The port's local point becomes a screen point, as TrackPopupMenu expects. The call returns
  // when the menu is down, with any choice waiting as a message.
  w::TrackPopupMenu(list, w::TPM_LEFTBUTTON, left + gGlobalOrigin.x, top - offset + gGlobalOrigin.y, 0, gFrameWindow,
                    nullptr);

  std::int32_t result = 0;
  w::MSG msg;
  while (w::PeekMessageA(&msg, nullptr, 0, 0, w::PM_REMOVE)) {
    // A zero high word and lParam mean a choice from a menu. Commands posted by TranslateMenuKey
    // carry 1 in the high word, so one still in the queue is not taken for the choice; it is
    // dispatched like the rest.
    if (msg.message == w::WM_COMMAND && msg.hwnd == gFrameWindow && w::HIWORD(msg.wParam) == 0 && msg.lParam == 0) {
      result = PopUpChoice(menu, list, w::LOWORD(msg.wParam), commands);
      break;
    }
    w::TranslateMessage(&msg);
    w::DispatchMessageA(&msg);
  }

  // The texts, ids and states go back before the table is cleared, because until then the items
  // point into it.
  for (int i = 0; i < count; ++i) {
    if (IsSeparator(list, i)) continue;
    w::UINT state = ItemState(list, i) & (w::MF_CHECKED | w::MF_GRAYED | w::MF_DISABLED);
    w::ModifyMenuA(list, static_cast<w::UINT>(i), w::MF_BYPOSITION | w::MF_STRING | state,
                   commands[static_cast<std::size_t>(i)], texts[static_cast<std::size_t>(i)].c_str());
  }
  gPopUpDrawTable.clear();
  if (font) w::DeleteObject(font);
  return result;
}

void CheckItem(MenuHandle menu, std::int16_t item, bool checked) {
  w::HMENU list = MenuItemList(menu);
  if (!list || item < 1) return;
  w::UINT position = static_cast<w::UINT>(item - 1);
  w::CheckMenuItem(list, position, w::MF_BYPOSITION | (checked ? w::MF_CHECKED : w::MF_UNCHECKED));
  // Null bitmaps bring back the system's own tick, in case SetItemMark had given the item a
  // diamond.
  w::SetMenuItemBitmaps(list, position, w::MF_BYPOSITION, nullptr, nullptr);
}

// Works only for an installed menu, where a record for the item exists. After SetItemCmd with
// hMenuCmd the mark is the id of a submenu, which must already be loaded with GetMenu; otherwise
// it is a mark character, of which the low byte counts.
void SetItemMark(MenuHandle menu, std::int16_t item, std::int16_t mark) {
  w::HMENU list = MenuItemList(menu);
  InstalledMenu* m = FindInstalled(menu);
  MenuItemRecord* record = Record(m, item);
  if (!list || !record || item < 1) return;
  std::int16_t value = static_cast<std::int16_t>(mark & 0xFF);
  w::UINT position = static_cast<w::UINT>(item - 1);
  if (record->command == hMenuCmd) {
    MenuHandle sub = GetMenuHandle(value);
    w::HMENU subList = MenuItemList(sub);
    if (!subList) return;
    // An item number past the end appends a new entry, titled like the submenu; an existing item
    // keeps its text and its grey state.
    if (item > ItemCount(list)) {
      w::AppendMenuA(list, w::MF_POPUP, reinterpret_cast<w::UINT_PTR>(subList), MenuTitle(sub).c_str());
    } else {
      std::string text = ItemText(list, static_cast<int>(position));
      w::UINT state = ItemState(list, static_cast<int>(position)) & (w::MF_GRAYED | w::MF_DISABLED);
      w::ModifyMenuA(list, position, w::MF_BYPOSITION | w::MF_POPUP | state, reinterpret_cast<w::UINT_PTR>(subList),
                     text.c_str());
    }
    // Recorded as attached under this list, so that DeleteMenu knows to look for it here and not
    // in the bar.
    Register(sub, 1, list);
    // Registering may have moved nothing of ours, but look the record up again.
    if (MenuItemRecord* r = Record(FindInstalled(menu), item)) r->mark = value;
    return;
  }
  switch (value) {
    case 0:
    case 32:
      w::CheckMenuItem(list, position, w::MF_BYPOSITION | w::MF_UNCHECKED);
      break;
    case checkMark:
      w::SetMenuItemBitmaps(list, position, w::MF_BYPOSITION, nullptr, nullptr);
      w::CheckMenuItem(list, position, w::MF_BYPOSITION | w::MF_CHECKED);
      break;
    case diamondMark:
      // The bitmap is given for the checked state only, so unchecking the item is enough to hide
      // the diamond.
      w::SetMenuItemBitmaps(list, position, w::MF_BYPOSITION, nullptr, gDiamondBitmap);
      w::CheckMenuItem(list, position, w::MF_BYPOSITION | w::MF_CHECKED);
      break;
    case hollowDiamondMark:
      w::SetMenuItemBitmaps(list, position, w::MF_BYPOSITION, nullptr, gHollowDiamondBitmap);
      w::CheckMenuItem(list, position, w::MF_BYPOSITION | w::MF_CHECKED);
      break;
    // Another character changes nothing on screen but is still recorded below.
    default:
      break;
  }
  record->mark = value;
}

void GetItemMark(MenuHandle menu, std::int16_t item, std::int16_t* mark) {
  if (!mark) return;
  *mark = 0;
  w::HMENU list = MenuItemList(menu);
  if (!list || item < 1 || item > ItemCount(list)) return;
  MenuItemRecord* record = Record(FindInstalled(menu), item);
  int position = item - 1;
  // For an item with a submenu the mark is the submenu's id, as SetItemMark stored it, whether or
  // not the item is checked.
  if (w::GetSubMenu(list, position)) {
    *mark = record ? record->mark : 0;
    return;
  }
  // The check on screen decides, so an unchecked item answers 0 whatever its record says. A
  // checked one without a recorded mark answers checkMark, as after CheckItem alone.
  if (!(ItemState(list, position) & w::MF_CHECKED)) return;
  *mark = record && record->mark ? record->mark : checkMark;
}

// The character is recorded and not shown. Setting hMenuCmd changes what the next SetItemMark
// does, so it has to come before that call.
void SetItemCmd(MenuHandle menu, std::int16_t item, std::int16_t character) {
  if (MenuItemRecord* record = Record(FindInstalled(menu), item)) record->command = character;
}

void EnableItem(MenuHandle menu, std::int16_t item) {
  w::HMENU list = MenuItemList(menu);
  if (!list) return;
  // Item 0 means the menu as a whole, done here by enabling each of its items. DisableItem mirrors
  // this.
  if (item == 0) {
    int n = ItemCount(list);
    for (int i = 0; i < n; ++i) w::EnableMenuItem(list, static_cast<w::UINT>(i), w::MF_BYPOSITION | w::MF_ENABLED);
    return;
  }
  w::EnableMenuItem(list, static_cast<w::UINT>(item - 1), w::MF_BYPOSITION | w::MF_ENABLED);
}

void DisableItem(MenuHandle menu, std::int16_t item) {
  w::HMENU list = MenuItemList(menu);
  if (!list) return;
  if (item == 0) {
    int n = ItemCount(list);
    for (int i = 0; i < n; ++i)
      w::EnableMenuItem(list, static_cast<w::UINT>(i), w::MF_BYPOSITION | w::MF_GRAYED | w::MF_DISABLED);
    return;
  }
  w::EnableMenuItem(list, static_cast<w::UINT>(item - 1), w::MF_BYPOSITION | w::MF_GRAYED | w::MF_DISABLED);
}

// An item that does not exist counts as disabled, as does item 0.
bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item) {
  w::HMENU list = MenuItemList(menu);
  if (!list || item < 1) return false;
  w::UINT state = w::GetMenuState(list, static_cast<w::UINT>(item - 1), w::MF_BYPOSITION);
  return state != 0xFFFFFFFF && !(state & (w::MF_GRAYED | w::MF_DISABLED));
}

std::int16_t CountMItems(MenuHandle menu) { return static_cast<std::int16_t>(ItemCount(MenuItemList(menu))); }

void DeleteMenuItem(MenuHandle menu, std::int16_t item) {
  w::HMENU list = MenuItemList(menu);
  if (!list || item < 1 || item > ItemCount(list)) return;
  w::DeleteMenu(list, static_cast<w::UINT>(item - 1), w::MF_BYPOSITION);
  // The records move up with their items.
  InstalledMenu* m = FindInstalled(menu);
  std::int32_t n = RecordCount(m);
  // Deleting item 2 of 5 records moves records 3 and 4 down to 2 and 3 and clears the last, so
  // each item keeps its own mark.
  if (m && item < n) {
    auto* records = reinterpret_cast<MenuItemRecord*>(*m->records);
    std::memmove(records + item, records + item + 1, (n - item - 1) * sizeof(MenuItemRecord));
    records[n - 1] = MenuItemRecord{};
  }
}

void SetMenuItemText(MenuHandle menu, std::int16_t item, ConstStr255Param text) {
  w::HMENU list = MenuItemList(menu);
  if (!list || !text || item < 1 || item > ItemCount(list)) return;
  char raw[256];
  std::memcpy(raw, text + 1, text[0]);
  raw[text[0]] = 0;
  char converted[256];
  ConvertMacText(converted, raw, sizeof converted, kMenuTextKind);
  int position = item - 1;
  w::UINT id = w::GetMenuItemID(list, position);
  // Only a lone hyphen makes a separator here, while AppendMenu takes any piece that begins with
  // one.
  if (std::strcmp(converted, "-") == 0) {
    w::ModifyMenuA(list, static_cast<w::UINT>(position), w::MF_BYPOSITION | w::MF_SEPARATOR, id, nullptr);
  } else {
    RewriteItem(list, position, converted);
  }
  // The new text may have dropped a mnemonic or brought a key equivalent, so the list is gone over
  // again.
  AssignItemMnemonics(list);
}

// Gives a Pascal string without the key text or the mnemonic sign: "&New\tCtrl+N" comes back as
// "New" with length 3. Item 0 reads the title, a separator reads as "-", and an item that does not
// exist gives an empty string.
void GetMenuItemText(MenuHandle menu, std::int16_t item, StringPtr text) {
  if (!text) return;
  text[0] = 0;
  w::HMENU list = MenuItemList(menu);
  if (!list) return;
  // Read into a buffer of its own: the call has no failure to answer, not even for memory.
  char s[256] = {};
  if (item == 0) {
    w::GetMenuStringA(menu, 0, s, sizeof s, w::MF_BYPOSITION);
  } else if (item < 1 || item > ItemCount(list)) {
    return;
  } else if (IsSeparator(list, item - 1)) {
    s[0] = '-';
  } else {
    w::GetMenuStringA(list, static_cast<w::UINT>(item - 1), s, sizeof s, w::MF_BYPOSITION);
  }
  if (char* tab = std::strchr(s, '\t')) *tab = 0;
  if (char* amp = std::strchr(s, '&')) std::memmove(amp, amp + 1, std::strlen(amp + 1) + 1);
  std::size_t n = std::strlen(s);
  if (n > 254) n = 254;
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, s, n);
}

// Menu and item play no part: the style is that of the current port's font. Bold adds 1, italic 2
// and underline 4, so bold italic gives 3.
void GetItemStyle(MenuHandle, std::int16_t, std::int16_t* style) {
  if (!style) return;
  *style = 0;
  GrafPtr port = CurrentPort();
  // Locked only to learn whether the port has window data; without it the style stays 0.
  WindowData* d = port ? LockWindowData(port) : nullptr;
  if (!d) return;
  UnlockWindowData(port);
  w::LOGFONTA lf{};
  w::HDC dc = GetWindowDataDC(port);
  if (!dc || !w::GetObjectA(w::GetCurrentObject(dc, w::OBJ_FONT), sizeof lf, &lf)) return;
  if (lf.lfWeight == 700) *style |= 1;
  if (lf.lfItalic) *style |= 2;
  if (lf.lfUnderline) *style |= 4;
}

void HiliteMenu(std::int16_t) { UnhighlightAll(); }

// Both answer 0, no choice. Choices from the bar arrive as WM_COMMAND messages to the frame
// window.
std::int32_t MenuSelect(Point) { return 0; }
std::int32_t MenuKey(std::int16_t) { return 0; }

// State 1 clears all highlighting. Any other state highlights the given title, counted from 1, and
// title 0 highlights none.
void SetMenuBarState(std::int16_t state, std::int16_t title) {
  gMenuBarState = state;
  if (state == 1) {
    UnhighlightAll();
    return;
  }
  if (title != 0) {
    HiliteTitle(title - 1, true);
    if (gFrameWindow) w::DrawMenuBar(gFrameWindow);
  }
}

std::int16_t GetMenuBarState() { return gMenuBarState; }

void EnableMenuKeys(std::int16_t enabled) { gMenuKeysEnabled = enabled ? 1 : 0; }

// Its keepsKey, when set, is asked about keys pressed with Ctrl alone; a true answer keeps such a
// key from the menus.
UpwardInterface<TextFieldKeys> gTextFieldKeys("TextFieldKeys");

// ---------------------------------------------------------------------------------------------
// Key equivalents

bool TranslateMenuKey(const w::MSG* msg) {
  // Answers true when the key has been used up and the caller should not process the message
  // further.
  if (!gMenuKeysEnabled || !msg || !gFrameWindow) return false;
  if (msg->message != w::WM_KEYDOWN && msg->message != w::WM_SYSKEYDOWN) return false;
  FrameData f;
  if (!f.d || !f.d->accelerators) return false;
  auto block = static_cast<w::HGLOBAL>(f.d->accelerators);
  auto* p = static_cast<const std::uint8_t*>(w::GlobalLock(block));
  if (!p) return false;
  std::int16_t count = 0;
  std::memcpy(&count, p, 2);
  bool ctrl = (w::GetKeyState(w::VK_CONTROL) & 0x8000) != 0;
  bool shift = (w::GetKeyState(w::VK_SHIFT) & 0x8000) != 0;
  bool alt = (w::GetKeyState(w::VK_MENU) & 0x8000) != 0;
  // Wide enough to hold every 16-bit command beside -1, which means no entry matched.
  std::int32_t fire = -1;
  if (msg->message == w::WM_KEYDOWN) {
    // Entries for Ctrl and Shift hold a character, so the virtual key is mapped to its unshifted
    // character before comparing. A key without one gives 0 and skips the search.
    std::uint8_t key = static_cast<std::uint8_t>(w::MapVirtualKeyA(static_cast<w::UINT>(msg->wParam), w::MAPVK_VK_TO_CHAR));
    const auto keepsKey = gTextFieldKeys->keepsKey;
    if (ctrl && !shift && !alt && key && keepsKey && keepsKey(key)) key = 0;
    for (int i = 0; key && i < count; ++i) {
      const std::uint8_t* e = p + 2 + 4 * i;
      std::uint16_t command = 0;
      std::memcpy(&command, e, 2);
      if (command == 0xFFFF || e[2] != key) continue;
      if ((e[3] == w::kAccelCtrl && ctrl && !shift && !alt) || (e[3] == w::kAccelShift && shift && !ctrl && !alt))
        fire = command;
      break;
    }
  } else if (msg->lParam & (1 << 29)) {
    // Bit 29 says that Alt was down, which a plain F10 lacks although it also comes as a system
    // key. These entries are compared with the virtual key itself.
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* e = p + 2 + 4 * i;
      std::uint16_t command = 0;
      std::memcpy(&command, e, 2);
      if (command == 0xFFFF || e[2] != static_cast<std::uint8_t>(msg->wParam) || e[3] != w::kAccelAlt) continue;
      fire = command;
      break;
    }
  }
  w::GlobalUnlock(block);
  if (fire < 0) return false;
  // A key equivalent does what its item would do, no more: a greyed item takes the key and
  // nothing runs.
  w::HMENU items = MenuItemList(GetMenuHandle(static_cast<std::int16_t>(fire >> 6)));
  // The command's upper bits name the menu, and its item is found by command id, since places
  // shift when items are deleted.
  for (int i = 0; i < ItemCount(items); ++i) {
    if (IsSeparator(items, i) || w::GetMenuItemID(items, i) != static_cast<w::UINT>(fire)) continue;
    if (ItemState(items, i) & (w::MF_GRAYED | w::MF_DISABLED)) return true;
    break;
  }
  int position = BarPosition(items);
  HiliteTitle(position, true);
  // Posted, so the command runs from the message loop after this returns. The 1 in the high word
  // marks it as coming from a key, as Windows does for its own accelerators.
  w::PostMessageA(gFrameWindow, w::WM_COMMAND, static_cast<w::WPARAM>(w::MAKELONG(static_cast<w::WORD>(fire), 1)), 0);
  HiliteTitle(position, false);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Marks

void DrawItemMark(std::int16_t mark) {
  GrafPtr port = CurrentPort();
  w::HDC dc = gCurrentPortDC;
  w::HBITMAP bitmap = GetMarkBitmap(mark);
  if (!port || !dc || !bitmap) return;
  PenState state{};
  GetPenState(&state);
  Point pen = state.pnLoc;
  w::TEXTMETRICA tm{};
  w::GetTextMetricsA(dc, &tm);
  w::LONG dims = w::GetMenuCheckMarkDimensions();
  int width = w::LOWORD(static_cast<w::DWORD>(dims));
  int height = w::HIWORD(static_cast<w::DWORD>(dims));
  w::BITMAP info{};
  w::GetObjectA(bitmap, sizeof info, &info);
  w::HDC source = w::CreateCompatibleDC(dc);
  w::HGDIOBJ old = w::SelectObject(source, bitmap);
  // The mark's top is the pen's height less the font's ascent: with the pen at 50 and an ascent of
  // 12 it starts at 38, level with the text on that baseline. SRCAND lets the black pixels through
  // and leaves the background under the white ones. The pen does not move.
  w::StretchBlt(dc, pen.h, pen.v - tm.tmAscent, width, height, source, 0, 0, info.bmWidth, info.bmHeight, w::SRCAND);
  w::SelectObject(source, old);
  w::DeleteDC(source);
}
