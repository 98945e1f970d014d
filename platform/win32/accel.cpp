// Accelerator tables: key combinations that become WM_COMMAND messages.
#include <memory>
#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/menus.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/user_internal.h"

namespace win32 {
namespace {

// The table's address serves as its HACCEL. The unique_ptr keeps that address fixed while the
// vector grows or loses other entries.
struct Table {
  std::vector<ACCEL> entries;
};

std::vector<std::unique_ptr<Table>>& Tables() {
  static auto* tables = new std::vector<std::unique_ptr<Table>>;
  return *tables;
}

// Compares the handle with the live tables and never dereferences it, so a null or destroyed
// handle simply finds nothing.
Table* Find(HACCEL h) {
  for (auto& t : Tables())
    if (reinterpret_cast<HACCEL>(t.get()) == h) return t.get();
  return nullptr;
}

HACCEL Add(std::vector<ACCEL> entries) {
  auto t = std::make_unique<Table>();
  t->entries = std::move(entries);
  // The handle must be taken before the move, which leaves t null.
  HACCEL h = reinterpret_cast<HACCEL>(t.get());
  Tables().push_back(std::move(t));
  return h;
}

// The virtual key that types a character without Shift ('n' and 'N' are the N key).
bool KeyOf(BYTE key, WORD* vk) {
  // Lower case becomes upper case, whose codes equal the virtual keys: 'n' is 110, and 110 - 32 =
  // 78 is 'N'.
  if (key >= 'a' && key <= 'z') key = static_cast<BYTE>(key - 32);
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    *vk = key;
    return true;
  }
  if (key == 9) {
    *vk = VK_TAB;
    return true;
  }
  if (key == 13) {
    *vk = VK_RETURN;
    return true;
  }
  if (key == 27) {
    *vk = VK_ESCAPE;
    return true;
  }
  if (key == 8) {
    *vk = VK_BACK;
    return true;
  }
  UINT v = 0;
  bool shift = false;
  // A character that needs Shift, such as '?' on a US layout, is refused, and LoadAcceleratorsA
  // then leaves its entry out.
  if (input::KeyOfCharacter(key, &v, &shift) && !shift) {
    *vk = static_cast<WORD>(v);
    return true;
  }
  return false;
}

// GetKeyState sets the top bit of a signed short while the key is down, which makes it negative.
bool Down(int vk) { return GetKeyState(vk) < 0; }

// Whether the command is a disabled item of the window's menu bar (or its pop-ups).
bool DisabledInMenu(HWND hwnd, WORD cmd) {
  HWND top = hwnd;
  while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  HMENU menu = top ? GetMenu(top) : nullptr;
  if (!menu) return false;
  UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
  // A command that is not in the menu answers -1 and counts as enabled, so accelerators without a
  // menu item still work.
  return state != static_cast<UINT>(-1) && !(state & MF_POPUP) && (state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  return Add(std::vector<ACCEL>(entries, entries + count));
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  HRSRC r = FindResourceA(instance, name, RT_ACCELERATOR);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(instance, r);
  const void* p = g ? LockResource(g) : nullptr;
  std::vector<AcceleratorEntry> raw;
  if (!p || !ParseAcceleratorTable(p, SizeofResource(instance, r), raw)) return nullptr;
  std::vector<ACCEL> entries;
  for (const AcceleratorEntry& e : raw) {
    ACCEL a{};
    a.cmd = e.command;
    // Alt entries keep their key byte as the virtual key. The others go through KeyOf and need
    // Shift if so flagged, otherwise Ctrl.
    if (e.flags == kAccelAlt) {
      a.fVirt = FVIRTKEY | FALT;
      a.key = e.key;
    } else {
      WORD vk;
      if (!KeyOf(e.key, &vk)) continue;
      a.fVirt = static_cast<BYTE>(FVIRTKEY | (e.flags == kAccelShift ? FSHIFT : FCONTROL));
      a.key = vk;
    }
    entries.push_back(a);
  }
  if (entries.empty()) return nullptr;
  return Add(std::move(entries));
}

BOOL DestroyAcceleratorTable(HACCEL h) {
  auto& tables = Tables();
  for (auto it = tables.begin(); it != tables.end(); ++it)
    if (reinterpret_cast<HACCEL>(it->get()) == h) {
      tables.erase(it);
      return TRUE;
    }
  return FALSE;
}

// Answers 1 when an entry matched, and the caller must then not translate or dispatch the message.
// The first matching entry wins.
int TranslateAcceleratorA(HWND hwnd, HACCEL h, LPMSG msg) {
  Table* t = Find(h);
  if (!t || !msg || !IsWindow(hwnd)) return 0;
  bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT), alt = Down(VK_MENU);
  for (const ACCEL& a : t->entries) {
    bool virt = (a.fVirt & FVIRTKEY) != 0;
    if (virt != keyDown) continue;
    if (virt) {
      if (a.key != (msg->wParam & 0xFF)) continue;
      // Modifiers must match exactly, so an entry for Ctrl+N does not fire while Shift is also
      // held.
      if (((a.fVirt & FCONTROL) != 0) != ctrl || ((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FALT) != 0) != alt) continue;
    } else {
      if (a.key != (msg->wParam & 0xFF)) continue;
      if (((a.fVirt & FALT) != 0) != (msg->message == WM_SYSCHAR)) continue;
    }
    // A disabled command is not sent, yet the key still counts as used. The 1 in the high word
    // marks the command as coming from an accelerator.
    if (!DisabledInMenu(hwnd, a.cmd))
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace win32
